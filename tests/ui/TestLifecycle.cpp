// The book's lifecycle in the window: the File menu's commands, dropped files,
// the caption, typing and the autosave countdown, and what reaches the disk
// when the writer quits or deletes straight after typing.
#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/BookController.h"
#include "app/ImportCommands.h"
#include "app/OutlineController.h"
#include "app/OutlineTree.h"
#include "app/PanesController.h"
#include "base/QtEdge.h"
#include "base/StatusPanels.h"
#include "base/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "export/msDocx.h"
#include "export/msExportModel.h"
#include "model/msBookLock.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <filesystem>

using namespace aq;

// Every slot opens its own TWindowFixture on the shared Home, so each test gives its book a name
// of its own (Chosen, Dropped, Typing and so on) to keep one test's folders apart from another's.
class TestLifecycle : public QObject {
    Q_OBJECT

    TScratchHome Home;

    // Reads status panel 1, where the open, create and save messages appear; panel 0 holds the
    // start hint instead.
    static QString Status(TMainForm& form) { return form.Status().Text(1); }

    // Focus comes first so the key clicks reach the memo, and the cursor goes to the end so the
    // keys are appended after the scene's existing text; that is why the saved files below read
    // "<- " followed by exactly what was typed.
    static void Type(TManuscriptMemo& memo, const QString& keys) {
        memo.setFocus();
        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&memo, keys);
    }

