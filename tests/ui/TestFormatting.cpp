// The formatting and editing commands as the writer reaches them (menus, keys
// and the icon bar) in the scene editor, the notes editor and a combined view;
// list numbers typed at a paragraph start; zoom and the editors' fonts; the
// marks and the notes pane; a found hit when the window comes back; the
// painted icon bar and outline icons.
#include "WindowFixture.h"
#include "app/FormatController.h"
#include "app/IconBar.h"
#include "app/OutlineIcons.h"
#include "app/OutlineTree.h"
#include "app/PaneCaption.h"
#include "app/ViewSettingsController.h"
#include "base/UiHelpers.h"
#include "markup/msParagraphMarks.h"
#include "model/msText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

using namespace aq;

namespace {

using enum TActionId;

// Where a text is put to be edited: a scene on its own, its notes, or the
// middle scene of its chapter shown whole.
enum TPane { paScene, paNotes, paCombined };
// Row names for the data-driven tests, indexed by a TPane value, so their order has to follow the
// enum: paScene 0, paNotes 1, paCombined 2.
const char* const PaneNames[] = {"scene", "notes", "combined"};

// The refusal texts are compared exactly with the status bar's part 1, so every word has to match
// what the window shows.
const char* const SelectFirst = "Select some words first.";
// Expected when the selection cuts across existing markup: bold on the "b" after "*a*" in
// refusalsAndReportsInTheStatusBar is refused, and the stored text stays "*a*b".
const char* const Tangled =
    "The formatting there is too tangled to change automatically. Please adjust the marks by hand.";

// Chapter One holds scenes a, b and c; the window is active.
struct TFixture {
    // Built first from the shared scratch home, so the settings callback can change W.Settings()
    // before the window is opened.
    TWindowFixture W;
    // Points into W, which opened it, so it is only usable while this fixture lives.
    TMainForm* Form = nullptr;
    // One is chapter 0 and A, B and C are its three scenes. They are fetched after opening, from
    // the form's own project, so they are the nodes the window edits and commits into.
    TMsNode *One = nullptr, *A = nullptr, *B = nullptr, *C = nullptr;

    // Does its work in a fixed order: settings, then the book file, then open, show, activate and
    // settle, and only then look up the nodes. Both callbacks are optional; an empty std::function
    // is skipped.
    explicit TFixture(const TScratchHome& home, const std::function<void(TAppSettings&)>& settings = {},
                      const std::function<void(TMsProject&)>& book = {})
        : W(home) {
        // Applied before Open so the form starts with them: zoomStepsAndLimits checks the bar's
        // label right after construction.
        if (settings) settings(W.Settings());
        // Each fixture gets a new file from the shared counter, e.g. Book-1.aqproj and then
        // Book-2.aqproj, so tests sharing one home never open a book left by an earlier test.
        const std::string path =
            W.MakeBook("Book-" + QString::number(++Made) + ".aqproj", [&](TMsProject& p) {
                // Emptied first so the chapter added next is chapter 0, which the lookups below
                // rely on.
                p.Clear();
                TMsNode* one = p.AddChapter("One", -1);
                // Each scene starts with "<- ", the mark that the table in
                // commandsRewriteTheSelection has NoIndentItem add and IndentFirstItem remove.
                one->AddScene("a", -1)->SetText("<- alpha");
                one->AddScene("b", -1)->SetText("<- beta");
                one->AddScene("c", -1)->SetText("<- gamma");
                // Runs after the three scenes exist, so a test can change them or the book as a
                // whole, e.g. its font size.
                if (book) book(p);
            });
        // Open returns a reference owned by W; only its address is kept.
        Form = &W.Open(path);
        Form->show();
        // The window has to be active for keyboard focus and the QTRY focus checks;
        // aFoundHitBecomesASelection moves activation away from it and back.
        QApplication::setActiveWindow(Form);
        Settle();
        TMsProject& p = Form->Project();
        One = p.GetChapter(0);
        A = One->GetChild(0);
        B = One->GetChild(1);
        C = One->GetChild(2);
    }
    TManuscriptMemo& Scene() { return Form->SceneMemo(); }
    TManuscriptMemo& Notes() { return Form->NotesMemo(); }
    TIconBar& Bar() { return Form->IconBar(); }
    // Part 1 of the status bar is where these tests expect refusals and reports such as "Copied as
    // plain text.".
    QString Status() { return Form->Status().Text(1); }
    // Triggers the action as the menu or a key would, so it acts only when an editor has the
    // focus; theBarActsOnTheEditorUsedLast shows it doing nothing while the tree is focused.
    void Run(TActionId id) { Form->Actions()[id]->trigger(); }
    // Waits until focus has really arrived, since setFocus on a window that is still activating
    // can take effect only after events are processed.
    void Focus(QWidget* widget) {
        widget->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }

    // Puts text into scene b (or its notes), shows it as pane says and focuses
    // its editor; offset is where the text starts in the editor (code points).
    TManuscriptMemo& Put(TPane pane, const std::string& text, int& offset) {
        // Writes straight into the model before showing the node, so the editor loads the new text
        // instead of keeping the last case's.
        if (pane == paNotes)
            B->SetNotes(text);
        else
            B->SetText(text);
        // The combined view shows all of chapter One, a, b and c with the lines between scenes, so
        // the text put into b starts well past position 0.
        Form->Panes().ShowNode(pane == paCombined ? One : B);
        TManuscriptMemo& memo = pane == paNotes ? Notes() : Scene();
        Focus(&memo);
        // The editor may show more than the text put in, so the start is found by searching,
        // taking the first occurrence. An empty text gives 0. The count is in code points because
        // SelStart and SetSelection count that way.
        const std::string all = memo.Text();
        offset = CodePointCount(all.substr(0, all.find(text)));
        return memo;
    }
    // What the model holds for the text put there.
    std::string Stored(TPane pane) {
        // Edits live in the editor until committed, so the model is brought up to date before B is
        // read.
        Form->Panes().CommitEdits();
        return pane == paNotes ? B->Notes() : B->Text();
    }
    // Goes through UCS-4 because SelStart and SelLength count code points; slicing UTF-16 instead
    // could split a surrogate pair for a character outside the Basic Multilingual Plane.
    static std::string Selected(const TManuscriptMemo& memo) {
        const QList<uint> all = QString::fromStdString(memo.Text()).toUcs4();
        const QList<uint> part = all.mid(memo.SelStart(), memo.SelLength());
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(part.data()), part.size()).toStdString();
    }
    // One counter for the whole process, shared by every TFixture, so file names never repeat
    // across tests.
    static inline int Made = 0;
};

