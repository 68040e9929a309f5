// The book's lock: the line that names its holder, refusals that name it, the
// kernel letting go when a holder dies, readers kept from a save under way, and
// a save cut short finished by whoever takes the book next.
#include "TestHelpers.h"
#include "model/msBookJournal.h"
#include "model/msBookLock.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "platform/msPlatform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace aq;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

struct TBookLockTest : ::testing::Test {
    TScratchDir Dir;
    std::string Book = Dir / "Novel.aqproj";
    std::string LockFile = Book + "/.aqlock";

    TBookLockTest() {
        TMsProject p;
        p.AddChapter("One", -1)->AddScene("Scene", -1)->SetText("<- old");
        p.SaveAs(Book);
    }
    ~TBookLockTest() override { TBookLock::SetWaitLimit(seconds(60)); }

    // Holds byte `byte` of the lock file through an open of its own, as another process would.
    int HoldByte(long byte, TByteLock kind) {
        const int fd = ::open(LockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(LockByte(fd, byte, kind), 0);
        return fd;
    }
};

// Why the reader could not read, or "(read)".
std::string ReadingRefusal(const TBookLock& reader) {
    try {
        (void)reader.Reading();
    } catch (const EFileError& e) {
        return e.what();
    }
    return "(read)";
}

const char* const SaveUnderWay =
    "The book could not be read: a save of it by Alderquill has not finished. Try again in a moment.";

std::string RefusalOf(const std::string& book, const std::string& program) {
    try {
        TBookLock::ForChanges(book, program);
    } catch (const EBookLocked& e) {
        return e.what();
    }
    return "(not refused)";
}

TEST(LockLine, NamesTheHolderInFiveFields) {
    const TLockHolder holder{"aqtool", "desk", 4242, "jane",
                             sys_days(year{2026} / 3 / 2) + hours(14) + minutes(5) + seconds(9)};
    const std::string line = FormatLockLine(holder);
    EXPECT_EQ(line, "aqtool\tdesk\t4242\tjane\t2026-03-02T14:05:09Z\n");
    TLockHolder read;
    ASSERT_TRUE(ParseLockLine(line, read));
    EXPECT_EQ(read.Program, "aqtool");
    EXPECT_EQ(read.Host, "desk");
    EXPECT_EQ(read.Pid, 4242);
    EXPECT_EQ(read.User, "jane");
    EXPECT_EQ(read.Since, holder.Since);
    EXPECT_EQ(IsoUtc(read.Since), "2026-03-02T14:05:09Z");

    // Tabs and line breaks inside a field cannot break the line.
    TLockHolder odd = holder;
    odd.Host = "a\tb\nc";
    ASSERT_TRUE(ParseLockLine(FormatLockLine(odd), read));
    EXPECT_EQ(read.Host, "a b c");

    TLockHolder me = ThisProcessAs(ProgramAlderquill);
    ASSERT_TRUE(ParseLockLine(FormatLockLine(me), read));
    EXPECT_EQ(read.Pid, ::getpid());
    EXPECT_LE(abs(duration_cast<seconds>(system_clock::now() - read.Since).count()), 5);
}

TEST(LockLine, AnythingElseNamesNobody) {
    for (const std::string text :
         {"", "aqtool\tdesk\t4242\tjane\t2026-03-02T14:05:09Z", // not ended: still being written
          "aqtool\tdesk\t4242\tjane\n", "\tdesk\t4242\tjane\t2026-03-02T14:05:09Z\n",
          "aqtool\tdesk\t0\tjane\t2026-03-02T14:05:09Z\n", "aqtool\tdesk\t42x\tjane\t2026-03-02T14:05:09Z\n",
          "aqtool\tdesk\t4242\tjane\t2026-02-30T14:05:09Z\n",
          "aqtool\tdesk\t4242\tjane\t2026-03-02 14:05:09\n",
          "aqtool\tdesk\t4242\tjane\t2026-03-02T14:05:09Z\textra\n"}) {
        TLockHolder read;
        EXPECT_FALSE(ParseLockLine(text, read)) << text;
        EXPECT_EQ(read.Program, "");
    }
}

TEST_F(TBookLockTest, ARefusalNamesWhoHasTheBook) {
    struct {
        const char* Program; // "" for a line nobody can read
        const char* Refusal;
    } cases[] = {
        {"Alderquill", "The book is open in Alderquill. Close it there first, so that neither overwrites the "
                       "other's changes."},
        {"aqtool", "The book is being changed by aqtool. Try again when it has finished."},
        {"", "The book is being changed by another program. Try again when it has finished."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Refusal);
        if (*c.Program) {
            const TBookLock held = TBookLock::ForChanges(Book, c.Program);
            EXPECT_EQ(RefusalOf(Book, ProgramAqtool), c.Refusal);
        } else {
            const int fd = HoldByte(0, blExclusive);
            WriteAll(LockFile, "garbage");
            EXPECT_EQ(RefusalOf(Book, ProgramAqtool), c.Refusal);
            ::close(fd);
        }
    }
}

// A holder letting go empties its line, then lets the byte go. A taker that
// comes between the two finds the byte held and no line: it takes the book
// once the byte is free instead of refusing in the name of "another program".
TEST_F(TBookLockTest, ATakerBetweenAHoldersEmptiedLineAndItsLettingGoGetsTheBook) {
    const int fd = HoldByte(0, blExclusive); // held, its line already emptied
    std::thread lettingGo([fd] {
        std::this_thread::sleep_for(milliseconds(50));
        ::close(fd);
    });
    std::string refusal = "(not refused)";
    try {
        const TBookLock lock = TBookLock::ForChanges(Book, ProgramAqtool);
        TLockHolder holder;
        EXPECT_TRUE(ParseLockLine(ReadAll(LockFile), holder));
        EXPECT_EQ(holder.Program, ProgramAqtool);
    } catch (const EBookLocked& e) {
        refusal = e.what();
    }
    lettingGo.join();
    EXPECT_EQ(refusal, "(not refused)");
}

TEST_F(TBookLockTest, TheLineIsWrittenWhileTakenAndEmptiedAfter) {
    EXPECT_FALSE(PathExists(LockFile));
    {
        const TBookLock lock = TBookLock::ForChanges(Book, ProgramAqtool);
        TLockHolder holder;
        ASSERT_TRUE(ParseLockLine(ReadAll(LockFile), holder));
        EXPECT_EQ(holder.Program, "aqtool");
        EXPECT_EQ(holder.Pid, ::getpid());
        const TBookLock copy = lock; // a job's copy keeps it
        EXPECT_TRUE(copy.Holds(Book + "/"));
        EXPECT_FALSE(copy.Holds(Dir.Path()));
    }
    EXPECT_EQ(ReadAll(LockFile), "") << "emptied, never deleted";
    // Taken again straight away, by anyone.
    EXPECT_NO_THROW(TBookLock::ForChanges(Book, ProgramAlderquill));
}

TEST_F(TBookLockTest, AHolderThatDiesLetsGo) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TBookLock lock = TBookLock::ForChanges(Book, ProgramAqtool);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(RefusalOf(Book, ProgramAlderquill),
              "The book is being changed by aqtool. Try again when it has finished.");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_NO_THROW(TBookLock::ForChanges(Book, ProgramAlderquill));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(TBookLockTest, ReadersAndASaveWaitForEachOther) {
    TBookLock::SetWaitLimit(milliseconds(200));
    const TBookLock writer = TBookLock::ForChanges(Book, ProgramAlderquill);
    const TBookLock reader = TBookLock::ForReading(Book, ProgramAqtool);
    {
        const TBookLock::TSection saving = writer.Saving();
        EXPECT_EQ(ReadingRefusal(reader), SaveUnderWay);
    }
    {
        const TBookLock::TSection reading = reader.Reading();
        const TBookLock::TSection again = reader.Reading(); // a second job of the reader's process
        EXPECT_THROW((void)writer.Saving(), EFileError);
    }
    EXPECT_NO_THROW((void)writer.Saving());
    EXPECT_THROW((void)reader.Saving(), EFileError) << "a reader never saves";

    // A save waits for a reader that is about to finish rather than failing.
    TBookLock::SetWaitLimit(seconds(20));
    std::optional<TBookLock::TSection> reading(reader.Reading());
    std::thread finish([&] {
        std::this_thread::sleep_for(milliseconds(100));
        reading.reset();
    });
    EXPECT_NO_THROW((void)writer.Saving());
    finish.join();
}

TEST_F(TBookLockTest, JobsOfTheSameProcessShareTheWindowsToken) {
    TBookLock::SetWaitLimit(milliseconds(200));
    const TBookLock window = TBookLock::ForChanges(Book, ProgramAlderquill);
    const TBookLock job = window; // handed to a worker
    const TBookLock::TSection reading = job.Reading();
    const TBookLock::TSection more = window.Reading();
    EXPECT_THROW((void)window.Saving(), EFileError) << "a save waits for the job's reading";
}

// The writer died halfway through its renames: whoever takes the book next
// finishes them before anything else, a reader included.
TEST_F(TBookLockTest, ASaveCutShortIsFinishedByWhoeverComesNext) {
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "a reader" : "a writer");
        TMsProject p;
        p.LoadFromFolder(Book);
        const std::string version = reader ? "<- read" : "<- written";
        p.GetChapter(0)->GetChild(0)->SetText(version);
        p.GetChapter(0)->SetTitle(version);
        InjectFileFault(ffRename, EIO, 1, 1); // dies after the text, before project.xml
        EXPECT_THROW(p.Save(), EInOutError);
        ClearFileFaults();
        ASSERT_TRUE(JournalExists(Book));

