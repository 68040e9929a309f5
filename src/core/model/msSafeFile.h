// Safe file access: every file written on the writer's behalf goes through a
// temporary sibling that is forced to disk and then renamed over the target,
// so a crash or a full disk never leaves a half-written file behind.
#pragma once

#include "sync/msDiskState.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace aq {

// Failures of the file routines. Each carries a message meant for the writer.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EFOpenError : public EFileError {
public:
    using EFileError::EFileError;
};
class EFCreateError : public EFileError {
public:
    using EFileError::EFileError;
};
class EInOutError : public EFileError {
public:
    using EFileError::EFileError;
};
class EReadError : public EFileError {
public:
    using EFileError::EFileError;
};
class EWriteError : public EFileError {
public:
    using EFileError::EFileError;
};

// A file to be replaced was changed by someone else since it was read or
// written here, so it was not replaced; Paths names each such file.
class EChangedOnDisk : public EFileError {
public:
    explicit EChangedOnDisk(std::vector<std::string> paths);
    const std::vector<std::string>& Paths() const { return Changed; }

private:
    std::vector<std::string> Changed;
};

// The words of every file error: what could not be done, naming the file as
// Quoted does (msText), then the reason as the system words it, e.g.
// `Could not write "x.txt": No space left on device`.
std::string FileErrorText(const std::string& whatFailed, int err);

// A minimal byte stream: what the atomic writers and the readers exchange.
class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes all count bytes or throws.
    virtual void Write(const void* buffer, size_t count) = 0;
    virtual int64_t Seek(int64_t position) = 0; // from the start; returns the new position
    virtual int64_t Size() = 0;

    void WriteString(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : Data(std::move(bytes)) {}

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t position) override;
    int64_t Size() override { return static_cast<int64_t>(Data.size()); }

    const std::string& Bytes() const { return Data; }
    int64_t Position() const { return Pos; }

private:
    std::string Data;
    int64_t Pos = 0;
};

// An unbuffered stream over a POSIX file descriptor that it owns.
class TPlainFileStream : public TStream {
public:
    // Read-only; refuses anything that is not a regular file (a FIFO would hang the reader).
    // Reads end at the size the file had when it was opened, so that a file that
    // never ends (a link to /proc/self/pagemap) cannot make a reader run for ever.
    static TPlainFileStream OpenToRead(const std::string& path);
    // Read-write, created when missing and truncated when present. Never follows a
    // symbolic link at the path and refuses anything but a regular file.
    static TPlainFileStream CreateNew(const std::string& path);
    // Read-write; the file must exist and be a regular file.
    static TPlainFileStream OpenToReadWrite(const std::string& path);

    TPlainFileStream(TPlainFileStream&& other) noexcept;
    TPlainFileStream& operator=(TPlainFileStream&& other) noexcept;
    TPlainFileStream(const TPlainFileStream&) = delete;
    TPlainFileStream& operator=(const TPlainFileStream&) = delete;
    ~TPlainFileStream() override;

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t position) override;
    int64_t Size() override;

    // Forces the file's content to disk (fsync).
    void Flush();
    // Closes the descriptor; a failing close of a written file is a write error.
    void Close();
    int Handle() const { return Fd; }
    const std::string& Path() const { return FilePath; }

private:
    TPlainFileStream(int fd, std::string path) : Fd(fd), FilePath(std::move(path)) {}
    static int OpenRegular(const std::string& path, int flags, bool creating);
    int Fd = -1;
    std::string FilePath;
    int64_t ReadLimit = -1; // the size at opening for readers; -1: no limit
    int64_t Offset = 0;     // where the next read or write starts
};

