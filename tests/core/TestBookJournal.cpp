// The journal of a multi-file save: its text and what makes one whole, the
// paths it refuses, and finishing or discarding a save that was cut short,
// by itself and as the next save and the next taker of the book meet it.
#include "TestHelpers.h"
#include "model/msBookJournal.h"
#include "model/msBookLock.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace aq;

namespace {

namespace fs = std::filesystem;

TJournalEntry Entry(const std::string& target, const std::string& bytes) {
    return {target + ".tmp", target, bytes.size(), JournalCrc(bytes)};
}

// A book on disk: chapter "One" with three scenes, each text saying which
// version of the book it belongs to.
struct TJournalTest : ::testing::Test {
    TScratchDir Dir;
    std::string Book = Dir / "Novel.aqproj";
    std::vector<std::string> Ids;

    TJournalTest() {
        TMsProject p;
        TMsNode* chapter = p.AddChapter("One", -1);
        for (int i = 0; i < 3; ++i)
            Ids.push_back(chapter->AddScene("Scene", -1)->Id());
        for (const std::string& id : Ids)
            p.FindById(id)->SetText("<- old");
        p.SaveAs(Book);
    }
    ~TJournalTest() override { ClearFileFaults(); }

    std::string Text(int i) const { return ReadAll(Book + "/content/" + Ids[i] + ".txt"); }
    // Prepares new texts for every scene as a save does and returns the journal's entries.
    std::vector<TJournalEntry> Prepare(const std::string& version) const {
        std::vector<TJournalEntry> entries;
        for (const std::string& id : Ids) {
            const std::string target = "content/" + id + ".txt";
            WriteAll(Book + "/" + target + ".tmp", "<- " + version);
            entries.push_back(Entry(target, "<- " + version));
        }
        return entries;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (size_t i = 0; i < Ids.size(); ++i)
            texts.push_back(Text(int(i)));
        return texts;
    }
};

TEST(JournalText, OnlyAWholeJournalIsRead) {
    const std::vector<TJournalEntry> entries = {Entry("content/a.txt", "one"), Entry("project.xml", "<x/>")};
    const std::string text = JournalText(entries);
    std::vector<TJournalEntry> read;
    ASSERT_TRUE(ParseJournal(text, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].Prepared, "project.xml.tmp");
    EXPECT_EQ(read[1].Target, "project.xml");
    EXPECT_EQ(read[1].Size, 4u);
    EXPECT_EQ(read[1].Crc, JournalCrc("<x/>"));

    // Cut short anywhere, it is not whole; nor with a byte changed.
    for (size_t length = 0; length < text.size(); ++length)
        EXPECT_FALSE(ParseJournal(text.substr(0, length), read)) << length;
    for (size_t at = 0; at < text.size(); ++at) {
        std::string damaged = text;
        damaged[at] = damaged[at] == 'x' ? 'y' : 'x';
        EXPECT_FALSE(ParseJournal(damaged, read)) << at;
        EXPECT_TRUE(read.empty());
    }
}

TEST(JournalText, PathsThatLeaveTheBookByNameAreRefused) {
    for (const std::string path :
         {"/etc/passwd", "../outside.txt", "content/../../x", "./project.xml", "content//a.txt", ".aqlock",
          ".aqjournal", "content/a\tb", "", "content/"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(JournalText({{path + ".tmp", path, 1, 0}}), EFileError);
        EXPECT_THROW(JournalText({{"content/a.txt.tmp", path, 1, 0}}), EFileError);
        // A journal written by hand (or damaged into shape) with such a path is refused too.
        std::string text = JournalText({Entry("content/zz.txt", "x")});
        const std::string body = text.substr(0, text.find("end\t"));
        std::string forged = body;
        forged.replace(forged.find("content/zz.txt\n"), 15, path + "\n");
        forged += "end\t1\t";
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", JournalCrc(forged.substr(0, forged.size() - 6)));
        forged += std::string(crc) + "\n";
        std::vector<TJournalEntry> read;
        EXPECT_FALSE(ParseJournal(forged, read));
    }
}

TEST_F(TJournalTest, AWholeJournalIsFinishedWhereverTheSaveStopped) {
    // Cut short after the first rename: the others are finished, the book is wholly new.
    WriteJournal(Book, Prepare("new"));
    RenameFile(Book + "/content/" + Ids[0] + ".txt.tmp", Book + "/content/" + Ids[0] + ".txt");
    EXPECT_EQ(FinishJournal(Book), joFinished);
    EXPECT_EQ(Texts(), std::vector<std::string>(3, "<- new"));
    EXPECT_FALSE(JournalExists(Book));
    EXPECT_EQ(ListDir(Book + "/content").size(), 3u) << "no prepared file left";
    EXPECT_EQ(FinishJournal(Book), joNone);
}

TEST_F(TJournalTest, AJournalNeverMadeWholeRenamesNothing) {
    const std::string whole = JournalText(Prepare("new"));
    WriteAll(JournalPath(Book), whole.substr(0, whole.size() / 2));
    EXPECT_EQ(FinishJournal(Book), joDiscarded);
    EXPECT_EQ(Texts(), std::vector<std::string>(3, "<- old"));
    EXPECT_FALSE(JournalExists(Book));
    // The prepared files are leftovers: the next save sweeps them into the trash.
    TMsProject p;
    p.LoadFromFolder(Book);
    p.SetTitle("Next");
    p.Save();
    EXPECT_EQ(ListDir(Book + "/content").size(), 3u);
    EXPECT_EQ(ListDir(Book + "/trash/content").size(), 3u);
    EXPECT_EQ(ReadAll(Book + "/trash/content/" + Ids[0] + ".txt.tmp"), "<- new");
}

TEST_F(TJournalTest, AJournalLeadingOutOfTheBookIsDiscarded) {
    // A folder of the book that is a link to a folder elsewhere: the journal's
    // names look harmless, but a rename would land outside the book.
    const std::string outside = Dir / "elsewhere";
    WriteAll(outside + "/victim.txt", "the writer's other file");
    WriteAll(outside + "/victim.txt.tmp", "overwritten");
    fs::create_directory_symlink(outside, Book + "/notes2");
    WriteJournal(Book, {Entry("notes2/victim.txt", "overwritten")});
    EXPECT_EQ(FinishJournal(Book), joDiscarded);
    EXPECT_EQ(ReadAll(outside + "/victim.txt"), "the writer's other file");
    EXPECT_FALSE(JournalExists(Book));
}

TEST_F(TJournalTest, APreparedFileThatChangedSinceIsLeftAlone) {
    std::vector<TJournalEntry> entries = Prepare("new");
    WriteAll(Book + "/content/" + Ids[1] + ".txt.tmp", "<- something else");
    WriteJournal(Book, entries);
    EXPECT_EQ(FinishJournal(Book), joFinished);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"<- new", "<- old", "<- new"}));
}

