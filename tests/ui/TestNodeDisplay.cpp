// What the panes show for each kind of item, and how edits in a combined view
// reach exactly the items the writer changed.
#include "WindowFixture.h"
#include "app/FindCommands.h"
#include "base/UiHelpers.h"
#include "markup/msParagraphMarks.h"
#include "model/msCombined.h"
#include "model/msProject.h"
#include "model/msText.h"
#include "search/FindUnit.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

using namespace aq;

namespace {

// Story: chapter One (scenes a, b, c), an empty chapter, a part; Research
// Notes: a folder with a note.
struct TFixture {
    // The window fixture built on the shared scratch home; Form below is the window its Open call
    // returned for the book made here.
    TWindowFixture W;
    TMainForm* Form;
    // These are looked up in the opened window's own project once it is open, so they point at the
    // nodes the panes show, not at the nodes the builder lambda created.
    TMsNode *One = nullptr, *A = nullptr, *B = nullptr, *C = nullptr, *Empty = nullptr, *Part = nullptr,
            *Folder = nullptr, *Note = nullptr;

    explicit TFixture(const TScratchHome& home) : W(home) {
        // Made is incremented before use, so the first fixture writes Book-1.aqproj, the next
        // Book-2.aqproj, and books from earlier slots in the same home are not reopened.
        const std::string path = W.MakeBook("Book-" + QString::number(++Made) + ".aqproj", [](TMsProject& p) {
            // Cleared first, so the indices used after opening count only the chapters and parts
            // added below.
            p.Clear();
            TMsNode* one = p.AddChapter("One", -1);
            // Each text starts with the three-character first-line mark "<- ". The memo draws it
            // hidden, and carets and find positions in the tests are counted with it included.
            one->AddScene("a", -1)->SetText("<- alpha");
            one->AddScene("b", -1)->SetText("<- beta");
            one->AddScene("c", -1)->SetText("<- gamma");
            p.AddChapter("Empty", -1);
            // The part is added after the two chapters and is later reached as GetChapter(2), so
            // parts share the index sequence of chapters.
            p.AddPart("Part One", -1);
            // A null parent puts the folder straight under Research Notes, where
            // Research()->GetChild(0) finds it.
            TMsNode* folder = p.AddNoteFolder("Places", -1, nullptr);
            p.AddNote("Bath", -1, folder)->SetText("spa town");
        });
        Form = &W.Open(path);
        Form->show();
        TMsProject& p = Form->Project();
        // Indices follow the order of the Add calls above: 0 One, 1 Empty, 2 Part; scenes a, b, c
        // are children 0 to 2.
        One = p.GetChapter(0);
        A = One->GetChild(0);
        B = One->GetChild(1);
        C = One->GetChild(2);
        Empty = p.GetChapter(1);
        Part = p.GetChapter(2);
        Folder = p.Research()->GetChild(0);
        Note = Folder->GetChild(0);
    }
    TManuscriptMemo* Scene() { return &Form->SceneMemo(); }
    TManuscriptMemo* Notes() { return &Form->NotesMemo(); }
    // The labels are found by object name on every call, so the text read is whatever the latest
    // ShowNode left there.
    QString SceneCaption() { return Form->findChild<QLabel*>("SceneLabel")->text(); }
    QString NotesCaption() { return Form->findChild<QLabel*>("NotesLabel")->text(); }
    // Goes straight to the panes controller; a null node is accepted and gives the "nothing" state
    // checked below.
    void Show(TMsNode* node) { Form->Panes().ShowNode(node); }
    // Shared by every TFixture in the process, which is what keeps the book names distinct across
    // slots.
    static inline int Made = 0;
};

// Story: 40 chapters of 5 scenes, each scene three paragraphs naming itself
// ("c12s3 ..."), shown whole.
struct TBigFixture {
    TWindowFixture W;
    TMainForm* Form;
    TManuscriptMemo* Scene;