// Reads the whole file (as far as its size when opened) into memory, positioned
// at 0. A file too big for memory is "Not enough memory to read "path"".
TMemoryStream ReadFileToMemory(const std::string& path);
// The file's bytes as ReadFileToMemory reads them, unvalidated; an empty string
// when no file exists at the path.
std::string ReadFileBytes(const std::string& path);
// Writes bytes to path through path + ".tmp", fsync and rename.
void AtomicWriteString(const std::string& path, const std::string& bytes);
// The same with the whole content of a stream (rewound first).
void AtomicWriteStream(const std::string& path, TStream& stream);
// rename(source, target), then forces the containing folder to disk.
void AtomicReplaceFile(const std::string& source, const std::string& target);
// rename(source, target) alone, for callers that rename several files and
// then force each folder to disk once with FlushFolderOf.
void RenameFile(const std::string& source, const std::string& target);
// Forces the folder that holds path to disk (for a path ending in "/", that
// folder itself). A file system that cannot sync a folder is no failure.
void FlushFolderOf(const std::string& path);
// Renames `from` to `to` only when nothing is at `to`, never replacing a file
// (renameat2's RENAME_NOREPLACE; a hard link and an unlink where the file
// system lacks it). 0 on success, else -1 with errno set: EEXIST when taken.
int MoveNoReplace(const std::string& from, const std::string& to);
// Forces an existing file to disk.
void FlushFile(const std::string& path);
// Creates the folder and every missing parent; nothing for an empty path or an existing folder.
void EnsureDir(const std::string& path);

// Writes many files with the guarantee of the atomic write at the cost of one
// flush: each content goes to its ".tmp" sibling at once; Commit forces them all
// to disk, renames each over its target in the order added, then forces each
// folder to disk. Until Commit no target is touched; a batch destroyed without
// a successful Commit removes its temporary files, unless a journal names them.
//
// A batch made for a book folder (every file inside it) commits more than one
// changed file through the book's journal (msBookJournal): the journal is on disk
// before the first rename and removed after the last, so a commit cut short
// between two renames can be finished by whoever next takes the book. A commit
// that fails after the journal was written leaves the journal and the files it
// names for that; the caller holds the book's lock for changes.
class TAtomicWriteBatch {
public:
    explicit TAtomicWriteBatch(std::string bookFolder = {});
    TAtomicWriteBatch(const TAtomicWriteBatch&) = delete;
    TAtomicWriteBatch& operator=(const TAtomicWriteBatch&) = delete;
    ~TAtomicWriteBatch();

    void Add(const std::string& path, const std::string& bytes);
    // The same, replacing only what is expected at path (nothing there, when
    // expected says so): Commit checks every such file before it renames
    // anything, and throws EChangedOnDisk when one differs. The check and the
    // rename are then made one step where the file system can swap two files:
    // what the swap takes out is compared, and a version that arrived in
    // between is kept (Displaced) instead of being lost.
    void Add(const std::string& path, const std::string& bytes, const TFileStamp& expected);
    void Commit();
    size_t Count() const { return Entries.size(); }

    // After Commit: each file written, with the fingerprint it has in place.
    struct TWritten {
        std::string Path;
        TFileStamp Stamp;
    };
    std::vector<TWritten> Written() const;
    // Versions of checked files that arrived from elsewhere between the check
    // and the rename: their bytes, and the file they were taken from. Each is
    // left beside it as "<target>.elsewhere", an orphan the book's sweep puts
    // into the trash.
    struct TDisplaced {
        std::string Target;
        std::string Bytes;
        int64_t ModifiedNs = 0; // the version's own modification time
    };
    const std::vector<TDisplaced>& Displaced() const { return Taken; }

private:
    struct TEntry {
        std::string Temp, Target;
        uint64_t Size = 0; // of the content, for the journal and the check
        uint32_t Crc = 0;
        bool Unchanged = false; // the target holds these bytes already
        bool Checked = false;   // replaces only what Expected says is there
        TFileStamp Expected;
        TFileStamp Stamp; // of the prepared file, which the rename keeps
    };
    std::vector<struct TJournalEntry> JournalEntries() const;
    void CheckExpected() const;
    void ReplaceChecked(const TEntry& entry);
    void KeepSwappedOut(const TEntry& entry, const std::string& path);

    std::string BookFolder;
    std::vector<TEntry> Entries;
    bool Committed = false; // the temporary files are renamed, or a journal names them
    std::vector<TDisplaced> Taken;
};

// Forces every file written on the folder's file system to disk (syncfs).
void SyncFileSystemOf(const std::string& folder);

} // namespace aq
