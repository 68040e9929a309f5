// A book in a synced folder: the names sync tools give conflict copies, the
// check before a file is replaced (and the swap that closes the gap after
// it), and the open book's lifecycle bringing in what another machine wrote,
// with the book's files compared byte by byte afterwards.
#include "ScriptedBookWindow.h"
#include "TestHelpers.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msBookLock.h"
#include "model/msBookPaths.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "settings/msSettings.h"
#include "sync/msConflictCopies.h"
#include "sync/msDiskState.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

using namespace aq;

namespace {

// Item files are named after a stem like this one, and every conflict name in this file is built
// on it, so a successful parse should give back this stem plus the original extension.
const std::string Id = "0f8b2c1e-5a3d-4e6f-9b7a-2c4d6e8f0a1b";

// A sync tool's write: a new file renamed over the old one.
void WriteElsewhere(const std::string& path, const std::string& bytes) {
    // The helper writes to a side file first and then renames it over the target. The target
    // therefore gets a new file in one step, the way a sync tool delivers one, rather than being
    // rewritten in place.
    WriteAll(path + ".incoming", bytes);
    // An ASSERT inside a void helper only leaves the helper. A failed rename is recorded, but the
    // calling test keeps running.
    ASSERT_EQ(std::rename((path + ".incoming").c_str(), path.c_str()), 0);
}

// ---- conflict-copy names ------------------------------------------------------------

TEST(ConflictNames, EveryToolsOwnExampleIsACopyOfItsItem) {
    // This guard stops the loop below from passing with nothing checked if the pattern table were
    // empty.
    ASSERT_FALSE(ConflictPatterns().empty());
    for (const TConflictPattern& row : ConflictPatterns()) {
        SCOPED_TRACE(row.Example);
        TConflictName parsed;
        // Each row's example must parse back to the same item, with the tool that the row names.
        ASSERT_TRUE(ParseConflictName(row.Example, ItemStem, parsed));
        EXPECT_EQ(parsed.Original, Id + ".txt");
        EXPECT_EQ(parsed.Tool, row.Tool);
    }
}

// Each row gives a conflict name, the tool that should be recognised, the file it copies, and the
// date the name carries. Names that hold no date expect an empty Date. A copy counter inside the
// marker, and an extension other than .txt, must both survive into Original.
TEST(ConflictNames, NamesOfTheToolsAreReadWithTheirDates) {
    const struct {
        std::string Name, Tool, Original, Date;
    } cases[] = {
        {Id + " (Anne's conflicted copy 2026-12-14).txt", "Dropbox", Id + ".txt", "2026-12-14"},
        {Id + " (conflicted copy 2026-12-14).txt", "Dropbox", Id + ".txt", "2026-12-14"},
        {Id + " (MacBook-Pro's conflicted copy 2026-12-14 (1)).png", "Dropbox", Id + ".png", "2026-12-14"},
        {Id + " (conflicted copy 2026-12-14 101112).txt", "Nextcloud", Id + ".txt", "2026-12-14"},
        {Id + "_conflict-20261214-101112.txt", "ownCloud", Id + ".txt", "2026-12-14"},
        {Id + ".sync-conflict-20261214-101112-ABCDEF7.txt", "Syncthing", Id + ".txt", "2026-12-14"},
        {Id + " (SFConflict anne@example.com 2026-12-14-10-11-12).txt", "Seafile", Id + ".txt", "2026-12-14"},
        {Id + "-DESKTOP-4H2K9QF.jpg", "OneDrive", Id + ".jpg", ""},
        {Id + " 2.txt", "iCloud Drive", Id + ".txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TConflictName parsed;
        ASSERT_TRUE(ParseConflictName(c.Name, ItemStem, parsed));
        EXPECT_EQ(parsed.Tool, c.Tool);
        EXPECT_EQ(parsed.Original, c.Original);
        EXPECT_EQ(parsed.Date, c.Date);
    }
}

TEST(ConflictNames, TheBooksOwnFilesAndLeftoversAreNoCopies) {
    // These names must all be rejected. They include the book's own files, its .tmp and .elsewhere
    // leftovers, names that are not item files, a marker with no extension, a stem one character
    // short, and a real conflict name with a .tmp suffix. Both ParseConflictName and
    // IsItemConflictCopy must agree on each one.
    for (const std::string& name : std::vector<std::string>{
             Id + ".txt", Id + ".txt.tmp", Id + ".txt.elsewhere", Id + ".png", std::string("notes.txt"),
             std::string("Scene 1.txt"), Id + " (conflicted copy 2026-12-14)", Id.substr(0, 35) + " 2.txt",
             Id + ".sync-conflict-20261214-101112-ABCDEF7.txt.tmp"}) {
        SCOPED_TRACE(name);
        TConflictName parsed;
        EXPECT_FALSE(ParseConflictName(name, ItemStem, parsed));
        EXPECT_FALSE(IsItemConflictCopy(name));
    }
}

TEST(ConflictNames, CopiesSweptIntoTheTrashAreKnownByTheirStampedNames) {
    // A swept copy has a time stamp added before its extension. That hides it from a plain parse.
    const std::string swept = Id + " (conflicted copy 2026-12-14)-20261214-101112123.txt";
    TConflictName parsed;
    EXPECT_FALSE(ParseConflictName(swept, ItemStem, parsed));
    // Passing true as the last argument lets the parser strip the stamp first. The second case
    // shows that a trailing counter after the stamp is also accepted.
    ASSERT_TRUE(ParseConflictName(swept, ItemStem, parsed, true));
    EXPECT_EQ(parsed.Original, Id + ".txt");
    ASSERT_TRUE(ParseConflictName(Id + ".sync-conflict-20261214-101112-ABCDEF7-20261214-101112123-2.txt",
                                  ItemStem, parsed, true));
    EXPECT_EQ(parsed.Tool, "Syncthing");
}

TEST(ConflictNames, CopiesOfTheOutlineAreFoundAtTheBooksRoot) {
    TScratchDir dir;
    for (const std::string& name : {"project.xml", "project (conflicted copy 2026-12-14).xml",
                                    "project.sync-conflict-20261214-101112-ABCDEF7.xml", "project.xml.tmp",
                                    "progress (conflicted copy).tsv"})
        WriteAll(dir / name, "<manuscript/>");
    // Only copies of project.xml are reported. The file itself, its .tmp leftover and a copy of a
    // different root file are all left out.
    EXPECT_EQ(FindStructureConflictCopies(dir.Path()),
              (std::vector<std::string>{"project (conflicted copy 2026-12-14).xml",
                                        "project.sync-conflict-20261214-101112-ABCDEF7.xml"}));
}

// ---- the check before a replace ------------------------------------------------------

struct TBatchTest : ::testing::Test {
    TScratchDir Dir;
    std::string Path = Dir / "scene.txt";
    // Injected faults are cleared after each test so that one test's fault never reaches the next.
    void TearDown() override { ClearFileFaults(); }
};

TEST_F(TBatchTest, AFileChangedSinceItWasReadIsNotReplaced) {
    // Each case changes the file in a different way after its stamp was taken. In the in-place
    // case the new text has the same length as the old (six bytes each), so a size check alone
    // would not catch it.
    const struct {
        const char* Case;
        bool ThereAtFirst;
        std::function<void(const std::string&)> Meanwhile;
    } cases[] = {
        {"changed", true, [](const std::string& p) { WriteElsewhere(p, "theirs, longer"); }},
        {"changed in place", true, [](const std::string& p) { WriteAll(p, "THEIRS"); }},
        {"removed", true, [](const std::string& p) { ::unlink(p.c_str()); }},
        {"created", false, [](const std::string& p) { WriteAll(p, "theirs"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        ::unlink(Path.c_str());
        if (c.ThereAtFirst) WriteAll(Path, "before");
        // In the "created" case the file is absent here, so the stamp taken describes a missing
        // file.
        const TFileStamp seen = StampOf(Path);
        c.Meanwhile(Path);
        const bool there = FileExists(Path);
        const std::string theirs = there ? ReadAll(Path) : "";
        TAtomicWriteBatch batch;
        // The batch is told what the file looked like when it was read. Commit compares that
        // against the disk before it replaces anything.
        batch.Add(Path, "mine", seen);
        EXPECT_THROW(batch.Commit(), EChangedOnDisk);
        // After the refused commit the file must be exactly as the other writer left it: still
        // present or still absent, with their bytes.
        EXPECT_EQ(FileExists(Path), there);
        if (there) {
            EXPECT_EQ(ReadAll(Path), theirs);
        }
    }
    // Only the file from the last case remains. No temporary file from any refused commit is left
    // behind.
    EXPECT_EQ(ListDir(Dir.Path()), std::vector<std::string>{"scene.txt"}); // no temporary file left
}

TEST_F(TBatchTest, AFileAsExpectedIsReplacedAndItsStampIsTheNewFiles) {
    WriteAll(Path, "before");
    TAtomicWriteBatch batch;
    batch.Add(Path, "mine", StampOf(Path));
    // A default stamp means the file is expected not to exist yet.
    batch.Add(Dir / "new.txt", "new", TFileStamp());
    batch.Commit();
    EXPECT_EQ(ReadAll(Path), "mine");
    EXPECT_EQ(ReadAll(Dir / "new.txt"), "new");
    ASSERT_EQ(batch.Written().size(), 2u);
    // Written records the stamp of each file as it now stands on disk, so the next check compares
    // against the new files rather than the old ones.
    EXPECT_EQ(batch.Written()[0].Stamp, StampOf(Path));
    EXPECT_EQ(batch.Written()[1].Stamp, StampOf(Dir / "new.txt"));
    EXPECT_TRUE(batch.Displaced().empty());
    EXPECT_EQ(ListDir(Dir.Path()), (std::vector<std::string>{"new.txt", "scene.txt"}));
}

// Another machine's version landing after the check: the swap takes it out
// whole (or, where the file system cannot swap, the look just before the
// rename moves it aside), and it is handed back instead of being lost.
TEST_F(TBatchTest, AVersionArrivingAfterTheCheckIsKeptAside) {
    // The loop runs twice. The first pass uses the exchange call. The second injects ENOSYS on it,
    // which forces the fallback path.
    for (const int exchangeError : {0, ENOSYS}) {
        SCOPED_TRACE(exchangeError ? "without a swap" : "with a swap");
        ClearFileFaults();
        // The first pass leaves scene.txt.elsewhere behind, so the folder is emptied before each
        // pass.
        for (const std::string& name : ListDir(Dir.Path()))
            ::unlink((Dir / name).c_str());
        WriteAll(Path, "before");
        if (exchangeError) InjectFileFault(ffExchange, exchangeError, -1);
        // This hook runs just before the replace, after the stamp check has passed. It simulates
        // another machine's write landing in that gap.
        InjectBeforeReplace([](const std::string& target) { WriteElsewhere(target, "theirs"); });
        TAtomicWriteBatch batch;
        batch.Add(Path, "mine", StampOf(Path));
        batch.Commit();
        EXPECT_EQ(ReadAll(Path), "mine");
        ASSERT_EQ(batch.Displaced().size(), 1u);
        EXPECT_EQ(batch.Displaced()[0].Target, Path);
        EXPECT_EQ(batch.Displaced()[0].Bytes, "theirs");
        // The displaced version is handed back in Displaced and also kept beside the target under
        // the .elsewhere suffix.
        EXPECT_EQ(ReadAll(Path + ".elsewhere"), "theirs");
        EXPECT_EQ(ListDir(Dir.Path()), (std::vector<std::string>{"scene.txt", "scene.txt.elsewhere"}));
    }
}

TEST_F(TBatchTest, TheFileSwappedOutAsExpectedGoes) {
    WriteAll(Path, "before");
    // The hook does nothing here, so the file taken out is the one that was checked. It is
    // discarded and no .elsewhere file appears.
    InjectBeforeReplace([](const std::string&) {});
    TAtomicWriteBatch batch;
    batch.Add(Path, "mine", StampOf(Path));
    batch.Commit();
    EXPECT_TRUE(batch.Displaced().empty());
    EXPECT_EQ(ListDir(Dir.Path()), std::vector<std::string>{"scene.txt"});
}

// ---- the book's files as this process left them ----------------------------------------

TEST(DiskState, OnlyOtherBytesCountAsAChange) {
    TScratchDir dir;
    WriteAll(dir / "a.txt", "text");
    TDiskState state;
    // The state keeps, for each relative path, the stamp and the bytes this process last saw.
    state.Record("a.txt", StampOf(dir / "a.txt"), "text");
    TFileStamp now;
    std::string bytes;
    EXPECT_EQ(state.Look(dir.Path(), "a.txt", now, bytes), dcSame);
    WriteElsewhere(dir / "a.txt", "text"); // a new inode with the same bytes: a backup tool, a touch
    // A new file holding identical bytes counts as dcSame. The known stamp is then moved to the
    // new file, as the next line checks.
    EXPECT_EQ(state.Look(dir.Path(), "a.txt", now, bytes), dcSame);
    EXPECT_EQ(state.Known("a.txt")->Stamp, StampOf(dir / "a.txt"));
    WriteElsewhere(dir / "a.txt", "other");
    EXPECT_EQ(state.Look(dir.Path(), "a.txt", now, bytes), dcChanged);
    EXPECT_EQ(bytes, "other");
    ::unlink((dir / "a.txt").c_str());
    EXPECT_EQ(state.Look(dir.Path(), "a.txt", now, bytes), dcRemoved);
    // A path that was never recorded reports dcSame rather than a change.
    EXPECT_EQ(state.Look(dir.Path(), "never-read.txt", now, bytes), dcSame);
}

TEST(DiskState, WhatToDoWithAnItemFollowsBothSides) {
    const struct {
        TDiskChange Change;
        bool ChangedHere;
        TItemAction Action;
    } cases[] = {
        {dcSame, false, iaNothing},    {dcSame, true, iaNothing},       {dcChanged, false, iaReload},
        {dcChanged, true, iaKeepBoth}, {dcRemoved, false, iaWriteBack}, {dcRemoved, true, iaWriteBack},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemActionFor(c.Change, c.ChangedHere), c.Action) << c.Change << " " << c.ChangedHere;
}

TEST(DiskState, ASaveNeverWritesOverAFileChangedSinceTheBookWasRead) {
    TScratchDir dir;
    TMsProject book;
    MakeNewBook(book, "Synced");
    book.SaveAs(dir / "Synced.aqproj");
    TMsProject open;
    open.LoadFromFolder(dir / "Synced.aqproj");
    TMsNode* scene = open.GetChapter(0)->GetChild(0);
    const std::string file = dir / "Synced.aqproj" + "/" + TMsProject::ItemFile(scene, false);
    WriteElsewhere(file, "Written on the other machine.");
    scene->SetText("Written here.");
    // The save must throw without touching the file, and the scene keeps its unsaved edit.
    EXPECT_THROW(open.Save(), EChangedOnDisk);
    EXPECT_EQ(ReadAll(file), "Written on the other machine.");
    EXPECT_TRUE(scene->TextChanged());
    // The sweep after a save leaves conflict copies for the book to bring in.
    const std::string copy =
        dir / "Synced.aqproj/content/" + scene->Id() + " (conflicted copy 2026-12-14).txt";
    // This copy uses the scene's id and the conflict marker, so it is a conflict copy of that
    // item.
    WriteAll(copy, "A copy.");
    TMsProject other;
    other.LoadFromFolder(dir / "Synced.aqproj");
    other.SetTitle("Saved again");
    other.Save();
    // Saving a different project instance changes its title but leaves the conflict copy's bytes
    // untouched.
    EXPECT_EQ(ReadAll(copy), "A copy.");
}

} // namespace
