// The Text Tools menu as a writer uses it: the check's scope follows the
// Overview's selection, a row opens its place in the editor (by click or by
// Return), rows and scopes that left the book say so, and Tidy Spaces asks,
// backs up, tidies and reports.
#include "PoolBlocker.h"
#include "WindowFixture.h"
#include "app/Actions.h"
#include "backup/msBackup.h"
#include "base/JobRunner.h"
#include "search/TextToolsController.h"
#include "search/TextToolsUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <exception>

using namespace aq;

namespace {

// Story: chapter One (scene a: one open speech; scene b: a stray closing mark
// and an open speech, and notes with doubled spaces), chapter Two (scene c,
// clean). Research Notes: note Bath with an open speech.
struct TFixture {
    TWindowFixture W;
    TMainForm* Form;
    std::string Path;
    // Looked up in the project the form opened, so they point at the nodes the window works on.
    TMsNode *One = nullptr, *A = nullptr, *B = nullptr, *Two = nullptr, *C = nullptr, *Bath = nullptr;

    explicit TFixture(const TScratchHome& home) : W(home) {
        Path = W.MakeBook("Tools-" + QString::number(++Made) + ".aqproj", [](TMsProject& p) {
            // Cleared first so the book holds only the nodes below, which every expected row and
            // count relies on.
            p.Clear();
            TMsNode* one = p.AddChapter("One", -1);
            one->AddScene("a", -1)->SetText("<- “Hello, she said.\nShe went home.");
            TMsNode* b = one->AddScene("b", -1);
            // The doubled space in the story text is the one place Tidy Spaces changes in this
            // book; the doubled spaces in the notes must survive it.
            b->SetText("<- It was  late. ”Stray\n“Open");
            b->SetNotes("notes  keep  their spaces");
            p.AddChapter("Two", -1)->AddScene("c", -1)->SetText("<- All quiet.");
            p.AddNote("Bath", -1, nullptr)->SetText("“Spa");
        });
        Form = &W.Open(Path);
        Form->show();
        TMsProject& p = Form->Project();
        One = p.GetChapter(0);
        A = One->GetChild(0);
        B = One->GetChild(1);
        Two = p.GetChapter(1);
        C = Two->GetChild(0);
        Bath = p.Research()->GetChild(0);
    }

    // Rebuilding the outline around a node selects it, and the checks take their scope from that
    // selection; nullptr leaves nothing selected, which checks the whole story.
    void Select(TMsNode* node) { Form->Outline().RebuildTree(node); }
    // Clears the prompter so Seen holds only this run's messages, and waits for the check's job so
    // rows are read only after it has finished.
    void Run(TActionId id) {
        W.Prompter.Forget();
        Form->Actions()[id]->trigger();
        WaitForJobs(*Form);
    }
    // Null until a check has opened the results window, which theToolsNeedABook relies on.
    TTextResultsForm* Results() { return Form->TextTools().ResultsForm(); }
    QStringList Rows() {
        QStringList rows;
        for (int i = 0; i < Results()->ResultsList->count(); ++i)
            rows << Results()->ResultsList->item(i)->text();
        return rows;
    }
    // This book's backups in the folder in use; a tidy is expected to add exactly one, and a
    // declined or empty tidy none.
    std::vector<std::string> Snapshots() {
        return ListSnapshots(W.Settings().BackupFolderInUse(), ProjectBaseName(Path));
    }
    // Reads the node's file under content, or "(missing)" when it cannot be opened, so a
    // comparison fails rather than matching an empty text.
    std::string OnDisk(const TMsNode* node) {
        QFile file(QString::fromStdString(Path + "/content/" + node->Id() + ".txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
    }
    static inline int Made = 0;
};

// Each row: the place and what looks wrong, and the extract on a line of its own.
const QString AUnclosed = "One / a:  No closing ” before the paragraph ends\n      “Hello, she said.";
// The extract keeps the doubled space: a check reports the text as written.
const QString BStray = "One / b:  ” with no “ before it\n      It was  late. ”Stray";
const QString BUnclosed = "One / b:  No closing ” before the paragraph ends\n      “Open";

// Answers the Tidy Spaces dialog once it is up.
void AnswerTidyDialog(std::function<void(TTidySpacesDialog&)> answer) {
    // Queued with a zero delay, the answer runs inside the dialog's own event loop once Run has
    // opened it, and finds the dialog as the active modal widget.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<TTidySpacesDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(*dialog);
    });
}

} // namespace

