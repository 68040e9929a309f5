#include "msSnapshotArchive.h"

#include "model/msBookJournal.h"
#include "model/msPaths.h"
#include "model/msSafeFile.h"
#include "model/msText.h"
#include "model/msZip.h"
#include "platform/msPlatform.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace aq {

using namespace std::chrono;

namespace {

constexpr int Attempts = 3;
constexpr int RetryStepMs = 400;
const std::string ZipSuffix = ".zip";
const std::string PartSuffix = ".part";

// ---- zip sources over the safe file stream -------------------------------------

// The snapshot check's view of the archive: a seekable source that opens the
// file with TPlainFileStream::OpenToRead, which refuses anything but a regular file.
class TPlainOpener : public TZipSource {
public:
    TPlainOpener(std::string fileName, std::exception_ptr* sink)
        : TZipSource(sink), FileName(std::move(fileName)) {}

protected:
    zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) override {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
        case ZIP_SOURCE_ACCEPT_EMPTY:
            return 0; // an empty file is no archive
        case ZIP_SOURCE_OPEN:
            In.emplace(TPlainFileStream::OpenToRead(FileName));
            Position = 0;
            Size = In->Size();
            return 0;
        case ZIP_SOURCE_READ: {
            const size_t n = In->Read(data, static_cast<size_t>(len));
            Position += static_cast<int64_t>(n);
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_SEEK:
            if (Seek(Position, Size, data, len) < 0) return -1;
            In->Seek(Position);
            return 0;
        case ZIP_SOURCE_TELL:
            return Position;
        case ZIP_SOURCE_CLOSE:
            In.reset();
            return 0;
        case ZIP_SOURCE_STAT: {
            int64_t size = In ? In->Size() : TPlainFileStream::OpenToRead(FileName).Size();
            return Stat(data, len, static_cast<zip_uint64_t>(size), 0, false);
        }
        default:
            return Unsupported();
        }
    }

private:
    std::string FileName;
    std::optional<TPlainFileStream> In;
    int64_t Position = 0;
    int64_t Size = 0;
};

// One book file as an entry: opened only when libzip reaches it and closed
// right after, so that neither memory nor open descriptors grow with the book.
class TEntrySource : public TZipSource {
public:
    TEntrySource(const TBookFile& file, std::exception_ptr* sink) : TZipSource(sink), File(file) {}

protected:
    zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) override {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        case ZIP_SOURCE_OPEN:
            In.emplace(TPlainFileStream::OpenToRead(File.Path));
            return 0;
        case ZIP_SOURCE_READ:
            return static_cast<zip_int64_t>(In->Read(data, static_cast<size_t>(len)));
        case ZIP_SOURCE_CLOSE:
            In.reset();
            return 0;
        case ZIP_SOURCE_STAT:
            return Stat(data, len, static_cast<zip_uint64_t>(File.Size), File.MTime, true);
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &Error);
            if (!attributes) return -1;
            attributes->valid |=
                ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
            attributes->host_system = ZIP_OPSYS_UNIX;
            attributes->external_file_attributes = static_cast<zip_uint32_t>(S_IFREG | (File.Mode & 07777))
                                                   << 16;
            return 0;
        }
        default:
            return Unsupported();
        }
    }

private:
    const TBookFile& File;
    std::optional<TPlainFileStream> In;
};

// The archive being written, straight into the ".part" file through
// TPlainFileStream (no temporary file of libzip's own beside it). Writes are
// gathered into large blocks; libzip seeks back only to complete local headers.
class TPartWriter : public TZipSource {
public:
    TPartWriter(std::string partPath, std::exception_ptr* sink)
        : TZipSource(sink), PartPath(std::move(partPath)) {}

protected:
    zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) override {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT:
            return Stat(data, len, static_cast<zip_uint64_t>(Size), 0, false);
        // Before writing, libzip looks at what is there: a new, empty archive.
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_TELL:
            return 0;
        case ZIP_SOURCE_SEEK: {
            int64_t at = 0;
            return Seek(at, 0, data, len);
        }
        case ZIP_SOURCE_BEGIN_WRITE:
            Out.emplace(TPlainFileStream::CreateNew(PartPath));
            Position = Size = 0;
            return 0;
        case ZIP_SOURCE_WRITE:
            Pending.append(static_cast<const char*>(data), static_cast<size_t>(len));
            Position += static_cast<int64_t>(len);
            Size = std::max(Size, Position);
            if (Pending.size() >= BlockSize) WritePending();
            return static_cast<zip_int64_t>(len);
        case ZIP_SOURCE_SEEK_WRITE:
            WritePending();
            if (Seek(Position, Size, data, len) < 0) return -1;
            Out->Seek(Position);
            return 0;
        case ZIP_SOURCE_TELL_WRITE:
            return Position;
        case ZIP_SOURCE_COMMIT_WRITE:
            WritePending();
            Out->Close();
            Out.reset();
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
            Out.reset();
            Pending.clear();
            ::unlink(PartPath.c_str());
            return 0;
        default:
            return Unsupported();
        }
    }

