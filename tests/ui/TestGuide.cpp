// The guide, "Read Me First", is an Alderquill book in docs/. It names menu
// commands as the menus show them, in bold ("File > Export Manuscript..."),
// with their keys in brackets after them. Every such path must be a command of
// the real main window's menus, every key named beside a path must be that
// command's shortcut, and every other key it names must be some command's.
#include "WindowFixture.h"
#include "lifecycle/msCaptions.h"
#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"

#include <QAction>
#include <QKeySequence>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

using namespace aq;

namespace {

// The menus' commands by their paths as shown, mnemonics left out.
struct TMenuPaths {
    QMap<QString, QAction*> Commands;
    QStringList Menus; // the menu bar's own titles

    explicit TMenuPaths(const QMenuBar& bar) {
        for (QAction* top : bar.actions()) {
            if (!top->menu()) continue;
            Menus << Shown(top);
            Add(Shown(top), *top->menu());
        }
    }

    static QString Shown(const QAction* action) { return QString(action->text()).remove('&'); }

    void Add(const QString& path, const QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->isSeparator()) continue;
            const QString here = path + " > " + Shown(action);
            if (action->menu())
                Add(here, *action->menu());
            else
                Commands.insert(here, action);
        }
    }

    static QStringList Keys(const QAction* action) {
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        return keys;
    }

    bool IsSomeShortcut(const QString& key) const {
        for (const QAction* action : Commands)
            if (Keys(action).contains(key)) return true;
        return false;
    }
};

// A paragraph as the reader sees it: its characters without markup, and
// which of them are bold.
struct TShownLine {
    QString Text;
    std::vector<bool> Bold;
};

TShownLine ShownLine(const QString& paragraph) {
    TShownLine line;
    const TMarkSpans spans = ParagraphSpans(paragraph);
    if (spans.empty()) { // a break line, or text without any mark
        line.Text = paragraph;
        line.Bold.assign(size_t(paragraph.size()), false);
        return line;
    }
    for (const TMarkSpan& span : spans) {
        if (span.IsMark) continue;
        line.Text += paragraph.mid(span.Start, span.Len);
        line.Bold.insert(line.Bold.end(), size_t(span.Len), (span.Fmt & fmtBold) != 0);
    }
    return line;
}

// A key as a writer reads it: modifiers and one key, or a function key.
const QRegularExpression KeyPattern(
    R"((?<![\w+])(?:(?:Ctrl|Alt|Shift|Meta)\+)+(?:F\d{1,2}|[A-Z0-9]|[^\sA-Za-z0-9])|(?<![\w+])F\d{1,2}(?!\w))");

// What is wrong with the menu paths and keys of one paragraph of the item
// called `where`, in plain words.
QStringList ParagraphProblems(const TMenuPaths& menus, const QString& paragraph, const QString& where) {
    QStringList problems;
    const TShownLine line = ShownLine(paragraph);
    const QString& text = line.Text;
    std::vector<bool> keyChecked(size_t(text.size()), false);

    for (qsizetype at = 0; at < text.size();) {
        if (!line.Bold[size_t(at)]) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && line.Bold[size_t(end)])
            ++end;
        const QString path = text.mid(at, end - at).trimmed();
        if (path.contains(" > ")) {
            const QAction* command = menus.Commands.value(path);
            if (!command) {
                problems << "\"" + path + "\" in \"" + where + "\" is not a command of the menus";
            } else if (text.mid(end).startsWith(" (")) {
                const qsizetype close = text.indexOf(')', end + 3);
                const qsizetype stop = close < 0 ? text.size() : close;
                for (auto keys = KeyPattern.globalMatch(text.mid(end, stop - end)); keys.hasNext();) {
                    const QRegularExpressionMatch key = keys.next();
                    keyChecked[size_t(end + key.capturedStart())] = true;
                    if (!TMenuPaths::Keys(command).contains(key.captured()))
                        problems << "\"" + key.captured() + "\" beside \"" + path + "\" in \"" + where +
                                        "\" is not its key; it has " +
                                        (command->shortcuts().isEmpty()
                                             ? QString("none")
                                             : TMenuPaths::Keys(command).join(" and "));
                }
            }
        }
        at = end;
    }

    // A path the bold does not mark would escape the checks above.
    const QRegularExpression unmarked("(?<!\\w)(" + menus.Menus.join('|') + ") > ");
    for (auto found = unmarked.globalMatch(text); found.hasNext();) {
        const QRegularExpressionMatch m = found.next();
        if (!line.Bold[size_t(m.capturedStart())])
            problems << "\"" + text.mid(m.capturedStart(), 40).trimmed() + "\" in \"" + where +
                            "\" is a menu path not written in bold";
    }

    for (auto keys = KeyPattern.globalMatch(text); keys.hasNext();) {
        const QRegularExpressionMatch key = keys.next();
        if (!keyChecked[size_t(key.capturedStart())] && !menus.IsSomeShortcut(key.captured()))
            problems << "\"" + key.captured() + "\" in \"" + where + "\" is no command's key";
    }
    return problems;
}

