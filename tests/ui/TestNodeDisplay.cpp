// What the panes show for each kind of item, and how edits in a combined view
// reach exactly the items the writer changed.
#include "WindowFixture.h"
#include "app/FindCommands.h"
#include "app/UiHelpers.h"
#include "search/FindUnit.h"
#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

namespace {

// Story: chapter One (scenes a, b, c), an empty chapter, a part; Research
// Notes: a folder with a note.
struct TFixture {
    TWindowFixture W;
    TMainForm* Form;
    TMsNode *One = nullptr, *A = nullptr, *B = nullptr, *C = nullptr, *Empty = nullptr, *Part = nullptr,
            *Folder = nullptr, *Note = nullptr;

    explicit TFixture(const TScratchHome& home) : W(home) {
        const std::string path = W.MakeBook("Book-" + QString::number(++Made) + ".aqproj", [](TMsProject& p) {
            p.Clear();
            TMsNode* one = p.AddChapter("One", -1);
            one->AddScene("a", -1)->SetText("<- alpha");
            one->AddScene("b", -1)->SetText("<- beta");
            one->AddScene("c", -1)->SetText("<- gamma");
            p.AddChapter("Empty", -1);
            p.AddPart("Part One", -1);
            TMsNode* folder = p.AddNoteFolder("Places", -1, nullptr);
            p.AddNote("Bath", -1, folder)->SetText("spa town");
        });
        Form = &W.Open(path);
        Form->show();
        TMsProject& p = Form->Project();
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
    QString SceneCaption() { return Form->findChild<QLabel*>("SceneLabel")->text(); }
    QString NotesCaption() { return Form->findChild<QLabel*>("NotesLabel")->text(); }
    void Show(TMsNode* node) { Form->Panes().ShowNode(node); }
    static inline int Made = 0;
};

// Drawn as hidden: transparent ink squeezed to nothing.
bool Hidden(const QTextCharFormat& f) {
    return f.foreground().color().alpha() == 0 && f.fontStretch() == 1;
}

} // namespace

class TestNodeDisplay : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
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
            QVERIFY2(f.Scene()->isEnabled() == c.SceneEnabled, c.Name);
            QCOMPARE(f.NotesCaption(), c.NotesCaption);
            QVERIFY2(f.Notes()->isEnabled() == c.NotesEnabled, c.Name);
        }
        f.Show(f.A);
        QCOMPARE(f.Scene()->Text(), std::string("<- alpha"));
    }

    void aPictureThatCannotBeReadSaysSo() {
        TFixture f(Home);
        const QString source = f.W.Settings().SettingsFolder().c_str() + QString("/broken.png");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is no picture");
        file.close();
        TMsNode* picture = f.Form->Project().AddPicture("Map", U(source), -1, f.One);
        f.Show(picture);
        QCOMPARE(f.SceneCaption(), QString("One  /  Map  (this picture can't be shown)"));
        QVERIFY(!f.Scene()->isVisible() || !f.Scene()->isEnabled());
        QCOMPARE(f.NotesCaption(), QString("Notes for this picture"));
        QVERIFY(f.Notes()->isEnabled());
    }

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
        scene->SetSelection(at, 1);
        QTest::keyClick(scene, Qt::Key_Delete);
        f.Form->Panes().CommitEdits();
        QCOMPARE(scene->Text(), before);
        QVERIFY(!f.Form->Project().IsModified());
        QCOMPARE(f.Form->Status().Text(1),
                 QString("The divider and picture lines between scenes can't be changed"));
        // The restored text is drawn as it was: the divider fitted and grey, the
        // next scene's first-line mark hidden.
        const int divider = int(QString::fromStdString(before).indexOf(QString::fromStdString(DividerLine())));
        QCOMPARE(scene->FormatAt(divider).fontLetterSpacing(), scene->DividerKern());
        const int mark = int(QString::fromStdString(before).indexOf("<- beta"));
        QVERIFY(Hidden(scene->FormatAt(mark)));
        QVERIFY(!Hidden(scene->FormatAt(mark + 3)));
    }

    void aSceneChangedElsewhereIsNotOverwritten() {
        TFixture f(Home);
        f.Show(f.One);
        f.C->SetText("gamma, rewritten by a search and replace");
        TManuscriptMemo* scene = f.Scene();
        scene->setFocus();
        scene->SetSelection(0, 0);
        QTest::keyClicks(scene, "x");
        f.Form->Panes().CommitEdits();
        QCOMPARE(f.C->Text(), std::string("gamma, rewritten by a search and replace"));
        QVERIFY(scene->Text().find("rewritten") != std::string::npos);
    }

    void itemsHoldingADividerAreNotShownTogether() {
        TFixture f(Home);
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
        QCOMPARE(scene->SelStart(), 3);
        at = f.Form->Find().GetSearchPosition();
        QCOMPARE(at.Node, f.C);
        QCOMPARE(at.Start, 4);
        QCOMPARE(at.Length, 5); // the match just shown counts as selected
    }

    void aNewSceneShowsTheCaretAfterItsMark() {
        TFixture f(Home);
        TMsNode* fresh = f.One->AddScene("d", -1);
        f.Form->Outline().RebuildTree(f.One);
        f.Show(fresh);
        QCOMPARE(f.Scene()->SelStart(), 3);
    }
};

QTEST_MAIN(TestNodeDisplay)
#include "TestNodeDisplay.moc"
