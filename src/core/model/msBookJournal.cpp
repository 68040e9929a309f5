#include "msBookJournal.h"

#include "msPaths.h"
#include "msSafeFile.h"
#include "msText.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace aq {

const char* const JournalFileName = ".aqjournal";

namespace {

const std::string Heading = "Alderquill save journal 1";
const char* const LockFileName = ".aqlock";
// A journal lists a few files per changed item; this is far beyond any book.
constexpr int64_t LargestJournal = 64 << 20;

// A path that stays inside the book by its name alone: relative, each folder
// named, no "." or "..", no control characters, and neither of the book's own
// dot-files.
bool IsPlainBookPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    for (const unsigned char c : path)
        if (c < 0x20 || c == 0x7f) return false;
    for (const std::string& part : SplitAt(path, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    return path != JournalFileName && path != LockFileName;
}

std::string Hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

template <typename T> bool ReadNumber(const std::string& text, T& value, int base = 10) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string ParentOf(const std::string& path) {
    return path.substr(0, path.find_last_of('/'));
}

// Whether the folder that will hold path is the book or lies below it, links
// resolved: a journal must not move files through a linked folder to elsewhere.
bool StaysInBook(const std::string& canonicalBook, const std::string& path) {
    const std::string folder = CanonicalPath(ParentOf(path));
    return !folder.empty() && (folder == canonicalBook || IsBelowFolder(folder, canonicalBook));
}

// The prepared file still holds the bytes the journal names.
bool StillPrepared(const std::string& path, const TJournalEntry& entry) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (static_cast<uint64_t>(st.st_size) != entry.Size) return false;
    return JournalCrc(ReadFileBytes(path)) == entry.Crc;
}

TJournalOutcome Discard(const std::string& bookFolder) {
    RemoveJournal(bookFolder);
    return joDiscarded;
}

} // namespace

uint32_t JournalCrc(const std::string& bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    for (size_t done = 0; done < bytes.size();) {
        const size_t chunk = std::min<size_t>(bytes.size() - done, 1u << 30);
        crc = crc32(crc, data + done, static_cast<uInt>(chunk));
        done += chunk;
    }
    return static_cast<uint32_t>(crc);
}

std::string JournalText(const std::vector<TJournalEntry>& entries) {
    std::string text = Heading + "\n";
    for (const TJournalEntry& e : entries) {
        for (const std::string* path : {&e.Prepared, &e.Target})
            if (!IsPlainBookPath(*path))
                throw EFileError("A save cannot list the file " + Quoted(*path) + " in its journal.");
        text += std::to_string(e.Size) + "\t" + Hex8(e.Crc) + "\t" + e.Prepared + "\t" + e.Target + "\n";
    }
    return text + "end\t" + std::to_string(entries.size()) + "\t" + Hex8(JournalCrc(text)) + "\n";
}

bool ParseJournal(const std::string& text, std::vector<TJournalEntry>& entries) {
    entries.clear();
    // The last line: "end", the count and the CRC of everything before it.
    if (text.size() < 2 || text.back() != '\n') return false;
    const size_t lastStart = text.rfind('\n', text.size() - 2) + 1; // npos + 1 == 0
    const std::vector<std::string> last = SplitAt(text.substr(lastStart, text.size() - 1 - lastStart), '\t');
    const std::string body = text.substr(0, lastStart);
    size_t count = 0;
    uint32_t crc = 0;
    if (last.size() != 3 || last[0] != "end" || !ReadNumber(last[1], count) || last[2].size() != 8 ||
        !ReadNumber(last[2], crc, 16) || crc != JournalCrc(body))
        return false;
    std::vector<std::string> lines = SplitAt(body, '\n');
    lines.pop_back(); // after the body's last LF
    if (lines.empty() || lines.front() != Heading || lines.size() - 1 != count) return false;
    std::vector<TJournalEntry> read;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitAt(lines[i], '\t');
        TJournalEntry e;
        if (fields.size() != 4 || !ReadNumber(fields[0], e.Size) || fields[1].size() != 8 ||
            !ReadNumber(fields[1], e.Crc, 16) || !IsPlainBookPath(fields[2]) || !IsPlainBookPath(fields[3]))
            return false;
        e.Prepared = fields[2];
        e.Target = fields[3];
        read.push_back(std::move(e));
    }
    entries = std::move(read);
    return true;
}

std::string JournalPath(const std::string& bookFolder) {
    return ExcludeTrailingSeparator(bookFolder) + "/" + JournalFileName;
}

bool JournalExists(const std::string& bookFolder) {
    return PathExists(JournalPath(bookFolder));
}

void WriteJournal(const std::string& bookFolder, const std::vector<TJournalEntry>& entries) {
    const std::string text = JournalText(entries);
    TPlainFileStream out = TPlainFileStream::CreateNew(JournalPath(bookFolder));
    out.WriteString(text);
    out.Close();
}

void RemoveJournal(const std::string& bookFolder) {
    const std::string path = JournalPath(bookFolder);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        const int err = errno;
        throw EFileError(FileErrorText("Could not remove " + Quoted(path), err));
    }
}

TJournalOutcome FinishJournal(const std::string& bookFolder) {
    const std::string book = ExcludeTrailingSeparator(bookFolder);
    const std::string path = JournalPath(book);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return joNone;
    // Anything but a plain file of a sane size was never a journal of ours.
    if (!S_ISREG(st.st_mode) || st.st_size > LargestJournal) return Discard(book);
    std::vector<TJournalEntry> entries;
    if (!ParseJournal(ReadFileBytes(path), entries)) return Discard(book);
    const std::string canonicalBook = CanonicalPath(book);
    for (const TJournalEntry& e : entries)
        if (!StaysInBook(canonicalBook, book + "/" + e.Prepared) ||
            !StaysInBook(canonicalBook, book + "/" + e.Target))
            return Discard(book);

    std::vector<std::string> folders;
    for (const TJournalEntry& e : entries) {
        // A prepared file that is gone was renamed before the save was cut short.
        const std::string prepared = book + "/" + e.Prepared;
        if (!StillPrepared(prepared, e)) continue;
        const std::string target = book + "/" + e.Target;
        RenameFile(prepared, target);
        if (std::find(folders.begin(), folders.end(), ParentOf(target)) == folders.end())
            folders.push_back(ParentOf(target));
    }
    for (const std::string& folder : folders)
        FlushFolderOf(folder + "/");
    RemoveJournal(book);
    return joFinished;
}

} // namespace aq
