// The main window, the start window, the About box and the idle close, run
// offscreen with a scratch home and settings folder.
#include "ExportSupport.h"
#include "ScriptedPrompter.h"
#include "WindowFixture.h"
#include "app/AboutUnit.h"
#include "app/HelpCommands.h"
#include "app/IdleClose.h"
#include "app/PaneWidths.h"
#include "app/SingleInstance.h"
#include "app/StartUnit.h"
#include "app/WindowPlace.h"
#include "base/UiHelpers.h"
#include "lifecycle/msCaptions.h"
#include "model/msSafeFile.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <climits>
#include <map>

using namespace aq;

// Slots that need a window open a TWindowFixture on the shared Home; the others call free
// functions or build small widgets of their own.
class TestMainWindow : public QObject {
    Q_OBJECT

    TScratchHome Home;

    // QVERIFY returns only from this void helper, so a failed open skips the write while the
    // calling test goes on and fails later on the missing content.
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void noTwoActionsShareAKeySequence() {
        TWindowFixture f(Home);
        TMainForm& form = f.Open();
        // owner maps each shortcut's portable text to the first action that used it, so any second
        // use fails with both actions named.
        std::map<QString, QString> owner;
        int withKeys = 0;
        for (QAction* action : form.findChildren<QAction*>()) {
            for (const QKeySequence& keys : action->shortcuts()) {
                // PortableText gives one written form of the keys on every platform, so equal
                // sequences compare equal as strings.
                const QString text = keys.toString(QKeySequence::PortableText);
                QVERIFY2(!owner.count(text),
                         qPrintable(text + " is used by " + owner[text] + " and " + action->objectName()));
                owner[text] = action->objectName();
                ++withKeys;
            }
        }
        // The window has its full set of commands, each with the keys the writer knows.
        QCOMPARE(owner[QKeySequence("Ctrl+S").toString(QKeySequence::PortableText)], QString("SaveItem"));
        QCOMPARE(owner[QKeySequence("Ctrl+Shift+H").toString(QKeySequence::PortableText)],
                 QString("HighlightYellowItem"));
        // withKeys counts shortcuts rather than actions; there must be at least 30 of them.
        QVERIFY(withKeys >= 30);
        // Every command has its action, reached by its id.
        for (size_t i = 0; i < size_t(TActionId::Count); ++i)
            QVERIFY(form.Actions()[TActionId(i)]);
        // ColourAction and HighlightAction turn an index into an id: colour 2 is the blue action
        // and highlight 0 the no-highlight action.
        QCOMPARE(form.Actions()[ColourAction(2)]->objectName(), QString("ColourBlueItem"));
        QCOMPARE(form.Actions()[HighlightAction(0)]->objectName(), QString("NoHighlightItem"));
    }

    void everyCommandIsWiredOnceABookIsOpen() {
        using enum TActionId;
        TWindowFixture f(Home);
        TMainForm& form = f.Open();
        // Each listed action must be enabled; a failure names the action by its object name.
        for (TActionId id :
             {NewItem,      OpenItem,          SaveItem,        MenuExport,     NotesDocItem, TidyItem,
              AboutItem,    HelpItem,          QuitItem,        BoldItem,       NoColourItem, CentreItem,
              IndentItem,   MenuCopyPlain,     ShowNotesItem,   ActualSizeItem, SettingsItem, SpellingItem,
              CheckDocItem, StartSpeakingItem, StopSpeakingItem})
            QVERIFY2(form.Actions()[id]->isEnabled(), qPrintable(form.Actions()[id]->objectName()));
    }

