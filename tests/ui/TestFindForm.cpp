// The Find and Replace window driven as a writer drives it: stepping through
// the matches in book order with wrap-around, Replace on a selected match,
// the questions before deleting, Replace All with its snapshot, and the
// messages when a search cannot run; and Replace All in the main window,
// which holds the editors while it works.
#include "ScriptedPrompter.h"
#include "WindowFixture.h"
#include "app/Actions.h"
#include "app/FindCommands.h"
#include "base/CommandGate.h"
#include "base/JobRunner.h"
#include "base/UiHelpers.h"
#include "model/msProject.h"
#include "search/FindUnit.h"
#include "settings/msSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace aq;

namespace {

// The main window as the Find window sees it. Showing a hit puts the caret on
// it, selected; a hit in text no pane shows leaves the caret where the
// combined view puts it (the start of the first scene), as the window does.
struct TTestHost : TFindHost {
    TMsProject& Book;
    TAppSettings Settings;
    TFindPosition Caret;
    QStringList Shown; // "title where start length" of each hit shown
    int Refreshes = 0;
    TCommandGate Gate;
    TJobRunner Jobs{nullptr, Gate};
    QList<bool> Commits; // each time the typing was taken in: whether a job held the book then

    TTestHost(TMsProject& book, const std::string& settingsFolder) : Book(book), Settings(settingsFolder) {}
    TFindPosition GetSearchPosition() override { return Caret; }
    void ShowHit(TMsNode* node, TMsSearchWhere where, int start, int length) override {
        Shown << QString("%1 %2 %3 %4")
                     .arg(Q(node->Title()), where == swNotes ? "notes" : "text")
                     .arg(start)
                     .arg(length);
        if (ShownInPane(node, where))
            Caret = {node, where, start, length};
        else
            Caret = {node->GetChild(0), swText, 1, 0};
    }
    void TextsReplaced() override { ++Refreshes; }
    bool SaveBeforeSnapshot() override {
        Book.Save();
        return true;
    }
    const TAppSettings& FindSettings() override { return Settings; }
    IJobRunner& FindJobs() override { return Jobs; }
    void CommitEdits() override { Commits << Gate.Busy(); }
};

// The "Search in" list until the node checklist takes its place: the story's
// items ticked, the note roots' not, ticks kept by id.
struct TTestScope : TFindScope {
    TMsProject* Book = nullptr;
    std::vector<std::pair<std::string, bool>> Rows;

    void Fill(TMsProject* book, bool keepTicks) override {
        std::vector<std::pair<std::string, bool>> rows;
        for (TMsNode* n : BookOrder(*book)) {
            bool tick = book->InBook(n);
            for (const auto& [id, ticked] : Rows)
                if (keepTicks && id == n->Id()) tick = ticked;
            rows.emplace_back(n->Id(), tick);
        }
        Book = book;
        Rows = rows;
    }
    void CheckAll(bool flag) override {
        for (auto& row : Rows)
            row.second = flag;
    }
    void CheckOnly(TMsNode* node) override {
        CheckAll(false);
        if (node)
            ForEachNode(node, [&](TMsNode* n) {
                for (auto& row : Rows)
                    if (row.first == n->Id()) row.second = true;
            });
    }
    std::vector<TMsNode*> GetChecked() const override {
        std::vector<TMsNode*> checked;
        for (const auto& [id, ticked] : Rows)
            if (TMsNode* n = ticked ? Book->FindById(id) : nullptr) checked.push_back(n);
        return checked;
    }
};

// A saved book: chapter One with scenes a ("fox at the start. A fox again.",
// notes "a fox in notes"), b (no fox) and c ("the last fox"); a research note
// with a fox that is not ticked.
struct TFixture {
    QTemporaryDir Home;
    TMsProject Book;
    TMsNode *One, *A, *B, *C;
    std::unique_ptr<TTestHost> Host;
    TTestScope Scope;
    TScriptedPrompter Prompter;
    std::unique_ptr<TFindForm> Form;

