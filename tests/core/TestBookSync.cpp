// The open book's lifecycle in a synced folder, without a window: changes
// made elsewhere brought in before every save (and when the folder is seen
// to change), conflict copies made items, the lock naming another machine;
// the book's files compared byte by byte afterwards.
#include "ScriptedBookWindow.h"
#include "TestHelpers.h"
#include "lifecycle/msBookLifecycle.h"
#include "lifecycle/msWordTally.h"
#include "model/msBookLock.h"
#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "settings/msSettings.h"

#include <functional>

#include <QDateTime>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace aq;

namespace {

// Writes a sibling file, then renames it over the path, so the item file is replaced whole in one
// step, as a sync tool delivers it, and is never seen half written.
void WriteElsewhere(const std::string& path, const std::string& bytes) {
    WriteAll(path + ".incoming", bytes);
    ASSERT_EQ(std::rename((path + ".incoming").c_str(), path.c_str()), 0);
}

// With backups on open turned off, any file in the backups folder must come from conflict
// handling, which lets one test expect exactly one snapshot there.
struct TBookSyncTest : ::testing::Test {
    TScratchDir Dir;
    TAppSettings Settings{Dir / "settings"};
    TMsProject Book;
    TScriptedWindow Window;
    TInlineJobs Jobs;
    std::unique_ptr<TBookLifecycle> Life;
    std::string Path = Dir / "Synced.aqproj";

    TBookSyncTest() {
        Settings.BackupOnOpen = false;
        Settings.BackupFolder = Dir / "backups";
        // Made only after the two backup settings are changed, so the lifecycle starts with
        // backups on open turned off. The scripted window is given for each of the three window
        // parameters, so Status, Said and Answers gather everything the lifecycle reports or asks.
        // The book is written to Path by a separate model, and Book stays empty until OpenBook
        // loads it from disk.
        Life = std::make_unique<TBookLifecycle>(Book, Settings, Window, Window, Window, Jobs);
        TMsProject p;
        MakeNewBook(p, "Synced");
        p.GetChapter(0)->GetChild(0)->SetText("The first scene.");
        p.GetChapter(0)->AddScene("Scene 2", -1)->SetText("The second scene.");
        p.SaveAs(Path);
    }