// A save whose renames fail halfway (a disk error, not a kill) keeps its
// journal; the next save of the same process, or the next taker of the book,
// finishes it, and the book is never left half old, half new.
TEST_F(TJournalTest, ASaveFailingBetweenRenamesIsFinishedNextTime) {
    for (const bool sameProcess : {true, false}) {
        SCOPED_TRACE(sameProcess ? "the next save" : "the next taker");
        TMsProject p;
        p.LoadFromFolder(Book);
        p.SetBookLock(TBookLock::ForChanges(Book, ProgramAlderquill));
        const std::string version = sameProcess ? "<- saved again" : "<- taken again";
        for (const std::string& id : Ids)
            p.FindById(id)->SetText(version);
        p.GetChapter(0)->SetTitle(version);
        InjectFileFault(ffRename, EIO, 1, 2); // the third of four renames fails
        EXPECT_THROW(p.Save(), EInOutError);
        ClearFileFaults();
        EXPECT_TRUE(JournalExists(Book));
        EXPECT_EQ(Texts()[0], version);
        EXPECT_NE(Texts()[2], version);
        if (sameProcess) {
            p.Save();
        } else {
            p.Clear();
            TBookLock::ForChanges(Book, ProgramAlderquill);
        }
        EXPECT_FALSE(JournalExists(Book));
        EXPECT_EQ(Texts(), std::vector<std::string>(3, version));
        TMsProject reread;
        reread.LoadFromFolder(Book);
        EXPECT_EQ(reread.GetChapter(0)->Title(), version);
    }
}

// What a save leaves behind when it is killed between two renames: only what
// the journal lets the next taker finish.
TEST_F(TJournalTest, ASaveOfSeveralFilesWritesItsJournalBeforeItsFirstRename) {
    TMsProject p;
    p.LoadFromFolder(Book);
    for (const std::string& id : Ids)
        p.FindById(id)->SetText("<- journalled");
    // The first rename fails: by then the journal must be whole on disk.
    InjectFileFault(ffRename, EIO, 1, 0);
    EXPECT_THROW(p.Save(), EInOutError);
    ClearFileFaults();
    std::vector<TJournalEntry> entries;
    ASSERT_TRUE(ParseJournal(ReadAll(JournalPath(Book)), entries));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.back().Target, "project.xml") << "the structure goes last";
    for (const TJournalEntry& e : entries)
        EXPECT_TRUE(PathExists(Book + "/" + e.Prepared)) << e.Prepared;

    EXPECT_EQ(FinishJournal(Book), joFinished);

    // One changed file needs no journal, though project.xml is written again
    // beside it with the bytes it holds: renamed or not, it is the same.
    p.FindById(Ids[0])->SetText("<- alone");
    InjectFileFault(ffRename, EIO, 1, 1);
    EXPECT_THROW(p.Save(), EInOutError);
    ClearFileFaults();
    EXPECT_FALSE(JournalExists(Book));
    EXPECT_EQ(Text(0), "<- alone");
}

} // namespace