    TFixture() {
        One = Book.AddChapter("One", -1);
        A = One->AddScene("a", -1);
        B = One->AddScene("b", -1);
        C = One->AddScene("c", -1);
        A->SetText("fox at the start. A fox again.");
        A->SetNotes("a fox in notes");
        B->SetText("no match here");
        C->SetText("the last fox");
        Book.AddNote("N", -1, nullptr)->SetText("fox note");
        Book.SaveAs(U(Home.path() + "/Book.aqproj"));
        Host = std::make_unique<TTestHost>(Book, U(Home.path() + "/settings"));
        Host->Settings.BackupFolder = U(Home.path() + "/Backups");
        Form = std::make_unique<TFindForm>(*Host, Prompter);
        Form->SetScope(&Scope, nullptr);
        Form->Open(&Book, A, {});
    }
    template <class T> T* Get(const char* name) { return Form->findChild<T*>(name); }
    void Type(const QString& find, const QString& replacement = {}) {
        Get<QLineEdit>("FindEdit")->setText(find);
        Get<QLineEdit>("ReplaceEdit")->setText(replacement);
    }
    void Click(const char* button) { Get<QPushButton>(button)->click(); }
    QString Status() { return Form->Controller().Status(); }
    void CaretAt(TMsNode* node, int start, int length = 0) { Host->Caret = {node, swText, start, length}; }
};

} // namespace

