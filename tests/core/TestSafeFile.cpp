// Safe file routines: atomic writes through a ".tmp" sibling, readers, the
// folder creator, and what each leaves behind when a system call fails.
#include "TestHelpers.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msSafeFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace aq;

namespace {

class SafeFileTest : public testing::Test {
protected:
    void TearDown() override { ClearFileFaults(); }

    // A target that already holds a known old content.
    std::string ExistingTarget(const std::string& name = "scene.txt") {
        std::string path = Dir / name;
        WriteAll(path, "old content\n");
        return path;
    }

    TScratchDir Dir;
};

int ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// ---- atomic writes -------------------------------------------------------------

TEST_F(SafeFileTest, AtomicWriteReplacesOrCreatesAndLeavesNoTemporaryFile) {
    // ExistingTarget rewrites scene.txt with "old content\n" each time it is called, so every
    // check against that text below compares with a file that was whole before the write under
    // test.
    std::string target = ExistingTarget();
    // The explicit length of 6 keeps the embedded NUL and the bytes after it; without it the
    // string would stop at "a". The write must reproduce the bytes exactly, with no line-ending
    // conversion.
    std::string binary("a\0b\xFF\r\n", 6);
    AtomicWriteString(target, binary);
    EXPECT_EQ(ReadAll(target), binary);

    AtomicWriteString(Dir / "fresh.txt", "first");
    EXPECT_EQ(ReadAll(Dir / "fresh.txt"), "first");
    // The folder must hold exactly these two names, so neither write leaves a scene.txt.tmp or
    // fresh.txt.tmp behind.
    EXPECT_EQ(ListDir(Dir.Path()), (std::vector<std::string>{"fresh.txt", "scene.txt"}));
}

TEST_F(SafeFileTest, EmptyStringOverExistingFileLeavesAnEmptyFile) {
    std::string target = ExistingTarget();
    // An empty content still replaces the file: it ends up truncated to zero bytes rather than
    // being skipped, deleted or left holding the old text.
    AtomicWriteString(target, "");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(ListDir(Dir.Path()), std::vector<std::string>{"scene.txt"});
}

TEST_F(SafeFileTest, AtomicWriteStreamWritesTheWholeStreamWhereverItIsPositioned) {
    std::string target = ExistingTarget();
    // 100000 bytes plus a marker at the end, so a write that stopped early or started late would
    // lose "end".
    TMemoryStream stream(std::string(100000, 'x') + "end");
    // The stream sits at its end. A writer that copied from the current position would produce an
    // empty file, so AtomicWriteStream has to rewind or copy from offset 0 itself.
    stream.Seek(stream.Size()); // as left by whoever filled it
    AtomicWriteStream(target, stream);
    EXPECT_EQ(ReadAll(target), std::string(100000, 'x') + "end");
}

TEST_F(SafeFileTest, ReplacingAFileKeepsItsPermissionBits) {
    // Each round recreates scene.txt, so the mode set by the previous round cannot leak into the
    // next one.
    for (int mode : {0600, 0640, 0755}) {
        std::string target = ExistingTarget();
        ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(mode)), 0);
        AtomicWriteString(target, "new");
        // Streaming std::oct prints the failing mode in octal, for example 755 rather than 493.
        EXPECT_EQ(ModeOf(target), mode) << std::oct << mode;
    }
    // umask(0) returns the old mask while setting it to 0, and the second call puts it back. A new
    // file should come out as 0644 minus the masked bits: with 022 that is 0644, with 077 it is
    // 0600.
    mode_t mask = ::umask(0);
    ::umask(mask);
    AtomicWriteString(Dir / "new.txt", "new");
    EXPECT_EQ(ModeOf(Dir / "new.txt"), static_cast<int>(0644 & ~mask));
}

