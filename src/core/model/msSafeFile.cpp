#include "msSafeFile.h"

#include "msBookJournal.h"
#include "msFileFaults.h"
#include "msPaths.h"
#include "msText.h"
#include "platform/msPlatform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace aq {

namespace {

// ---- system calls, each with its fault point ------------------------------

int SysOpen(const std::string& path, int flags) {
    for (;;) {
        int fd;
        if (int e = InjectedFileError(ffOpen, path)) {
            errno = e;
            fd = -1;
        } else {
            fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
        }
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// Refuses a descriptor that is not a regular file; closes it on refusal.
void RequireRegular(int fd, const std::string& path, bool creating) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return;
    ::close(fd);
    const std::string msg = (creating ? "Unable to create file " : "Unable to open file ") + Quoted(path) +
                            ": it is not a regular file";
    if (creating) throw EFCreateError(msg);
    throw EFOpenError(msg);
}

// fsync with EINTR retried; the fault point is named by faultPath. Returns 0 or
// the error number.
int SyncDescriptor(int fd, const std::string& faultPath) {
    if (int e = InjectedFileError(ffFsync, faultPath)) return e;
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

void FsyncDescriptor(int fd, const std::string& path) {
    if (const int err = SyncDescriptor(fd, path))
        throw EInOutError(FileErrorText("Could not flush " + Quoted(path) + " to disk", err));
}

std::string ParentFolder(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// After a rename the new directory entry is only durable once the folder itself
// is on disk. File systems that cannot sync a folder say EINVAL; that is no failure.
void FsyncFolderOf(const std::string& path) {
    std::string folder = ParentFolder(path);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const int err = SyncDescriptor(fd, folder + "/");
    ::close(fd);
    if (err != 0 && err != EINVAL && err != EROFS && err != ENOTSUP)
        throw EInOutError(FileErrorText("Could not flush the folder " + Quoted(folder), err));
}

} // namespace

EChangedOnDisk::EChangedOnDisk(std::vector<std::string> paths)
    : EFileError((paths.empty() ? std::string("A file") : Quoted(paths.front())) +
                 " was changed by another program meanwhile, so it was not written over."),
      Changed(std::move(paths)) {}

std::string FileErrorText(const std::string& whatFailed, int err) {
    return whatFailed + ": " + std::strerror(err);
}

// ---- TMemoryStream ----------------------------------------------------------

size_t TMemoryStream::Read(void* buffer, size_t count) {
    if (Pos >= Size()) return 0;
    size_t n = std::min(count, static_cast<size_t>(Size() - Pos));
    std::memcpy(buffer, Data.data() + Pos, n);
    Pos += static_cast<int64_t>(n);
    return n;
}

void TMemoryStream::Write(const void* buffer, size_t count) {
    size_t end = static_cast<size_t>(Pos) + count;
    if (end > Data.size()) Data.resize(end);
    std::memcpy(Data.data() + Pos, buffer, count);
    Pos = static_cast<int64_t>(end);
}

int64_t TMemoryStream::Seek(int64_t position) {
    Pos = std::max<int64_t>(0, position);
    return Pos;
}

// ---- TPlainFileStream -------------------------------------------------------

// Opens with O_NONBLOCK, so that a FIFO at the path returns at once (and is
// then refused as not a regular file) instead of waiting for a writer.
int TPlainFileStream::OpenRegular(const std::string& path, int flags, bool creating) {
    int fd = SysOpen(path, flags | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (creating) throw EFCreateError(FileErrorText("Unable to create file " + Quoted(path), err));
        throw EFOpenError(FileErrorText("Unable to open file " + Quoted(path), err));
    }
    RequireRegular(fd, path, creating);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

TPlainFileStream TPlainFileStream::OpenToRead(const std::string& path) {
    TPlainFileStream stream(OpenRegular(path, O_RDONLY, false), path);
    // Files such as /proc/self/pagemap report a size of 0 and never end: a reader
    // takes what the file held when it was opened, and no more.
    stream.ReadLimit = stream.Size();
    return stream;
}

TPlainFileStream TPlainFileStream::CreateNew(const std::string& path) {
    return TPlainFileStream(OpenRegular(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, true), path);
}

TPlainFileStream TPlainFileStream::OpenToReadWrite(const std::string& path) {
    return TPlainFileStream(OpenRegular(path, O_RDWR, false), path);
}

TPlainFileStream::TPlainFileStream(TPlainFileStream&& other) noexcept
    : Fd(other.Fd), FilePath(std::move(other.FilePath)), ReadLimit(other.ReadLimit), Offset(other.Offset) {
    other.Fd = -1;
}

TPlainFileStream& TPlainFileStream::operator=(TPlainFileStream&& other) noexcept {
    if (this != &other) {
        if (Fd != -1) ::close(Fd);
        Fd = other.Fd;
        FilePath = std::move(other.FilePath);
        ReadLimit = other.ReadLimit;
        Offset = other.Offset;
        other.Fd = -1;
    }
    return *this;
}

TPlainFileStream::~TPlainFileStream() {
    if (Fd != -1) ::close(Fd);
}

size_t TPlainFileStream::Read(void* buffer, size_t count) {
    if (ReadLimit >= 0) count = static_cast<size_t>(std::clamp<int64_t>(ReadLimit - Offset, 0, count));
    if (count == 0) return 0;
    for (;;) {
        ssize_t n = ::read(Fd, buffer, count);
        if (n >= 0) {
            Offset += n;
            return static_cast<size_t>(n);
        }
        const int err = errno;
        if (err != EINTR) throw EReadError(FileErrorText("Could not read " + Quoted(FilePath), err));
    }
}

void TPlainFileStream::Write(const void* buffer, size_t count) {
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        size_t chunk = count;
        ssize_t n;
        if (InjectedFileError(ffShortWrite, FilePath)) chunk = 1;
        if (int e = InjectedFileError(ffWrite, FilePath)) {
            errno = e;
            n = -1;
        } else {
            n = ::write(Fd, p, chunk);
        }
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            throw EWriteError(FileErrorText("Could not write " + Quoted(FilePath), err));
        }
        if (n == 0) throw EWriteError("Could not write " + Quoted(FilePath) + ": nothing was written");
        Offset += n;
        p += n;
        count -= static_cast<size_t>(n);
    }
}

int64_t TPlainFileStream::Seek(int64_t position) {
    off_t r = ::lseek(Fd, position, SEEK_SET);
    if (r < 0) {
        const int err = errno;
        throw EReadError(FileErrorText("Could not seek in " + Quoted(FilePath), err));
    }
    Offset = r;
    return r;
}

int64_t TPlainFileStream::Size() {
    struct stat st {};
    if (::fstat(Fd, &st) != 0) {
        const int err = errno;
        throw EReadError(FileErrorText("Could not read " + Quoted(FilePath), err));
    }
    return st.st_size;
}

void TPlainFileStream::Flush() {
    FsyncDescriptor(Fd, FilePath);
}

void TPlainFileStream::Close() {
    if (Fd == -1) return;
    int fd = Fd;
    Fd = -1;
    // Linux closes the descriptor even when close reports EINTR: never retry.
    if (::close(fd) != 0 && errno != EINTR) {
        const int err = errno;
        throw EWriteError(FileErrorText("Could not write " + Quoted(FilePath), err));
    }
}

// ---- whole-file routines ----------------------------------------------------

namespace {

void CopyStream(TStream& from, TStream& to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        size_t n = from.Read(buffer.data(), buffer.size());
        if (n == 0) break;
        to.Write(buffer.data(), n);
    }
}

// Writes through path + ".tmp": create, write, keep the old file's permission
// bits, fsync, close, rename. Any failure leaves the target as it was.
template <typename WriteContent> void AtomicWrite(const std::string& path, WriteContent&& writeContent) {
    const std::string temp = path + ".tmp";
    {
        TPlainFileStream out = TPlainFileStream::CreateNew(temp);
        writeContent(out);
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(out.Handle(), old.st_mode & 07777);
        out.Flush();
        out.Close();
    }
    AtomicReplaceFile(temp, path);
}

} // namespace

namespace {
// The whole file as OpenToRead sees it: at most the size it had when opened.
std::string ReadWhole(const std::string& path) {
    TPlainFileStream in = TPlainFileStream::OpenToRead(path);
    try {
        std::string bytes(static_cast<size_t>(std::max<int64_t>(0, in.Size())), '\0');
        size_t got = 0;
        while (got < bytes.size()) {
            const size_t n = in.Read(bytes.data() + got, bytes.size() - got);
            if (n == 0) break; // it shrank meanwhile
            got += n;
        }
        bytes.resize(got);
        return bytes;
    } catch (const std::bad_alloc&) {
        throw EReadError("Not enough memory to read " + Quoted(path));
    } catch (const std::length_error&) {
        throw EReadError("Not enough memory to read " + Quoted(path));
    }
}
} // namespace

TMemoryStream ReadFileToMemory(const std::string& path) {
    return TMemoryStream(ReadWhole(path));
}

std::string ReadFileBytes(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
    return ReadWhole(path);
}

void AtomicWriteString(const std::string& path, const std::string& bytes) {
    AtomicWrite(path, [&](TPlainFileStream& out) { out.WriteString(bytes); });
}

void AtomicWriteStream(const std::string& path, TStream& stream) {
    AtomicWrite(path, [&](TPlainFileStream& out) {
        stream.Seek(0);
        CopyStream(stream, out);
    });
}

namespace {
void RenameOver(const std::string& source, const std::string& target) {
    if (InjectedRenameDelay() > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(InjectedRenameDelay()));
    int rc;
    if (int e = InjectedFileError(ffRename, target)) {
        errno = e;
        rc = -1;
    } else {
        rc = ::rename(source.c_str(), target.c_str());
    }
    if (rc != 0) {
        const int err = errno;
        throw EInOutError(FileErrorText("Could not rename " + Quoted(source) + " to " + Quoted(target), err));
    }
}
} // namespace

void AtomicReplaceFile(const std::string& source, const std::string& target) {
    RenameOver(source, target);
    FsyncFolderOf(target);
}

void RenameFile(const std::string& source, const std::string& target) {
    RenameOver(source, target);
}

void FlushFolderOf(const std::string& path) {
    FsyncFolderOf(path);
}

int MoveNoReplace(const std::string& from, const std::string& to) {
    if (int e = InjectedFileError(ffRename, to)) {
        errno = e;
        return -1;
    }
    if (RenameNoReplace(from.c_str(), to.c_str()) == 0) return 0;
    if (errno != ENOSYS) return -1;
    // File systems without the flag: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

void FlushFile(const std::string& path) {
    TPlainFileStream f = TPlainFileStream::OpenToReadWrite(path);
    f.Flush();
    f.Close();
}

void EnsureDir(const std::string& path) {
    if (path.empty() || DirectoryExists(path)) return;
    std::string parent = ParentFolder(ExcludeTrailingSeparator(path));
    if (parent != path && parent != "." && parent != "/") EnsureDir(parent);
    int rc;
    if (int e = InjectedFileError(ffMkdir, path)) {
        errno = e;
        rc = -1;
    } else {
        rc = ::mkdir(path.c_str(), 0755);
    }
    if (rc == 0) return;
    const int err = errno;
    if (!(err == EEXIST && DirectoryExists(path)))
        throw EInOutError(FileErrorText("Could not create folder " + Quoted(path), err));
}

// ---- TAtomicWriteBatch ---------------------------------------------------------

namespace {

// The file at path holds exactly these bytes already; false when it cannot be read.
bool HoldsAlready(const std::string& path, const std::string& bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) != bytes.size())
        return false;
    try {
        return ReadFileBytes(path) == bytes;
    } catch (const EFileError&) {
        return false;
    }
}

// Up to this many files are forced to disk one by one; more are forced together
// with one syncfs per file system, which costs one journal commit instead of many.
constexpr size_t FlushOneByOneLimit = 4;
} // namespace