class TestFindForm : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
    void initTestCase() { InitUiResources(); }

    void StepsThroughTheMatchesAndWrapsAround() {
        TFixture f;
        f.Type("fox");
        f.CaretAt(f.A, 1); // a bare caret at a match: that match counts
        const struct {
            const char* Button;
            QString Shown, Status;
        } steps[] = {
            {"FindNextButton", "a text 1 3", "Match 1 of 3."},
            {"FindNextButton", "a text 21 3", "Match 2 of 3."},
            {"FindNextButton", "c text 10 3", "Match 3 of 3."},
            {"FindNextButton", "a text 1 3", "Match 1 of 3. (Carried on from the beginning.)"},
            {"FindPrevButton", "c text 10 3", "Match 3 of 3. (Carried on from the end.)"},
            {"FindPrevButton", "a text 21 3", "Match 2 of 3."},
        };
        for (const auto& step : steps) {
            f.Click(step.Button);
            QCOMPARE(f.Host->Shown.last(), step.Shown);
            QCOMPARE(f.Status(), step.Status);
        }
        // Nothing shown in the main window: the first match, or the last going back.
        f.Host->Caret = {};
        f.Click("FindNextButton");
        QCOMPARE(f.Host->Shown.last(), QString("a text 1 3"));
        f.Host->Caret = {};
        f.Click("FindPrevButton");
        QCOMPARE(f.Host->Shown.last(), QString("c text 10 3"));
        // A single match says so without the remark, however often it comes round.
        f.Type("last");
        for (int i = 0; i < 2; ++i) {
            f.Click("FindNextButton");
            QCOMPARE(f.Status(), QString("Match 1 of 1."));
        }
    }

    void NotesComeAfterTheirScenesTextWhenAsked() {
        TFixture f;
        f.Type("fox");
        f.Get<QCheckBox>("NotesCheck")->setChecked(true);
        f.CaretAt(f.A, 21, 3);
        f.Click("FindNextButton");
        QCOMPARE(f.Host->Shown.last(), QString("a notes 3 3"));
        QCOMPARE(f.Host->Caret.Where, swNotes);
        QCOMPARE(f.Status(), QString("Match 3 of 4."));
        // Ticking only the current scene narrows the search to it.
        f.Click("CurrentButton");
        f.Click("FindNextButton");
        QCOMPARE(f.Status(), QString("Match 1 of 3. (Carried on from the beginning.)"));
    }

    void SaysWhyASearchCannotRun() {
        TFixture f;
        f.Type("");
        f.Click("FindNextButton");
        QCOMPARE(f.Status(), QString("Type something to find."));
        f.Type("zebra");
        f.Click("FindNextButton");
        QCOMPARE(f.Status(), QString("Not found."));
        f.Click("ReplaceAllButton");
        QCOMPARE(f.Status(), QString("Not found."));
        f.Type("(");
        f.Get<QCheckBox>("RegexCheck")->setChecked(true);
        f.Click("FindNextButton");
        QCOMPARE(f.Status(), QString("The search pattern has a problem."));
        QCOMPARE(f.Prompter.Seen.size(), 1);
        QVERIFY2(f.Prompter.Last().startsWith("Error: Search pattern problem: "),
                 qPrintable(f.Prompter.Last()));
        f.Click("NoneButton");
        f.Type("fox");
        f.Click("FindNextButton");
        QCOMPARE(f.Status(), QString("Nothing is ticked under \"Search in\"."));
        f.Form->SetCurrentNode(nullptr);
        f.Click("CurrentButton");
        QCOMPARE(f.Prompter.Last(), QString("Info: Select a scene or chapter in the main window first."));
        QCOMPARE(f.Host->Shown.size(), 0);
    }

    // A template the engine cannot fill ("${1" with no closing brace) is told
    // before the writer is asked anything, and nothing is replaced or saved.
    void ABadReplacementTemplateIsToldBeforeAnyQuestion() {
        for (const char* button : {"ReplaceButton", "ReplaceAllButton"}) {
            TFixture f;
            f.Get<QCheckBox>("RegexCheck")->setChecked(true);
            f.Type("(fox)", "${1");
            f.CaretAt(f.A, 1, 3);
            f.Prompter.Answers = {true, true};
            f.Click(button);
            QCOMPARE(f.Status(), QString("The search pattern has a problem."));
            QCOMPARE(f.Prompter.Seen,
                     QStringList{"Error: Search pattern problem: in the replacement, \"${\" must be "
                                 "followed by a group number and \"}\", as in ${1}; write \\$ for a dollar "
                                 "sign"});
            QCOMPARE(f.A->Text(), std::string("fox at the start. A fox again."));
            QCOMPARE(f.C->Text(), std::string("the last fox"));
            QCOMPARE(f.Host->Refreshes, 0);
            QVERIFY(f.Host->Commits.isEmpty());
            QVERIFY(!f.Host->Jobs.Running());
            QVERIFY(!QDir(f.Home.path() + "/Backups").exists());
        }
    }

    void ReplaceChangesOnlyTheSelectedMatch() {
        TFixture f;
        f.Type("fox", "wolf");
        f.CaretAt(f.A, 5); // not on a match: Replace only moves to the next one
        f.Click("ReplaceButton");
        QCOMPARE(f.Status(), QString("Press Replace again to change this one. Match 2 of 3."));
        QCOMPARE(f.A->Text(), std::string("fox at the start. A fox again."));
        f.Click("ReplaceButton");
        QCOMPARE(f.A->Text(), std::string("fox at the start. A wolf again."));
        QCOMPARE(f.Host->Refreshes, 1);
        QCOMPARE(f.Host->Shown.last(), QString("c text 10 3"));
        QCOMPARE(f.Status(), QString("Replaced. Match 2 of 2."));
    }

    void ReplacingWithNothingAsksOncePerFindText() {
        TFixture f;
        f.Type("fox", "");
        f.CaretAt(f.A, 1, 3);
        f.Prompter.Answers = {false}; // Cancel
        f.Click("ReplaceButton");
        QCOMPARE(f.Prompter.Seen,
                 QStringList{"Custom: Delete the Found Text? | The Replace box is empty, so this will delete "
                             "\"fox\" rather than replace it. | Delete / Cancel"});
        QCOMPARE(f.A->Text(), std::string("fox at the start. A fox again."));
        f.Prompter.Forget();
        f.Prompter.Answers = {true}; // Delete
        f.Click("ReplaceButton");
        QCOMPARE(f.A->Text(), std::string(" at the start. A fox again."));
        f.Click("ReplaceButton"); // the next match is selected now: no second question
        QCOMPARE(f.A->Text(), std::string(" at the start. A  again."));
        QCOMPARE(f.Prompter.Seen.size(), 1);
    }

    void ReplaceAllTakesASnapshotFirstAndSaysWhere() {
        TFixture f;
        f.Type("fox", "wolf");
        QSignalSpy done(&f.Form->Controller(), &TFindController::ReplaceAllDone);
        f.Prompter.Answers = {false};
        f.Click("ReplaceAllButton");
        QCOMPARE(f.Prompter.Seen, QStringList{"Confirm: Replace 3 match(es) in 2 scene(s) with \"wolf\"?"});
        QCOMPARE(done.size(), 0);
        QCOMPARE(f.C->Text(), std::string("the last fox"));

        f.Prompter.Answers = {true};
        f.Click("ReplaceAllButton");
        QVERIFY(done.wait(20000));
        QCOMPARE(f.A->Text(), std::string("wolf at the start. A wolf again."));
        QCOMPARE(f.C->Text(), std::string("the last wolf"));
        QCOMPARE(f.A->Notes(), std::string("a fox in notes")); // notes not asked for
        QCOMPARE(f.Host->Refreshes, 1);
        // The job held the book until the texts were written.
        QCOMPARE(f.Host->Commits, QList<bool>{true});
        QVERIFY(!f.Host->Gate.Busy());
        const QStringList snapshots = QDir(f.Home.path() + "/Backups").entryList(QDir::Files);
        QCOMPARE(snapshots.size(), 1);
        QCOMPARE(f.Status(), "Replaced 3. The book as it was is in the snapshot \"" + snapshots[0] +
                                 "\" in " + f.Home.path() + "/Backups.");
        QVERIFY(f.Get<QPushButton>("ReplaceAllButton")->isEnabled());
    }

    // The status names the snapshot's folder: on a line of its own at most,
    // never broken after a "/", cut in the middle when too long; whole in the tooltip.
    void TheReplaceAllStatusKeepsItsFolderWhole() {
        TFixture f;
        const QString folder = f.Home.path() + "/Backups of a writer who keeps everything/in folders within "
                                               "folders/of her novels, each one kept apart";
        f.Host->Settings.BackupFolder = U(folder);
        f.Form->show();
        f.Type("fox", "wolf");
        QSignalSpy done(&f.Form->Controller(), &TFindController::ReplaceAllDone);
        f.Prompter.Answers = {true};
        f.Click("ReplaceAllButton");
        QVERIFY(done.wait(20000));
        const QString snapshot = QDir(folder).entryList(QDir::Files).value(0);
        QVERIFY(!snapshot.isEmpty());
        const QString status =
            "Replaced 3. The book as it was is in the snapshot \"" + snapshot + "\" in " + folder + ".";
        QCOMPARE(f.Form->Controller().Status(), status);
        auto* line = f.Get<QLabel>("StatusLabel");
        QCOMPARE(line->toolTip(), status);
        // Laid out as the label lays out its text.
        const QString shown = line->text();
        QTextLayout layout(shown, line->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        const int width = line->contentsRect().width();
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine())
            l.setLineWidth(width);
        layout.endLayout();
        const int from = int(shown.lastIndexOf(" in ")) + 4, to = int(shown.size()) - 1;
        const QTextLine first = layout.lineForTextPosition(from), last = layout.lineForTextPosition(to);
        QCOMPARE(first.lineNumber(), last.lineNumber());
        QVERIFY2(first.naturalTextWidth() <= width, qPrintable(shown));
        QVERIFY2(shown.contains(u'…'), qPrintable(shown));
    }

    void ReplaceAllWithoutASnapshotOnlyWhenTheWriterSaysSo() {
        TFixture f;
        QFile blocker(f.Home.path() + "/blocked");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.Host->Settings.BackupFolder = U(f.Home.path() + "/blocked/Backups"); // cannot be made
        f.Type("fox", "wolf");
        QSignalSpy done(&f.Form->Controller(), &TFindController::ReplaceAllDone);
        for (const bool yes : {false, true}) {
            // Yes to the confirmation; the answer of the case to the missing snapshot.
            f.Prompter.Forget();
            f.Prompter.Answers = {true, yes};
            f.Click("ReplaceAllButton");
            QVERIFY(done.wait(20000));
            QCOMPARE(f.Prompter.Seen.size(), 2);
            QVERIFY(f.Prompter.Seen[1].startsWith(
                "YesNo: No snapshot of the book could be made before replacing:\n"));
            if (!yes) {
                QCOMPARE(f.Status(), QString("Nothing was replaced."));
                QCOMPARE(f.C->Text(), std::string("the last fox"));
            } else {
                QCOMPARE(f.Status(), QString("Replaced 3."));
                QCOMPARE(f.C->Text(), std::string("the last wolf"));
            }
        }
    }

    // The main window itself: while Replace All works on copies of the texts
    // the writer types on. What is typed where nothing is replaced stays and
    // the replacing goes ahead; what is typed into a text being replaced stops
    // the whole Replace All, so that neither the typing nor the plan is lost
    // half-way. Either way, nothing typed is lost.
    void ReplaceAllInTheMainWindowKeepsWhatIsTypedMeanwhile() {
        const struct {
            const char* Name;
            bool IntoReplacedText;
        } cases[] = {{"typed into notes", false}, {"typed into a replaced text", true}};
        for (const auto& c : cases) {
            TWindowFixture w(Home);
            TMainForm& form =
                w.Open(w.MakeBook(QString("Held-%1.aqproj").arg(c.IntoReplacedText), [](TMsProject& p) {
                    TMsNode* chapter = p.GetChapter(0);
                    chapter->GetChild(0)->SetText("<- the fox ran");
                    chapter->GetChild(0)->SetNotes("a fox in notes");
                    chapter->AddScene("Scene 2", -1)->SetText("<- one more fox");
                }));
            form.show();
            TMsNode* scene = NodeTitled(w.Book(), "Scene 1");
            form.Panes().ShowNode(scene);
            TManuscriptMemo& text = form.SceneMemo();
            TManuscriptMemo& notes = form.NotesMemo();

            form.Actions()[TActionId::MenuFind]->trigger();
            TFindForm& find = form.Find().Form();
            find.findChild<QLineEdit*>("FindEdit")->setText("fox");
            find.findChild<QLineEdit*>("ReplaceEdit")->setText("wolf");
            QSignalSpy done(&find.Controller(), &TFindController::ReplaceAllDone);
            w.Prompter.Answers = {true};
            find.findChild<QPushButton*>("ReplaceAllButton")->click();
            // The job's ending waits in the event queue until the test lets it in.
            QCOMPARE(done.size(), 0);
            QVERIFY(form.Gate().Busy());
            TManuscriptMemo& typedInto = c.IntoReplacedText ? text : notes;
            typedInto.setFocus();
            QTest::keyClick(&typedInto, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(&typedInto, " typed");

            QVERIFY2(done.wait(20000), c.Name);
            QVERIFY(!form.Gate().Busy());
            if (c.IntoReplacedText) {
                QCOMPARE(find.findChild<QLabel*>("StatusLabel")->text(), QString("Nothing was replaced."));
                QCOMPARE(scene->Text(), std::string("<- the fox ran typed"));
                QCOMPARE(NodeTitled(w.Book(), "Scene 2")->Text(), std::string("<- one more fox"));
            } else {
                QCOMPARE(find.findChild<QLabel*>("StatusLabel")->text().left(12), QString("Replaced 2. "));
                QCOMPARE(scene->Text(), std::string("<- the wolf ran"));
                QCOMPARE(text.Text(), std::string("<- the wolf ran"));
                QCOMPARE(scene->Notes(), std::string("a fox in notes typed"));
                QCOMPARE(notes.Text(), std::string("a fox in notes typed"));
                // The panes shown afresh keep the caret where the writer types on.
                QTest::keyClicks(&notes, " on");
                QCOMPARE(notes.Text(), std::string("a fox in notes typed on"));
            }
        }
    }

    void AMatchNoPaneShowsIsReportedAndSteppedPast() {
        TFixture f;
        f.One->SetText("the chapter's own fox");
        f.Type("fox");
        f.CaretAt(f.A, 1, 3);
        f.Click("FindPrevButton");
        QCOMPARE(f.Host->Shown.last(), QString("One text 19 3"));
        QCOMPARE(f.Status(), QString("Match 1 of 4. It is in the own text of \"One\", which no pane shows."));
        // The caret stayed in the first scene; going back again must not find the same match.
        f.Click("FindPrevButton");
        QCOMPARE(f.Host->Shown.last(), QString("c text 10 3"));
        QCOMPARE(f.Status(), QString("Match 4 of 4. (Carried on from the end.)"));
    }
};

QTEST_MAIN(TestFindForm)
#include "TestFindForm.moc"