        if (reader) {
            const TBookLock lock = TBookLock::ForReading(Book, ProgramAqtool);
            const TBookLock::TSection reading = lock.Reading();
            EXPECT_FALSE(JournalExists(Book));
            EXPECT_EQ(ReadAll(LockFile), "") << "the reader let byte 0 go again";
        } else {
            const TBookLock lock = TBookLock::ForChanges(Book, ProgramAqtool);
            EXPECT_FALSE(JournalExists(Book));
        }
        TMsProject reread;
        reread.LoadFromFolder(Book);
        EXPECT_EQ(reread.GetChapter(0)->Title(), version);
        EXPECT_EQ(reread.GetChapter(0)->GetChild(0)->Text(), version);
    }
}

// While its writer lives, a reader leaves a journal to it and waits.
TEST_F(TBookLockTest, AReaderWaitsForALiveWriterToFinish) {
    TBookLock::SetWaitLimit(milliseconds(300));
    const TBookLock writer = TBookLock::ForChanges(Book, ProgramAlderquill);
    WriteAll(JournalPath(Book), JournalText({{"project.xml.tmp", "project.xml", 0, JournalCrc("")}}));
    WriteAll(Book + "/project.xml.tmp", "");
    const TBookLock reader = TBookLock::ForReading(Book, ProgramAqtool);
    EXPECT_EQ(ReadingRefusal(reader), SaveUnderWay);
    EXPECT_TRUE(JournalExists(Book));
    EXPECT_NE(ReadAll(Book + "/project.xml"), "");
}

TEST_F(TBookLockTest, OnlyABookGetsALockFileAndOnlyAPlainOne) {
    // Not a book: nothing is written there, and loading says what is wrong.
    const std::string notBook = Dir / "Empty.aqproj";
    fs::create_directory(notBook);
    const TBookLock none = TBookLock::ForChanges(notBook, ProgramAqtool);
    EXPECT_TRUE(ListDir(notBook).empty());
    EXPECT_NO_THROW((void)none.Reading());

    // A lock file that is a link would have its target emptied: refused.
    WriteAll(Dir / "precious.txt", "keep me");
    fs::create_symlink(Dir / "precious.txt", LockFile);
    try {
        TBookLock::ForChanges(Book, ProgramAqtool);
        ADD_FAILURE() << "took a link for a lock file";
    } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open file \"" + LockFile + "\": it is a link");
    }
    EXPECT_EQ(ReadAll(Dir / "precious.txt"), "keep me");
}

} // namespace