    // Reads the in-memory model, not the disk, so it is only meaningful after OpenBook has filled
    // Book.
    TMsNode* Scene(int i) { return Book.GetChapter(0)->GetChild(i); }
    // Builds the path from ItemFile; notes picks the notes file instead of the text file.
    std::string FileOf(const TMsNode* node, bool notes = false) {
        return Path + "/" + TMsProject::ItemFile(node, notes);
    }
    // rfind at position 0 is a prefix test. Returns the first match in Unused Material, or
    // nullptr, which is why callers check for null before using the result.
    TMsNode* UnusedTitled(const std::string& start) {
        for (int i = 0; i < Book.Unused()->GetChildCount(); ++i)
            if (Book.Unused()->GetChild(i)->Title().rfind(start, 0) == 0) return Book.Unused()->GetChild(i);
        return nullptr;
    }
    // Every item's text and notes are what its files hold, and the book loads as the window has it.
    void ExpectFilesHoldTheBook() {
        // A second, independent load from disk. Its equal StructureXml proves the outline was
        // saved, and the loop below proves each item's text and notes were saved byte for byte.
        TMsProject reread;
        ASSERT_NO_THROW(reread.LoadFromFolder(Path));
        EXPECT_TRUE(reread.Warnings().empty());
        EXPECT_EQ(reread.StructureXml(), Book.StructureXml());
        for (TMsNode* root : {Book.Root(), Book.Research(), Book.Unused()})
            ForEachNode(root, [&](TMsNode* n) {
                // The manuscript root is skipped. Every other node is checked, including the
                // Research and Unused roots.
                if (n == Book.Root()) return;
                EXPECT_EQ(ReadFileBytes(FileOf(n)), n->Text()) << n->Title();
                EXPECT_EQ(ReadFileBytes(FileOf(n, true)), n->Notes()) << n->Title();
            });
    }
};

// The minute a file was last written, as "changed elsewhere" titles name it.
std::string MinuteOf(const std::string& path) {
    // The nanosecond stamp becomes milliseconds for Qt. For example, 90'061'000'000'000 ns gives
    // 90'061'000 ms, which is 1970-01-02 01:01 in UTC and is printed in local time.
    return QDateTime::fromMSecsSinceEpoch(StampOf(path).ModifiedNs / 1'000'000)
        .toString("yyyy-MM-dd hh:mm")
        .toStdString();
}

// ---- item files ------------------------------------------------------------------------

TEST_F(TBookSyncTest, ATextChangedOnlyElsewhereIsReloaded) {
    ASSERT_TRUE(Life->OpenBook(Path));
    WriteElsewhere(FileOf(Scene(0)), "Rewritten on the laptop.");
    Life->DiskChanged();
    EXPECT_EQ(Scene(0)->Text(), "Rewritten on the laptop.");
    EXPECT_FALSE(Scene(0)->TextChanged());
    EXPECT_EQ(Window.Status, "\"Scene 1\" was changed elsewhere and has been reloaded.");
    // Taken before the save, so the comparison after it shows the save left the outline file
    // untouched.
    const std::string xml = ReadAll(Path + "/project.xml");
    EXPECT_TRUE(Life->SaveNow());
    EXPECT_EQ(ReadAll(FileOf(Scene(0))), "Rewritten on the laptop.");
    EXPECT_EQ(ReadAll(Path + "/project.xml"), xml); // nothing to save: nothing written
    EXPECT_TRUE(Window.Said.empty());
    ExpectFilesHoldTheBook();
}

TEST_F(TBookSyncTest, ATextChangedOnlyHereIsSavedOverItsFile) {
    ASSERT_TRUE(Life->OpenBook(Path));
    Scene(0)->SetText("Typed here.");
    // The folder changed only through our own edit, so the scene must keep its unsaved mark.
    Life->DiskChanged(); // our own folder, nothing from elsewhere
    EXPECT_TRUE(Scene(0)->TextChanged());
    EXPECT_TRUE(Life->SaveNow());
    EXPECT_EQ(ReadAll(FileOf(Scene(0))), "Typed here.");
    EXPECT_EQ(Book.Unused()->GetChildCount(), 0);
    EXPECT_TRUE(Window.Said.empty());
    ExpectFilesHoldTheBook();
}

// Whether the next save finds the other version or the folder is seen to
// change first, both versions stay and the writer is told both names once.
// The other version repeats words the book has: today's count stays as the
// writer's typing left it.
TEST_F(TBookSyncTest, ATextChangedOnBothSidesKeepsBoth) {
    // Both passes share one fixture. The second reopens what the first left, and types a different
    // text so its change is fresh.
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "seen by the watcher" : "found by the save");
        Window.Said.clear();
        ASSERT_TRUE(Life->OpenBook(Path));
        // The first Today call sets the baseline. The value after typing is what bringing in the
        // other version must leave unchanged.
        TWordTally tally(Book);
        tally.Today("2026-12-14", true);
        const std::string id = Scene(1)->Id();
        const std::string mine = watched ? "Mine, typed here again." : "Mine, typed here.";
        Scene(1)->SetText(mine);
        const int64_t today = tally.Today("2026-12-14", true);
        Scene(1)->SetNotes("My note.");
        WriteElsewhere(FileOf(Scene(1)), "Theirs, from the laptop.");
        // Read straight after the rename, because the copy's title names the minute the other
        // version was written.
        const std::string minute = MinuteOf(FileOf(Scene(1)));
        if (watched)
            Life->DiskChanged();
        else
            EXPECT_TRUE(Life->SaveNow());
        // In both paths the conflict ends in a save, so nothing is left modified.
        EXPECT_FALSE(Book.IsModified());
        TMsNode* scene = Book.FindById(id);
        EXPECT_EQ(scene->Text(), mine);
        const std::string title = "Scene 2 (changed elsewhere " + minute + ")";
        TMsNode* theirs = UnusedTitled(title);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(theirs->Text(), "Theirs, from the laptop.");
        EXPECT_EQ(ReadAll(FileOf(scene)), mine);
        EXPECT_EQ(ReadAll(FileOf(theirs)), "Theirs, from the laptop.");
        EXPECT_EQ(ReadAll(FileOf(scene, true)), "My note.");
        EXPECT_EQ(tally.Today("2026-12-14", true), today);
        ASSERT_EQ(Window.Said.size(), 1u);
        EXPECT_EQ(Window.Said[0],
                  "\"Scene 2\" was changed elsewhere while you were changing it here. Your version "
                  "stays in \"Scene 2\"; the other is in Unused Material as \"" +
                      title + "\".");
        ExpectFilesHoldTheBook();
        // Removing the copy and saving leaves Unused Material empty, so the next pass's prefix
        // search can only find its own copy.
        Book.DeleteNode(theirs);
        ASSERT_TRUE(Life->SaveNow());
    }
}

