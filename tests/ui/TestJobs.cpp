// Long jobs as the writer meets them: every one runs on a worker while the
// window takes keys, shows its words and a bar in the status bar, holds the
// book's commands only while it changes the book or reads its folder, and
// stops cleanly when cancelled. The thread pool is held by the test while a
// job is started, so that the job waits unbegun: a job run in place on the
// interface thread would be done before the command returned, and fails here.
#include "PoolBlocker.h"
#include "WindowFixture.h"
#include "app/Actions.h"
#include "app/FindCommands.h"
#include "app/ImportCommands.h"
#include "app/SpellerCache.h"
#include "app/WritingAidsController.h"
#include "backup/msBackup.h"
#include "base/JobRunner.h"
#include "base/StatusPanels.h"
#include "export/ExportController.h"
#include "export/ExportUnit.h"
#include "export/msDocx.h"
#include "model/msBookPaths.h"
#include "search/FindController.h"
#include "search/FindUnit.h"
#include "search/TextToolsController.h"
#include "search/TextToolsUnit.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace aq;

namespace {

// Waits up to 30 seconds for the runner to go idle, processing events meanwhile so continuations
// queued to the interface thread can run. Returns false on a timeout.
bool WaitForJobs(TJobRunner& runner) {
    return QTest::qWaitFor([&] { return !runner.Running(); }, 30000);
}

// Status labels are named StatusPanel plus their index. Panel 1 carries job words and command
// messages.
QString Panel(TMainForm& form, int index) {
    return form.findChild<QLabel*>(QString("StatusPanel%1").arg(index))->text();
}

// Loads the book afresh from its folder, so only what was written to disk is seen.
std::string NotesOnDisk(const std::string& book, const QString& title) {
    TMsProject read;
    read.LoadFromFolder(book);
    return NodeTitled(read, title)->Notes();
}

} // namespace

class TestJobs : public QObject {
    Q_OBJECT

    TScratchHome Home;
    // Each data row needs its own book in the shared home, and this counter makes the names
    // differ.
    int Made = 0;

private slots:
    // ---- the runner on its own ----

    void aJobRunsOnAWorkerAndReportsBackOnTheInterfaceThread() {
        // Runs once with a job that leaves the book's commands free and once with one that holds
        // them. The options are the status words, whether the book is held, and whether the job
        // may be cancelled.
        for (const bool holds : {false, true}) {
            TCommandGate gate;
            TJobRunner runner(nullptr, gate);
            QThread* worker = nullptr;
            QThread* reported = nullptr;
            bool heldWhileReporting = false;
            // While the pool is blocked the job cannot begin, so Running, the gate and the missing
            // report are checked before it has done anything.
            TPoolBlocker pool;
            runner.Start(
                {"Working...", holds, false}, [&](TJobToken&) { worker = QThread::currentThread(); },
                [&](std::exception_ptr) {
                    reported = QThread::currentThread();
                    heldWhileReporting = gate.Busy();
                });
            QVERIFY(runner.Running());
            // The gate is taken at Start, before the job runs, and only by a job that holds the
            // book.
            QCOMPARE(gate.Busy(), holds);
            QVERIFY(!reported);
            pool.Release();
            QVERIFY(WaitForJobs(runner));
            // The job body ran on a pool thread, and its continuation ran on the application's
            // thread.
            QVERIFY(worker && worker != qApp->thread());
            QCOMPARE(reported, qApp->thread());
            // A job that holds the book holds it through its continuation,
            // which may write the book.
            QCOMPARE(heldWhileReporting, holds);
            QVERIFY(!gate.Busy());
        }
    }

    void aJobsFailureReachesItsContinuation() {
        TCommandGate gate;
        TJobRunner runner(nullptr, gate);
        QString message;
        // No pool blocker here. The throw reaches the continuation as the exception_ptr, and
        // RethrowFailure turns it back into the exception.
        runner.Start(
            {"Working...", true, false}, [](TJobToken&) { throw std::runtime_error("The disk is full."); },
            [&](std::exception_ptr failure) {
                try {
                    RethrowFailure(failure);
                } catch (const std::exception& e) {
                    message = e.what();
                }
            });
        QVERIFY(WaitForJobs(runner));
        QCOMPARE(message, QString("The disk is full."));
        // The gate is released after a failed job just as after a good one.
        QVERIFY(!gate.Busy());
    }