    void windowPlaceFitsTheWorkArea_data() {
        // The remembered place as four numbers (left, top, width, height): the
        // file's values need not make a valid rectangle.
        QTest::addColumn<QList<int>>("saved");
        QTest::addColumn<QRect>("work");
        QTest::addColumn<QRect>("expected");
        // Width 5000 is cut to the work area's 1440, which leaves no room to the side, so left
        // moves to 0.
        QTest::newRow("too wide: work area's width, flush right")
            << QList<int>{100, 50, 5000, 600} << QRect(0, 0, 1440, 900) << QRect(0, 50, 1440, 600);
        // Height 2000 becomes 900 minus 40 = 860, and top moves to 0 so that it fits.
        QTest::newRow("too tall: 40 pixels kept free below")
            << QList<int>{10, 10, 800, 2000} << QRect(0, 0, 1440, 900) << QRect(10, 0, 800, 860);
        // Left 1300 plus width 800 passes 1440, so left becomes 1440 - 800 = 640 and the size is
        // kept.
        QTest::newRow("off to the right: moved back in")
            << QList<int>{1300, 100, 800, 600} << QRect(0, 0, 1440, 900) << QRect(640, 100, 800, 600);
        // This work area begins at x 1440, so left 1000 moves to 1440 and top -50 to 0.
        QTest::newRow("above and left of a second screen: raised to its corner")
            << QList<int>{1000, -50, 800, 600} << QRect(1440, 0, 1920, 1080) << QRect(1440, 0, 800, 600);
        // Width 300 is raised to the 740 minimum that the test below passes in; the place is
        // otherwise kept.
        QTest::newRow("narrower than the minimum: widened")
            << QList<int>{10, 10, 300, 400} << QRect(0, 0, 1440, 900) << QRect(10, 10, 740, 400);
        // Left 2147483000 plus width 2000 is past INT_MAX, yet the result is the clamped 1440 by
        // 860 at the origin.
        QTest::newRow("hostile numbers do not overflow") << QList<int>{2147483000, 2147483000, 2000, 2000}
                                                         << QRect(0, 0, 1440, 900) << QRect(0, 0, 1440, 860);
        // INT_MIN for top with INT_MAX for the rest gives that same clamped rectangle.
        QTest::newRow("the largest numbers of all") << QList<int>{INT_MAX, INT_MIN, INT_MAX, INT_MAX}
                                                    << QRect(0, 0, 1440, 900) << QRect(0, 0, 1440, 860);
    }

    void windowPlaceFitsTheWorkArea() {
        QFETCH(QList<int>, saved);
        QFETCH(QRect, work);
        QFETCH(QRect, expected);
        // The four numbers go in as left, top, width and height, and 740 is the minimum width.
        QCOMPARE(FitWindowRect({saved[0], saved[1], saved[2], saved[3]}, work, 740), expected);
    }

    void windowPlaceIsRememberedAndRestored() {
        TWindowFixture f(Home);
        {
            TMainForm& form = f.Open();
            form.setGeometry(20, 30, 760, 400); // inside the offscreen screen's 800 by 600
            // Closing stores the geometry; a fresh TAppSettings loaded from the settings folder
            // shows that it reached the file.
            QVERIFY(form.close());
        }
        TAppSettings stored(f.Settings().SettingsFolder());
        stored.Load();
        QCOMPARE(QRect(stored.WindowLeft, stored.WindowTop, stored.WindowWidth, stored.WindowHeight),
                 QRect(20, 30, 760, 400));
        // The reloaded settings replace the fixture's, so the second window must come back at
        // exactly the stored rectangle.
        f.Settings() = stored;
        TMainForm& again = f.Open();
        QCOMPARE(again.geometry(), QRect(20, 30, 760, 400));
    }

