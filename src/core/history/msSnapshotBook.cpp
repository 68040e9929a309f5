/*
 * Opens a snapshot zip wholly in memory and builds a read-only book from it. Open reads the file
 * into a string within MaxSnapshotFileBytes and passes it to OpenBytes, which wraps it in a
 * TZipReader and calls Read. Read checks every entry's name and inflates every entry. It keeps
 * only project.xml and the content and notes texts for LoadFromFiles, and remembers each file's
 * relative path and archive index. RestoreTo later streams those same entries again into a hidden
 * folder handed to it by PlaceNewBookFolder.
 */
#include "msSnapshotBook.h"

#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"
#include "model/msZip.h"

#include <map>
#include <new>
#include <set>

namespace aq {

namespace {

const std::string StructureFile = "project.xml";

// What a snapshot of ours names its entries: "<folder>/<path in the book>",
// one folder for all. An entry that could lead out of the book when restored
// (an absolute path, "..", an empty step) is a sign of a hand-made archive.
bool SafeRelativePath(const std::string& path) {
    // An entry name with no slash leaves an empty relative path, which is refused here.
    if (path.empty()) return false;
    // Each step is checked: "content/../x" fails on "..", and "content//a.txt" fails on its empty
    // step.
    for (const std::string& step : SplitAt(path, '/'))
        if (step.empty() || step == "." || step == "..") return false;
    return true;
}

// Files loaded into the book: project.xml and the item texts and notes.
bool IsBookText(const std::string& relative) {
    if (relative == StructureFile) return true;
    for (const char* folder : {"content/", "notes/"}) {
        const std::string prefix = folder;
        // Only files directly inside these folders count: "notes/a.txt" does, but
        // "notes/old/a.txt" and a bare "notes/" do not.
        if (relative.size() > prefix.size() && relative.compare(0, prefix.size(), prefix) == 0 &&
            relative.find('/', prefix.size()) == std::string::npos)
            return true;
    }
    return false;
}

} // namespace

EMsSnapshotUnreadable::EMsSnapshotUnreadable(const std::string& path, const std::string& reason)
    : EMsBackup("The snapshot " + Quoted(path) + " cannot be read: " + reason), Why(reason) {}

std::unique_ptr<TSnapshotBook> TSnapshotBook::Open(const std::string& path) {
    TPlainFileStream in = TPlainFileStream::OpenToRead(path);
    const int64_t size = in.Size();
    // A negative size turns into a huge unsigned value here, so it is refused as well.
    if (static_cast<uint64_t>(size) > MaxSnapshotFileBytes)
        throw EMsSnapshotUnreadable(path, "it is over " + std::to_string(MaxSnapshotFileBytes >> 20) +
                                              " MiB, more than a book's snapshot can be");
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t got = 0;
    // Read may return less than was asked. The loop stops at end of file, and the resize keeps
    // only what arrived if the file shrank meanwhile.
    while (got < bytes.size()) {
        const size_t n = in.Read(bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return OpenBytes(std::move(bytes), path);
}

std::unique_ptr<TSnapshotBook> TSnapshotBook::OpenBytes(std::string bytes, const std::string& path) {
    std::unique_ptr<TSnapshotBook> book(new TSnapshotBook);
    book->SnapshotPath = path;
    // Checked again because OpenBytes can be called directly with bytes from anywhere.
    if (bytes.size() > MaxSnapshotFileBytes)
        throw EMsSnapshotUnreadable(path, "it is over " + std::to_string(MaxSnapshotFileBytes >> 20) +
                                              " MiB, more than a book's snapshot can be");
    try {
        book->Archive = TZipReader::OpenBytes(std::move(bytes), true);
    } catch (const EZip& e) {
        throw EMsSnapshotUnreadable(path, std::string("it is not a readable zip archive: ") + e.what());
    }
    try {
        book->Read();
    } catch (const std::bad_alloc&) {
        throw EMsBackup("Not enough memory to read the snapshot " + Quoted(path));
    }
    return book;
}

TSnapshotBook::~TSnapshotBook() = default;

// Every entry is inflated to its end, so that its CRC is checked, whether or
// not the book needs it: a snapshot is whole or it is not opened.
void TSnapshotBook::Read() {
    const auto unreadable = [this](const std::string& why) {
        return EMsSnapshotUnreadable(SnapshotPath, why);
    };
    const int64_t count = Archive->Count();
    // An empty archive, or a count reported as negative, is refused.
    if (count <= 0) throw unreadable("it holds no files");
    if (count > MaxSnapshotEntries)
        throw unreadable("it holds " + std::to_string(count) + " files, more than the " +
                         std::to_string(MaxSnapshotEntries) + " a book's snapshot can hold");

    std::map<std::string, std::string> texts;
    std::set<std::string> seen;
    uint64_t kept = 0;
    // One 64 KiB buffer serves every entry in turn.
    std::string buffer(1 << 16, '\0');
    for (int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<uint64_t>(i);
        std::string name;
        try {
            name = Archive->Name(index);
        } catch (const EZip& e) {
            throw unreadable("its entry " + std::to_string(i + 1) + " cannot be read: " + e.what());
        }
        if (!name.empty() && name.back() == '/') continue; // a folder of a hand-made archive
        const size_t slash = name.find('/');
        // The first step of the name is the book folder and the rest is the file inside it:
        // "Novel.aqproj/content/ab.txt" gives folder "Novel.aqproj" and relative path
        // "content/ab.txt".
        const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
        const std::string relative = slash == std::string::npos ? std::string() : name.substr(slash + 1);
        // The first file entry fixes Folder, and any later entry under another folder refuses the
        // whole snapshot.
        if (folder.empty() || !SafeRelativePath(relative) || (!Folder.empty() && folder != Folder))
            throw unreadable("its entry " + Quoted(name) + " is not a file of one book folder");
        Folder = folder;
        // Duplicates are found by relative path, so the same file stored under two archive indexes
        // is refused.
        if (!seen.insert(relative).second) throw unreadable("it holds " + Quoted(name) + " twice");

        const bool keep = IsBookText(relative);
        std::string bytes;
        try {
            TZipEntry entry = Archive->Open(index, MaxSnapshotEntryBytes);
            const std::optional<uint64_t> claimed = entry.ClaimedSize();
            // Entries that are not kept are still read to their end so that they are checked, but
            // their bytes are discarded.
            while (const size_t n = entry.Read(buffer.data(), buffer.size())) {
                if (!keep) continue;
                // kept sums the bytes of all kept texts, so the limit applies to their total
                // rather than to each text.
                kept += n;
                if (kept > MaxSnapshotTextBytes)
                    throw unreadable("its texts unpack to more than " +
                                     std::to_string(MaxSnapshotTextBytes >> 20) + " MiB");
                bytes.append(buffer.data(), n);
            }
            // When the entry states a size, the bytes actually inflated must equal it; a shorter
            // or a longer entry counts as damaged.
            if (claimed && entry.BytesRead() != *claimed)
                throw unreadable("the entry " + Quoted(name) + " is damaged: it holds " +
                                 std::to_string(entry.BytesRead()) + " bytes instead of " +
                                 std::to_string(*claimed));
        } catch (const EZipEntryTooLarge& e) {
            // Reports the per-entry limit that Open was given, in MiB.
            throw unreadable("the entry " + Quoted(name) + " unpacks to more than " +
                             std::to_string(e.Limit >> 20) + " MiB");
        } catch (const EZip& e) {
            throw unreadable("the entry " + Quoted(name) + " is damaged: " + e.what());
        }
        if (keep) texts.emplace(relative, std::move(bytes));
        // Every file, kept or not, is listed for RestoreTo, which reopens it by its index.
        RelativePaths.push_back(relative);
        Indexes.push_back(index);
    }

    const auto structure = texts.find(StructureFile);
    // Without project.xml there is no book, however many texts the archive holds.
    if (structure == texts.end()) throw unreadable("it holds no book (no " + StructureFile + ")");
    Project = std::make_unique<TMsProject>();
    try {
        // LoadFromFiles asks for each text by relative path, and a path missing from texts is
        // answered with null. The answers point into texts, which lives until Read returns.
        Project->LoadFromFiles(structure->second, [&](const std::string& relative) -> const std::string* {
            const auto found = texts.find(relative);
            return found == texts.end() ? nullptr : &found->second;
        });
    } catch (const EMsBackup&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw unreadable("its " + StructureFile + " cannot be read: " + e.what());
    }

    TSnapshotTime time;
    // When the file name does not parse as a snapshot name of this book, NamedTime stays empty.
    if (TryParseSnapshotTime(SnapshotPath, ProjectBaseName(Folder), time)) NamedTime = time;
}

void TSnapshotBook::RestoreTo(const std::string& target) const {
    PlaceNewBookFolder(target, [this](const std::string& hidden) {
        // folders starts with hidden itself, so hidden is never created here, and each deeper
        // folder is made only once, at its first file.
        std::set<std::string> folders{hidden};
        std::string buffer(1 << 16, '\0');
        for (size_t i = 0; i < RelativePaths.size(); ++i) {
            const std::string path = hidden + "/" + RelativePaths[i];
            // For "hidden/content/ab.txt" the folder is "hidden/content".
            const std::string folder = path.substr(0, path.find_last_of('/'));
            if (folders.insert(folder).second) EnsureDir(folder);
            TPlainFileStream out = TPlainFileStream::CreateNew(path);
            try {
                TZipEntry entry = Archive->Open(Indexes[i], MaxSnapshotEntryBytes);
                while (const size_t n = entry.Read(buffer.data(), buffer.size()))
                    out.Write(buffer.data(), n);
            } catch (const EZip& e) {
                // A damaged entry aborts the restore with the same kind of error that Read gives.
                throw EMsSnapshotUnreadable(SnapshotPath, "the entry " +
                                                              Quoted(Folder + "/" + RelativePaths[i]) +
                                                              " is damaged: " + e.what());
            }
            // Each file is flushed and closed before the next one is opened, so at most one output
            // stream is open at a time.
            out.Flush();
            out.Close();
        }
        // Each file is on disk; so are the names that lead to them.
        for (const std::string& folder : folders)
            FlushFolderOf(folder + "/");
    });
    // Without a trailing separator, this names the folder that holds target, where the new
    // folder's own name is recorded.
    FlushFolderOf(ExcludeTrailingSeparator(target));
}

} // namespace aq