    void cancellingStopsOnlyAJobThatMayStop() {
        // Cancel is asked for while the job waits unbegun, so its first CheckCancel sees it. A job
        // not marked cancellable ignores the request and runs to its end.
        for (const bool cancellable : {true, false}) {
            TCommandGate gate;
            TJobRunner runner(nullptr, gate);
            bool cancelled = false, finished = false;
            TPoolBlocker pool;
            runner.Start(
                {"Working...", false, cancellable},
                [&](TJobToken& token) {
                    token.CheckCancel();
                    finished = true;
                },
                [&](std::exception_ptr failure) {
                    try {
                        RethrowFailure(failure);
                    } catch (const EJobCancelled&) {
                        cancelled = true;
                    }
                });
            runner.CancelShown();
            pool.Release();
            QVERIFY(WaitForJobs(runner));
            QCOMPARE(cancelled, cancellable);
            QCOMPARE(finished, !cancellable);
        }
    }

    void theStatusBarShowsTheJobAndItsCancelButton() {
        QStatusBar bar;
        TStatusPanels status(&bar);
        TCommandGate gate;
        TJobRunner runner(&status, gate);
        // The runner puts its progress bar and cancel button in the status bar, found here by
        // object name.
        auto* progress = bar.findChild<QProgressBar*>("JobProgress");
        auto* cancel = bar.findChild<QPushButton*>("JobCancel");
        bar.show();
        TPoolBlocker pool;
        runner.Start({"Backing up...", true, false}, [](TJobToken&) {}, {});
        QCOMPARE(status.Text(1), QString("Backing up..."));
        QVERIFY(progress->isVisible());
        QVERIFY(!cancel->isVisible()); // a snapshot cannot stop half-made
        // A second job is started while the first still waits. Panel 1 shows the latest job's
        // words, and the cancel button appears because this job may be cancelled.
        runner.Start({"Exporting...", false, true}, [](TJobToken& token) { token.Report(1, 4); }, {});
        QCOMPARE(status.Text(1), QString("Exporting..."));
        QVERIFY(cancel->isVisible());
        pool.Release();
        QVERIFY(WaitForJobs(runner));
        QVERIFY(!progress->isVisible());
        QVERIFY(!cancel->isVisible());
        // With both jobs done, the bar and button hide and panel 1 is emptied.
        QCOMPARE(status.Text(1), QString());
        // What a command said meanwhile outlives the job.
        runner.Start({"Checking...", false, true}, [](TJobToken&) {}, {});
        // A message shown while the job runs must not be cleared when the job ends.
        status.Show(1, "Saved at 10:00:00");
        QVERIFY(WaitForJobs(runner));
        QCOMPARE(status.Text(1), QString("Saved at 10:00:00"));
    }

    void aRunnerThatGoesWaitsForItsJobsAndReportsNothing() {
        TCommandGate gate;
        std::atomic<bool> ended = false;
        bool reported = false;
        {
            // The runner is destroyed right after the pool is released. Its destruction waits for
            // the job, so ended is true below, and no continuation runs.
            TJobRunner runner(nullptr, gate);
            TPoolBlocker pool;
            runner.Start(
                {"Working...", true, false}, [&](TJobToken&) { ended = true; },
                [&](std::exception_ptr) { reported = true; });
            pool.Release();
        }
        QVERIFY(ended);
        QVERIFY(!reported);
        QVERIFY(!gate.Busy());
        // A continuation queued to the interface thread would run during this wait; the check
        // after it confirms none did.
        QTest::qWait(50);
        QVERIFY(!reported);
    }

    // ---- the dictionary ----

    // Loaded as a job the first time a window wants it, then shared: a second
    // window of the process has it at once, the very same one.
    void theDictionaryLoadsOffTheInterfaceThreadOncePerProcess() {
        // Clears the process-wide speller so the first window has to load it.
        ForgetLoadedSpellers();
        TWindowFixture w(Home);
        // Saved so the forms built from the settings folder find the settings.
        w.Settings().Save();
        const std::string folder = w.Settings().SettingsFolder();
        TManualTimer timer;
        std::unique_ptr<TMainForm> first;
        {
            TPoolBlocker pool;
            // The form is built while the pool is blocked, so the dictionary load is still pending
            // during these checks.
            first = std::make_unique<TMainForm>(TMainFormSetup{folder, false, &w.Prompter, &timer, nullptr});
            QVERIFY(!first->WritingAids().SpellerReady());
            QVERIFY(first->JobRunner().Running());
            QCOMPARE(first->Status().Text(1), QString("Loading the dictionary..."));
        }
        QVERIFY(WaitForJobs(first->JobRunner()));
        QVERIFY(first->WritingAids().SpellerReady());
        // Built after the load, the second form starts no job and gets the very same speller,
        // compared by address.
        TMainForm second(TMainFormSetup{folder, false, &w.Prompter, &timer, nullptr});
        QVERIFY(!second.JobRunner().Running());
        QVERIFY(second.WritingAids().SpellerReady());
        QCOMPARE(&second.WritingAids().Speller(), &first->WritingAids().Speller());
    }