TEST_F(TBookSyncTest, AFileRemovedElsewhereIsWrittenBackFromMemory) {
    ASSERT_TRUE(Life->OpenBook(Path));
    ::unlink(FileOf(Scene(0)).c_str());
    Life->DiskChanged();
    EXPECT_EQ(Scene(0)->Text(), "The first scene.");
    EXPECT_EQ(Window.Status,
              "The file of \"Scene 1\" was removed elsewhere; its text is written again with the next save.");
    EXPECT_TRUE(Window.Counting);
    EXPECT_TRUE(Life->SaveNow());
    EXPECT_EQ(ReadAll(FileOf(Scene(0))), "The first scene.");
    ExpectFilesHoldTheBook();
}

// ---- the outline -------------------------------------------------------------------------

// Another machine's save of the same book: its own model, its own files.
void ChangeElsewhere(const std::string& path, const std::function<void(TMsProject&)>& change) {
    // A separate model loads, changes and saves the folder directly, writing project.xml and item
    // files the way another machine's save would.
    TMsProject other;
    other.LoadFromFolder(path);
    change(other);
    other.Save();
}

TEST_F(TBookSyncTest, AnOutlineChangedOnlyElsewhereIsReloaded) {
    ASSERT_TRUE(Life->OpenBook(Path));
    Scene(0)->SetText("Typed here, not yet saved.");
    ChangeElsewhere(Path, [](TMsProject& other) {
        other.GetChapter(0)->GetChild(1)->SetTitle("Renamed elsewhere");
        other.GetChapter(0)->AddScene("Added elsewhere", -1)->SetText("New text.");
    });
    // After the reload the next save must leave this outline byte for byte as the other side wrote
    // it. Only the typed scene's file changes.
    const std::string theirs = ReadAll(Path + "/project.xml");
    Life->DiskChanged();
    EXPECT_EQ(Window.Status, "The outline was changed elsewhere and has been reloaded.");
    ASSERT_EQ(Book.GetChapter(0)->GetChildCount(), 3);
    EXPECT_EQ(Scene(1)->Title(), "Renamed elsewhere");
    EXPECT_EQ(Scene(2)->Text(), "New text.");
    EXPECT_EQ(Scene(0)->Text(), "Typed here, not yet saved."); // the writer's typing stays
    EXPECT_TRUE(Life->SaveNow());
    EXPECT_EQ(ReadAll(Path + "/project.xml"), theirs);
    EXPECT_EQ(ReadAll(FileOf(Scene(0))), "Typed here, not yet saved.");
    EXPECT_TRUE(Window.Said.empty());
    ExpectFilesHoldTheBook();
}

// Here the window added a chapter and the other side added a scene. The window's two chapters
// stay, the other side's scene moves to Unused Material, and one backup snapshot is expected.
TEST_F(TBookSyncTest, AnOutlineChangedOnBothSidesKeepsTheWindowsAfterASnapshot) {
    ASSERT_TRUE(Life->OpenBook(Path));
    Book.AddChapter("Chapter added here", -1);
    std::string addedId;
    ChangeElsewhere(Path, [&](TMsProject& other) {
        TMsNode* added = other.GetChapter(0)->AddScene("Added elsewhere", -1);
        added->SetText("Their new scene.");
        added->SetNotes("Their note.");
        addedId = added->Id();
    });
    const std::string theirs = ReadAll(Path + "/project.xml");
    Life->DiskChanged();
    EXPECT_NE(Book.FindById(addedId), nullptr);
    EXPECT_EQ(Book.FindById(addedId)->Parent(), Book.Unused());
    EXPECT_EQ(Book.FindById(addedId)->Text(), "Their new scene.");
    EXPECT_EQ(Book.GetChapterCount(), 2);
    EXPECT_FALSE(Book.IsModified()); // saved at once
    // The snapshot holds the book as the other machine left it.
    const std::vector<std::string> backups = ListDir(Dir / "backups");
    ASSERT_EQ(backups.size(), 1u);
    ASSERT_EQ(Window.Said.size(), 1u);
    EXPECT_EQ(Window.Said[0],
              "The book's outline was changed elsewhere while you were changing it here. A backup of "
              "the book as it was on disk was made first (" +
                  backups[0] +
                  "). Your outline is kept, and what was added elsewhere is in Unused Material: "
                  "Added elsewhere.");
    // The window's outline was saved over theirs. Their scene's files stay in place, and nothing
    // is put in the trash.
    EXPECT_NE(ReadAll(Path + "/project.xml"), theirs);
    EXPECT_EQ(ReadAll(Path + "/content/" + addedId + ".txt"), "Their new scene.");
    EXPECT_EQ(ReadAll(Path + "/notes/" + addedId + ".txt"), "Their note.");
    EXPECT_TRUE(ListDir(Path + "/trash/content").empty());
    ExpectFilesHoldTheBook();
}