TEST_F(SafeFileTest, LinkAtTheTemporaryNameIsRefusedAndItsTargetUntouched) {
    std::string target = ExistingTarget();
    std::string victim = Dir / "elsewhere.txt";
    WriteAll(victim, "not yours");
    // A symbolic link placed at the temporary name points at a file outside the target. If the
    // writer followed it, victim would be overwritten.
    ASSERT_EQ(::symlink(victim.c_str(), (target + ".tmp").c_str()), 0);

    try {
        AtomicWriteString(target, "new");
        FAIL() << "a link at the temporary name was followed";
    } catch (const EFCreateError& e) {
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with the temporary path and allows any reason text after it.
        EXPECT_EQ(std::string(e.what()).rfind("Unable to create file \"" + target + ".tmp\"", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(ReadAll(victim), "not yours");
    EXPECT_EQ(ReadAll(target), "old content\n");
}

TEST_F(SafeFileTest, InterruptedOpenIsRetried) {
    std::string target = ExistingTarget();
    // The opens fail with EINTR (the count argument is 3), yet the write must succeed, so an
    // interrupted open leads to another attempt rather than an error.
    InjectFileFault(ffOpen, EINTR, 3);
    AtomicWriteString(target, "new");
    EXPECT_EQ(ReadAll(target), "new");

    InjectFileFault(ffOpen, EINTR, 2);
    // The reader path gets the same treatment, with a count of 2.
    EXPECT_EQ(ReadFileBytes(target), "new");
}

TEST_F(SafeFileTest, ShortWritesStillWriteEverything) {
    std::string target = ExistingTarget();
    std::string content;
    for (int i = 0; i < 300; ++i)
        content += static_cast<char>(i);
    // With each write accepting one byte, the writer has to keep looping on partial writes until
    // all 300 bytes are down.
    InjectFileFault(ffShortWrite, 0, -1); // every write takes one byte only
    AtomicWriteString(target, content);
    EXPECT_EQ(ReadAll(target), content);
}

// Each failing step: the exception, its message, and the target still whole.
struct TWriteFault {
    const char* Name;
    TFileFaultOp Op;
    int Err;
    std::string Message; // "{tmp}" and "{target}" stand for the two paths
    // The catch below uses the base EFileError, so this predicate checks the derived class that
    // was actually thrown.
    bool (*RightClass)(const EFileError&);
};

template <typename E> bool Is(const EFileError& e) {
    // dynamic_cast on a pointer yields nullptr instead of throwing when e is not an E, or derived
    // from one.
    return dynamic_cast<const E*>(&e) != nullptr;
}

std::string Expand(std::string text, const std::string& target) {
    auto replace = [&](const std::string& key, const std::string& value) {
        // After each replacement the search starts again from the beginning, so every occurrence
        // of key is replaced, not just the first.
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    };
    // For a target "/d/scene.txt", "{tmp}" becomes "/d/scene.txt.tmp".
    replace("{tmp}", target + ".tmp");
    replace("{target}", target);
    return text;
}

TEST_F(SafeFileTest, FailingStepLeavesTheOldFileAndSaysWhy) {
    const std::vector<TWriteFault> cases = {
        {"create", ffOpen, EACCES, "Unable to create file \"{tmp}\": Permission denied", Is<EFCreateError>},
        {"write", ffWrite, ENOSPC, "Could not write \"{tmp}\": " + std::string(std::strerror(ENOSPC)),
         Is<EWriteError>},
        {"fsync", ffFsync, EIO, "Could not flush \"{tmp}\" to disk: Input/output error", Is<EInOutError>},
        {"rename", ffRename, EXDEV, "Could not rename \"{tmp}\" to \"{target}\": Invalid cross-device link",
         Is<EInOutError>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string target = ExistingTarget();
        // A count of 1 fails only the first call of that kind, so each case breaks exactly one
        // step of the write.
        InjectFileFault(c.Op, c.Err, 1);
        try {
            AtomicWriteString(target, "new content that must not appear");
            ADD_FAILURE() << "no error";
        } catch (const EFileError& e) {
            EXPECT_EQ(e.what(), Expand(c.Message, target));
            EXPECT_TRUE(c.RightClass(e));
        }
        // Whichever step failed, the target keeps its old text: the new content only reaches the
        // target through the final rename.
        EXPECT_EQ(ReadAll(target), "old content\n");
        // The fault is cleared here and not left to TearDown, so that the retry below runs with no
        // fault in force.
        ClearFileFaults();

        // The next attempt reuses whatever temporary file was left behind.
        AtomicWriteString(target, "second try");
        EXPECT_EQ(ReadAll(target), "second try");
        // Only scene.txt is left afterwards, so the temporary file from the failed attempt has
        // either been reused or removed.
        EXPECT_EQ(ListDir(Dir.Path()), std::vector<std::string>{"scene.txt"});
    }
}

TEST_F(SafeFileTest, FailingRenameLeavesTheNewContentInTheTemporaryFile) {
    std::string target = ExistingTarget("chapter.txt");
    InjectFileFault(ffRename, EIO, 1);
    EXPECT_THROW(AtomicWriteString(target, "new"), EInOutError);
    // When the rename fails, the content already written and flushed stays in the sibling named
    // after the target plus ".tmp".
    EXPECT_EQ(ReadAll(target + ".tmp"), "new"); // written through chapter.txt.tmp
    EXPECT_EQ(ReadAll(target), "old content\n");
}

TEST_F(SafeFileTest, FolderIsForcedToDiskAfterTheRename) {
    // The second fsync of an atomic write is the folder's. A folder that cannot
    // be synced at all (EINVAL) is no failure; an I/O error is.
    std::string target = ExistingTarget();
    // The fourth argument places this fault on the second fsync, which the comment above
    // identifies as the folder's. EINVAL there must not fail the write.
    InjectFileFault(ffFsync, EINVAL, 1, 1);
    AtomicWriteString(target, "one");
    EXPECT_EQ(ReadAll(target), "one");

    InjectFileFault(ffFsync, EIO, 1, 1);
    try {
        AtomicWriteString(target, "two");
        FAIL() << "a failing folder sync went unreported";
    } catch (const EInOutError& e) {
        // The folder's message names Dir.Path() and not the file, so a reader can tell which sync
        // failed.
        EXPECT_EQ(e.what(), "Could not flush the folder \"" + Dir.Path() + "\": Input/output error");
    }
}

TEST_F(SafeFileTest, ReplaceFileRenamesOverTheTarget) {
    std::string target = ExistingTarget("book.docx");
    WriteAll(target + ".part", "exported");
    // Only the ".part" source is renamed. The listing that follows shows that no extra copy stays
    // next to book.docx.
    AtomicReplaceFile(target + ".part", target);
    EXPECT_EQ(ReadAll(target), "exported");
    EXPECT_EQ(ListDir(Dir.Path()), std::vector<std::string>{"book.docx"});

    std::string missing = Dir / "missing.part";
    try {
        AtomicReplaceFile(missing, target);
        FAIL() << "renaming a missing file succeeded";
    } catch (const EInOutError& e) {
        // A missing source gives the rename's ENOENT reason, and the target keeps the content from
        // the earlier replace.
        EXPECT_EQ(e.what(),
                  "Could not rename \"" + missing + "\" to \"" + target + "\": No such file or directory");
    }
    EXPECT_EQ(ReadAll(target), "exported");
}

// ---- flush -----------------------------------------------------------------------

TEST_F(SafeFileTest, FlushFileNeedsAnExistingFile) {
    std::string target = ExistingTarget();
    FlushFile(target);
    // Flushing an existing file leaves its content untouched.
    EXPECT_EQ(ReadAll(target), "old content\n");

    InjectFileFault(ffFsync, EIO, 1);
    try {
        FlushFile(target);
        FAIL() << "a failing fsync went unreported";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.what(), "Could not flush \"" + target + "\" to disk: Input/output error");
    }

    try {
        FlushFile(Dir / "missing.txt");
        FAIL() << "flushed a file that does not exist";
    } catch (const EFOpenError& e) {
        // A missing file raises an open error rather than a create error. PathExists then shows
        // that FlushFile did not create the file.
        EXPECT_EQ(e.what(),
                  "Unable to open file \"" + (Dir / "missing.txt") + "\": No such file or directory");
    }
    EXPECT_FALSE(PathExists(Dir / "missing.txt"));
}

// ---- readers ---------------------------------------------------------------------

TEST_F(SafeFileTest, ReadFileUTF8ReturnsTheBytesAsTheyAre) {
    // The bytes come back exactly as stored: nothing is stripped, converted or checked as UTF-8,
    // and the NUL in the middle does not end the read.
    std::string bytes = "\xEF\xBB\xBF"
                        "caf\xE9\r\n" +
                        std::string("\0end", 4);
    WriteAll(Dir / "raw.txt", bytes);
    EXPECT_EQ(ReadFileBytes(Dir / "raw.txt"), bytes);
    WriteAll(Dir / "empty.txt", "");
    EXPECT_EQ(ReadFileBytes(Dir / "empty.txt"), "");
    // A missing file, or a file in a missing folder, reads as an empty string and not an error.
    // The test at ExistingFileThatCannotBeOpenedIsAnError limits this to missing files.
    EXPECT_EQ(ReadFileBytes(Dir / "missing.txt"), "");
    EXPECT_EQ(ReadFileBytes(Dir / "no-folder/missing.txt"), "");
}

TEST_F(SafeFileTest, ReadFileToMemoryIsRewound) {
    WriteAll(Dir / "data.bin", std::string(70000, 'q') + "!");
    TMemoryStream memory = ReadFileToMemory(Dir / "data.bin");
    // The stream is returned rewound to position 0, so a caller can read it straight away without
    // seeking.
    EXPECT_EQ(memory.Position(), 0);
    EXPECT_EQ(memory.Bytes(), std::string(70000, 'q') + "!");

    try {
        // Unlike ReadFileBytes, ReadFileToMemory treats a missing file as an error.
        ReadFileToMemory(Dir / "missing.bin");
        FAIL() << "read a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.what(),
                  "Unable to open file \"" + (Dir / "missing.bin") + "\": No such file or directory");
    }
}

// A reader takes what a file held when it was opened. Files under /proc report
// a size of 0 whatever they hold, and some never end: a text file that is a
// link to /proc/self/pagemap would otherwise be read until memory runs out.
TEST_F(SafeFileTest, ReadersStopAtTheSizeSeenAtOpening) {
    const std::string growing = Dir / "growing.txt";
    WriteAll(growing, "first part");
    {
        TPlainFileStream in = TPlainFileStream::OpenToRead(growing);
        // The append happens after the open, and it makes the file 30 bytes long.
        std::ofstream(growing, std::ios::app) << " and what came after";
        char buffer[64];
        // The 64-byte buffer could hold all 30 bytes, yet only the 10 present at opening come
        // back, and the next read returns 0.
        EXPECT_EQ(std::string(buffer, in.Read(buffer, sizeof buffer)), "first part");
        EXPECT_EQ(in.Read(buffer, sizeof buffer), 0u);
    }

    const std::string status = Dir / "status.txt";
    ASSERT_EQ(::symlink("/proc/self/status", status.c_str()), 0);
    // The test's own ReadAll gets text through the link, which proves the file is not empty even
    // though stat reports a size of 0.
    ASSERT_FALSE(ReadAll(status).empty()); // it holds text, yet its size is 0
    EXPECT_EQ(ReadFileBytes(status), "");
    EXPECT_EQ(ReadFileToMemory(status).Bytes(), "");
    // HasFailure stops the test here, because readers that do not stop at the reported size would
    // never finish the next file.
    if (HasFailure()) return; // the endless file below would never be read to its end

    const std::string endless = Dir / "endless.txt";
    ASSERT_EQ(::symlink("/proc/self/pagemap", endless.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(endless), "");
    EXPECT_EQ(ReadFileToMemory(endless).Size(), 0);
}

TEST_F(SafeFileTest, ReadersRefuseWhatIsNotARegularFile) {
    // A FIFO without a writer would block a plain open for ever.
    std::string fifo = Dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string folder = Dir / "folder";
    EnsureDir(folder);
    // Each of the four ways of opening for reading has to reject both a FIFO and a folder with
    // EFOpenError.
    for (const std::string& path : {fifo, folder}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(ReadFileBytes(path), EFOpenError);
        EXPECT_THROW(ReadFileToMemory(path), EFOpenError);
        EXPECT_THROW(TPlainFileStream::OpenToRead(path), EFOpenError);
        EXPECT_THROW(TPlainFileStream::OpenToReadWrite(path), EFOpenError);
    }
    // A FIFO squatting on the temporary name is refused rather than written to.
    std::string target = ExistingTarget();
    ASSERT_EQ(::mkfifo((target + ".tmp").c_str(), 0644), 0);
    // A FIFO at the temporary name is refused with a create error, and the target keeps its old
    // text.
    EXPECT_THROW(AtomicWriteString(target, "new"), EFCreateError);
    EXPECT_EQ(ReadAll(target), "old content\n");
}

TEST_F(SafeFileTest, ExistingFileThatCannotBeOpenedIsAnError) {
    // Only a missing file reads as empty.
    std::string path = ExistingTarget();
    // EACCES on an existing file is reported as an error and is not taken to mean "missing, so
    // empty".
    InjectFileFault(ffOpen, EACCES, 1);
    try {
        ReadFileBytes(path);
        FAIL() << "an unreadable file read as empty";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.what(), "Unable to open file \"" + path + "\": Permission denied");
    }
}

// ---- the stream --------------------------------------------------------------------

TEST_F(SafeFileTest, PlainFileStreamOpensCreatesAndTruncates) {
    std::string path = ExistingTarget();
    {
        // CreateNew on an existing file cuts it to 0 bytes before anything is written.
        TPlainFileStream s = TPlainFileStream::CreateNew(path); // truncates
        EXPECT_EQ(s.Size(), 0);
        s.WriteString("abcdef");
        s.Close();
    }
    {
        TPlainFileStream s = TPlainFileStream::OpenToReadWrite(path);
        // OpenToReadWrite keeps the content: overwriting two bytes at offset 2 turns "abcdef" into
        // "abXYef", and the size stays 6.
        s.Seek(2);
        s.WriteString("XY");
        EXPECT_EQ(s.Size(), 6);
    }
    {
        TPlainFileStream s = TPlainFileStream::OpenToRead(path);
        char buf[16] = {};
        // The 16-byte buffer gets 6 bytes, and the next read returns 0 at the end.
        EXPECT_EQ(s.Read(buf, sizeof buf), 6u);
        EXPECT_EQ(std::string(buf, 6), "abXYef");
        EXPECT_EQ(s.Read(buf, sizeof buf), 0u);
    }
    std::string missing = Dir / "missing.txt";
    try {
        TPlainFileStream::OpenToReadWrite(missing);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.what(), "Unable to open file \"" + missing + "\": No such file or directory");
    }
    // A failed OpenToReadWrite leaves no file behind, so that mode never creates one.
    EXPECT_FALSE(PathExists(missing));
    try {
        // CreateNew does not make missing parent folders. The error carries ENOENT and the full
        // path.
        TPlainFileStream::CreateNew(Dir / "no-folder/new.txt");
        FAIL() << "created a file in a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.what(),
                  "Unable to create file \"" + (Dir / "no-folder/new.txt") + "\": No such file or directory");
    }
}