    // ---- every long job of the window ----

    void everyLongJobRunsBesideTheWriter_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<bool>("cancel");
        // Backup and tidy have no cancelled rows; both begin by making a snapshot.
        for (const char* job : {"backup", "export", "replace", "tidy", "check", "import", "spelling"})
            QTest::newRow(job) << QString(job) << false;
        for (const char* job : {"export", "replace", "check", "import", "spelling"})
            QTest::newRow(qPrintable(QString(job) + " cancelled")) << QString(job) << true;
    }

    void everyLongJobRunsBesideTheWriter() {
        QFETCH(QString, job);
        QFETCH(bool, cancel);
        TWindowFixture w(Home);
        // Each row gets its own book name in the shared home.
        const QString name = "Jobs-" + QString::number(++Made);
        const std::string path = w.MakeBook(name + ".aqproj", [](TMsProject& p) {
            // Scene 1 holds "fox", a double space and a double speech mark, and Scene 2 holds
            // another "fox". Replace therefore finds two, tidy has a space to close, and the check
            // has something to report.
            p.GetChapter(0)->GetChild(0)->SetText("<- “The fox  ran.");
            p.AddChapter("Chapter 2", -1)->AddScene("Scene 2", -1)->SetText("<- Another fox.");
        });
        TMainForm& form = w.Open(path);
        form.show();
        TJobRunner& runner = form.JobRunner();
        const std::string backups = w.Settings().BackupFolderInUse();
        // Counts the book's snapshots in the backup folder; a job that makes one adds one.
        const auto snapshots = [&] { return ListSnapshots(backups, ProjectBaseName(path)).size(); };
        const size_t snapshotsBefore = snapshots();
        const std::string docx = Home / (name + ".docx");
        const std::string imported = Home / (name + " import.docx");

        // HoldsBook is whether the gate is busy while the job runs, and Words is panel 1's text at
        // the start. Start performs the writer's action, and Check tests the outcome, given
        // whether the job was cancelled.
        struct TCase {
            QString Job;
            bool HoldsBook;
            QString Words;
            std::function<void()> Start;
            std::function<void(bool cancelled)> Check;
        };
        TMsNode* scene1 = NodeTitled(w.Book(), "Scene 1");
        TMsNode* scene2 = NodeTitled(w.Book(), "Scene 2");
        const TCase cases[] = {
            {"backup", true, "Backing up...", [&] { form.Actions()[TActionId::BackupNowItem]->trigger(); },
             [&](bool) {
                 QCOMPARE(snapshots(), snapshotsBefore + 1);
                 QVERIFY(w.Prompter.Last().startsWith("Info: The book has been backed up."));
             }},
            {"export", false, "Exporting...",
             [&] {
                 form.ExportDialog().Load();
                 // Answers the save dialog with the .docx path.
                 w.Prompter.Files = {{QString::fromStdString(docx)}};
                 form.ExportDialog().ExportButton->click();
                 QVERIFY(!form.ExportDialog().isVisible());
             },
             [&](bool cancelled) {
                 QCOMPARE(QFileInfo::exists(QString::fromStdString(docx)), !cancelled);
                 QCOMPARE(Panel(form, 1), cancelled ? QString("The export was cancelled.")
                                                    : "Exported to " + QString::fromStdString(docx));
             }},
            {"replace", true, "Replacing...",
             [&] {
                 form.Actions()[TActionId::MenuFind]->trigger();
                 TFindForm& find = form.Find().Form();
                 find.findChild<QLineEdit*>("FindEdit")->setText("fox");
                 find.findChild<QLineEdit*>("ReplaceEdit")->setText("wolf");
                 // Answers yes to the replace-all confirmation.
                 w.Prompter.Answers = {true};
                 find.findChild<QPushButton*>("ReplaceAllButton")->click();
             },
             [&](bool cancelled) {
                 QCOMPARE(scene2->Text(), std::string(cancelled ? "<- Another fox." : "<- Another wolf."));
                 // Stopped before the snapshot, nothing was made or written.
                 QCOMPARE(snapshots(), snapshotsBefore + (cancelled ? 0 : 1));
                 QCOMPARE(form.Find().Form().Controller().Status().left(12),
                          cancelled ? QString("Nothing was ") : QString("Replaced 2. "));
             }},
            {"tidy", true, "Backing up...",
             [&] {
                 // The asker accepts the tidy options unchanged.
                 form.TextTools().SetTidyAsker([](const QString&, TTidyOptions&) { return true; });
                 form.Actions()[TActionId::TidyItem]->trigger();
             },
             [&](bool) {
                 // The double space is closed, and a snapshot was made first.
                 QCOMPARE(scene1->Text(), std::string("<- “The fox ran."));
                 QCOMPARE(snapshots(), snapshotsBefore + 1);
             }},
            {"check", false, "Checking double speech marks (“ ”)...",
             [&] { form.Actions()[TActionId::CheckDoubleItem]->trigger(); },
             [&](bool cancelled) {
                 TTextResultsForm* results = form.TextTools().ResultsForm();
                 QVERIFY(results);
                 QCOMPARE(results->isVisible(), !cancelled);
                 QCOMPARE(results->RowCount(), cancelled ? 0 : 1);
             }},
            {"import", false, "Importing " + name + " import...",
             [&] {
                 // The source is built as a separate book and exported to .docx, so the import has
                 // a real document to read.
                 TMsProject source;
                 MakeNewBook(source, "Imported");
                 source.GetChapter(0)->GetChild(0)->SetText("<- Imported words.");
                 ExportDocx(source, imported, TMsDocxOptions{});
                 // Takes the first choice of the question the import asks.
                 w.Prompter.Choices = {0};
                 QVERIFY(form.Imports().ImportDocument(QString::fromStdString(imported)));
             },
             [&](bool cancelled) {
                 const std::string made = Home / (name + " import.aqproj");
                 QCOMPARE(QFileInfo::exists(QString::fromStdString(made)), !cancelled);
                 // A finished import opens the new book in this window.
                 QCOMPARE(form.Project().Folder() == made, !cancelled);
             }},
            {"spelling", false, "Checking the spelling...",
             [&] {
                 // Scene 1 gets a misspelling while Scene 2 is shown and focused. The check of the
                 // shown document is expected to find none.
                 form.Panes().ShowNode(scene1);
                 scene1->SetText("<- The fox rann.");
                 form.Panes().ShowNode(scene2);
                 form.SceneMemo().setFocus();
                 form.Actions()[TActionId::CheckDocItem]->trigger();
             },
             [&](bool cancelled) { QCOMPARE(Panel(form, 1) == "No spelling mistakes found.", !cancelled); }},
        };
        // Picks the case for the row's job; the QVERIFY fails if there is none.
        const TCase* c = nullptr;
        for (const TCase& each : cases)
            if (each.Job == job) c = &each;
        QVERIFY(c);

        // The writer is in another item's notes when the job starts.
        form.Panes().ShowNode(scene2);
        {
            // Inside this block the job waits unbegun. The window must take keys into Scene 2's
            // notes meanwhile, and a cancel is asked before the job starts. Leaving the block
            // releases the pool.
            TPoolBlocker pool;
            c->Start();
            QVERIFY2(runner.Running(), "the job ran in place");
            QCOMPARE(form.Gate().Busy(), c->HoldsBook);
            QCOMPARE(Panel(form, 1), c->Words);
            form.NotesMemo().setFocus();
            QTest::keyClicks(&form.NotesMemo(), "typed meanwhile");
            if (cancel) runner.CancelShown();
        }
        QVERIFY(WaitForJobs(runner));
        QVERIFY(!form.Gate().Busy());
        c->Check(cancel);
        // Stops once a case check has failed, so the later checks do not add noise.
        if (QTest::currentTestFailed()) return;
        // Nothing typed meanwhile was lost: it reaches the book's own folder.
        if (form.Project().Folder() == path) {
            QVERIFY(form.Books().Lifecycle().SaveNow());
        }
        // Read from path, the original folder, not from the open project.
        QCOMPARE(QString::fromStdString(NotesOnDisk(path, "Scene 2")), QString("typed meanwhile"));
    }
};

QTEST_MAIN(TestJobs)
#include "TestJobs.moc"