private:
    static constexpr size_t BlockSize = 1 << 18;
    void WritePending() {
        if (Pending.empty()) return;
        Out->Write(Pending.data(), Pending.size());
        Pending.clear();
    }

    std::string PartPath;
    std::optional<TPlainFileStream> Out;
    std::string Pending; // bytes at Position - Pending.size() not yet written
    int64_t Position = 0;
    int64_t Size = 0;
};

// zlib's own default level, and Info-ZIP's. (libzip's "better of deflate or
// store" would deflate at the slowest level: several times the time for a few
// per cent.)
constexpr zip_uint32_t DeflateLevel = 6;

// Deflate gains next to nothing on pictures that are compressed already; such
// entries are stored, as every zip tool does, which also saves the time of
// squeezing them. Judged on a sample of the file's start, for files big enough
// for it to matter; a small file always costs a few bytes at most.
constexpr int64_t SampleFrom = 64 * 1024;
constexpr size_t SampleSize = 64 * 1024;

bool DeflateGainsLittle(const TBookFile& file) {
    if (file.Size < SampleFrom) return false;
    std::vector<Bytef> sample(SampleSize);
    size_t got = 0;
    try {
        TPlainFileStream in = TPlainFileStream::OpenToRead(file.Path);
        while (got < SampleSize) {
            const size_t n = in.Read(sample.data() + got, SampleSize - got);
            if (n == 0) break;
            got += n;
        }
    } catch (const EFileError&) {
        return false; // the entry's own read reports the problem
    }
    uLongf packed = compressBound(static_cast<uLong>(got));
    std::vector<Bytef> out(packed);
    if (compress2(out.data(), &packed, sample.data(), static_cast<uLong>(got), Z_BEST_SPEED) != Z_OK)
        return false;
    return packed * 50 >= got * 49; // saves less than 2 %
}

// A source made for the snapshot; libzip's failure to make one is the snapshot's.
zip_source_t* SourceOf(TZipSource& source) {
    try {
        return source.Create();
    } catch (const EZip& e) {
        throw EMsBackup(std::string("Could not prepare the snapshot: ") + e.what());
    }
}

void WriteArchive(const std::string& part, const std::vector<TBookFile>& files) {
    std::exception_ptr failure;
    TPartWriter target(part, &failure);
    std::vector<std::unique_ptr<TEntrySource>> entries;
    entries.reserve(files.size());

    std::optional<TZipWriter> writer;
    try {
        writer.emplace(SourceOf(target));
    } catch (const EZip& e) {
        throw EMsBackup(std::string("Could not start the snapshot: ") + e.what());
    }
    for (const TBookFile& file : files) {
        entries.push_back(std::make_unique<TEntrySource>(file, &failure));
        try {
            const uint64_t index = writer->Add(file.EntryName, SourceOf(*entries.back()));
            writer->Compress(index, !DeflateGainsLittle(file), DeflateLevel);
            writer->SetTime(index, file.MTime, true);
        } catch (const EZip& e) {
            throw EMsBackup("Could not add " + Quoted(file.Path) + " to the snapshot: " + e.what());
        }
    }
    try {
        writer->Close();
    } catch (const EZip& e) {
        if (failure) std::rethrow_exception(failure);
        throw EMsBackup(std::string("Could not write the snapshot: ") + e.what());
    }
}