    // Numbers near INT_MAX in the settings file: the window still lands on the
    // screen, and nothing on the way overflows (the sanitizer build checks).
    void aHostileRememberedPlaceStillLandsOnTheScreen() {
        TWindowFixture f(Home);
        f.Settings().WindowLeft = 2147483000;
        f.Settings().WindowTop = 2147483000;
        f.Settings().WindowWidth = 2000;
        f.Settings().WindowHeight = 2000;
        TMainForm& form = f.Open();
        // Left and top near INT_MAX must still give a window inside the primary screen's available
        // area.
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(form.geometry()));
    }

    void idleCloseWaitsForQuietAndForDialogs() {
        QWidget window;
        int closes = 0;
        // The filter counts close events and ignores them, so the window stays shown and the idle
        // close can be tried again.
        struct TCloseCounter : QObject {
            int* Count;
            explicit TCloseCounter(int* c) : Count(c) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Close) {
                    ++*Count;
                    e->ignore();
                    return true;
                }
                return false;
            }
        } counter(&closes);
        window.installEventFilter(&counter);
        window.show();
        int minutes = 0;
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
        QPoint mouse(5, 5);
        // minutes is read through the lambda, so changing it below changes the idle period without
        // rebuilding the object.
        TIdleClose idle(&window, [&] { return minutes; });
        // The clock and the mouse position are injected, so time and pointer move only when the
        // test moves them.
        idle.SetClock([&] { return now; });
        idle.SetMousePos([&] { return mouse; });
        idle.IdleTimerTick(); // takes the injected mouse position as the last seen one
        idle.Touch();

        // Three hours pass while the period is 0 minutes.
        now = now.addSecs(3 * 3600);
        idle.IdleTimerTick();
        QCOMPARE(closes, 0); // 0 minutes: never

        minutes = 15;
        idle.Touch();
        // 14 of the 15 minutes pass since Touch.
        now = now.addSecs(14 * 60);
        idle.IdleTimerTick();
        QCOMPARE(closes, 0); // not quiet long enough

        mouse = QPoint(50, 60); // moving the mouse counts as activity
        // 16 minutes have now passed since Touch, but the mouse moved, and that resets the quiet
        // time.
        now = now.addSecs(2 * 60);
        idle.IdleTimerTick();
        QCOMPARE(closes, 0);

        // Another 15 minutes pass, but a modal dialog is active at the tick.
        now = now.addSecs(15 * 60);
        QDialog dialog(&window);
        dialog.setModal(true);
        dialog.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        idle.IdleTimerTick();
        QCOMPARE(closes, 0); // a dialog is open
        dialog.hide();

        // With the dialog hidden, the 15 minutes since the mouse moved are enough and one close is
        // sent.
        idle.IdleTimerTick();
        QCOMPARE(closes, 1);
        // The refused close waits a full period again.
        QCOMPARE(idle.LastActivityTime(), now);
        idle.IdleTimerTick();
        QCOMPARE(closes, 1);
    }

    void typingCountsAsActivity() {
        QWidget window;
        QDateTime now = QDateTime::fromSecsSinceEpoch(5'000'000, Qt::UTC);
        TIdleClose idle(&window, [] { return 15; });
        idle.SetClock([&] { return now; });
        idle.Touch();
        now = now.addSecs(600);
        // A key press on the watched window moves the last activity to the injected time, 600
        // seconds after Touch.
        QTest::keyClick(&window, Qt::Key_A);
        QCOMPARE(idle.LastActivityTime(), now);
    }

    void startWindowChoices_data() {
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("expected");
        QTest::newRow("new") << int(scNewBook) << int(scNewBook);
        QTest::newRow("open") << int(scOpenBook) << int(scOpenBook);
        QTest::newRow("import") << int(scImport) << int(scImport);
        QTest::newRow("close") << int(scClose) << int(scClose);
        // -1 stands for pressing Escape, which must read as Close.
        QTest::newRow("escape") << -1 << int(scClose);
    }

    void startWindowChoices() {
        QFETCH(int, press);
        QFETCH(int, expected);
        TStartForm start({}, {});
        start.show();
        if (press < 0)
            QTest::keyClick(&start, Qt::Key_Escape);
        else
            start.Button(TStartChoice(press))->click();
        // A result other than Accepted is read as scClose, so Escape and the Close button end the
        // same way.
        QCOMPARE(int(start.result() == QDialog::Accepted ? start.Choice() : scClose), expected);
    }

    void startWindowNamesTheMissingBook() {
        // The trailing slash does not reach the name: the message says "Novel", and Open is the
        // default button.
        TStartForm form("/somewhere/Novel.aqproj/", {});
        QVERIFY(
            form.Message().startsWith("Alderquill couldn't find your last book, \"Novel\". It may have been "
                                      "moved, renamed or deleted.\n\nOpen it from where it is now, or start "
                                      "another."));
        QVERIFY(form.Button(scOpenBook)->isDefault());
        // With no last book, the plain greeting is shown.
        TStartForm plain({}, {});
        QCOMPARE(plain.Message(),
                 QString("Start a new book, open one you already have, or bring in a Word document."));
    }

    void aLastBookThatFailsToLoadLeadsToTheStartWindow() {
        TWindowFixture f(Home);
        const QString book = Home.Path() + "/Broken.aqproj";
        QDir().mkpath(book);
        // Cut-off XML, so loading the last book fails.
        WriteFile(book + "/project.xml", "<manuscript version=\"1\"><node");
        f.Settings().LastBook = U(book);
        TMainForm& form = f.Open();
        form.Books().OpenLastBook();
        QVERIFY(!form.Books().BookIsOpen());
        // Exactly two prompts: the load error, then the start window, which names no missing book.
        QCOMPARE(f.Prompter.Seen.size(), 2);
        QVERIFY(f.Prompter.Seen[0].startsWith("Error: Could not open the book:\n"));
        QCOMPARE(f.Prompter.Seen[1], QString("Start: "));
        // Status panel 0 then shows the hint to begin from the File menu.
        QCOMPARE(form.Status().Text(0), QString("   To begin, use the File menu."));
    }

    void aMissingLastBookIsNamedInTheStartWindow() {
        TWindowFixture f(Home);
        f.Settings().LastBook = U(Home.Path() + "/Gone.aqproj");
        TMainForm& form = f.Open();
        // The start window names the missing book each time; New is chosen first but its prompt
        // gets no queued file, so the start window returns, and Close ends it.
        f.Prompter.Starts = {scNewBook, scClose};
        form.Books().OpenLastBook();
        QCOMPARE(f.Prompter.Seen,
                 QStringList({"Start: " + Home.Path() + "/Gone.aqproj", "New: Name your new book",
                              "Start: " + Home.Path() + "/Gone.aqproj"}));
    }

    void lastBookOpensAndEditsAreSavedOnClose() {
        TWindowFixture f(Home);
        const std::string path = f.MakeBook("Story.aqproj");
        f.Settings().LastBook = path;
        TMainForm& form = f.Open();
        form.Books().OpenLastBook();
        QVERIFY(form.Books().BookIsOpen());
        QCOMPARE(form.windowTitle(), QString("Alderquill - Story"));
        TManuscriptMemo& scene = form.SceneMemo();
        QVERIFY(scene.isEnabled());
        scene.moveCursor(QTextCursor::End);
        // The no-break space U+00A0 must survive the save and the reload unchanged.
        scene.insertPlainText(QString::fromUtf8("It began\u00a0here."));
        // Closing saves the edit; a fresh load reads it back behind the "<- " mark.
        QVERIFY(form.close());
        TMsProject reread;
        reread.LoadFromFolder(path);
        QCOMPARE(reread.GetChapter(0)->GetChild(0)->Text(), std::string("<- It began\u00a0here."));
    }

    void olderBooksAreBackedUpBeforeTheirFirstLinesAreMarked_data() {
        QTest::addColumn<bool>("backupsPossible");
        QTest::newRow("backup made, lines marked") << true;
        QTest::newRow("no backup, book left as it was") << false;
    }

    void olderBooksAreBackedUpBeforeTheirFirstLinesAreMarked() {
        QFETCH(bool, backupsPossible);
        const QString tag = backupsPossible ? "ok" : "blocked";
        TWindowFixture f(Home);
        const std::string path = f.MakeBook("Older-" + tag + ".aqproj");
        // A book from before first-line marks: no "firstlines" and an unmarked scene.
        const std::string xml = path + "/project.xml";
        std::string structure = ReadFileBytes(xml);
        // The attribute with its leading space is 20 characters; removing it makes the book look
        // older than first-line marks.
        structure.replace(structure.find(" firstlines=\"marked\""), 20, "");
        AtomicWriteString(xml, structure);
        TMsProject probe;
        probe.LoadFromFolder(path);
        const std::string scene = path + "/content/" + probe.GetChapter(0)->GetChild(0)->Id() + ".txt";
        // The scene is written without the "<- " mark, as an unmarked scene.
        AtomicWriteString(scene, "It was a dark night.");

        const QString backups = Home.Path() + "/backups-" + tag;
        f.Settings().BackupFolder = U(backups);
        // A file where the backup folder should be: no snapshot can be made.
        if (!backupsPossible) WriteFile(backups, "not a folder");
        TMainForm& form = f.Open(path);
        QVERIFY(form.Books().BookIsOpen());
        if (backupsPossible) {
            // With a backup folder, opening marks the scene, leaves exactly one zip named after
            // the book and shows no prompt.
            QCOMPARE(ReadFileBytes(scene), std::string("<- It was a dark night."));
            QCOMPARE(QDir(backups).entryList({"Older-ok *.zip"}, QDir::Files).size(), 1);
            QVERIFY(f.Prompter.Seen.isEmpty());
        } else {
            // Without one, the scene stays unmarked, the book still needs marks, and a single
            // prompt says the lines could not be marked.
            QCOMPARE(ReadFileBytes(scene), std::string("It was a dark night."));
            QVERIFY(f.Book().NeedsFirstLineMarks());
            QCOMPARE(f.Prompter.Seen.size(), 1);
            QVERIFY(f.Prompter.Seen[0].contains("could not be marked"));
        }
    }

    void backUpNowTellsWhereTheSnapshotWent() {
        TWindowFixture f(Home);
        const std::string path = f.MakeBook("Kept.aqproj");
        const QString backups = Home.Path() + "/backups-now";
        f.Settings().BackupFolder = U(backups);
        TMainForm& form = f.Open(path);
        QVERIFY(QDir(backups).entryList({"*.zip"}, QDir::Files).isEmpty());
        // The backup runs as a job; WaitForJobs lets it finish before the folder is read.
        form.Actions()[TActionId::BackupNowItem]->trigger();
        WaitForJobs(form);
        const QStringList made = QDir(backups).entryList({"Kept *.zip"}, QDir::Files);
        QCOMPARE(made.size(), 1);
        // The only prompt gives the zip's file name and the folder it is in.
        QCOMPARE(f.Prompter.Seen, QStringList{"Info: The book has been backed up.\n\nBackup file:\n" +
                                              made[0] + "\n\nIn the folder:\n" + backups});
        QVERIFY(form.Status().Text(1).startsWith("Backed up at "));
        QVERIFY(form.Status().Text(1).endsWith(" to " + backups));
        QVERIFY(!form.Gate().Busy()); // the job has let the commands go again
    }

    void theWritingPaneKeepsItsRoom() {
        TWindowFixture f(Home);
        f.Settings().OverviewWidth = 260;
        f.Settings().NotesWidth = 300;
        TMainForm& form = f.Open();
        form.resize(1100, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* splitter = form.findChild<QSplitter*>("Splitter");
        // sizes settles the events first, so each read reflects the layout that the last change
        // caused.
        const auto sizes = [&] {
            Settle();
            return splitter->sizes();
        };
        // Index 0 is the outline, 1 the writing pane and 2 the notes, matching OverviewWidth and
        // NotesWidth.
        QCOMPARE(sizes().value(0), 260);
        QCOMPARE(sizes().value(2), 300);
        // A drag as far as it goes leaves the writing pane its room, and nothing collapses.
        splitter->setSizes({900, 0, 100});
        QVERIFY(sizes().value(1) >= TPaneWidths::WritingMinimum);
        QVERIFY(!splitter->childrenCollapsible());
        // Narrower: the notes pane gives way first, then the outline.
        splitter->setSizes({260, 500, 300});
        // The chosen side widths are set to 260 and 300 before the window narrows.
        form.PaneWidths().SetStartWidths(260, 300);
        // At 840 wide, the notes pane drops below 300 while the outline keeps its 260.
        form.resize(840, 600);
        QList<int> now = sizes();
        QVERIFY2(now.value(1) >= TPaneWidths::WritingMinimum, qPrintable(QString::number(now.value(1))));
        QCOMPARE(now.value(0), 260);
        QVERIFY(now.value(2) < 300);
        // With a wide outline, at the narrowest window the notes pane is down to
        // its least and the outline gives the rest.
        form.resize(1100, 600);
        form.PaneWidths().SetStartWidths(400, 300);
        // At 740 wide, the notes pane is at SideMinimum and the outline takes the rest of the cut
        // without going below SideMinimum.
        form.resize(740, 600);
        now = sizes();
        QCOMPARE(now.value(2), TPaneWidths::SideMinimum);
        QVERIFY(now.value(0) < 400 && now.value(0) >= TPaneWidths::SideMinimum);
        QVERIFY(now.value(1) >= TPaneWidths::WritingMinimum);
        // Wider again: the side panes come back to the widths the writer chose.
        form.resize(1100, 600);
        now = sizes();
        QCOMPARE(now.value(0), 400);
        QCOMPARE(now.value(2), 300);
    }

    void oneCopyPerSettingsFolderAndDisplay() {
        // The socket path differs by settings folder and by display, and lies under the home's run
        // folder.
        QVERIFY(InstanceSocketPath("/a", ":0") != InstanceSocketPath("/b", ":0"));
        QVERIFY(InstanceSocketPath("/a", ":0") != InstanceSocketPath("/a", ":1"));
        QVERIFY(InstanceSocketPath("/a", ":0").startsWith(Home.Path() + "/run/"));
        const QString folder = Home.Path() + "/settings-single";
        // Nobody listens: a second copy starts on its own.
        QVERIFY(!ForwardToRunningCopy(folder));
        QWidget running;
        // From here the running widget listens for copies started with this settings folder.
        ListenForOtherCopies(&running, folder);
        // Another settings folder is another copy's business.
        QVERIFY(!ForwardToRunningCopy(Home.Path() + "/settings-other"));
        // The same one is handed over; the running copy answers from its event loop.
        QFuture<bool> second = QtConcurrent::run([folder] { return ForwardToRunningCopy(folder); });
        QTRY_VERIFY_WITH_TIMEOUT(second.isFinished(), 5000);
        QVERIFY(second.result());
    }

    void captionsOfItems() {
        TMsProject p;
        TMsNode* folder = p.AddNoteFolder("Places", -1, nullptr);
        TMsNode* note = p.AddNote("Bath", -1, folder);
        // A title of only spaces is captioned (untitled).
        TMsNode* chapter = p.AddChapter("   ", -1);
        // A note's caption climbs through its folder to Research Notes, each level joined by a
        // slash with two spaces on either side.
        QCOMPARE(PathCaption(note), std::string("Research Notes  /  Places  /  Bath"));
        QCOMPARE(PathCaption(chapter), std::string("(untitled)"));
        // The root's caption is Story.
        QCOMPARE(NodeCaption(p.Root()), std::string("Story"));
    }

    void aboutBoxDates_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ordinary") << "2026/02/03"
                                  << "3 February 2026";
        QTest::newRow("december") << "2026/12/07"
                                  << "7 December 2026";
        // Month 13 is not a month, so the text comes back as it was given.
        QTest::newRow("month 13 unchanged") << "2026/13/01"
                                            << "2026/13/01";
        QTest::newRow("not a date unchanged") << "yesterday"
                                              << "yesterday";
        QTest::newRow("letters unchanged") << "2026/ab/01"
                                           << "2026/ab/01";
    }

    void aboutBoxDates() {
        QFETCH(QString, date);
        QFETCH(QString, shown);
        QCOMPARE(FormatBuildDate(date), shown);
    }

    void aboutBoxLines() {
        // The seconds are dropped from the time.
        QCOMPARE(BuildLine("2026/12/07", "14:05:59"), QString("Built 7 December 2026 at 14:05"));
        // An empty date gives no line at all, whatever the time.
        QCOMPARE(BuildLine("", "14:05:59"), QString());
        QCOMPARE(VersionLine(""), QString("Version (not set)"));
        QCOMPARE(VersionLine("1.2.3"), QString("Version 1.2.3"));
    }

    // The guide's places as seen from an executable in <T>/root/usr/bin:
    // the bundle's resources, beside the executable (the build tree), the
    // folder holding the bundle, and the installed data folder.
    void helpOpensTheFirstGuideThatExists_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("opened");
        QTest::newRow("installed") << QStringList{"root/usr/share/alderquill"} << "root/usr/share/alderquill";
        QTest::newRow("build tree") << QStringList{"root/usr/bin"} << "root/usr/bin";
        QTest::newRow("bundle's resources first")
            << QStringList{"root/usr/share/alderquill", "root/usr/bin", "root/usr/Resources"}
            << "root/usr/Resources";
        // An empty entry is the scratch top itself, the folder holding root.
        QTest::newRow("beside before the bundle's folder")
            << QStringList{"", "root/usr/bin"} << "root/usr/bin";
        QTest::newRow("bundle's folder before installed")
            << QStringList{"root/usr/share/alderquill", ""} << "";
    }

    void helpOpensTheFirstGuideThatExists() {
        QFETCH(QStringList, present);
        QFETCH(QString, opened);
        QTemporaryDir scratch;
        const QDir top(scratch.path());
        QVERIFY(top.mkpath("root/usr/bin"));
        for (const QString& folder : present) {
            // An empty name puts the guide straight in the scratch top rather than a subfolder.
            QVERIFY(top.mkpath(folder.isEmpty() ? "." : folder));
            QFile guide(top.filePath(folder.isEmpty() ? "Read Me First.pdf" : folder + "/Read Me First.pdf"));
            QVERIFY(guide.open(QIODevice::WriteOnly));
        }
        // viewer.Opened must end up holding the one URL expected from the row.
        TViewer viewer;
        TScriptedPrompter prompter;
        // The executable's folder is root/usr/bin, and the guide's places are searched from there
        // in the order the rows show.
        HelpItemClick(prompter, top.filePath("root/usr/bin"));
        QCOMPARE(prompter.Seen, QStringList());
        const QString expected = opened.isEmpty() ? top.filePath("Read Me First.pdf")
                                                  : top.filePath(opened + "/Read Me First.pdf");
        QCOMPARE(viewer.Opened, QList<QUrl>{QUrl::fromLocalFile(expected)});
    }

    void helpSaysWhereTheGuideCameFromWhenItIsMissing() {
        QTemporaryDir scratch;
        const QDir top(scratch.path());
        QVERIFY(top.mkpath("root/usr/bin"));
        TViewer viewer;
        TScriptedPrompter prompter;
        // With no guide anywhere, nothing is opened and one Info prompt explains where the guide
        // came from.
        HelpItemClick(prompter, top.filePath("root/usr/bin"));
        QCOMPARE(viewer.Opened, QList<QUrl>());
        QCOMPARE(prompter.Seen, QStringList{"Info: The guide (Read Me First.pdf) isn't inside this copy of "
                                            "Alderquill. It came with Alderquill, in its package."});
    }

    void helpSaysWhenNoViewerOpensTheGuide() {
        QTemporaryDir scratch;
        const QDir top(scratch.path());
        QVERIFY(top.mkpath("root/usr/bin"));
        QFile guide(top.filePath("root/usr/bin/Read Me First.pdf"));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        // No viewer stands in: the offscreen platform has none to open documents with.
        TScriptedPrompter prompter;
        // With a guide present but no TViewer, opening fails and the prompt gives the guide's full
        // path.
        HelpItemClick(prompter, top.filePath("root/usr/bin"));
        QCOMPARE(prompter.Seen, QStringList{"Info: The guide could not be opened:\n" +
                                            top.filePath("root/usr/bin/Read Me First.pdf")});
    }
};

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