TEST_F(SafeFileTest, MovedStreamClosesItsDescriptorOnce) {
    std::string path = ExistingTarget();
    TPlainFileStream a = TPlainFileStream::OpenToRead(path);
    int fd = a.Handle();
    TPlainFileStream b = std::move(a);
    // Moving out of a leaves it with -1, so its destructor has no descriptor it could close a
    // second time.
    EXPECT_EQ(a.Handle(), -1);
    EXPECT_EQ(b.Handle(), fd);
    // The new stream is opened while fd is still open, so it cannot be given the same number. The
    // assignment then closes fd.
    b = TPlainFileStream::OpenToRead(path); // closes fd
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    // fcntl on a closed descriptor fails with EBADF, which proves that fd really was closed.
    EXPECT_EQ(errno, EBADF);
}

// ---- folders ------------------------------------------------------------------------

TEST_F(SafeFileTest, EnsureDirCreatesEveryMissingLevel) {
    // An empty path is accepted and does nothing.
    EnsureDir("");
    // Both a and a/b are missing here, so every level of the path has to be created.
    EnsureDir(Dir / "a/b");
    EXPECT_TRUE(DirectoryExists(Dir / "a"));
    EXPECT_TRUE(DirectoryExists(Dir / "a/b"));
    EnsureDir(Dir / "a/b"); // already there
    // A trailing slash is accepted. The listing then shows that it did not produce an extra or
    // differently named folder.
    EnsureDir(Dir / "a/c/");
    EXPECT_TRUE(DirectoryExists(Dir / "a/c"));
    EXPECT_EQ(ListDir(Dir / "a"), (std::vector<std::string>{"b", "c"}));
}

TEST_F(SafeFileTest, EnsureDirReportsTheFolderItCannotCreate) {
    std::string file = ExistingTarget("taken");
    try {
        EnsureDir(file);
        FAIL() << "a file passed for a folder";
    } catch (const EInOutError& e) {
        // A regular file in the way gives EEXIST with that path, and the file's content survives.
        EXPECT_EQ(e.what(), "Could not create folder \"" + file + "\": File exists");
    }
    EXPECT_EQ(ReadAll(file), "old content\n");

    std::string folder = Dir / "pictures";
    InjectFileFault(ffMkdir, EROFS, 1);
    try {
        EnsureDir(folder);
        FAIL() << "a failing mkdir went unreported";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.what(), "Could not create folder \"" + folder + "\": Read-only file system");
    }
    // After the mkdir fault, nothing is left at the path.
    EXPECT_FALSE(PathExists(folder));
}

} // namespace