TAtomicWriteBatch::TAtomicWriteBatch(std::string bookFolder)
    : BookFolder(ExcludeTrailingSeparator(bookFolder)) {}

TAtomicWriteBatch::~TAtomicWriteBatch() {
    if (Committed) return;
    for (const auto& e : Entries)
        ::unlink(e.Temp.c_str());
}

void TAtomicWriteBatch::Add(const std::string& path, const std::string& bytes, const TFileStamp& expected) {
    Add(path, bytes);
    TEntry& entry = Entries.back();
    entry.Checked = true;
    entry.Expected = expected;
    // A file that holds these bytes already (put there by a save of this
    // process that failed before it could say so) is no one else's version.
    entry.Size = bytes.size();
    entry.Crc = JournalCrc(bytes);
    entry.Unchanged = HoldsAlready(path, bytes);
}

void TAtomicWriteBatch::Add(const std::string& path, const std::string& bytes) {
    Entries.push_back({path + ".tmp", path});
    TEntry& entry = Entries.back();
    TPlainFileStream out = TPlainFileStream::CreateNew(entry.Temp);
    out.WriteString(bytes);
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(out.Handle(), old.st_mode & 07777);
    entry.Stamp = StampOfOpen(out.Handle());
    out.Close();
    if (!BookFolder.empty()) {
        entry.Size = bytes.size();
        entry.Crc = JournalCrc(bytes);
        entry.Unchanged = HoldsAlready(path, bytes);
    }
}