// The full check: every entry inflated to its end, its size and CRC compared
// (libzip checks the CRC once an entry is read whole). With `expected`, the
// entries must also be exactly those files, in order.
TSnapshotCheck CheckArchive(const std::string& path, const std::vector<TBookFile>* expected) {
    std::exception_ptr failure;
    TPlainOpener opener(path, &failure);
    std::unique_ptr<TZipReader> archive;
    try {
        archive = TZipReader::Open(SourceOf(opener), true);
    } catch (const EZip& e) {
        if (failure) std::rethrow_exception(failure);
        throw EMsBackup(Quoted(path) + " is not a readable zip archive: " + e.what());
    }

    const int64_t count = archive->Count();
    if (count <= 0) throw EMsBackup(Quoted(path) + " holds no files");
    if (expected && static_cast<size_t>(count) != expected->size())
        throw EMsBackup(Quoted(path) + " holds " + std::to_string(count) + " entries instead of " +
                        std::to_string(expected->size()));

    TSnapshotCheck check;
    for (int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<uint64_t>(i);
        std::string name;
        try {
            name = archive->Name(index);
        } catch (const EZip& e) {
            throw EMsBackup("Entry " + std::to_string(i + 1) + " of " + Quoted(path) +
                            " cannot be read: " + e.what());
        }
        if (expected && name != (*expected)[index].EntryName)
            throw EMsBackup("Entry " + std::to_string(i + 1) + " of " + Quoted(path) + " is " + Quoted(name) +
                            " instead of " + Quoted((*expected)[index].EntryName));
        auto damaged = [&](const std::string& why) {
            if (failure) std::rethrow_exception(failure);
            return EMsBackup("The entry " + Quoted(name) + " of " + Quoted(path) + " is damaged: " + why);
        };
        uint64_t total = 0;
        std::optional<uint64_t> claimed;
        try {
            TZipEntry entry = archive->Open(index);
            claimed = entry.ClaimedSize();
            total = entry.ReadToEnd();
        } catch (const EZip& e) {
            throw damaged(e.what());
        }
        if (claimed && total != *claimed)
            throw damaged("it holds " + std::to_string(total) + " bytes instead of " +
                          std::to_string(*claimed));
        check.Bytes += total;
        ++check.Entries;
    }
    return check;
}

// What the walk of a book folder needs at every level.
struct TWalk {
    std::string Top;        // the book folder as walked
    std::string Book;       // the book folder's canonical path
    std::string SkipFolder; // a canonical folder left out, or empty
    std::vector<TBookFile>& Files;
};

void Walk(const std::string& folder, const std::string& entryFolder, TWalk& walk) {
    int err = 0;
    const std::vector<std::string> names = SortedFolderNames(folder, err);
    if (err != 0) throw EReadError(FileErrorText("Could not read the folder " + Quoted(folder), err));
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue; // gone since the listing
        if (S_ISDIR(st.st_mode)) {
            if (!walk.SkipFolder.empty() && CanonicalPath(path) == walk.SkipFolder) continue;
            Walk(path, entryFolder + name + "/", walk);
            continue;
        }
        // A link counts as the file it points to, but only inside the book: a
        // link out of it (to the writer's keys, say) never goes into a snapshot.
        // Links to folders, devices and FIFOs are passed by, and so are FIFOs
        // themselves, unopened.
        if (S_ISLNK(st.st_mode) &&
            (!IsBelowFolder(CanonicalPath(path), walk.Book) || ::stat(path.c_str(), &st) != 0))
            continue;
        if (!S_ISREG(st.st_mode)) continue;
        if (name == ".DS_Store" || LowerAscii(ExtractFileExt(name)) == ".tmp") continue;
        // The lock and the journal of a save are the book's state on this machine, not its content.
        if (folder == walk.Top && (name == LockFileName || name == JournalFileName)) continue;
        walk.Files.push_back({path, entryFolder + name, st.st_mtime, static_cast<int64_t>(st.st_size),
                              static_cast<mode_t>(st.st_mode & 07777)});
    }
}

std::string InsideBookMessage(const std::string& book) {
    return "Snapshots cannot be kept inside a book folder: each one would hold all the earlier ones. Please "
           "choose a folder outside " +
           Quoted(book) + ".";
}

// A backup folder that is the book folder or lies inside it, however it is
// named (through a link, with ".."), and whoever chose it: the settings file
// may have been edited by hand. Snapshots there would hold the earlier ones, or
// the folder would be left out of them with whatever it holds (content/, say).
void RefuseFolderInsideBook(const std::string& bookFolder, const std::string& backupFolder) {
    const std::string book = CanonicalPath(bookFolder);
    const std::string folder = WeaklyCanonicalPath(backupFolder);
    if (!book.empty() && (folder == book || IsBelowFolder(folder, book)))
        throw EMsBackup(InsideBookMessage(ExcludeTrailingSeparator(bookFolder)));
}

// The folders of path that do not exist yet, deepest first: what making the
// backup folder would create.
std::vector<std::string> MissingFolders(const std::string& path) {
    std::vector<std::string> missing;
    for (std::string folder = ExcludeTrailingSeparator(path); !folder.empty() && !PathExists(folder);) {
        missing.push_back(folder);
        const auto slash = folder.find_last_of('/');
        if (slash == std::string::npos || slash == 0) break;
        folder = folder.substr(0, slash);
    }
    return missing;
}