// Every problem of the book's texts and notes, and how many menu paths it names.
QStringList BookProblems(const TMenuPaths& menus, TMsProject& book, int* paths = nullptr) {
    QStringList problems;
    int named = 0;
    const auto read = [&](const std::string& text, const QString& where) {
        for (const QString& paragraph : QString::fromStdString(text).split('\n')) {
            problems << ParagraphProblems(menus, paragraph, where);
            const TShownLine line = ShownLine(paragraph);
            for (qsizetype at = line.Text.indexOf(" > "); at >= 0; at = line.Text.indexOf(" > ", at + 3))
                if (line.Bold[size_t(at)]) ++named;
        }
    };
    for (TMsNode* root : {book.Root(), book.Research(), book.Unused()})
        ForEachNode(root, [&](TMsNode* node) {
            const QString where = QString::fromStdString(PathCaption(node));
            read(node->Text(), where);
            read(node->Notes(), where + " (notes)");
        });
    if (paths) *paths = named;
    return problems;
}

} // namespace

class TestGuide : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
    // The checks themselves, on paragraphs with a fault put in on purpose.
    void theChecksFindWhatIsWrong() {
        TWindowFixture w(Home);
        const TMenuPaths menus(*w.Open().menuBar());
        struct TCase {
            const char* Name;
            const char* Markup;
            const char* Problem; // a part of the one problem expected, or none
        };
        const TCase cases[] = {
            {"a command and its key", "Choose **File > Save Now** (Ctrl+S) at any time.", nullptr},
            {"a submenu", "<- **Format > Text Colour > Red** (Ctrl+Shift+R) colours them.", nullptr},
            {"a mnemonic in the menu", "\t1. **File > Export Manuscript...** makes it.", nullptr},
            {"a key ending in a mark", "**View > Expand All** (Ctrl+Alt+.) opens it.", nullptr},
            {"two keys", "**View > Zoom In** (Ctrl+= or Ctrl+Shift+=)", nullptr},
            {"a key alone", "Press F11 again to come back.", nullptr},
            {"in a centred heading", "-> **Edit > Settings...** <-", nullptr},
            {"a made-up command", "Choose **File > Save Everything** now.",
             "\"File > Save Everything\" in \"One  /  a\" is not a command of the menus"},
            {"a made-up menu step", "**Format > Colour > Red**",
             "\"Format > Colour > Red\" in \"One  /  a\""},
            {"the wrong key", "**File > Save Now** (Ctrl+Q)",
             "\"Ctrl+Q\" beside \"File > Save Now\" in \"One  /  a\" is not its key; it has Ctrl+S"},
            {"a key for a command without one", "**Book > Add Scene** (Ctrl+K)", "it has none"},
            {"a path without bold", "Choose File > Save Now.",
             "\"File > Save Now.\" in \"One  /  a\" is a menu path"},
            {"a key of no command", "Press Ctrl+K to go on.",
             "\"Ctrl+K\" in \"One  /  a\" is no command's key"},
        };
        for (const TCase& c : cases) {
            TMsProject book;
            book.Clear();
            book.AddChapter("One", -1)->AddScene("a", -1)->SetText(c.Markup);
            const QStringList problems = BookProblems(menus, book);
            if (!c.Problem) {
                QVERIFY2(problems.isEmpty(), qPrintable(c.Name + (": " + problems.join("; "))));
            } else {
                QVERIFY2(problems.size() == 1 && problems[0].contains(c.Problem),
                         qPrintable(c.Name + (": " + problems.join("; "))));
            }
        }
        // The notes of an item are read too, and named as such.
        TMsProject book;
        book.Clear();
        book.AddChapter("One", -1)->AddScene("a", -1)->SetNotes("**Help > Read Me**");
        const QStringList problems = BookProblems(menus, book);
        QVERIFY2(problems.size() == 1 && problems[0].contains("\"Help > Read Me\" in \"One  /  a (notes)\""),
                 qPrintable(problems.join("; ")));
    }

    void theGuideNamesOnlyRealCommandsAndTheirKeys() {
        TWindowFixture w(Home);
        const TMenuPaths menus(*w.Open().menuBar());
        TMsProject guide;
        guide.LoadFromFolder(AQ_GUIDE);
        QVERIFY2(guide.Warnings().empty(), guide.Warnings().empty() ? "" : guide.Warnings().front().c_str());
        int paths = 0;
        const QStringList problems = BookProblems(menus, guide, &paths);
        QVERIFY2(problems.isEmpty(), qPrintable("\n" + problems.join("\n")));
        // The guide leads the writer through the menus: it names dozens of paths.
        QVERIFY2(paths >= 50, qPrintable(QString::number(paths) + " menu paths found"));
    }
};

QTEST_MAIN(TestGuide)
#include "TestGuide.moc"