// ---- conflict copies ---------------------------------------------------------------------

TEST_F(TBookSyncTest, ConflictCopiesBecomeItemsWhenTheBookOpens) {
    // Loaded only to learn the first scene's id, which the conflict file names are built from.
    TMsProject p;
    p.LoadFromFolder(Path);
    const std::string id = p.GetChapter(0)->GetChild(0)->Id();
    WriteAll(Path + "/content/" + id + " (Anne's conflicted copy 2026-12-14).txt", "Dropbox kept this.");
    WriteAll(Path + "/notes/" + id + ".sync-conflict-20261213-101112-ABCDEF7.txt",
             "Syncthing kept this note.");
    // An outline copy is not made into items. It is only named in the report and left on disk.
    WriteAll(Path + "/project (conflicted copy 2026-12-14).xml", "<manuscript/>");
    ASSERT_TRUE(Life->OpenBook(Path));
    TMsNode* text = UnusedTitled("Scene 1 (conflict copy 2026-12-14)");
    // The date comes from the stamp 20261213 in the sync-conflict name, as the other copy's date
    // comes from its "conflicted copy 2026-12-14" text.
    TMsNode* note = UnusedTitled("Scene 1 (conflict copy 2026-12-13)");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(text->Text(), "Dropbox kept this.");
    EXPECT_EQ(note->Notes(), "Syncthing kept this note.");
    // The copies are brought in and saved at once, and their loose files are removed.
    EXPECT_FALSE(Book.IsModified());
    EXPECT_FALSE(FileExists(Path + "/content/" + id + " (Anne's conflicted copy 2026-12-14).txt"));
    EXPECT_FALSE(FileExists(Path + "/notes/" + id + ".sync-conflict-20261213-101112-ABCDEF7.txt"));
    // The outline's copy is only reported, and stays.
    EXPECT_TRUE(FileExists(Path + "/project (conflicted copy 2026-12-14).xml"));
    ASSERT_EQ(Window.Said.size(), 1u);
    EXPECT_EQ(Window.Said[0],
              "A sync tool kept other versions of some items; they are now in Unused Material:\n"
              "Scene 1 (conflict copy 2026-12-14)\nScene 1 (conflict copy 2026-12-13)\n\n"
              "A sync tool left a conflict copy of the book's outline; it is kept as it is:\n" +
                  Path + "/project (conflicted copy 2026-12-14).xml");
    ExpectFilesHoldTheBook();
}

TEST_F(TBookSyncTest, AConflictCopyArrivingWhileOpenIsBroughtIn) {
    ASSERT_TRUE(Life->OpenBook(Path));
    TWordTally tally(Book);
    const int64_t today = tally.Today("2026-12-14", true);
    // A numbered duplicate name carries no date, so only the title's prefix is checked.
    const std::string copy = Path + "/content/" + Scene(1)->Id() + " 2.txt";
    WriteAll(copy, "iCloud kept this.");
    Life->DiskChanged();
    TMsNode* item = UnusedTitled("Scene 2 (conflict copy ");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ReadAll(FileOf(item)), "iCloud kept this.");
    EXPECT_EQ(tally.Today("2026-12-14", true), today);
    EXPECT_FALSE(FileExists(copy));
    ExpectFilesHoldTheBook();
}