private slots:
    void theCaptionNamesTheApplicationOnce() {
        // Qt adds an application display name, once set, to every window title.
        SetUpApplication();
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName("Probe");
        QCOMPARE(QGuiApplication::applicationDisplayName(), QString("Probe"));
        // The saved name is put back so the tests that follow see their usual caption.
        QCoreApplication::setApplicationName(name);
    }

    void newBookFromTheFileMenu() {
        TWindowFixture f(Home);
        TMainForm& form = f.Open();
        QCOMPARE(form.windowTitle(), QString("Alderquill"));
        // One queued answer for the New command's file prompt, given without any extension.
        f.Prompter.Files.push_back({Home.Path() + "/Novel"});
        form.Actions()[TActionId::NewItem]->trigger();
        QCOMPARE(f.Prompter.Seen, QStringList{"New: Name your new book"});
        // The chosen name Novel becomes the folder Novel.aqproj: the extension is added to what
        // the writer typed.
        const QString path = Home.Path() + "/Novel.aqproj";
        QCOMPARE(QString::fromStdString(f.Book().Folder()), path);
        QCOMPARE(form.windowTitle(), QString("Alderquill - Novel"));
        QCOMPARE(Status(form), "Created " + path);
        // A new book opens on the first scene of its first chapter, and the outline's selection
        // follows the pane that is shown.
        QCOMPARE(form.Panes().ShownNode(), f.Book().GetChapter(0)->GetChild(0));
        QCOMPARE(form.Tree().SelectedNode(), form.Panes().ShownNode());
    }

    void openingChoosesABookFolder() {
        TWindowFixture f(Home);
        const std::string path = f.MakeBook("Chosen.aqproj");
        TMainForm& form = f.Open();
        QDir().mkpath(Home.Path() + "/Plain folder");
        // Two queued picks, one for each Open: first a plain folder, which is refused with an Info
        // message and opens nothing, then the project.xml inside a real book.
        f.Prompter.Files = {{Home.Path() + "/Plain folder"}, {QString::fromStdString(path + "/project.xml")}};
        form.Actions()[TActionId::OpenItem]->trigger();
        QCOMPARE(f.Prompter.Last(),
                 QString("Info: That is not a book.\nChoose a book whose name ends in .aqproj."));
        form.Actions()[TActionId::OpenItem]->trigger();
        // Folder() gives the book directory itself, not the project.xml path that was chosen.
        QCOMPARE(f.Book().Folder(), path);
        QCOMPARE(Status(form), QString::fromStdString("Opened " + path));
    }

    void droppedFiles() {
        TWindowFixture f(Home);
        const std::string path = f.MakeBook("Dropped.aqproj");
        TMainForm& form = f.Open();
        // With no book open, a dropped picture gets only a hint and nothing is opened.
        form.Books().AppDropFiles({Home.Path() + "/photo.jpg"});
        QCOMPARE(f.Prompter.Last(), QString("Info: Open a book first, then drop pictures on it."));
        QDir().mkpath(Home.Path() + "/Not a book");
        // Even with a trailing slash, the message names the folder as "Not a book".
        form.Books().AppDropFiles({Home.Path() + "/Not a book/"});
        QCOMPARE(f.Prompter.Last(), QString("Info: \"Not a book\" is not an Alderquill book."));
        // The path of project.xml inside a book opens that book.
        form.Books().AppDropFiles({QString::fromStdString(path + "/project.xml")});
        QCOMPARE(f.Book().Folder(), path);
        QCOMPARE(form.windowTitle(), QString("Alderquill - Dropped"));
        // The same book again only comes forward.
        f.Prompter.Forget();
        form.Books().AppDropFiles({QString::fromStdString(path)});
        QVERIFY(f.Prompter.Seen.isEmpty());
        QCOMPARE(f.Book().Folder(), path);
    }

    void theCountdownSavesWhatWasTypedOnceTypingPauses() {
        TWindowFixture f(Home);
        const std::string path = f.MakeBook("Typing.aqproj");
        TMainForm& form = f.Open(path);
        form.show();
        const std::string file = path + "/content/" + f.Book().GetChapter(0)->GetChild(0)->Id() + ".txt";
        // Starts is reset so the count below covers only the keystrokes, not any start made while
        // the book was opening.
        f.Autosave.Starts = 0;
        for (int i = 0; i < 5; ++i) {
            Type(form.SceneMemo(), "a");
            // Each key starts the countdown from its full length again.
            QCOMPARE(f.Autosave.Starts, i + 1);
            QVERIFY(f.Autosave.Running);
            QCOMPARE(f.Autosave.Interval, 1000);
            QCOMPARE(Status(form), QString("Not saved yet..."));
        }
        // Typing alone writes nothing: the scene file still holds only its starting bytes "<- ".
        QCOMPARE(ReadFileBytes(file), std::string("<- "));
        // A command's dialog is open when it runs out: the save waits.
        form.Gate().Hold([&] { form.Books().Lifecycle().AutosaveTimerTimer(form.Gate().Busy()); });
        QVERIFY(f.Autosave.Running);
        QCOMPARE(ReadFileBytes(file), std::string("<- "));
        // Passed false, the handler saves: the file gains the five typed letters after the mark,
        // and the book is no longer marked modified.
        form.Books().Lifecycle().AutosaveTimerTimer(false);
        QVERIFY(Status(form).startsWith("Saved at "));
        QCOMPARE(ReadFileBytes(file), std::string("<- aaaaa"));
        QVERIFY(!f.Book().IsModified());
    }

    void aNameBeingTypedIsKeptOnQuit() {
        TWindowFixture f(Home);
        const std::string path = f.MakeBook("Naming.aqproj");
        TMainForm& form = f.Open(path);
        form.show();
        // Adding a chapter opens an inline name editor in the outline; no Enter is pressed, so
        // only the close can take the typed name.
        form.Actions()[TActionId::AddChapterItem]->trigger();
        auto* editor = form.Tree().findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "The Ball");
        QVERIFY(form.close());
        // A fresh project loaded from disk shows that the name reached the file; index 1 is the
        // added chapter, after the one the book began with.
        TMsProject stored;
        stored.LoadFromFolder(path);
        QCOMPARE(stored.GetChapter(1)->Title(), std::string("The Ball"));
    }

    void aDeletedSceneGoesToTheTrashWithWhatWasJustTyped() {
        TWindowFixture f(Home);
        const std::string path =
            f.MakeBook("Trash.aqproj", [](TMsProject& p) { p.GetChapter(0)->AddScene("Scene 2", -1); });
        TMainForm& form = f.Open(path);
        form.show();
        TMsNode* scene = f.Book().GetChapter(0)->GetChild(0);
        const std::string id = scene->Id();
        // Selecting the scene shows it in the memo, so the words typed next belong to the scene
        // about to be deleted.
        form.Tree().setCurrentItem(form.Tree().TreeNodeOf(scene));
        Type(form.SceneMemo(), "last words");
        // One yes answer confirms the delete prompt.
        f.Prompter.Answers = {true};
        form.Actions()[TActionId::DeleteItem]->trigger();
        QCOMPARE(
            f.Prompter.Last(),
            QString(
                "YesNo: Delete the scene \"Scene 1\"?\n\nA copy is kept in the book's \"trash\" folder."));
        // SaveNow writes what is pending; after it the trash copy holds the typed words and the
        // scene's content file is gone.
        QVERIFY(form.Books().Lifecycle().SaveNow());
        QCOMPARE(ReadFileBytes(path + "/trash/content/" + id + ".txt"), std::string("<- last words"));
        QVERIFY(!PathExists(path + "/content/" + id + ".txt"));
    }

    void aWordDocumentBecomesANewBookBesideIt() {
        TWindowFixture f(Home);
        // A document of two chapters, written by our own exporter.
        const std::string source = f.MakeBook("Source.aqproj", [](TMsProject& p) {
            p.GetChapter(0)->SetTitle("Chapter 1");
            p.GetChapter(0)->GetChild(0)->SetText("<- It began *here*.");
            p.AddChapter("Chapter 2", -1)->AddScene("Scene 1", -1)->SetText("<- And ended there.");
        });
        TMsProject book;
        book.LoadFromFolder(source);
        const QString document = Home.Path() + "/Draft.docx";
        // The two-chapter book is written as Draft.docx in Home, beside where the import should
        // create Draft.aqproj.
        ExportDocx(book, U(document), ManuscriptOptionsOf(book, true));

        TMainForm& form = f.Open();
        // The start window is answered with Import, the file prompt with the document, and the
        // empty-lines choice with 0.
        f.Prompter.Starts = {scImport};
        f.Prompter.Files = {{document}};
        f.Prompter.Choices = {0}; // keep empty lines
        // The start window takes the queued choice; the import runs as a job, so WaitForJobs must
        // pass before the new book is checked.
        form.Books().ShowStart({});
        WaitForJobs(form);
        const std::string made = U(Home.Path() + "/Draft.aqproj");
        QCOMPARE(f.Book().Folder(), made);
        QCOMPARE(f.Book().GetChapterCount(), 2);
        QCOMPARE(f.Book().GetChapter(1)->GetChild(0)->Text(), std::string("<- And ended there."));
        QVERIFY(f.Prompter.Seen.contains("Choice: Import Word Document | New scenes will start at each line "
                                         "of ***, * * *, ###, +++ or ~~~.\n\n"
                                         "What should happen to EMPTY lines in the document? | Keep them as "
                                         "empty lines / Start a new scene at "
                                         "each one / Cancel"));
        QVERIFY2(f.Prompter.Last().startsWith(
                     "Info: \"Draft.docx\" is now a book with 2 chapter(s) and 2 scene(s)."),
                 qPrintable(f.Prompter.Last()));
        QVERIFY(f.Prompter.Last().endsWith("The book is saved as:\n" + QString::fromStdString(made)));

        // Again: the name is taken, so the next one is numbered; Cancel stops it.
        f.Prompter.Forget();
        // Two more imports: choice 2 is Cancel and leaves the open book alone; choice 1 starts new
        // scenes at empty lines and, because Draft.aqproj already exists, makes Draft 2.aqproj.
        f.Prompter.Files = {{document}, {document}};
        f.Prompter.Choices = {2, 1};
        form.Actions()[TActionId::ImportItem]->trigger();
        // After Cancel the open book is still the first import.
        QCOMPARE(f.Book().Folder(), made);
        form.Actions()[TActionId::ImportItem]->trigger();
        WaitForJobs(form);
        QCOMPARE(f.Book().Folder(), U(Home.Path() + "/Draft 2.aqproj"));

        // Something that is not a Word document is told, and nothing is made.
        WriteAll(U(Home.Path() + "/Notes.docx"), "plain words");
        f.Prompter.Files = {{Home.Path() + "/Notes.docx"}};
        f.Prompter.Choices = {0};
        form.Actions()[TActionId::ImportItem]->trigger();
        WaitForJobs(form);
        QVERIFY2(
            f.Prompter.Last().startsWith(
                "Error: The document could not be imported:\nThis file can't be read as a Word document ("),
            qPrintable(f.Prompter.Last()));
        QVERIFY(!QFileInfo::exists(Home.Path() + "/Notes.aqproj"));
        QCOMPARE(f.Book().Folder(), U(Home.Path() + "/Draft 2.aqproj"));
        // The job's words went with it.
        QCOMPARE(Status(form), QString());
        // The progress bar named JobProgress is hidden again once the failed job has ended.
        QVERIFY(form.findChild<QProgressBar*>("JobProgress")->isHidden());
    }

    // aqtool run beside the window, with a runtime folder of its own (from cron,
    // say): the book open in the window is refused to it, in words, and the
    // window in turn refuses a book that aqtool is changing.
    void theWindowAndAqtoolNeverChangeTheBookAtOnce() {
        TWindowFixture f(Home);
        const std::string path = f.MakeBook("Shared.aqproj");
        // HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR all point at the cron folder, so the tool runs
        // with settings and a runtime folder apart from the window's.
        const std::vector<std::string> cron = {"HOME=" + Home / "cron", "XDG_CONFIG_HOME=" + Home / "cron",
                                               "XDG_RUNTIME_DIR=" + Home / "cron"};
        QDir().mkpath(Home.Path() + "/cron");
        {
            TMainForm& form = f.Open(path);
            // Standard input comes from /dev/null; with the book open in the window, the tool must
            // exit with code 1 and print the refusal on standard error.
            const TRun run = RunProgram(AQTOOL, {"replace", path, "Scene", "Part"}, "/dev/null", cron);
            QCOMPARE(run.Code, 1);
            QCOMPARE(QString::fromStdString(run.Err),
                     QString("aqtool replace: The book is open in Alderquill. Close it there first, so that "
                             "neither overwrites the other's changes.\n"));
            QVERIFY(form.close());
        }
        TMainForm& form = f.Open();
        // A lock for changes held under ProgramAqtool lasts to the end of the test, so the drop
        // that follows meets a book being changed by the tool.
        const TBookLock aqtool = TBookLock::ForChanges(path, ProgramAqtool);
        form.Books().AppDropFiles({QString::fromStdString(path)});
        QCOMPARE(f.Prompter.Last(),
                 QString("Info: \"Shared\" is being changed by aqtool.\nTry again when it has "
                         "finished, or open another book."));
        // The refused book is not opened: no folder at all.
        QVERIFY(f.Book().Folder().empty());
    }

    void openingLookingAndClosingWritesNothing() {
        TWindowFixture f(Home);
        const std::string path = f.MakeBook("Untouched.aqproj");
        // Both the bytes and the modification time are kept, since rewriting the same bytes would
        // still change the time.
        const QDateTime written = QFileInfo(QString::fromStdString(path + "/project.xml")).lastModified();
        const std::string bytes = ReadFileBytes(path + "/project.xml");
        {
            TMainForm& form = f.Open(path);
            form.show();
            form.WordCounts().TodayTimerTick(); // today's words are shown and counted
            form.Tree().setCurrentItem(form.Tree().TreeNodeOf(f.Book().Root()));
            // Settle lets the queued events run; after them the autosave must not be counting,
            // because nothing was changed.
            Settle();
            QVERIFY(!f.Autosave.Running);
            QVERIFY(form.close());
        }
        QCOMPARE(ReadFileBytes(path + "/project.xml"), bytes);
        // Neither the content nor the modification time of project.xml may differ after the window
        // closes.
        QCOMPARE(QFileInfo(QString::fromStdString(path + "/project.xml")).lastModified(), written);
    }
};

QTEST_MAIN(TestLifecycle)
#include "TestLifecycle.moc"