    // Builds 200 scenes (40 × 5) with no first-line mark; each line starts with the scene's own
    // name, so the anchors passed to CaretAt are unique in the joined text.
    explicit TBigFixture(const TScratchHome& home) : W(home) {
        const std::string path = W.MakeBook("Big-" + QString::number(++Made) + ".aqproj", [](TMsProject& p) {
            p.Clear();
            for (int c = 0; c < 40; ++c) {
                TMsNode* chapter = p.AddChapter("Chapter " + std::to_string(c), -1);
                for (int s = 0; s < 5; ++s) {
                    const std::string name = "c" + std::to_string(c) + "s" + std::to_string(s);
                    chapter->AddScene(name, -1)->SetText(name + " opens the scene.\n" + name +
                                                         " goes on a while.\n" + name + " ends it.");
                }
            }
        });
        Form = &W.Open(path);
        Form->show();
        // Showing the root puts the whole story into one combined view, so every scene can be
        // edited from this single memo.
        Form->Panes().ShowNode(Form->Project().Root());
        Scene = &Form->SceneMemo();
        // Focus is needed so QTest key clicks reach the memo.
        Scene->setFocus();
    }
    TMsNode* Item(int chapter, int scene) { return Form->Project().GetChapter(chapter)->GetChild(scene); }
    // Puts the caret `offset` code points after the first occurrence of anchor.
    void CaretAt(const std::string& anchor, int offset = 0) {
        const std::string text = Scene->Text();
        const size_t at = text.find(anchor);
        // QVERIFY returns from this helper on failure, which is why the helper returns nothing.
        QVERIFY(at != std::string::npos);
        Scene->SetSelection(CodePointCount(text.substr(0, at)) + offset, 0);
    }
    // The controller's counters only grow. The helper snapshots them, commits, and subtracts, so
    // the result counts this commit alone. For example, one typed edit in c20s2 gives Whole 0,
    // Partial 1, ItemsRead 1, and UnitsRead equal to the UTF-16 length of c20s2's new text.
    TPanesController::TCombinedCommits Commit() {
        const TPanesController::TCombinedCommits before = Form->Panes().CombinedCommits();
        Form->Panes().CommitEdits();
        // Bound by reference to the controller's counters and read only after CommitEdits, so it
        // holds the updated totals.
        const TPanesController::TCombinedCommits& after = Form->Panes().CombinedCommits();
        return {after.Whole - before.Whole, after.Partial - before.Partial,
                after.ItemsRead - before.ItemsRead, after.UnitsRead - before.UnitsRead};
    }
    // The items whose text is not what the book was made with.
    std::vector<std::string> ChangedItems() {
        // Walks chapter by chapter, scene by scene, so titles come out in book order; the expected
        // lists below rely on that order.
        std::vector<std::string> changed;
        for (int c = 0; c < 40; ++c)
            for (int s = 0; s < 5; ++s)
                if (Item(c, s)->TextChanged()) changed.push_back(Item(c, s)->Title());
        return changed;
    }
    // The editor shows exactly what the book holds.
    bool ShowsTheBook() {
        // A fresh combined view built from the current model. If partial commits left the memo and
        // model out of step, the two texts differ.
        TCombinedView view;
        view.Build(Form->Project().Root());
        return Scene->Text() == view.Text();
    }
    // A separate counter from TFixture's, naming these books Big-1, Big-2 and so on.
    static inline int Made = 0;
};

// Drawn as hidden: transparent ink squeezed to nothing.
bool Hidden(const QTextCharFormat& f) {
    // Both conditions must hold; the divider test uses this to tell the hidden mark from the
    // visible text three characters later.
    return f.foreground().color().alpha() == 0 && f.fontStretch() == 1;
}

} // namespace