TEST_F(TBookSyncTest, CopiesSweptIntoTheTrashBeforeAreOfferedOnce) {
    // The stamp digit differs between the passes (…14 then …15), so the declined pass plants a
    // file distinct from the one the first pass brought in.
    for (const bool bring : {true, false}) {
        SCOPED_TRACE(bring ? "brought in" : "declined");
        TMsProject p;
        p.LoadFromFolder(Path);
        const std::string name = p.GetChapter(0)->GetChild(0)->Id() +
                                 " (conflicted copy 2026-12-14)-2026121" + (bring ? "4" : "5") +
                                 "-101112123.txt";
        EnsureDir(Path + "/trash/content");
        WriteAll(Path + "/trash/content/" + name, "Swept away once.");
        Window.Said.clear();
        Window.Answers = {bring};
        ASSERT_TRUE(Life->OpenBook(Path));
        ASSERT_FALSE(Window.Said.empty());
        EXPECT_EQ(Window.Said[0], "ask: 1 conflict copy was found in the trash: bring it in?");
        EXPECT_EQ(UnusedTitled("Scene 1 (conflict copy 2026-12-14)") != nullptr, bring);
        // Bringing a copy in takes it out of the trash, while a declined copy stays there.
        EXPECT_EQ(FileExists(Path + "/trash/content/" + name), !bring);
        Life->MayClose();
        Book.Clear();
        Window.Said.clear();
        // A reopen after closing must not ask again, whether the copy was brought in or declined
        // and left in the trash.
        ASSERT_TRUE(Life->OpenBook(Path));
        EXPECT_TRUE(Window.Said.empty()); // never asked again
        // Deleting the brought-in item and saving means the next pass cannot find a leftover item
        // with the same title.
        if (bring) Book.DeleteNode(UnusedTitled("Scene 1 (conflict copy 2026-12-14)"));
        ASSERT_TRUE(Life->SaveNow());
    }
}

// ---- the lock naming another machine ----------------------------------------------------------

TEST_F(TBookSyncTest, ABookOpenOnAnotherMachineIsOpenedOnlyWhenTheWriterSaysSo) {
    // The line names another host, so the process id in it cannot be checked here.
    const std::string line = "Alderquill\tlaptop.example\t4242\tanne\t2026-12-14T09:05:00Z\n";
    WriteAll(Path + "/.aqlock", line);
    // The UTC time in the line is turned to a local minute, as the question shows it.
    const std::string since = QDateTime::fromString("2026-12-14T09:05:00Z", Qt::ISODate)
                                  .toLocalTime()
                                  .toString("yyyy-MM-dd hh:mm")
                                  .toStdString();
    const std::string asked = "ask: Book Open Elsewhere | This book is open on laptop.example (since " +
                              since + "). Open it anyway? | Open / Cancel";
    Window.Answers = {false};
    // Cancelling leaves the other machine's line untouched and opens nothing, so the model has no
    // folder.
    EXPECT_FALSE(Life->OpenBook(Path));
    EXPECT_EQ(Window.Said, std::vector<std::string>{asked});
    EXPECT_EQ(ReadAll(Path + "/.aqlock"), line);
    EXPECT_TRUE(Book.Folder().empty());

    Window.Said.clear();
    Window.Answers = {true};
    // After Open is chosen, the lock is taken over and the line names this process.
    ASSERT_TRUE(Life->OpenBook(Path));
    EXPECT_EQ(Window.Said, std::vector<std::string>{asked});
    TLockHolder holder;
    ASSERT_TRUE(ParseLockLine(ReadAll(Path + "/.aqlock"), holder));
    EXPECT_EQ(holder.Pid, ::getpid());
}

TEST_F(TBookSyncTest, ALineOfThisMachineWhoseProcessIsGoneIsStale) {
    // ThisProcessAs names this machine. Replacing the pid with 999999 expects no process to be
    // running with that id, so the open goes ahead without asking.
    TLockHolder dead = ThisProcessAs(ProgramAlderquill);
    dead.Pid = 999999;
    WriteAll(Path + "/.aqlock", FormatLockLine(dead));
    ASSERT_TRUE(Life->OpenBook(Path));
    EXPECT_TRUE(Window.Said.empty());
}

} // namespace
