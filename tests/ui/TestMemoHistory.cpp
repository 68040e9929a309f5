// The editor's undo and redo as a writer meets them, driven by thousands of
// random keys, jumps, selections, pastes, cuts, restyles and replacements:
// after each, the text is checked against the list of texts the writer has
// seen. Whether an edit joined the typing run before it is read from the
// history; what undo and redo give back must be exactly the texts seen before.
#include "RandomText.h"
#include "editor/ManuscriptMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

QString TextOf(const TManuscriptMemo& memo) {
    return QString::fromStdString(memo.Text());
}

// The texts seen, oldest first, and the one on screen.
struct TSeen {
    std::vector<QString> Texts;
    int Now = 0;
};

} // namespace

class TestMemoHistory : public QObject {
    Q_OBJECT

    QTemporaryDir Home;
    TRandomText Random{0};

    int Int(int low, int high) { return Random.Int(low, high); }

    // A position between two characters, never inside a surrogate pair.
    int Between(const QString& text) {
        int p = Int(0, int(text.size()));
        if (p > 0 && p < text.size() && text[p - 1].isHighSurrogate() && text[p].isLowSurrogate()) --p;
        return p;
    }

    void Select(TManuscriptMemo& memo, int from, int to) {
        QTextCursor c = memo.textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        memo.setTextCursor(c);
    }

    // One thing the writer does; true when it was an undo or a redo.
    bool Act(TManuscriptMemo& memo, bool& undo) {
        const QString text = TextOf(memo);
        const int op = Int(0, 99);
        if (op < 40) {
            static const char keys[] = "aeio *_";
            QTest::keyClick(&memo, keys[Int(0, int(sizeof keys) - 2)]);
        } else if (op < 50) {
            QTest::keyClick(&memo, Qt::Key_Backspace);
        } else if (op < 55) {
            QTest::keyClick(&memo, Qt::Key_Delete);
        } else if (op < 60) {
            QTest::keyClick(&memo, Qt::Key_Return);
        } else if (op < 66) {
            const int p = Between(text);
            Select(memo, p, p);
        } else if (op < 72) { // a selection typed over
            const int a = Between(text), b = Between(text);
            Select(memo, std::min(a, b), std::max(a, b));
            QTest::keyClick(&memo, 'o');
        } else if (op < 78) { // a paste, over a selection or not
            const int a = Between(text), b = Int(0, 1) ? a : Between(text);
            Select(memo, std::min(a, b), std::max(a, b));
            QString pasted;
            for (int n = Int(0, 8); n > 0; --n)
                pasted += Random.Text(1);
            QApplication::clipboard()->setText(pasted);
            memo.paste();
        } else if (op < 81) {
            const int a = Between(text), b = Between(text);
            Select(memo, std::min(a, b), std::max(a, b));
            memo.cut();
        } else if (op < 83) {
            memo.StyleTimerTimer(); // the delayed restyle sets formats, never text
        } else if (op < 92) {
            undo = true;
            memo.Undo();
            return true;
        } else {
            undo = false;
            memo.Redo();
            return true;
        }
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/.config").toUtf8());
    }

    void undoAndRedoGiveBackTheTextsSeen() {
        for (unsigned seed : {41u, 42u}) {
            Random = TRandomText(seed);
            auto memo = std::make_unique<TManuscriptMemo>();
            memo->resize(500, 300);
            memo->show();
            memo->SetText("The *first* line.\nA second one.");
            TSeen seen{{TextOf(*memo)}, 0};
            int joined = 0, undone = 0, rewrites = 0;
            for (int step = 0; step < 2500; ++step) {
                const QString where = QStringLiteral("seed %1 step %2").arg(seed).arg(step);
                if (Int(0, 199) == 0) { // a rewrite by the program, outside the history
                    const QString now = TextOf(*memo);
                    const int p = Between(now);
                    memo->ReplaceText((now.left(p) + Random.Text(1) + now.mid(p)).toStdString());
                    memo->ForgetUndo();
                    seen = {{TextOf(*memo)}, 0};
                    continue;
                }
                if (Int(0, 49) == 0) { // a formatting command: a rewrite that is one step of its own
                    const QString now = TextOf(*memo);
                    const int a = Between(now), b = Between(now);
                    const QString middle = now.mid(std::min(a, b), std::abs(a - b));
                    const QString rewritten =
                        now.left(std::min(a, b)) + "*" + middle + "*" + now.mid(std::max(a, b));
                    const int before = seen.Now;
                    memo->ReplaceText(rewritten.toStdString(), true);
                    QVERIFY2(memo->UndoHistory().Steps() == before + 1, qPrintable(where));
                    seen.Texts.resize(size_t(before) + 1);
                    seen.Texts.push_back(TextOf(*memo));
                    seen.Now = before + 1;
                    ++rewrites;
                    continue;
                }
                bool undo = false;
                const int before = seen.Now;
                if (Act(*memo, undo)) {
                    const bool possible = undo ? seen.Now > 0 : seen.Now + 1 < int(seen.Texts.size());
                    if (possible) {
                        seen.Now += undo ? -1 : 1;
                        undone += undo;
                    }
                } else if (TextOf(*memo) != seen.Texts[size_t(seen.Now)]) {
                    // Recorded: as a step of its own, or joined to the typing run before it.
                    const int steps = memo->UndoHistory().Steps();
                    QVERIFY2(steps == before + 1 || (steps == before && before > 0), qPrintable(where));
                    seen.Texts.resize(size_t(before) + 1);
                    if (steps == before) {
                        seen.Texts.back() = TextOf(*memo);
                        ++joined;
                    } else {
                        seen.Texts.push_back(TextOf(*memo));
                        seen.Now = before + 1;
                    }
                }
                QVERIFY2(TextOf(*memo) == seen.Texts[size_t(seen.Now)],
                         qPrintable(where + ": " + TextOf(*memo) + " | " + seen.Texts[size_t(seen.Now)]));
                QVERIFY2(memo->CanUndo() == (seen.Now > 0), qPrintable(where));
                QVERIFY2(memo->CanRedo() == (seen.Now + 1 < int(seen.Texts.size())), qPrintable(where));
            }
            QVERIFY(joined > 100);
            QVERIFY(undone > 100);
            QVERIFY(rewrites > 20);
        }
    }
};

QTEST_MAIN(TestMemoHistory)
#include "TestMemoHistory.moc"
