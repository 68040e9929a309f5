// The book's lifecycle without a window: opening, new books, saving and the
// autosave countdown, backups, and closing, with the questions answered by a
// script and the countdown fired by the test.
#include "ScriptedBookWindow.h"
#include "TestHelpers.h"
#include "lifecycle/msBookLifecycle.h"
#include "lifecycle/msWordTally.h"
#include "model/msBookPaths.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "settings/msSettings.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>

using namespace aq;

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder holding the settings, backups and books. Dir is declared
// before Settings, which is built from it, and Book before Life, which holds a reference to it.
// The one scripted window fills three of the lifecycle's roles, so whatever it is told, asked or
// shown lands in the same Said, Status, Counting, Interval and Selected fields that the tests
// check.
struct TLifecycleTest : ::testing::Test {
    TScratchDir Dir;
    TAppSettings Settings{Dir / "settings"};
    TMsProject Book;
    TScriptedWindow Window;
    TInlineJobs Jobs;
    std::unique_ptr<TBookLifecycle> Life;

    TLifecycleTest() {
        // Settings are adjusted before Life is made. Backups stay off unless a test turns them on.
        // Two seconds of autosave show up as an interval of 2000.
        Settings.BackupOnOpen = false;
        Settings.BackupFolder = Dir / "backups";
        Settings.AutosaveSeconds = 2;
        Life = std::make_unique<TBookLifecycle>(Book, Settings, Window, Window, Window, Jobs);
    }
    // An injected fault would otherwise outlive a test that failed before clearing it, and break
    // file operations in the tests that follow.
    ~TLifecycleTest() override { ClearFileFaults(); }

    // Uses a separate project, so the fixture's Book stays empty until OpenBook. The name is kept
    // as given, so an older .msproj book can be made too.
    std::string MakeBook(const std::string& name) {
        TMsProject p;
        MakeNewBook(p, BookNameOf(name));
        p.SaveAs(Dir / name);
        return Dir / name;
    }
};

// Every file below a folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const std::string& folder) {
    // Keyed by full path, so comparing two snapshots checks the same set of files, the same bytes
    // and the same modification times. Folders are left out, so only files are compared.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string()] = {ReadAll(entry.path().string()), entry.last_write_time()};
    return files;
}

TEST_F(TLifecycleTest, OpeningReadingAndClosingWithoutTypingChangesNoFile) {
    const std::string path = MakeBook("Quiet.aqproj");
    Settings.BackupOnOpen = true; // snapshots go elsewhere, never into the book
    const auto before = Snapshot(path);
    TWordTally tally(Book);
    ASSERT_TRUE(Life->OpenBook(path));
    tally.SetShown(Book.GetChapter(0));
    // The tally meeting a new day must not write anything into the book either.
    tally.Today("2099-01-01", false); // a new writing day
    EXPECT_FALSE(Window.Counting);
    // A save with nothing changed still reports success, and it must leave every file untouched.
    EXPECT_TRUE(Life->SaveNow());
    EXPECT_TRUE(Life->MayClose());
    // The lock file is the one file that opening writes: it names the window.
    auto after = Snapshot(path);
    TLockHolder holder;
    EXPECT_TRUE(ParseLockLine(after[path + "/.aqlock"].first, holder));
    EXPECT_EQ(holder.Program, "Alderquill");
    after.erase(path + "/.aqlock");
    EXPECT_EQ(after, before);
    // Exactly one backup was made, and it is outside the book, since the book's snapshot is
    // otherwise unchanged.
    EXPECT_EQ(ListDir(Dir / "backups").size(), 1u);
    EXPECT_EQ(Window.Said, std::vector<std::string>());
}

TEST_F(TLifecycleTest, TheCountdownSavesOnceTypingHasStopped) {
    ASSERT_TRUE(Life->OpenBook(MakeBook("Typing.aqproj")));
    TMsNode* scene = Book.GetChapter(0)->GetChild(0);
    // Opening selects the first scene of the first chapter.
    EXPECT_EQ(Window.Selected, scene);
    // An edit marks the book modified and starts the countdown, which is checked next.
    scene->SetText("<- A first line.");
    EXPECT_TRUE(Window.Counting);
    EXPECT_EQ(Window.Interval, 2000);
    EXPECT_EQ(Window.Status, "Not saved yet...");
    // A command or a dialog is running: the save waits for the next round.
    Life->AutosaveTimerTimer(true);
    EXPECT_TRUE(Window.Counting);
    EXPECT_TRUE(Book.IsModified());
    Life->AutosaveTimerTimer(false);
    EXPECT_FALSE(Window.Counting);
    EXPECT_FALSE(Book.IsModified());
    // An rfind at position 0 only matches at the start, so this is a prefix check.
    EXPECT_EQ(Window.Status.rfind("Saved at ", 0), 0u);
    EXPECT_EQ(ReadAll(Book.Folder() + "/content/" + scene->Id() + ".txt"), "<- A first line.");
    EXPECT_GE(Window.Commits, 1); // what a pane still holds goes in first
}

