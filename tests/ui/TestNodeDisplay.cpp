// What the panes show for each kind of item, and how edits in a combined view
// reach exactly the items the writer changed.
#include "app/MainUnit.h"
#include "app/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Story: chapter One (scenes a, b, c), an empty chapter, a part; Research
// Notes: a folder with a note; a picture whose file is missing.
struct TFixture {
    QTemporaryDir Home;
    std::string Path;
    std::unique_ptr<TMainForm> Form;
    TMsNode *One = nullptr, *A = nullptr, *B = nullptr, *C = nullptr, *Empty = nullptr, *Part = nullptr,
            *Folder = nullptr, *Note = nullptr;

    TFixture() {
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/.config").toUtf8());
        Path = U(Home.path() + "/Book.aqproj");
        {
            TMsProject p;
            TMsNode* one = p.AddChapter("One", -1);
            one->AddScene("a", -1)->SetText("alpha");
            one->AddScene("b", -1)->SetText("beta");
            one->AddScene("c", -1)->SetText("gamma");
            p.AddChapter("Empty", -1);
            p.AddPart("Part One", -1);
            TMsNode* folder = p.AddNoteFolder("Places", -1, nullptr);
            p.AddNote("Bath", -1, folder)->SetText("spa town");
            p.SaveAs(Path);
        }
        TAppSettings settings(U(Home.path() + "/settings"));
        settings.BackupOnOpen = false;
        settings.Save();
        Form = std::make_unique<TMainForm>(U(Home.path() + "/settings"), false);
        Form->OpenBook(Q(Path));
        // Opening starts the writing day's word count, which is a change of its own.
        Form->SaveNow();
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
    TManuscriptMemo* Scene() { return Form->findChild<TManuscriptMemo*>("SceneMemo"); }
    TManuscriptMemo* Notes() { return Form->findChild<TManuscriptMemo*>("NotesMemo"); }
    QString SceneCaption() { return Form->findChild<QLabel*>("SceneLabel")->text(); }
    QString NotesCaption() { return Form->findChild<QLabel*>("NotesLabel")->text(); }
};

} // namespace

class TestNodeDisplay : public QObject {
    Q_OBJECT

private slots:
    void eachKindOfItemIsShownInItsOwnWords() {
        TFixture f;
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
            f.Form->ShowNode(c.Node);
            QCOMPARE(f.SceneCaption(), c.SceneCaption);
            QVERIFY2(f.Scene()->isEnabled() == c.SceneEnabled, c.Name);
            QCOMPARE(f.NotesCaption(), c.NotesCaption);
            QVERIFY2(f.Notes()->isEnabled() == c.NotesEnabled, c.Name);
        }
        f.Form->ShowNode(f.A);
        QCOMPARE(f.Scene()->Text(), std::string("alpha"));
    }

    void aPictureThatCannotBeReadSaysSo() {
        TFixture f;
        const QString source = f.Home.path() + "/broken.png";
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is no picture");
        file.close();
        TMsNode* picture = f.Form->Project().AddPicture("Map", U(source), -1, f.One);
        f.Form->ShowNode(picture);
        QCOMPARE(f.SceneCaption(), QString("One  /  Map  (this picture can't be shown)"));
        QVERIFY(!f.Scene()->isVisible() || !f.Scene()->isEnabled());
        QCOMPARE(f.NotesCaption(), QString("Notes for this picture"));
        QVERIFY(f.Notes()->isEnabled());
    }

    void typingInACombinedChapterChangesOnlyThatScene() {
        TFixture f;
        f.Form->ShowNode(f.One);
        QVERIFY(f.Form->CombinedIsShown());
        QVERIFY(!f.Form->Project().IsModified());
        TManuscriptMemo* scene = f.Scene();
        // Into the middle scene, after "beta".
        const std::string joined = scene->Text();
        const int at =
            CodePointCount(joined.substr(0, joined.find("beta") + 4)); // the dividers are multi-byte
        scene->setFocus();
        scene->SetSelection(at, 0);
        QTest::keyClicks(scene, "!");
        QCOMPARE(f.B->Text(), std::string("beta!"));
        QVERIFY(f.B->TextChanged());
        QVERIFY(!f.A->TextChanged());
        QVERIFY(!f.C->TextChanged());
    }

    void aBrokenDividerSnapsBackAndReachesNothing() {
        TFixture f;
        f.Form->ShowNode(f.One);
        TManuscriptMemo* scene = f.Scene();
        const std::string before = scene->Text();
        // Delete the line feed before the first divider line.
        const int at = int(before.find("alpha")) + 5;
        scene->setFocus();
        scene->SetSelection(at, 1);
        QTest::keyClick(scene, Qt::Key_Delete);
        QCOMPARE(scene->Text(), before);
        QVERIFY(!f.Form->Project().IsModified());
        QCOMPARE(f.Form->StatusText(1),
                 QString("The divider and picture lines between scenes can't be changed"));
    }

    void aSceneChangedElsewhereIsNotOverwritten() {
        TFixture f;
        f.Form->ShowNode(f.One);
        f.C->SetText("gamma, rewritten by a search and replace");
        TManuscriptMemo* scene = f.Scene();
        scene->setFocus();
        scene->SetSelection(0, 0);
        QTest::keyClicks(scene, "x");
        QCOMPARE(f.C->Text(), std::string("gamma, rewritten by a search and replace"));
        QVERIFY(scene->Text().find("rewritten") != std::string::npos);
    }

    void itemsHoldingADividerAreNotShownTogether() {
        TFixture f;
        f.B->SetText("before\n" + DividerLine() + "\nafter");
        f.Form->ShowNode(f.Form->Project().Root());
        QCOMPARE(f.SceneCaption(),
                 QString("Story  (can't be shown together: \"b\" contains a divider line)"));
        QVERIFY(!f.Scene()->isEnabled());
        QVERIFY(!f.Form->CombinedIsShown());
    }

    void aNewSceneShowsTheCaretAfterItsMark() {
        TFixture f;
        TMsNode* fresh = f.One->AddScene("d", -1);
        f.Form->ShowNode(fresh);
        QCOMPARE(f.Scene()->SelStart(), 3);
    }
};

QTEST_MAIN(TestNodeDisplay)
#include "TestNodeDisplay.moc"