std::vector<TJournalEntry> TAtomicWriteBatch::JournalEntries() const {
    const std::string prefix = BookFolder + "/";
    auto relative = [&](const std::string& path) {
        if (path.compare(0, prefix.size(), prefix) != 0)
            throw EFileError("A save cannot list the file " + Quoted(path) + " in its journal.");
        return path.substr(prefix.size());
    };
    std::vector<TJournalEntry> entries;
    for (const auto& e : Entries)
        entries.push_back({relative(e.Temp), relative(e.Target), e.Size, e.Crc});
    return entries;
}

void TAtomicWriteBatch::Commit() {
    std::vector<std::string> folders;
    for (const auto& e : Entries) {
        std::string folder = ParentFolder(e.Target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    // Files renamed one by one can be cut short between two renames: with more
    // than one that changes, the journal says how to finish. (A file rewritten
    // with the bytes it holds, as project.xml after a typed sentence, is the
    // same whether renamed or not.) It is written only once every file it names
    // is on disk, and is on disk itself before the first rename.
    const auto changing =
        std::count_if(Entries.begin(), Entries.end(), [](const TEntry& e) { return !e.Unchanged; });
    const bool journal = !BookFolder.empty() && changing > 1;
    CheckExpected();
    if (Entries.size() <= FlushOneByOneLimit) {
        for (const auto& e : Entries)
            FlushFile(e.Temp);
    } else {
        for (const auto& folder : folders)
            SyncFileSystemOf(folder);
    }
    if (journal) {
        const std::string path = JournalPath(BookFolder);
        try {
            WriteJournal(BookFolder, JournalEntries());
            FlushFile(path);
            FsyncFolderOf(path);
        } catch (...) {
            ::unlink(path.c_str()); // never whole on disk: nothing is renamed yet
            throw;
        }
    }
    // From here on, a failure leaves the prepared files where the journal finds them.
    Committed = journal;
    for (const auto& e : Entries) {
        if (e.Checked)
            ReplaceChecked(e);
        else
            RenameOver(e.Temp, e.Target);
    }
    Committed = true;
    for (const auto& folder : folders)
        FsyncFolderOf(folder + "/");
    if (journal) RemoveJournal(BookFolder);
}

std::vector<TAtomicWriteBatch::TWritten> TAtomicWriteBatch::Written() const {
    std::vector<TWritten> written;
    for (const auto& e : Entries)
        written.push_back({e.Target, e.Stamp});
    return written;
}

void TAtomicWriteBatch::CheckExpected() const {
    std::vector<std::string> changed;
    for (const auto& e : Entries)
        if (e.Checked && !e.Unchanged && !(StampOf(e.Target) == e.Expected)) changed.push_back(e.Target);
    if (!changed.empty()) throw EChangedOnDisk(std::move(changed));
}

// The check before the commit leaves a gap until the rename, in which a sync
// tool may put another machine's version in place. Swapping the prepared file
// with whatever is there closes it: what comes out is looked at afterwards.
void TAtomicWriteBatch::ReplaceChecked(const TEntry& e) {
    if (int err = InjectedFileError(ffRename, e.Target))
        throw EInOutError(
            FileErrorText("Could not rename " + Quoted(e.Temp) + " to " + Quoted(e.Target), err));
    RunBeforeReplace(e.Target);
    for (int attempt = 0; attempt < 3; ++attempt) {
        int swapped;
        if (int injected = InjectedFileError(ffExchange, e.Target)) {
            errno = injected;
            swapped = -1;
        } else {
            swapped = RenameExchange(e.Temp.c_str(), e.Target.c_str());
        }
        if (swapped == 0) {
            KeepSwappedOut(e, e.Temp);
            return;
        }
        const int err = errno;
        if (err == ENOENT) {
            // Nothing at the target: put the file there, unless something arrives first.
            if (MoveNoReplace(e.Temp, e.Target) == 0) return;
            if (errno == EEXIST) continue;
        } else if (err == ENOSYS) {
            // A file system that cannot swap (a network folder): what is there
            // is moved aside when it is not what was expected, then replaced.
            // A version that lands between that look and the rename is
            // replaced unseen; on such folders only the check before the
            // commit, and the sync tool's own conflict copies, guard the gap.
            if (!(StampOf(e.Target) == e.Expected) && StampOf(e.Target).Exists) {
                const std::string aside = e.Target + ".tmp-elsewhere";
                if (MoveNoReplace(e.Target, aside) == 0) KeepSwappedOut(e, aside);
            }
            RenameOver(e.Temp, e.Target);
            return;
        }
        throw EInOutError(
            FileErrorText("Could not rename " + Quoted(e.Temp) + " to " + Quoted(e.Target), errno));
    }
    throw EChangedOnDisk({e.Target});
}

// path holds what the target held a moment ago: the expected file goes, any
// other version is kept beside the target for the sweep to put into the trash.
void TAtomicWriteBatch::KeepSwappedOut(const TEntry& e, const std::string& path) {
    const TFileStamp out = StampOf(path);
    std::string bytes;
    try {
        if (!(out == e.Expected)) bytes = ReadFileBytes(path);
    } catch (const EFileError&) {
        // Unreadable here, it still goes to the trash whole.
    }
    const bool ours = bytes.size() == e.Size && JournalCrc(bytes) == e.Crc;
    if (out == e.Expected || ours) {
        ::unlink(path.c_str());
        return;
    }
    Taken.push_back({e.Target, std::move(bytes), out.ModifiedNs});
    const std::string kept = e.Target + ".elsewhere";
    for (int n = 1; n < 1000; ++n)
        if (MoveNoReplace(path, n == 1 ? kept : kept + std::to_string(n)) == 0 || errno != EEXIST) return;
}

void SyncFileSystemOf(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        throw EInOutError(FileErrorText("Could not flush the folder " + Quoted(folder), err));
    }
    int rc;
    if (int e = InjectedFileError(ffFsync, folder + "/")) {
        errno = e;
        rc = -1;
    } else {
        rc = SyncFileSystem(fd);
    }
    const int err = errno;
    ::close(fd);
    if (rc != 0) throw EInOutError(FileErrorText("Could not flush the folder " + Quoted(folder), err));
}

} // namespace aq