class TestTextTools : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
    void theScopeIsWhatTheOverviewHasSelected() {
        TFixture f(Home);
        const struct {
            const char* Name;
            TMsNode* Selected;
            QStringList Rows;
        } cases[] = {
            {"nothing", nullptr, {AUnclosed, BStray, BUnclosed}},
            {"the story", f.Form->Project().Root(), {AUnclosed, BStray, BUnclosed}},
            {"a chapter", f.One, {AUnclosed, BStray, BUnclosed}},
            {"a scene", f.B, {BStray, BUnclosed}},
            {"Research Notes",
             f.Form->Project().Research(),
             {"Bath:  No closing ” before the paragraph ends\n      “Spa"}},
        };
        // Only chapter One's scenes have double-mark problems in the story, so nothing, the story
        // and chapter One give the same three rows, scene b its two, and Research Notes only
        // Bath's.
        for (const auto& c : cases) {
            f.Select(c.Selected);
            f.Run(TActionId::CheckDoubleItem);
            QVERIFY2(f.Results() && f.Results()->isVisible(), c.Name);
            QCOMPARE(f.Rows(), c.Rows);
            // Finding problems shows the window and no message.
            QVERIFY2(f.W.Prompter.Seen.isEmpty(), c.Name);
        }
        QCOMPARE(f.Results()->windowTitle(), QString("Double Speech Marks"));
        // Checked again with the chapter selected, so the label names that scope.
        f.Select(f.One);
        f.Run(TActionId::CheckDoubleItem);
        QCOMPARE(f.Results()->InfoLabel->text(),
                 QString("3 places worth a look for double speech marks (“ ”) in chapter “One”. "
                         "Double-click one to go to it."));
        // The first row starts current, so Go and Return work without a click.
        QCOMPARE(f.Results()->ResultsList->currentRow(), 0);
        QVERIFY(f.Results()->GoButton->isEnabled());
    }

    // Long places, messages and extracts are read without scrolling sideways:
    // every row fits the list's width, and the whole row is its tooltip.
    void rowsFitTheWindowsWidth() {
        TFixture f(Home);
        TMsNode* chapter =
            f.Form->Project().AddChapter("A chapter whose title runs on for quite a while", -1);
        TMsNode* scene = chapter->AddScene("and a scene whose title is no shorter than the chapter's", -1);
        // One long paragraph that opens with ‘ and never closes it, placed under long chapter and
        // scene titles.
        scene->SetText("<- ‘Bring the " + std::string(20, 'x') + " dogs and the " + std::string(30, 'y') +
                       " cats home tonight, whatever they say about it in the village,\nShe went.");
        f.Select(scene);
        f.Run(TActionId::CheckSingleItem);
        TTextResultsForm* results = f.Results();
        QVERIFY(results->isVisible());
        QCOMPARE(results->RowCount(), 1);
        // Lets the layout finish before widths and heights are measured.
        Settle();
        QListWidget* list = results->ResultsList;
        const QListWidgetItem* row = list->item(0);
        // The tooltip gives the whole row on one line, the extract after a dash and cut short with
        // an ellipsis.
        QCOMPARE(row->toolTip(),
                 QString("A chapter whose title runs on for quite a while / and a scene whose "
                         "title is no shorter than the chapter's:  No closing ’ (or is the ‘ "
                         "an apostrophe, as in ’em?)  —  ‘Bring the xxxxxxxxxxxxxxxxxxxx "
                         "dogs and the…"));
        // No sideways scroll range at all.
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        QVERIFY2(list->visualItemRect(row).width() <= list->viewport()->width(),
                 qPrintable(QString::number(list->visualItemRect(row).width())));
        // Wrapped, the row is as tall as its lines.
        QVERIFY(list->visualItemRect(row).height() >= 3 * list->fontMetrics().height());
    }

    // The check reads copies of the texts and runs as a job on a worker: what
    // the writer types meanwhile is not what is being read. The pool is held
    // while it starts, so the job waits unbegun until the typing is done.
    void theCheckRunsAsAJobOnCopies() {
        // Its own gate, runner and results form with no main window, so the test controls the pool
        // directly.
        TCommandGate gate;
        TJobRunner jobs(nullptr, gate);
        TMsProject book;
        TMsNode* scene = book.AddChapter("One", -1)->AddScene("a", -1);
        scene->SetText("“Open");
        TScriptedPrompter prompter;
        TTextResultsForm results(prompter, nullptr);
        results.SetJobRunner(&jobs);
        {
            // While this blocker is in scope the pool cannot start the job, so it stays queued and
            // Running while the text is changed.
            TPoolBlocker pool;
            results.Run(book, nullptr, tcDouble, {});
            QVERIFY(jobs.Running());
            QVERIFY(results.Checking());
            // Changes the node after Run but before the job can read; the rows below still show
            // the old text, so the job read a copy taken at Run.
            scene->SetText("“Typed meanwhile");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!jobs.Running(), 30000);
        QCOMPARE(results.ResultsList->item(0)->text(),
                 QString("One / a:  No closing ” before the paragraph ends\n      “Open"));
        // Check Again takes fresh copies, so it now sees the typed text.
        results.AgainButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!jobs.Running(), 30000);
        QCOMPARE(results.ResultsList->item(0)->text(),
                 QString("One / a:  No closing ” before the paragraph ends\n      “Typed meanwhile"));
    }

    void aCleanScopeLeavesNoWindowOpenAndSaysSo() {
        TFixture f(Home);
        f.Select(f.B);
        f.Run(TActionId::CheckDoubleItem);
        QVERIFY(f.Results()->isVisible());
        f.Select(f.C);
        f.Run(TActionId::CheckDoubleItem);
        // A clean scope hides the window left open from scene b instead of keeping its old rows,
        // and reports the clean result as a message.
        QVERIFY(!f.Results()->isVisible());
        QCOMPARE(f.W.Prompter.Seen,
                 QStringList{"Info: No problems found with double speech marks (“ ”) in scene “c”."});
        f.Select(f.A);
        // Scene a has double marks but no single ones, so the single check is clean too.
        f.Run(TActionId::CheckSingleItem);
        QVERIFY(!f.Results()->isVisible());
        QCOMPARE(f.W.Prompter.Last(),
                 QString("Info: No problems found with single speech marks (‘ ’) in scene “a”."));
    }

    void aRowOpensItsPlaceInTheEditor() {
        TFixture f(Home);
        f.Select(nullptr);
        f.Run(TActionId::CheckDoubleItem);
        TTextResultsForm* results = f.Results();
        QCOMPARE(results->RowCount(), 3);

        // Row 1 is scene b's stray closing mark.
        results->ResultsList->setCurrentRow(1);
        results->GoButton->click();
        QCOMPARE(f.Form->Outline().SelectedNode(), f.B);
        QCOMPARE(f.Form->Panes().ShownNode(), f.B);
        // Going to a row shows its scene alone, not the combined view a chapter shows.
        QVERIFY(!f.Form->Panes().CombinedIsShown());
        QCOMPARE(f.Form->SceneMemo().SelStart(), 17); // the stray mark, character 18
        QVERIFY(f.Form->SceneMemo().FoundAtCaret());

        // Return in the list opens the place and goes no further.
        QSignalSpy defaultButton(results->GoButton, &QPushButton::clicked);
        results->activateWindow();
        results->ResultsList->setFocus();
        results->ResultsList->setCurrentRow(2);
        QTest::keyClick(results->ResultsList, Qt::Key_Return);
        QCOMPARE(f.Form->Panes().ShownNode(), f.B);
        QCOMPARE(f.Form->SceneMemo().SelStart(), 24); // “Open, character 25
        QCOMPARE(defaultButton.count(), 0);
        // Opening a place leaves the results window up for the next row.
        QVERIFY(results->isVisible());

        results->ResultsList->setCurrentRow(0);
        // Enter behaves like Return; row 0 is scene a, whose opening mark comes after three
        // characters.
        QTest::keyClick(results->ResultsList, Qt::Key_Enter);
        QCOMPARE(f.Form->Outline().SelectedNode(), f.A);
        QCOMPARE(f.Form->SceneMemo().SelStart(), 3);
        QVERIFY(f.W.Prompter.Seen.isEmpty());
    }

    void rowsAndScopesThatLeftTheBookSaySo() {
        TFixture f(Home);
        f.Select(nullptr);
        f.Run(TActionId::CheckDoubleItem);
        TTextResultsForm* results = f.Results();
        // b goes after the rows were made, so row 1 now points at a node the book no longer has.
        f.Form->Project().DeleteNode(f.B);
        f.Form->Outline().RebuildTree(nullptr);

        results->ResultsList->setCurrentRow(1);
        results->GoButton->click();
        QCOMPARE(f.W.Prompter.Seen,
                 QStringList{"Info: That item is no longer in the book. Try Check Again."});
        // Rows whose node is still there keep working.
        results->ResultsList->setCurrentRow(0);
        results->GoButton->click();
        QCOMPARE(f.Form->Panes().ShownNode(), f.A);

        // The checked chapter itself goes.
        f.Select(f.One);
        f.Run(TActionId::CheckDoubleItem);
        // With b gone, chapter One holds only a, hence one row.
        QCOMPARE(results->RowCount(), 1);
        f.Select(nullptr);
        f.Form->Project().DeleteNode(f.One);
        f.Form->Outline().RebuildTree(nullptr);
        // Check Again with the checked scope itself gone empties the list and disables Go.
        results->AgainButton->click();
        QCOMPARE(results->InfoLabel->text(), QString("What was checked is no longer in the book."));
        QCOMPARE(results->ResultsList->count(), 0);
        QVERIFY(!results->GoButton->isEnabled());
    }

    void theSingleCheckSaysApostrophesMayBeFine() {
        TFixture f(Home);
        f.C->SetText("<- ‘Come,\nShe came.\n'Twas the night.");
        f.Select(f.C);
        f.Run(TActionId::CheckSingleItem);
        QCOMPARE(f.Results()->windowTitle(), QString("Single Speech Marks"));
        // Unlike the double check's label, the single check's adds that single marks double as
        // apostrophes.
        QCOMPARE(
            f.Results()->InfoLabel->text(),
            QString(
                "2 places worth a look for single speech marks (‘ ’) in scene “c”. Double-click one to go "
                "to it. (Single marks double as apostrophes, so some of these may be fine.)"));
    }

    void tidyingAChapterBacksUpFirstAndLeavesNotesAlone() {
        TFixture f(Home);
        f.Select(f.One);
        // Selecting a chapter shows its scenes in the combined view, which the tidy must refresh,
        // as checked below.
        QVERIFY(f.Form->Panes().CombinedIsShown());
        QString asked;
        // Stands in for the dialog: records the scope name it is asked about and agrees only when
        // all three options come ticked.
        f.Form->TextTools().SetTidyAsker([&](const QString& name, TTidyOptions& options) {
            asked = name;
            return options.DoubleSpaces && options.TrailingSpaces && options.LeadingSpaces;
        });
        QVERIFY(f.Snapshots().empty());
        f.Run(TActionId::TidyItem);
        QCOMPARE(asked, QString("chapter “One”"));
        QCOMPARE(
            f.W.Prompter.Seen,
            QStringList{"Info: Tidied 1 place in chapter “One”.\n\nA backup was made just before, in the "
                        "book's backup folder, if you need the text as it was."});
        // One snapshot, taken before the text changed.
        QCOMPARE(f.Snapshots().size(), size_t(1));
        // Only scene b's doubled space was a place to tidy; scene a has none, so the count is 1.
        QCOMPARE(f.B->Text(), std::string("<- It was late. ”Stray\n“Open"));
        // Notes are outside Tidy Spaces.
        QCOMPARE(f.B->Notes(), std::string("notes  keep  their spaces"));
        // Saved, and shown again as it now is.
        QCOMPARE(f.OnDisk(f.B), f.B->Text());
        QVERIFY(f.Form->SceneMemo().Text().find("It was late.") != std::string::npos);

        f.Select(f.C);
        f.Run(TActionId::TidyItem);
        // A scope with nothing to tidy gets its own message.
        QCOMPARE(f.W.Prompter.Seen, QStringList{"Info: There were no spaces to tidy in scene “c”."});
    }

    void tidyWithNothingTickedIsRememberedAndDoesNothing() {
        TFixture f(Home);
        f.Select(f.B);
        AnswerTidyDialog([](TTidySpacesDialog& dialog) {
            QVERIFY(dialog.DoubleBox->isChecked() && dialog.TrailingBox->isChecked() &&
                    dialog.LeadingBox->isChecked());
            // All three boxes unticked, then Tidy: the test expects no message, no backup and no
            // change.
            dialog.DoubleBox->setChecked(false);
            dialog.TrailingBox->setChecked(false);
            dialog.LeadingBox->setChecked(false);
            dialog.TidyButton->click();
        });
        f.Run(TActionId::TidyItem);
        QVERIFY(f.W.Prompter.Seen.isEmpty());
        QVERIFY(f.Snapshots().empty());
        QCOMPARE(f.B->Text(), std::string("<- It was  late. ”Stray\n“Open"));
        const TTidyOptions kept = f.Form->TextTools().TidyOptions();
        // The unticked choice is kept as the tool's options.
        QVERIFY(!kept.DoubleSpaces && !kept.TrailingSpaces && !kept.LeadingSpaces);

        // The next time the boxes start as left; Cancel keeps them so.
        bool startedUnticked = false;
        AnswerTidyDialog([&](TTidySpacesDialog& dialog) {
            startedUnticked = !dialog.DoubleBox->isChecked() && !dialog.TrailingBox->isChecked() &&
                              !dialog.LeadingBox->isChecked();
            dialog.DoubleBox->setChecked(true);
            // Ticking a box and then cancelling must not change the stored options.
            dialog.CancelButton->click();
        });
        f.Run(TActionId::TidyItem);
        QVERIFY(startedUnticked);
        QVERIFY(!f.Form->TextTools().TidyOptions().DoubleSpaces);
        QVERIFY(f.Snapshots().empty());
    }

    void theToolsNeedABook() {
        TWindowFixture w(Home);
        TMainForm& form = w.Open();
        // Without an open book each tool only asks for one, and no results window is created.
        for (TActionId id : {TActionId::CheckDoubleItem, TActionId::CheckSingleItem, TActionId::TidyItem}) {
            w.Prompter.Forget();
            form.Actions()[id]->trigger();
            QCOMPARE(w.Prompter.Seen, QStringList{"Info: Please create or open a book first (File menu)."});
        }
        QVERIFY(!form.TextTools().ResultsForm());
    }
};

QTEST_MAIN(TestTextTools)
#include "TestTextTools.moc"