// All slots share one scratch home; each fixture's counter gives each slot a new book file inside
// it.
class TestNodeDisplay : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
    // Table-driven: each row shows one node, then checks both captions and whether each pane is
    // enabled. Each Show replaces the previous node.
    void eachKindOfItemIsShownInItsOwnWords() {
        TFixture f(Home);
        struct TCase {
            const char* Name;
            TMsNode* Node;
            QString SceneCaption;
            bool SceneEnabled;
            QString NotesCaption;
            bool NotesEnabled;
        };
        // Scene captions read "chapter  /  title"; combined views add "(all ...)". The scene pane
        // is disabled for a part, an empty chapter, an empty Unused folder and nothing shown. The
        // notes pane is disabled for a note, a part, the story and nothing shown.
        const TCase cases[] = {
            {"scene", f.A, "One  /  a", true, "Notes for this scene", true},
            {"note", f.Note, "Research Notes  /  Places  /  Bath", true, "Notes", false},
            {"part", f.Part, "Part One  (a part: a page of its own)", false, "Notes", false},
            {"empty chapter", f.Empty, "Empty  (no scenes yet: use Book > Add Scene)", false,
             "Notes for this chapter", true},
            {"chapter", f.One, "One  (all its scenes)", true, "Notes for this chapter", true},
            {"story", f.Form->Project().Root(), "Story  (all chapters)", true, "Notes", false},
            {"research", f.Form->Project().Research(), "Research Notes  (all notes)", true,
             "Notes for this folder", true},
            {"unused", f.Form->Project().Unused(),
             "Unused Material  (empty: drag scenes or chapters here to keep them out of the book)", false,
             "Notes for this folder", true},
            {"nothing", nullptr, "Scene", false, "Notes", false},
        };
        for (const TCase& c : cases) {
            f.Show(c.Node);
            QCOMPARE(f.SceneCaption(), c.SceneCaption);
            // QVERIFY2 carries the row name, so a failure says which kind of item broke.
            QVERIFY2(f.Scene()->isEnabled() == c.SceneEnabled, c.Name);
            QCOMPARE(f.NotesCaption(), c.NotesCaption);
            QVERIFY2(f.Notes()->isEnabled() == c.NotesEnabled, c.Name);
        }
        // After the null row disabled everything, showing a scene again must reload its whole
        // text, mark included.
        f.Show(f.A);
        QCOMPARE(f.Scene()->Text(), std::string("<- alpha"));
    }

    void aPictureThatCannotBeReadSaysSo() {
        TFixture f(Home);
        // The unreadable file is written into the settings folder, so it is a real file on disk
        // that simply fails to decode as an image.
        const QString source = f.W.Settings().SettingsFolder().c_str() + QString("/broken.png");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is no picture");
        file.close();
        // The picture becomes a child of chapter One, which is why the caption starts with "One
        // /".
        TMsNode* picture = f.Form->Project().AddPicture("Map", U(source), -1, f.One);
        f.Show(picture);
        QCOMPARE(f.SceneCaption(), QString("One  /  Map  (this picture can't be shown)"));
        // Either hiding or disabling the scene pane is accepted; only an editable, visible pane
        // fails.
        QVERIFY(!f.Scene()->isVisible() || !f.Scene()->isEnabled());
        QCOMPARE(f.NotesCaption(), QString("Notes for this picture"));
        QVERIFY(f.Notes()->isEnabled());
    }

    // Edits made in a chapter's combined view must land only in the scene whose span they fall in.
    void typingInACombinedChapterChangesOnlyThatScene() {
        TFixture f(Home);
        f.Show(f.One);
        QVERIFY(f.Form->Panes().CombinedIsShown());
        TManuscriptMemo* scene = f.Scene();
        // Into the middle scene, after "beta".
        const std::string joined = scene->Text();
        const int at =
            CodePointCount(joined.substr(0, joined.find("beta") + 4)); // the dividers are multi-byte
        scene->setFocus();
        scene->SetSelection(at, 0);
        QTest::keyClicks(scene, "!");
        // The text reaches the model once typing pauses, or when something needs it.
        QCOMPARE(f.B->Text(), std::string("<- beta"));
        f.Form->Panes().CommitEdits();
        QCOMPARE(f.B->Text(), std::string("<- beta!"));
        // TextChanged on B, and on neither neighbour, shows the commit wrote back only the one
        // scene touched.
        QVERIFY(f.B->TextChanged());
        QVERIFY(!f.A->TextChanged());
        QVERIFY(!f.C->TextChanged());
    }

    void aBrokenDividerSnapsBackAndReachesNothing() {
        TFixture f(Home);
        f.Show(f.One);
        TManuscriptMemo* scene = f.Scene();
        const std::string before = scene->Text();
        // Delete the line feed before the first divider line.
        const int at = int(before.find("alpha")) + 5;
        scene->setFocus();
        // Selects exactly the line feed that separates a's text from the divider line; deleting it
        // would merge the two.
        scene->SetSelection(at, 1);
        QTest::keyClick(scene, Qt::Key_Delete);
        // The commit refuses the change and puts the earlier text back. The book stays unmodified
        // and the refusal is reported in status panel 1.
        f.Form->Panes().CommitEdits();
        QCOMPARE(scene->Text(), before);
        QVERIFY(!f.Form->Project().IsModified());
        QCOMPARE(f.Form->Status().Text(1),
                 QString("The divider and picture lines between scenes can't be changed"));
        // The restored text is drawn as it was: the divider fitted and grey, the
        // next scene's first-line mark hidden.
        const int divider =
            int(QString::fromStdString(before).indexOf(QString::fromStdString(DividerLine())));
        QCOMPARE(scene->FormatAt(divider).fontLetterSpacing(), scene->DividerKern());
        // mark is the first character of b's "<- ". Three characters on is the "b" of "beta",
        // which must be drawn normally.
        const int mark = int(QString::fromStdString(before).indexOf("<- beta"));
        QVERIFY(Hidden(scene->FormatAt(mark)));
        QVERIFY(!Hidden(scene->FormatAt(mark + 3)));
    }

    void aSceneChangedElsewhereIsNotOverwritten() {
        TFixture f(Home);
        f.Show(f.One);
        // Changes C in the model directly while the combined view is shown, without going through
        // the memo.
        f.C->SetText("gamma, rewritten by a search and replace");
        TManuscriptMemo* scene = f.Scene();
        scene->setFocus();
        scene->SetSelection(0, 0);
        QTest::keyClicks(scene, "x");
        // The commit must keep the model's newer C rather than write back the stale C text still
        // in the memo, and the view must then show the model's version.
        f.Form->Panes().CommitEdits();
        QCOMPARE(f.C->Text(), std::string("gamma, rewritten by a search and replace"));
        QVERIFY(scene->Text().find("rewritten") != std::string::npos);
        // What the writer typed into another item is kept (after its hidden first-line mark).
        QCOMPARE(f.A->Text(), std::string("<- xalpha"));

        // Typing into the very item changed elsewhere keeps the other change.
        f.C->SetText("gamma, replaced once more");
        f.Form->Panes().CommitEdits();
        const std::string text = scene->Text();
        // Either way the caret lands in C. If "rewritten" is no longer shown, find gives npos,
        // substr takes the whole text, and the caret goes to the end, which is C's too because C
        // is the chapter's last scene.
        scene->SetSelection(CodePointCount(text.substr(0, text.find("rewritten"))), 0);
        QTest::keyClicks(scene, "y");
        f.Form->Panes().CommitEdits();
        QCOMPARE(f.C->Text(), std::string("gamma, replaced once more"));
        QVERIFY(scene->Text().find("replaced once more") != std::string::npos);
    }

    void typingInABigCombinedViewReadsBackOnlyTheEditedItems() {
        TBigFixture f(Home);
        using TStrings = std::vector<std::string>;
        // Offset 5 skips "c20s2", so the "!!" lands between the name and " goes".
        f.CaretAt("c20s2 goes", 5);
        QTest::keyClicks(f.Scene, "!!");
        TPanesController::TCombinedCommits read = f.Commit();
        QCOMPARE(read.Whole, 0);
        QCOMPARE(read.Partial, 1);
        QCOMPARE(read.ItemsRead, 1);
        // Only the edited item is read back; its whole text, counted in UTF-16 units, is the
        // amount read.
        QCOMPARE(read.UnitsRead, int(QString::fromStdString(f.Item(20, 2)->Text()).size()));
        QCOMPARE(f.Item(20, 2)->Text(),
                 std::string("c20s2 opens the scene.\nc20s2!! goes on a while.\nc20s2 ends it."));
        QCOMPARE(f.ChangedItems(), TStrings{"c20s2"});

        // Items before and after the edited one are still found where they are
        // now: a new paragraph early in the book, an emoji and a no-break space
        // (read back as they are) near its end.
        f.CaretAt("c3s4 ends it.", 13);
        QTest::keyClick(f.Scene, Qt::Key_Return);
        QTest::keyClicks(f.Scene, "More.");
        read = f.Commit();
        QCOMPARE(read.ItemsRead, 1);
        f.CaretAt("c37s0 opens");
        // Inserted at the very start of c37s0's text, after an earlier edit has shifted every
        // position that follows it.
        f.Scene->insertPlainText(QString::fromUtf8("\xF0\x9F\x98\x80\xC2\xA0"));
        read = f.Commit();
        QCOMPARE(read.ItemsRead, 1);
        QCOMPARE(f.Item(3, 4)->Text(),
                 std::string("c3s4 opens the scene.\nc3s4 goes on a while.\nc3s4 ends it.\nMore."));
        // The 11 bytes compared are the 6 inserted bytes followed by the 5 of "c37s0", showing the
        // insertion is stored unchanged at the start.
        QCOMPARE(f.Item(37, 0)->Text().substr(0, 11), std::string("\xF0\x9F\x98\x80\xC2\xA0"
                                                                  "c37s0"));
        QCOMPARE(f.ChangedItems(), (TStrings{"c3s4", "c20s2", "c37s0"}));
        QVERIFY(f.ShowsTheBook());

        // Edits in two items before one commit read the items between them too, no more.
        f.CaretAt("c10s1 ends");
        QTest::keyClicks(f.Scene, "A ");
        f.CaretAt("c10s3 ends");
        QTest::keyClicks(f.Scene, "B ");
        read = f.Commit();
        QCOMPARE(read.Whole, 0);
        // Edits in c10s1 and c10s3 within one commit read the span between them, including the
        // untouched c10s2. That gives 3 items, yet c10s2 does not appear in ChangedItems.
        QCOMPARE(read.ItemsRead, 3);
        QCOMPARE(f.ChangedItems(), (TStrings{"c3s4", "c10s1", "c10s3", "c20s2", "c37s0"}));

        // Undo goes back through the same positions.
        QTest::keyClick(f.Scene, Qt::Key_Z, Qt::ControlModifier);
        read = f.Commit();
        QCOMPARE(read.Whole, 0);
        QVERIFY(f.Item(10, 3)->Text().find("B ") == std::string::npos);
        QVERIFY(f.ShowsTheBook());
    }

    void aRefusedEditInABigCombinedViewIsRestored() {
        TBigFixture f(Home);
        const std::string before = f.Scene->Text();
        // The line feed before the divider that ends c20s2.
        f.CaretAt("c20s2 ends it.", 14);
        f.Scene->SetSelection(f.Scene->SelStart(), 1);
        QTest::keyClick(f.Scene, Qt::Key_Delete);
        TPanesController::TCombinedCommits read = f.Commit();
        QCOMPARE(read.Whole, 0);
        // The deleted line feed lies on the border between c20s2 and the next item, so the span
        // read covers two items before the edit is refused.
        QCOMPARE(read.ItemsRead, 2);
        QCOMPARE(f.Scene->Text(), before);
        QVERIFY(!f.Form->Project().IsModified());
        QCOMPARE(f.Form->Status().Text(1),
                 QString("The divider and picture lines between scenes can't be changed"));

        // A divider line typed over a selection that joins two chapters.
        f.CaretAt("c7s4 ends");
        const int from = f.Scene->SelStart();
        f.CaretAt("c8s0 opens");
        // The selection runs from c7s4, the last scene of chapter 7, to the start of c8s0, the
        // first of chapter 8, so it spans the boundary between the two chapters.
        f.Scene->SetSelection(from, f.Scene->SelStart() - from);
        f.Scene->insertPlainText(QString::fromStdString(DividerLine()));
        read = f.Commit();
        QCOMPARE(read.ItemsRead, 2);
        QCOMPARE(f.Scene->Text(), before);
        QVERIFY(f.ChangedItems().empty());

        // Typing after a refusal is followed from the restored text.
        f.CaretAt("c30s0 ends");
        QTest::keyClicks(f.Scene, "Then ");
        read = f.Commit();
        QCOMPARE(read.Whole, 0);
        // The restored text becomes the new base for tracking, so a plain edit afterwards again
        // reads a single item.
        QCOMPARE(read.ItemsRead, 1);
        QCOMPARE(f.ChangedItems(), std::vector<std::string>{"c30s0"});
        QVERIFY(f.ShowsTheBook());
    }

    void aTextSetAnewIsSplitWhole() {
        TBigFixture f(Home);
        std::string text = f.Scene->Text();
        text.replace(text.find("c5s0 ends"), 4, "C5S0");
        // Replacing the whole memo text gives no edit position to follow, so the commit splits the
        // entire text (Whole 1, Partial 0). It still changes only c5s0, whose "c5s0" became
        // "C5S0".
        f.Scene->SetText(text);
        const TPanesController::TCombinedCommits read = f.Commit();
        QCOMPARE(read.Whole, 1);
        QCOMPARE(read.Partial, 0);
        QCOMPARE(f.ChangedItems(), std::vector<std::string>{"c5s0"});
        // And the next key is followed by position again.
        f.CaretAt("c6s0 ends");
        QTest::keyClicks(f.Scene, "x");
        QCOMPARE(f.Commit().ItemsRead, 1);
        QVERIFY(f.ShowsTheBook());
    }

    void itemsHoldingADividerAreNotShownTogether() {
        TFixture f(Home);
        // The divider is put into b's model text before the story is shown, so the combined view
        // is refused from the start.
        f.B->SetText("before\n" + DividerLine() + "\nafter");
        f.Show(f.Form->Project().Root());
        QCOMPARE(f.SceneCaption(),
                 QString("Story  (can't be shown together: \"b\" contains a divider line)"));
        QVERIFY(!f.Scene()->isEnabled());
        QVERIFY(!f.Form->Panes().CombinedIsShown());
    }

    void findStartsFromTheCaretAndShowsAMatchInItsScene() {
        TFixture f(Home);
        f.Show(f.One);
        TManuscriptMemo* scene = f.Scene();
        scene->setFocus();
        const std::string joined = scene->Text();
        // The caret in the combined view, inside scene b: the item and place in it.
        scene->SetSelection(CodePointCount(joined.substr(0, joined.find("beta") + 2)), 0);
        TFindPosition at = f.Form->Find().GetSearchPosition();
        QCOMPARE(at.Node, f.B);
        // "<- be" is 5 characters, and Start is 6. Later, the match at memo position 3 gives Start
        // 4, so these positions run one more than the zero-based caret.
        QCOMPARE(at.Start, 6); // "<- be|ta"
        QCOMPARE(at.Length, 0);

        f.Form->Actions()[TActionId::MenuFind]->trigger();
        TFindForm& find = f.Form->Find().Form();
        QVERIFY(find.isVisible());
        find.findChild<QLineEdit*>("FindEdit")->setText("gamma");
        find.findChild<QPushButton*>("FindNextButton")->click();
        // A match in a chapter's scene shows that scene on its own, the match marked.
        QCOMPARE(f.Form->Panes().ShownNode(), f.C);
        QCOMPARE(f.Form->Tree().SelectedNode(), f.C);
        QVERIFY(scene->FoundAtCaret());
        // 3 is just past C's hidden "<- " mark, where "gamma" begins once C is shown alone.
        QCOMPARE(scene->SelStart(), 3);
        at = f.Form->Find().GetSearchPosition();
        QCOMPARE(at.Node, f.C);
        QCOMPARE(at.Start, 4);
        QCOMPARE(at.Length, 5); // the match just shown counts as selected
    }

    void aNewSceneShowsTheCaretAfterItsMark() {
        TFixture f(Home);
        TMsNode* fresh = f.One->AddScene("d", -1);
        // The outline is rebuilt first so the tree holds an item for the new scene before the
        // panes show it.
        f.Form->Outline().RebuildTree(f.One);
        f.Show(fresh);
        // The caret starts past the three-character mark, where typing lands in the scene's own
        // text.
        QCOMPARE(f.Scene()->SelStart(), 3);
    }
};

// QTEST_MAIN builds the application and runs the private slots in order; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestNodeDisplay)
#include "TestNodeDisplay.moc"