// Checks the direct parent only, not any further ancestor.
bool IsChildOf(const QWidget* child, const QWidget* parent) {
    return child->parentWidget() == parent;
}

} // namespace

// Every test builds its own window and book, but all of them share one scratch home, which is why
// book names are numbered.
class TestFormatting : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
    // One row per editor, so the whole table runs in each of the three panes.
    void commandsRewriteTheSelection_data() {
        QTest::addColumn<int>("pane");
        for (int pane : {paScene, paNotes, paCombined})
            QTest::newRow(PaneNames[pane]) << pane;
    }

    // Each command on a table of texts and selections, in each editor: the
    // markup the model receives and the characters selected afterwards.
    void commandsRewriteTheSelection() {
        // One fixture serves every case; Put rewrites b's text or notes before each case, so
        // earlier cases leave nothing behind.
        QFETCH(int, pane);
        TFixture f(Home);
        // Start and NewStart are relative to where the text begins in the editor. In "italic",
        // "She was very tired." with 8 and 4 selects "very", and after "She was *very* tired." the
        // selection starts at 9 because one "*" was put before it.
        const struct {
            const char* Name;
            TActionId Command;
            std::string Before;
            int Start, Length;
            std::string After;
            int NewStart;
            std::string Selected;
        } cases[] = {
            {"italic", ItalicItem, "She was very tired.", 8, 4, "She was *very* tired.", 9, "very"},
            {"italic off", ItalicItem, "She was *very* tired.", 9, 4, "She was very tired.", 8, "very"},
            {"bold ending on a space takes the closer", BoldItem, "She was very tired.", 8, 5,
             "She was **very** tired.", 10, "very** "},
            {"underline", UnderlineItem, "go now", 3, 3, "go __now__", 5, "now"},
            {"another colour", ColourAction(2), "{red}red{/red} here", 5, 3, "{blue}red{/blue} here", 6,
             "red"},
            {"no colour", NoColourItem, "x {red}ab{/red}{blue}cd{/blue} y", 7, 16, "x abcd y", 2, "abcd"},
            {"highlight", HighlightAction(1), "a big day", 2, 3, "a {=yellow}big{/=yellow} day", 11, "big"},
            {"no highlight", NoHighlightItem, "{=pink}x{/=pink} y", 7, 1, "x y", 0, "x"},
            // The caret after the hidden "-> ", where typing goes into the title.
            {"centre with the caret in the title", CentreItem, "Title\nText", 2, 0, "-> Title <-\nText", 3,
             ""},
            {"centre again", CentreItem, "-> Title <-", 4, 0, "Title", 0, ""},
            {"unindent first line leaves the title", NoIndentItem, "-> Title <-\nShe ran.", 0, 20,
             "-> Title <-\n<- She ran.", 0, "-> Title <-\n<- She ran."},
            {"indent first line", IndentFirstItem, "<- She ran.", 3, 0, "She ran.", 0, ""},
            {"indent", IndentItem, "one\ntwo\nthree", 1, 5, "\tone\n\ttwo\nthree", 0, "\tone\n\ttwo"},
            {"outdent keeps the caret", OutdentItem, "\tText", 3, 0, "Text", 2, ""},
        };
        // Among the cases, "highlight" ends at 11 because "a " plus "{=yellow}" is 2 + 9
        // characters. "no colour" selects 16 characters, "ab{/red}{blue}cd", which crosses two
        // colour runs.
        for (const auto& c : cases) {
            int offset = 0;
            TManuscriptMemo& memo = f.Put(TPane(pane), c.Before, offset);
            // The table's start is made absolute by adding offset, which is nonzero only in the
            // combined view.
            memo.SetSelection(offset + c.Start, c.Length);
            f.Run(c.Command);
            QVERIFY2(f.Stored(TPane(pane)) == c.After, c.Name);
            // The selection must follow the words through the markup the command added or removed.
            QVERIFY2(memo.SelStart() - offset == c.NewStart, c.Name);
            QVERIFY2(TFixture::Selected(memo) == c.Selected, c.Name);
            // The command has to leave the focus in the editor it acted on.
            QVERIFY2(QApplication::focusWidget() == &memo, c.Name);
            // The items around it are as they were.
            QVERIFY2(f.A->Text() == "<- alpha" && f.C->Text() == "<- gamma", c.Name);
        }
    }

    // With an empty selection at 3, bold and plain copy are both refused with the same request to
    // select first.
    void refusalsAndReportsInTheStatusBar() {
        TFixture f(Home);
        int offset = 0;
        TManuscriptMemo& scene = f.Put(paScene, "She was *very* tired.", offset);
        scene.SetSelection(3, 0);
        f.Run(BoldItem);
        QCOMPARE(f.Status(), QString(SelectFirst));
        f.Run(MenuCopyPlain);
        QCOMPARE(f.Status(), QString(SelectFirst));

        // The whole scene is selected; the clipboard then gets the words without markup, "*very*"
        // coming out as "very".
        scene.SetSelection(0, CodePointCount(scene.Text()));
        f.Run(MenuCopyPlain);
        QCOMPARE(f.Status(), QString("Copied as plain text."));
        QCOMPARE(QApplication::clipboard()->text(), QString("She was very tired."));

        // The same scene editor is reused; Put replaces its text, and a refused command leaves the
        // model unchanged.
        f.Put(paScene, "*a*b", offset);
        scene.SetSelection(3, 1);
        f.Run(BoldItem);
        QCOMPARE(f.Status(), QString(Tangled));
        QCOMPARE(f.Stored(paScene), std::string("*a*b"));

        // With nothing shown, a command from the bar meets a disabled editor.
        f.Form->Panes().ShowNode(nullptr);
        // With no node shown the editor is disabled, and a command routed through the bar still
        // ends in the same refusal.
        f.Form->Formatting().RunFromBar([&] { f.Run(ItalicItem); });
        QCOMPARE(f.Status(), QString(SelectFirst));
    }

    // Each row starts 3 characters into a word (see at below) and selects length characters from
    // there.
    void aFormatMayNotTouchTheLinesBetweenScenes_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("length");
        // From the last letter of b: across the whole divider into c, or onto
        // the divider's first character only; or inside a picture's line.
        QTest::newRow("across the divider") << "beta" << 36;
        // From the "a" of "beta", 3 characters reach just onto the first character of the divider,
        // as the comment above says.
        QTest::newRow("one character of it") << "beta" << 3;
        // Selects 2 characters inside the picture's line in the combined view.
        QTest::newRow("a picture line") << "Picture" << 2;
    }

    // Every selection that leaves the scene is refused and the editor's text stays byte for byte
    // as it was; only a selection inside b is formatted.
    void aFormatMayNotTouchTheLinesBetweenScenes() {
        QFETCH(QString, from);
        QFETCH(int, length);
        TFixture f(Home);
        // The bytes written are not image data; the test only needs a picture node, so that its
        // line shows in the combined view.
        const QString image = QString::fromStdString(Home / "map.png");
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not really a picture");
        file.close();
        f.Form->Project().AddPicture("Map", U(image), -1, f.One);
        f.Form->Panes().ShowNode(f.One);
        TManuscriptMemo& scene = f.Scene();
        f.Focus(&scene);
        const std::string before = scene.Text();
        // Returns the code-point position 3 past the start of the word: for "beta" this is just
        // before its last letter. Subtracting 3 gets back to the word's start.
        const auto at = [&](const std::string& word) {
            return CodePointCount(before.substr(0, before.find(word))) + 3;
        };
        scene.SetSelection(at(from.toStdString()), length);
        f.Run(ItalicItem);
        QCOMPARE(f.Status(), QString("Select words within one scene."));
        QCOMPARE(scene.Text(), before);
        // Words within one scene are formatted.
        scene.SetSelection(at("beta") - 3, 4);
        f.Run(ItalicItem);
        // Only b's model text changes; c next to it keeps its text.
        QCOMPARE(f.Stored(paCombined), std::string("<- *beta*"));
        QCOMPARE(f.C->Text(), std::string("<- gamma"));
    }

    // A command from the icon bar acts on the editor used last, wherever the
    // focus is, and gives the focus back to it; from the menu it needs the
    // focus in an editor.
    void theBarActsOnTheEditorUsedLast() {
        // Notes are put into b and "very" is selected there, then the focus moves away to the
        // outline tree.
        TFixture f(Home);
        int offset = 0;
        TManuscriptMemo& notes = f.Put(paNotes, "She was very tired.", offset);
        notes.SetSelection(8, 4);
        QWidget* tree = &f.Form->Tree();
        f.Focus(tree);
        // From the menu with the focus in the tree, bold reaches no editor, so the notes stay
        // plain.
        f.Run(BoldItem);
        QCOMPARE(f.Stored(paNotes), std::string("She was very tired."));
        // The same command from the bar goes to the notes, the editor used last, although the tree
        // still has the focus.
        QTest::mouseClick(f.Bar().Button(biBold), Qt::LeftButton);
        QCOMPARE(f.Stored(paNotes), std::string("She was **very** tired."));
        // The bar hands the focus back to the editor it acted on, with the selection still on the
        // words.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&notes));
        QCOMPARE(TFixture::Selected(notes), std::string("very"));
    }

    // A tab is added before one to three digits and a period typed at the start of a paragraph.
    // Four digits, no period, letters or text before the number leave what was typed unchanged.
    void listNumbersTypedAtAParagraphStart_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("second paragraph") << "First one.\n"
                                          << "12. Milk"
                                          << "First one.\n\t12. Milk";
        QTest::newRow("start of the text") << ""
                                           << "1. Eggs"
                                           << "\t1. Eggs";
        QTest::newRow("three digits") << ""
                                      << "999. x"
                                      << "\t999. x";
        QTest::newRow("after a word") << "Item"
                                      << " 12. Milk"
                                      << "Item 12. Milk";
        QTest::newRow("four digits") << ""
                                     << "1234. x"
                                     << "1234. x";
        QTest::newRow("no period") << ""
                                   << "12 x"
                                   << "12 x";
        QTest::newRow("letters") << ""
                                 << "a. x"
                                 << "a. x";
    }

    void listNumbersTypedAtAParagraphStart() {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        TFixture f(Home);
        int offset = 0;
        TManuscriptMemo& scene = f.Put(paScene, before.toStdString(), offset);
        scene.moveCursor(QTextCursor::End);
        // One character at a time with events processed between them, as a writer types, so the
        // list number is recognised while it is being typed and not only when the whole string
        // arrives.
        for (QChar c : typed) {
            QTest::keyClicks(&scene, QString(c));
            Settle();
        }
        QCOMPARE(QString::fromStdString(f.Stored(paScene)), after);
    }

    // Ctrl+Z takes back only the tab that was added, and leaves the "2. " that was typed.
    void theListIndentIsAStepOfItsOwn() {
        TFixture f(Home);
        int offset = 0;
        TManuscriptMemo& scene = f.Put(paScene, "Shopping:\n", offset);
        scene.moveCursor(QTextCursor::End);
        QTest::keyClicks(&scene, "2. ");
        Settle();
        QCOMPARE(scene.Text(), std::string("Shopping:\n\t2. "));
        QTest::keyClick(&scene, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(scene.Text(), std::string("Shopping:\n2. "));
    }

    // Rows read start, command and expected zoom. From 110, which is not a step, zoom moves to the
    // next step either way, 125 or 100. Zoom stays between 75 and 300, and Actual Size returns to
    // 100.
    void zoomStepsAndLimits_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("after");
        QTest::newRow("in from a zoom set by hand") << 110 << int(ZoomInItem) << 125;
        QTest::newRow("out from a zoom set by hand") << 110 << int(ZoomOutItem) << 100;
        QTest::newRow("in to the last step") << 250 << int(ZoomInItem) << 300;
        QTest::newRow("in at the largest") << 300 << int(ZoomInItem) << 300;
        QTest::newRow("out at the smallest") << 75 << int(ZoomOutItem) << 75;
        QTest::newRow("actual size") << 175 << int(ActualSizeItem) << 100;
    }

    void zoomStepsAndLimits() {
        QFETCH(int, start);
        QFETCH(int, command);
        QFETCH(int, after);
        // Set before the window opens, so the bar and the editors start at that zoom.
        TFixture f(Home, [start](TAppSettings& s) { s.Zoom = start; });
        QCOMPARE(f.Bar().ZoomLabel()->text(), QString::number(start) + "%");
        // At a limit both the action and the bar's button are disabled, so zooming further cannot
        // be asked for.
        QCOMPARE(f.Form->Actions()[ZoomInItem]->isEnabled(), start < 300);
        QCOMPARE(f.Form->Actions()[ZoomOutItem]->isEnabled(), start > 75);
        QCOMPARE(f.Bar().Button(biZoomIn)->isEnabled(), start < 300);
        f.Run(TActionId(command));
        QCOMPARE(f.Form->Settings().Zoom, after);
        QCOMPARE(f.Bar().ZoomLabel()->text(), QString::number(after) + "%");
        // Scene font is 12 pt × zoom × 1.25, rounded: at 125 %, 12 × 125 × 1.25 / 100 = 18.75,
        // which gives 19.
        QCOMPARE(f.Scene().font().pointSize(), int(std::nearbyint(12 * after * 1.25 / 100)));
        // The first-line indent scales the same way from 28: at 100 % that is 35.
        QCOMPARE(f.Scene().FirstLineIndent(), int(std::nearbyint(28 * after * 1.25 / 100)));
        // A fresh settings object loaded from the same folder proves the new zoom was saved, not
        // just applied.
        TAppSettings saved(f.Form->Settings().SettingsFolder());
        saved.Load();
        QCOMPARE(saved.Zoom, after);
    }

    void theZoomLabelAndButtonsOfTheBar() {
        // Starting at 150, the three presses below raise zoom step by step to 250; the double
        // click counts as two presses.
        TFixture f(Home, [](TAppSettings& s) { s.Zoom = 150; });
        TManuscriptMemo& scene = f.Scene();
        f.Focus(&scene);
        // Quick clicks each count, a double click too.
        TBarButton* in = f.Bar().Button(biZoomIn);
        QTest::mouseClick(in, Qt::LeftButton);
        // A double click as the platform delivers it: the second press comes with a double-click event.
        QTest::mousePress(in, Qt::LeftButton);
        QTest::mouseRelease(in, Qt::LeftButton);
        QTest::mousePress(in, Qt::LeftButton);
        QTest::mouseDClick(in, Qt::LeftButton);
        QTest::mouseRelease(in, Qt::LeftButton);
        QCOMPARE(f.Form->Settings().Zoom, 250);
        // Clicking the label is Actual Size, back to 100. Since the bar's buttons take no focus,
        // the scene editor keeps it.
        QTest::mouseClick(f.Bar().ZoomLabel(), Qt::LeftButton);
        QCOMPARE(f.Form->Settings().Zoom, 100);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&scene));
    }

    // Rows give the book's size, the zoom, and the expected scene and notes sizes in points.
    void theBookFontAtTheZoom_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("scene");
        QTest::addColumn<int>("notes");
        // 12 × 100 % × 1.25 gives 15; the notes are two smaller.
        QTest::newRow("the book's 12 pt at 100 %") << 12 << 100 << 15 << 13;
        // 5 × 0.75 × 1.25 is about 4.7, yet both editors are expected at 6.
        QTest::newRow("5 pt at 75 % stays readable") << 5 << 75 << 6 << 6;
        QTest::newRow("notes two smaller above 8") << 7 << 100 << 9 << 7;
        // 10 × 1.5 × 1.25 is 18.75, shown as 19, and the notes are two smaller at 17.
        QTest::newRow("halves to even") << 10 << 150 << 19 << 17; // 18.75
    }

    void theBookFontAtTheZoom() {
        QFETCH(int, size);
        QFETCH(int, zoom);
        QFETCH(int, scene);
        QFETCH(int, notes);
        TFixture f(
            Home, [zoom](TAppSettings& s) { s.Zoom = zoom; }, [size](TMsProject& p) { p.SetFontSize(size); });
        QCOMPARE(f.Scene().font().pointSize(), scene);
        QCOMPARE(f.Notes().font().pointSize(), notes);
    }

    // "Times New Roman" is shown in its metric twin, a serif, on white or cream paper.
    void theEditorsFontsAndPaper() {
        // Paper 1 is expected to give the cream base colour checked below; without a book the base
        // is white.
        TFixture f(Home, [](TAppSettings& s) { s.Paper = 1; });
        QCOMPARE(f.Scene().font().family(), QString("Times New Roman"));
        // QFontInfo reports the font actually resolved, so this check depends on which fonts are
        // installed on the machine.
        QCOMPARE(QFontInfo(f.Scene().font()).family(), QString("Liberation Serif"));
        QCOMPARE(QFontInfo(f.Scene().font()).pointSize(), 15);
        // 28 × 1.25 = 35 at 100 % zoom; the notes get no first-line indent.
        QCOMPARE(f.Scene().FirstLineIndent(), 35);
        QCOMPARE(f.Notes().FirstLineIndent(), 0);
        QCOMPARE(f.Scene().LineSpacing(), f.Form->Project().LineSpacing());
        for (TManuscriptMemo* memo : {&f.Scene(), &f.Notes()}) {
            QCOMPARE(memo->palette().color(QPalette::Base), QColor(250, 246, 231));
            QCOMPARE(memo->palette().color(QPalette::Text), QColor(Qt::black));
        }

        // Without a book: the defaults, on white.
        TWindowFixture none(Home);
        // Opened with no book, the editor falls back to the defaults: 15 pt, spacing 115, on
        // white.
        TMainForm& bare = none.Open();
        QCOMPARE(bare.SceneMemo().font().pointSize(), 15);
        QCOMPARE(bare.SceneMemo().LineSpacing(), 115);
        QCOMPARE(bare.SceneMemo().palette().color(QPalette::Base), QColor(Qt::white));
    }

    // Typing and a format are separate undo steps, and undo puts the selection back on the words
    // it formatted.
    void undoAndRedoOfAFormat() {
        TFixture f(Home);
        int offset = 0;
        TManuscriptMemo& scene = f.Put(paScene, "She was very tired.", offset);
        // Put leaves the caret at the start, so "Oh. " goes before the sentence; "very" then
        // starts at 8 + 4 = 12.
        QTest::keyClicks(&scene, "Oh. ");
        scene.SetSelection(12, 4);
        QTest::keyClick(&scene, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(scene.Text(), std::string("Oh. She was **very** tired."));
        QTest::keyClick(&scene, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(scene.Text(), std::string("Oh. She was very tired."));
        QCOMPARE(TFixture::Selected(scene), std::string("very"));
        QCOMPARE(f.Stored(paScene), std::string("Oh. She was very tired."));
        QTest::keyClick(&scene, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(f.Stored(paScene), std::string("Oh. She was **very** tired."));
        // The typing before it is still there to undo, a step of its own.
        QTest::keyClick(&scene, Qt::Key_Z, Qt::ControlModifier);
        // The second undo takes away the typed "Oh. ", the step before the format.
        QTest::keyClick(&scene, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.Stored(paScene), std::string("She was very tired."));
    }

    // Undo and redo in the chapter view work on b alone; a's text is checked afterwards.
    void undoOfAFormatInACombinedView() {
        TFixture f(Home);
        int offset = 0;
        TManuscriptMemo& scene = f.Put(paCombined, "She was very tired.", offset);
        // The offset is added because b's text starts after a and its divider in the combined
        // view.
        scene.SetSelection(offset + 8, 4);
        f.Run(ItalicItem);
        QCOMPARE(f.Stored(paCombined), std::string("She was *very* tired."));
        f.Run(UndoItem);
        QCOMPARE(f.Stored(paCombined), std::string("She was very tired."));
        f.Run(RedoItem);
        QCOMPARE(f.Stored(paCombined), std::string("She was *very* tired."));
        QCOMPARE(f.A->Text(), std::string("<- alpha"));
    }

    // The marks turn on and off in both editors together, and the choice is saved to the settings
    // folder.
    void showFormattingMarks() {
        TFixture f(Home);
        QVERIFY(!f.Scene().ShowMarks());
        f.Run(ShowMarksItem);
        QVERIFY(f.Scene().ShowMarks() && f.Notes().ShowMarks());
        QVERIFY(f.Form->Actions()[ShowMarksItem]->isChecked());
        TAppSettings saved(f.Form->Settings().SettingsFolder());
        saved.Load();
        QVERIFY(saved.ShowMarks);
        f.Run(ShowMarksItem);
        QVERIFY(!f.Scene().ShowMarks() && !f.Notes().ShowMarks());
        QVERIFY(!f.Form->Actions()[ShowMarksItem]->isChecked());
    }

    // The notes pane and its toggle button at the top right of whichever pane shows.
    void showNotesAndItsToggleButton() {
        // The notes toggle is reparented into whichever pane is showing, and its arrow and tooltip
        // change with it.
        TFixture f(Home);
        QWidget* notesPanel = f.Form->findChild<QWidget*>("NotesPanel");
        QWidget* scenePanel = f.Form->findChild<QWidget*>("ScenePanel");
        QToolButton* toggle = f.Form->ViewSettings().NotesToggle();
        QVERIFY(notesPanel->isVisible());
        QVERIFY(IsChildOf(toggle, notesPanel));
        QCOMPARE(toggle->text(), QString("\u00bb"));
        QCOMPARE(toggle->toolTip(), QString("Hide the notes"));
        // Expected top right corner: 4 pixels in from the pane's right edge and 2 from its top.
        QCOMPARE(toggle->geometry().topRight(), QPoint(notesPanel->width() - 1 - 4, 2));

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!notesPanel->isVisible());
        QVERIFY(!f.Form->Settings().ShowNotes);
        QVERIFY(!f.Form->Actions()[ShowNotesItem]->isChecked());
        QVERIFY(IsChildOf(toggle, scenePanel));
        QCOMPARE(toggle->text(), QString("\u00ab"));
        QCOMPARE(toggle->toolTip(), QString("Show the notes"));
        // After the reparenting, layout has to run before the geometry inside the scene pane can
        // be checked.
        Settle();
        QCOMPARE(toggle->geometry().topRight(), QPoint(scenePanel->width() - 1 - 4, 2));

        f.Run(ShowNotesItem);
        QVERIFY(notesPanel->isVisible());
        QVERIFY(f.Form->Settings().ShowNotes);
        QVERIFY(IsChildOf(toggle, notesPanel));
    }

    // At the window's least width the notes pane is narrow: its caption is cut
    // short of the "»" button instead of running under it; whole as a tooltip.
    void theNotesCaptionStaysClearOfItsButton() {
        // Shows a scene and shrinks the window to its least width, so the notes pane is at most
        // 160 pixels wide.
        TFixture f(Home);
        f.Form->Panes().ShowNode(f.A);
        f.Form->resize(f.Form->minimumWidth(), 600);
        Settle();
        auto* notesPanel = f.Form->findChild<QWidget*>("NotesPanel");
        auto* caption = f.Form->findChild<QLabel*>("NotesLabel");
        QToolButton* toggle = f.Form->ViewSettings().NotesToggle();
        QCOMPARE(caption->text(), QString("Notes for this scene"));
        QVERIFY2(notesPanel->width() <= 160, qPrintable(QString::number(notesPanel->width())));
        // The rightmost column of the caption with ink in it, in the pane's coordinates.
        const QImage drawn = caption->grab().toImage();
        // A pixel counts as ink when its grey differs from the caption's background by more than
        // 80.
        const int paper = qGray(caption->palette().color(caption->backgroundRole()).rgb());
        int inkRight = -1;
        // Column-major scan: x ends as the rightmost column with any ink in it, and stays -1 if
        // none is found.
        for (int x = 0; x < drawn.width(); ++x)
            for (int y = 0; y < drawn.height(); ++y)
                if (std::abs(qGray(drawn.pixel(x, y)) - paper) > 80) inkRight = x;
        QVERIFY(inkRight >= 0);
        // Mapped into the pane's coordinates so it can be compared with the button's left edge.
        const int inkInPane = caption->mapTo(notesPanel, QPoint(inkRight, 0)).x();
        QVERIFY2(inkInPane < toggle->x(),
                 qPrintable(QString("ink to %1, button from %2").arg(inkInPane).arg(toggle->x())));
        // The full caption stays in the label's text; what is shown, minus its last character,
        // must be how that text begins.
        QVERIFY(caption->text().startsWith(static_cast<TPaneCaption*>(caption)->ShownText().chopped(1)));
    }

    // A hit shown while the Find window was in front becomes a selection once
    // the main window is active again.
    void aFoundHitBecomesASelection() {
        // The window is made inactive, a hit is shown, and the window is made active again.
        TFixture f(Home);
        int offset = 0;
        TManuscriptMemo& scene = f.Put(paScene, "She was very tired.", offset);
        // A plain top-level widget takes the place of the Find window, so the main window loses
        // activation.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!f.Form->isActiveWindow());
        // While the window is inactive the hit is only marked at the caret, with nothing selected.
        scene.ShowFound(8, 4);
        QVERIFY(scene.FoundAtCaret());
        QCOMPARE(scene.SelLength(), 0);
        QApplication::setActiveWindow(f.Form);
        QTRY_VERIFY(f.Form->isActiveWindow());
        Settle();
        // Once the window is active again the mark is gone, and the hit's words are the selection.
        QVERIFY(!scene.FoundAtCaret());
        QCOMPARE(TFixture::Selected(scene), std::string("very"));
    }

    // ---- the icon bar -------------------------------------------------------------------

    void theBarsButtonsSayWhatTheyDo() {
        // Each row gives a button's width, tooltip and accessible name; every button is 24 pixels
        // high.
        TFixture f(Home);
        const struct {
            TBarIcon Icon;
            int Width;
            QString Tip;
            QString Name;
        } buttons[] = {
            {biBold, 30, "Bold  (Ctrl+B)", "Bold"},
            {biItalic, 30, "Italic  (Ctrl+I)", "Italic"},
            {biUnderline, 30, "Underline  (Ctrl+U)", "Underline"},
            {biCentre, 30, "Centre  (Ctrl+E)", "Centre"},
            {biOutdent, 30, "Outdent  (Ctrl+[)", "Outdent"},
            {biIndent, 30, "Indent  (Ctrl+])", "Indent"},
            {biNoIndent, 30, "Unindent First Line  (Ctrl+Alt+[)", "Unindent First Line"},
            {biIndentFirst, 30, "Indent First Line  (Ctrl+Alt+])", "Indent First Line"},
            {biTextColour, 42, "Text colour: click for the colour shown, or the arrow for another",
             "Text colour"},
            {biHighlight, 42, "Highlight: click for the colour shown, or the arrow for another", "Highlight"},
            {biZoomOut, 24, "Zoom Out  (Ctrl+-)", "Zoom Out"},
            {biZoomIn, 24, "Zoom In  (Ctrl+=)", "Zoom In"},
            {biSpeak, 30, "Read aloud: the selected words, or the whole scene. Click again to stop.",
             "Read aloud"},
        };
        // The bar's buttons must be exactly the table's 13, so a button added or removed has to
        // appear here too.
        QCOMPARE(f.Bar().Buttons().size(), std::size(buttons));
        for (const auto& b : buttons) {
            TBarButton* button = f.Bar().Button(b.Icon);
            QVERIFY2(button && button->isVisible(), qPrintable(b.Name));
            QCOMPARE(button->size(), QSize(b.Width, 24));
            QCOMPARE(button->toolTip(), b.Tip);
            QCOMPARE(button->accessibleName(), b.Name);
            // No button takes focus, so clicking one leaves the focus in the editor, which
            // theBarActsOnTheEditorUsedLast relies on.
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            // Enabled exactly while its command is.
            QCOMPARE(button->isEnabled(), true);
        }
        QCOMPARE(f.Bar().ZoomLabel()->toolTip(), QString("How large the text shows on screen (not in the "
                                                         "manuscript). Click for Actual Size  (Ctrl+0)"));
        // Today's words and Reset sit on the bar, at its right.
        QLabel* today = f.Form->WordCounts().TodayLabel();
        QPushButton* reset = f.Form->WordCounts().ResetButton();
        QVERIFY(IsChildOf(today, &f.Bar()) && IsChildOf(reset, &f.Bar()));
        QVERIFY(reset->isVisible());
        // Today's count starts to the right of Zoom In, the last of the zoom buttons.
        QVERIFY(today->geometry().left() > f.Bar().Button(biZoomIn)->geometry().right());
        QCOMPARE(reset->toolTip(), QString("Start today's count again from zero"));
        QCOMPARE(reset->size(), QSize(64, 24));
    }

    // The swatch buttons: the main part applies the colour shown, the arrow
    // opens the menu, a colour from the menu becomes the swatch and is applied,
    // and "No Colour" removes the colour and keeps the swatch.
    void theColourButtonsAndTheirMenus() {
        // The text colour swatch starts red; ColourMenu's second entry is Blue, the same colour
        // that ColourAction(2) writes as {blue} in the command table.
        TFixture f(Home);
        int offset = 0;
        TManuscriptMemo& scene = f.Put(paScene, "a big day", offset);
        TBarButton* colour = f.Bar().Button(biTextColour);
        QCOMPARE(colour->Swatch(), QColor(0xD0, 0x1C, 0x1C));
        scene.SetSelection(2, 3);

        // A click 4 pixels right of ArrowLeft() is on the arrow part: it opens the menu and
        // applies nothing.
        QTest::mouseClick(colour, Qt::LeftButton, {}, QPoint(colour->ArrowLeft() + 4, 12));
        QVERIFY(f.Bar().ColourMenu()->isVisible());
        QCOMPARE(f.Stored(paScene), std::string("a big day"));
        QAction* blue = f.Bar().ColourMenu()->actions()[1];
        QCOMPARE(blue->text(), QString("Blue"));
        f.Bar().ColourMenu()->hide();
        // Choosing from the menu both applies the colour and makes it the swatch, so BarColour
        // becomes 2.
        blue->trigger();
        QCOMPARE(f.Stored(paScene), std::string("a {blue}big{/blue} day"));
        QCOMPARE(f.Bar().BarColour(), 2);
        QCOMPARE(colour->Swatch(), QColor(0x1A, 0x5F, 0xD0));
        QCOMPARE(TFixture::Selected(scene), std::string("big"));

        // The menu's last entry removes the colour but keeps blue as the swatch for the next
        // click.
        QAction* none = f.Bar().ColourMenu()->actions().last();
        QCOMPARE(none->text(), QString("No Colour"));
        none->trigger();
        QCOMPARE(f.Stored(paScene), std::string("a big day"));
        QCOMPARE(colour->Swatch(), QColor(0x1A, 0x5F, 0xD0));

        // The main part applies the swatch's colour, without the menu.
        QTest::mouseClick(colour, Qt::LeftButton, {}, QPoint(8, 12));
        // A click at x 8 is on the main part, which applies the swatch's blue without opening the
        // menu.
        QCOMPARE(f.Stored(paScene), std::string("a {blue}big{/blue} day"));
        QVERIFY(!f.Bar().ColourMenu()->isVisible());

        // A highlight on text that already has a colour wraps around the colour's markup.
        QTest::mouseClick(f.Bar().Button(biHighlight), Qt::LeftButton, {}, QPoint(8, 12));
        QCOMPARE(f.Stored(paScene), std::string("a {=yellow}{blue}big{/blue}{/=yellow} day"));
    }

    // Separators are TBarButtons 11 pixels wide that ignore presses: they never show as pressed
    // and emit no Command.
    void separatorsIgnoreClicks() {
        TFixture f(Home);
        QSignalSpy commands(&f.Bar(), &TIconBar::Command);
        // Separators are searched among all the bar's child buttons, because the bar's list of
        // buttons holds the 13 real ones.
        const QList<TBarButton*> all = f.Bar().findChildren<TBarButton*>();
        int separators = 0;
        for (TBarButton* b : all) {
            if (b->Icon() != biSeparator) continue;
            ++separators;
            QCOMPARE(b->width(), 11);
            QTest::mousePress(b, Qt::LeftButton);
            QVERIFY(!b->Pressed());
            QTest::mouseRelease(b, Qt::LeftButton);
        }
        // Five separators, and none of the presses reached the bar as a command.
        QCOMPARE(separators, 5);
        QCOMPARE(commands.count(), 0);
    }

    // Painted at the pixel ratio it is shown at: finer than the plain picture
    // made larger, with the swatch in its colour.
    void buttonsArePaintedAtThePixelRatio() {
        // Each button is rendered at ratios 1 and 2; the image at ratio 2 has twice the pixels and
        // keeps its ratio, so it shows at the same logical size.
        TFixture f(Home);
        for (TBarButton* b : f.Bar().Buttons()) {
            // Icons up to biUnderline in the enum's order, together with the swatches and Read
            // aloud, must differ from a plain doubling of the ratio-1 image, which shows they are
            // drawn anew at the finer ratio.
            const QImage plain = b->Render(1), fine = b->Render(2);
            QCOMPARE(fine.size(), plain.size() * 2);
            QCOMPARE(fine.devicePixelRatio(), 2.0);
            // Letters and curves have edges finer than a plain pixel.
            if (b->Icon() <= biUnderline || b->Icon() == biTextColour || b->Icon() == biHighlight ||
                b->Icon() == biSpeak)
                QVERIFY2(fine != plain.scaled(plain.size() * 2), qPrintable(b->accessibleName()));
        }
        TBarButton* highlight = f.Bar().Button(biHighlight);
        // At ratio 2, the logical point (ArrowLeft()/2 − 9, 5) lands on device pixel twice that;
        // it has to be the highlight's yellow.
        const QImage picture = highlight->Render(2);
        // A corner of the swatch block, clear of the letters.
        QCOMPARE(picture.pixelColor(2 * (highlight->ArrowLeft() / 2 - 9), 2 * (12 - 7)),
                 QColor(0xFF, 0xEB, 0x5A));
    }

    // ---- the outline's icons --------------------------------------------------------------

    void outlineIconsFollowTheOutlineZoom_data() {
        // The icon size is 16 pixels scaled by the percent and rounded, so 110 % gives 17.6 and
        // then 18; the pen is 1 pixel at 100 % and 110 % and 2 at 150 %.
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("pen");
        QTest::newRow("100 %") << 100 << 16 << 1;
        QTest::newRow("110 %: 17.6 rounded") << 110 << 18 << 1;
        QTest::newRow("150 %") << 150 << 24 << 2;
    }

    void outlineIconsFollowTheOutlineZoom() {
        QFETCH(int, percent);
        QFETCH(int, size);
        QFETCH(int, pen);
        QCOMPARE(OutlineIconSize(percent), size);
        for (qreal ratio : {1.0, 2.0}) {
            const QImage chapter = DrawOutlineIcon(0, size, ratio).toImage();
            QCOMPARE(chapter.size(), QSize(size, size) * ratio);
            // The book's left edge, drawn with the pen: pen pixels of outline, then the cover.
            const int left = int(std::nearbyint(2 * size / 16.0)), row = int(ratio * size / 2);
            // Left edge at round(2 × size / 16): for size 24 it is 3. At ratio 2 with pen 2,
            // device columns 6 to 9 are outline and column 10 is cover, all on the middle row.
            const QColor outline(30, 60, 120), cover(60, 110, 190);
            QCOMPARE(chapter.pixelColor(int(ratio * left), row), outline);
            QCOMPARE(chapter.pixelColor(int(ratio * (left + pen)) - 1, row), outline);
            QCOMPARE(chapter.pixelColor(int(ratio * (left + pen)), row), cover);
            // The top-left corner stays transparent, so the icon shows on any background.
            QCOMPARE(chapter.pixelColor(0, 0).alpha(), 0);
        }
        // The tree follows the outline zoom: its icon size matches. Scene a's item carries kind 1,
        // drawn at ratio 2, while kind 0 was drawn above as the chapter image.
        TFixture f(Home, [percent](TAppSettings& s) { s.OverviewZoom = percent; });
        TOutlineTree& tree = f.Form->Tree();
        QCOMPARE(tree.iconSize(), QSize(size, size));
        const QIcon icon = tree.TreeNodeOf(f.A)->icon(0);
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        QCOMPARE(icon.pixmap(QSize(size, size), 2.0).toImage(), DrawOutlineIcon(1, size, 2).toImage());
    }

    // ---- as the application starts -------------------------------------------------------

    // The last book opens by itself; the bar shows; a word made italic with
    // the key is stored as italic markup by the autosave.
    void startedAsTheApplicationIs() {
        // Starts the window the way the application does: from a settings folder naming the last
        // book, with autosave every second and no backup on open.
        TWindowFixture f(Home);
        const std::string path = f.MakeBook("Started.aqproj", [](TMsProject& p) {
            p.GetChapter(0)->GetChild(0)->SetText("It was a dark night.");
        });
        TAppSettings settings(Home / "started-settings");
        settings.LastBook = path;
        settings.AutosaveSeconds = 1;
        settings.BackupOnOpen = false;
        settings.Save();
        // The scripted prompter records any question asked; an empty record shows the book opened
        // with no prompt.
        TScriptedPrompter prompter;
        TMainForm form({settings.SettingsFolder(), true, &prompter, nullptr});
        form.show();
        QApplication::setActiveWindow(&form);
        // The book opens by itself, possibly after the constructor returns, so the check is
        // retried.
        QTRY_VERIFY(form.Books().BookIsOpen());
        QVERIFY(prompter.Seen.isEmpty());

        TIconBar& bar = form.IconBar();
        QVERIFY(bar.isVisible());
        // The bar is 30 pixels high and sits wholly above the splitter.
        QCOMPARE(bar.height(), 30);
        QVERIFY(bar.geometry().bottom() <
                form.findChild<QSplitter*>("Splitter")->mapTo(&form, QPoint(0, 0)).y());
        for (TBarButton* b : bar.Buttons())
            QVERIFY(b->isVisible());

        TManuscriptMemo& scene = form.SceneMemo();
        scene.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&scene));
        // Positions 9 to 12 of "It was a dark night." are "dark".
        scene.SetSelection(9, 4);
        QTest::keyClick(&scene, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(scene.Text(), std::string("It was a *dark* night."));
        // The scene's text is stored as content/<scene id>.txt inside the book folder.
        const QString file = QString::fromStdString(path) + "/content/" +
                             QString::fromStdString(form.Project().GetChapter(0)->GetChild(0)->Id()) + ".txt";
        // Gives an empty array while the file cannot be opened, so the retried comparison keeps
        // waiting instead of failing at once.
        const auto stored = [&] {
            QFile content(file);
            return content.open(QIODevice::ReadOnly) ? content.readAll() : QByteArray();
        };
        // Waits up to 10 s for the autosave to write the italic markup; once it has, the project
        // no longer counts as modified.
        QTRY_COMPARE_WITH_TIMEOUT(stored(), QByteArray("It was a *dark* night."), 10000);
        QVERIFY(!form.Project().IsModified());
        QVERIFY(form.close());
    }
};

// QTEST_MAIN supplies main, which creates the application the widgets need and runs each private
// slot, feeding every _data slot's rows to its test.
QTEST_MAIN(TestFormatting)
#include "TestFormatting.moc"