// Takes back the folders a failed backup created; any that something else has
// put a file into meanwhile stays (rmdir removes only empty folders).
void RemoveEmptyFolders(const std::vector<std::string>& deepestFirst) {
    for (const std::string& folder : deepestFirst)
        ::rmdir(folder.c_str());
}

// A ".part" file of one attempt: made new under a name of this process's own
// (the snapshot's name, the process id and a count) and locked for as long as
// the attempt runs, so that no other process writes into it or clears it away
// as stale. Removed again unless the snapshot was put in place from it.
class TPartFile {
public:
    explicit TPartFile(const std::string& snapshotPath) {
        static std::atomic<int> count{0};
        for (;;) {
            PartPath = snapshotPath.substr(0, snapshotPath.size() - ZipSuffix.size()) + "." +
                       std::to_string(::getpid()) + "-" + std::to_string(++count) + ZipSuffix + PartSuffix;
            Fd = ::open(PartPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (Fd < 0) {
                // Another machine's process of the same number, writing into a shared folder.
                if (errno == EEXIST) continue;
                const int err = errno;
                throw EFCreateError(FileErrorText("Unable to create file " + Quoted(PartPath), err));
            }
            if (Claimed()) break;
            // Cleared as stale by another process between its making and its
            // locking: that process removes it; this attempt takes another name.
            ::close(Fd);
        }
    }
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;
    ~TPartFile() {
        if (!Kept) ::unlink(PartPath.c_str());
        ::close(Fd);
    }
    const std::string& Path() const { return PartPath; }
    void Placed() { Kept = true; }

    // Removes a ".part" file unless an attempt under way holds it; true when removed.
    static bool Abandoned(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        // Removed while locked: an attempt that made it a moment ago and is
        // only now locking it finds it taken, and makes another.
        const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                           (LockByte(fd, 0, blExclusive) == 0 || errno != EAGAIN);
        const bool removed = stale && ::unlink(path.c_str()) == 0;
        ::close(fd);
        return removed;
    }

private:
    // Locked, and still the file its name names.
    bool Claimed() const {
        if (LockByte(Fd, 0, blExclusive) != 0 && errno == EAGAIN) return false;
        struct stat mine {
        }, named{};
        return ::fstat(Fd, &mine) == 0 && ::lstat(PartPath.c_str(), &named) == 0 &&
               mine.st_ino == named.st_ino && mine.st_dev == named.st_dev;
    }

    std::string PartPath;
    int Fd = -1;
    bool Kept = false;
};

// A snapshot's name from the name of its ".part" file without ".part": the
// ".<process>-<count>" that TPartFile adds before ".zip" taken out.
std::string WithoutPartTag(const std::string& name) {
    if (name.size() < ZipSuffix.size()) return name;
    const std::string stem = name.substr(0, name.size() - ZipSuffix.size());
    const size_t dot = stem.find_last_of('.');
    if (dot == std::string::npos) return name;
    const std::string tag = stem.substr(dot + 1);
    const size_t dash = tag.find('-');
    const auto digits = [](const std::string& text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string::npos || !digits(tag.substr(0, dash)) || !digits(tag.substr(dash + 1)))
        return name;
    return stem.substr(0, dot) + name.substr(stem.size());
}

// Renames the checked archive to the snapshot's name, or when that is taken (a
// snapshot of the same second, by this process or another) to the first free
// one of " 2", " 3"... before ".zip": never over an existing snapshot.
std::string PlaceSnapshot(const std::string& part, const std::string& folder, const std::string& name) {
    const std::string stem = name.substr(0, name.size() - 4);
    for (int n = 1; n <= MaxSnapshotSequence; ++n) {
        const std::string target = folder + "/" + (n == 1 ? name : stem + " " + std::to_string(n) + ".zip");
        if (MoveNoReplace(part, target) == 0) {
            FlushFolderOf(target);
            return target;
        }
        if (errno != EEXIST) {
            const int err = errno;
            throw EInOutError(
                FileErrorText("Could not rename " + Quoted(part) + " to " + Quoted(target), err));
        }
    }
    throw EMsBackup("There are already " + std::to_string(MaxSnapshotSequence) +
                    " snapshots of this second in " + Quoted(folder) + ".");
}

} // namespace

// ---- the book's files ----------------------------------------------------------------

std::vector<TBookFile> CollectBookFiles(const std::string& bookFolder, const std::string& skipFolder) {
    std::vector<TBookFile> files;
    const std::string folder = ExcludeTrailingSeparator(bookFolder);
    TWalk walk{folder, CanonicalPath(folder), skipFolder, files};
    Walk(folder, ProjectBaseName(bookFolder) + ".aqproj/", walk);
    return files;
}