TEST_F(TLifecycleTest, ANewAutosaveIntervalRestartsOnlyACountdownUnderWay) {
    ASSERT_TRUE(Life->OpenBook(MakeBook("Interval.aqproj")));
    Settings.AutosaveSeconds = 30;
    Life->AutosaveIntervalChanged(); // nothing waits to be saved: nothing starts
    EXPECT_FALSE(Window.Counting);
    Book.GetChapter(0)->GetChild(0)->SetText("<- Words.");
    // The new interval is only used once typing starts a countdown: 30 seconds give 30000.
    EXPECT_EQ(Window.Interval, 30000);
    Settings.AutosaveSeconds = 5;
    // A countdown is under way now, so it is restarted with 5 seconds, which gives 5000.
    Life->AutosaveIntervalChanged();
    EXPECT_TRUE(Window.Counting);
    EXPECT_EQ(Window.Interval, 5000);
    // Once the countdown has run out and saved, a change of interval starts none.
    Life->AutosaveTimerTimer(false);
    // Zeroed so that the check below proves no new interval was set.
    Window.Interval = 0;
    Settings.AutosaveSeconds = 9;
    Life->AutosaveIntervalChanged();
    EXPECT_FALSE(Window.Counting);
    EXPECT_EQ(Window.Interval, 0);
}

TEST_F(TLifecycleTest, AFailedSaveIsToldAndTheWriterDecidesBeforeLeaving) {
    ASSERT_TRUE(Life->OpenBook(MakeBook("Stuck.aqproj")));
    const std::string other = MakeBook("Other.aqproj");
    Book.GetChapter(0)->GetChild(0)->SetText("<- Unsaved words.");
    // Renames fail with EIO, so every save attempt made while this is in place fails.
    InjectFileFault(ffRename, EIO, 100);
    EXPECT_FALSE(Life->OpenBook(other)); // No: stay with the book and its edits
    EXPECT_EQ(Window.Status, "SAVE FAILED");
    // First the error of the failed save, then the question of whether to leave the book anyway.
    ASSERT_EQ(Window.Said.size(), 2u);
    EXPECT_EQ(Window.Said[0].rfind("error: Could not save your book:\n", 0), 0u);
    EXPECT_EQ(Window.Said[1], "ask: Your latest changes could not be saved.\nOpen the other book anyway?");
    EXPECT_TRUE(Life->SaveFailed());
    EXPECT_EQ(Book.GetChapter(0)->GetChild(0)->Text(), "<- Unsaved words.");
    // The writer answers no again, so the book stays open with its unsaved edits.
    EXPECT_FALSE(Life->MayClose());
    EXPECT_EQ(Window.Said.back(), "ask: Your latest changes could not be saved.\nClose anyway?");
    ClearFileFaults();
    EXPECT_TRUE(Life->MayClose());
    // SaveFailed is cleared, so MayClose saved again and succeeded once the faults were gone.
    EXPECT_FALSE(Life->SaveFailed());
}

TEST_F(TLifecycleTest, TheOlderExtensionIsRenamedUnlessTheNameIsTaken) {
    const std::string old = MakeBook("Memoir.msproj");
    ASSERT_TRUE(Life->OpenBook(old));
    // The folder was renamed to the newer extension, and the book is opened from there.
    EXPECT_EQ(Book.Folder(), Dir / "Memoir.aqproj");
    EXPECT_FALSE(PathExists(old));
    ASSERT_EQ(Window.Said.size(), 1u);
    EXPECT_EQ(Window.Said[0].rfind("This book's folder now ends in .aqproj", 0), 0u);

    const std::string clash = MakeBook("Diary.msproj");
    MakeBook("Diary.aqproj");
    // The .aqproj name is taken, so the book opens where it is and nothing more is said.
    ASSERT_TRUE(Life->OpenBook(clash));
    EXPECT_EQ(Book.Folder(), clash);
    EXPECT_EQ(Window.Said.size(), 1u);
}