// ---- making and checking snapshots ---------------------------------------------------

TSnapshotCheck VerifySnapshot(const std::string& path) {
    return CheckArchive(path, nullptr);
}

std::string CreateSnapshotOnce(const std::string& bookFolder, const std::string& backupFolder,
                               TSnapshotTime time) {
    if (!DirectoryExists(bookFolder))
        throw EMsBookMissing("Project folder " + Quoted(bookFolder) + " not found");
    const std::string folder = ExcludeTrailingSeparator(backupFolder);
    RefuseFolderInsideBook(bookFolder, folder);
    EnsureDir(folder);
    const std::string name = SnapshotFileName(ProjectBaseName(bookFolder), time);

    const std::vector<TBookFile> files = CollectBookFiles(bookFolder);
    if (files.empty()) throw EMsBackup("The project folder is empty");

    TPartFile part(folder + "/" + name);
    WriteArchive(part.Path(), files);
    try {
        CheckArchive(part.Path(), &files);
    } catch (const std::exception&) {
        throw EMsBackup("Snapshot check failed; no snapshot was kept");
    }
    FlushFile(part.Path());
    const std::string target = PlaceSnapshot(part.Path(), folder, name);
    part.Placed();
    return target;
}

void SleepBeforeRetry(int delayMs, const std::string& /*reason*/) {
    std::this_thread::sleep_for(milliseconds(delayMs));
}

std::string CreateSnapshot(const std::string& bookFolder, const std::string& backupFolder, TSnapshotTime time,
                           const TRetryWait& wait, const TBookLock& lock) {
    const std::string folder = ExcludeTrailingSeparator(backupFolder);
    const std::string base = ProjectBaseName(bookFolder);
    RefuseFolderInsideBook(bookFolder, folder); // no attempt could succeed
    ClearStaleParts(folder, base);
    const std::vector<std::string> missing = MissingFolders(folder);
    const TBookLock access = lock.Holds(bookFolder) ? lock : TBookLock::ForReading(bookFolder);
    for (int attempt = 1;; ++attempt) {
        try {
            const TBookLock::TSection reading = access.Reading();
            return CreateSnapshotOnce(bookFolder, folder, time);
        } catch (const std::bad_alloc&) {
            RemoveEmptyFolders(missing);
            throw EMsBackup("Not enough memory to make the snapshot of " +
                            Quoted(ExcludeTrailingSeparator(bookFolder)));
        } catch (const std::exception& e) {
            const bool missingBook = dynamic_cast<const EMsBookMissing*>(&e) != nullptr;
            if (attempt == Attempts || missingBook) {
                RemoveEmptyFolders(missing);
                throw;
            }
            if (wait) wait(attempt * RetryStepMs, e.what());
        }
    }
}

int ClearStaleParts(const std::string& backupFolder, const std::string& baseName) {
    const std::string folder = ExcludeTrailingSeparator(backupFolder);
    int err = 0;
    int cleared = 0;
    for (const std::string& name : SortedFolderNames(folder, err)) {
        if (name.size() <= PartSuffix.size() ||
            name.compare(name.size() - PartSuffix.size(), PartSuffix.size(), PartSuffix) != 0)
            continue;
        TSnapshotTime time;
        if (!TryParseSnapshotTime(WithoutPartTag(name.substr(0, name.size() - PartSuffix.size())), baseName,
                                  time))
            continue;
        if (TPartFile::Abandoned(folder + "/" + name)) ++cleared;
    }
    return cleared;
}

// ---- the backup folder setting -----------------------------------------------------------

std::string BackupFolderRefusal(const std::string& backupFolder, const std::string& bookFolder) {
    if (Trim(backupFolder).empty()) return {}; // the default folder
    const std::string folder = WeaklyCanonicalPath(backupFolder);
    if (folder.empty()) return {};
    if (!Trim(bookFolder).empty()) {
        const std::string book = WeaklyCanonicalPath(bookFolder);
        if (!book.empty() && (folder == book || folder.rfind(book + "/", 0) == 0))
            return InsideBookMessage(ExcludeTrailingSeparator(bookFolder));
    }
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : std::filesystem::path(folder)) {
        prefix /= part;
        const std::string ext = LowerAscii(part.extension().string());
        if (ext == ".aqproj" || ext == ".msproj") return InsideBookMessage(prefix.string());
    }
    return {};
}

} // namespace aq