TEST_F(TLifecycleTest, ABookOpenInAnotherCopyIsRefused) {
    const std::string path = MakeBook("Shared.aqproj");
    ASSERT_TRUE(Life->OpenBook(path));
    TMsProject second;
    TScriptedWindow secondWindow;
    // Separate settings, so the second copy shares only the folder on disk with the first.
    TAppSettings secondSettings(Dir / "settings-2");
    TBookLifecycle other(second, secondSettings, secondWindow, secondWindow, secondWindow, Jobs);
    EXPECT_FALSE(other.OpenBook(path));
    EXPECT_EQ(
        secondWindow.Said,
        std::vector<std::string>{
            "\"Shared\" is open in another copy of Alderquill.\nClose it there, or open another book."});
    // A refused open loads nothing.
    EXPECT_TRUE(second.Folder().empty());
    // Opening another book lets it go.
    ASSERT_TRUE(Life->OpenBook(MakeBook("Next.aqproj")));
    // The first copy's lock was released when it opened the next book.
    EXPECT_TRUE(other.OpenBook(path));
}

TEST_F(TLifecycleTest, ABookBeingChangedByAqtoolIsRefusedSaying) {
    const std::string path = MakeBook("Busy.aqproj");
    {
        // The braces scope this lock, so it is gone by the second OpenBook, which then succeeds.
        const TBookLock aqtool = TBookLock::ForChanges(path, ProgramAqtool);
        EXPECT_FALSE(Life->OpenBook(path));
        EXPECT_EQ(Window.Said,
                  std::vector<std::string>{"\"Busy\" is being changed by aqtool.\nTry again when it "
                                           "has finished, or open another book."});
        EXPECT_TRUE(Book.Folder().empty());
    }
    EXPECT_TRUE(Life->OpenBook(path));
    // The book's saves go through the window's lock, which its jobs are handed.
    EXPECT_TRUE(Book.BookLock().Holds(path));
    EXPECT_TRUE(Life->BookLock().MayChange());
}

TEST_F(TLifecycleTest, AFailedBackupOnOpeningIsToldInAMessage) {
    const std::string path = MakeBook("Unsafe.aqproj");
    Settings.BackupOnOpen = true;
    // A plain file stands where the backup folder's parent would be, so the backup cannot be made.
    WriteAll(Dir / "not-a-folder", "x");
    Settings.BackupFolder = Dir / "not-a-folder/backups";
    ASSERT_TRUE(Life->OpenBook(path));
    ASSERT_EQ(Window.Said.size(), 1u);
    EXPECT_EQ(Window.Said[0].rfind("error: The backup could not be made:\n", 0), 0u);
    // The book still opens despite the failed backup.
    EXPECT_EQ(Window.Status, "Opened " + path);
}

TEST_F(TLifecycleTest, NewBooksAreStagedAndNamedAsChosen) {
    // A name without an extension gets .aqproj appended.
    ASSERT_TRUE(Life->CreateNewBook(Dir / "Novel"));
    EXPECT_EQ(Book.Folder(), Dir / "Novel.aqproj");
    EXPECT_EQ(Window.Status, "Created " + Dir / "Novel.aqproj");
    EXPECT_EQ(Window.Selected, Book.GetChapter(0)->GetChild(0));
    // The new book becomes the last book, for the next start.
    EXPECT_EQ(Settings.LastBook, Dir / "Novel.aqproj");
    EXPECT_EQ(Life->Caption(), "Alderquill - Novel");
    // No hidden staging folder is left beside it.
    for (const std::string& name : ListDir(Dir.Path()))
        EXPECT_NE(name[0], '.') << name;

    EXPECT_FALSE(Life->CreateNewBook(Dir / "Novel.aqproj"));
    EXPECT_EQ(Window.Said.back(),
              "Something called \"Novel.aqproj\" is already there. Please choose another name.");
    // The refused name leaves the current book open.
    EXPECT_EQ(Book.Folder(), Dir / "Novel.aqproj");
}

TEST_F(TLifecycleTest, TheLastBookOpensOrTheStartWindowNamesIt) {
    std::string missing;
    EXPECT_FALSE(Life->OpenLastBook(missing));
    // With no last book recorded, there is nothing to name.
    EXPECT_EQ(missing, "");
    Settings.LastBook = Dir / "Gone.aqproj";
    EXPECT_FALSE(Life->OpenLastBook(missing));
    // A last book that no longer exists is not opened, but it is named so the start window can
    // show it.
    EXPECT_EQ(missing, Dir / "Gone.aqproj");
    Settings.LastBook = MakeBook("Last.aqproj");
    EXPECT_TRUE(Life->OpenLastBook(missing));
    EXPECT_EQ(Book.Folder(), Settings.LastBook);
}

} // namespace
