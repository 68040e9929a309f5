/*
 * Lists a book's snapshots, counts their words, caches those counts and compares snapshots by the
 * sizes and CRCs of their texts. ListBookSnapshots gives each snapshot file its time, size and
 * modification stamp. TSnapshotCounts fills in word counts from a tab-separated cache file while
 * the size and stamp still match, and CountSnapshot opens the rest. Record gathers new results,
 * and Save merges them into whatever the file holds at that moment before rewriting it.
 * ReadSnapshotDigest reads only an archive's entry information, which ChangedTexts and
 * ItemVersions then compare.
 */
#include "msSnapshotList.h"

#include "history/msSnapshotBook.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"
#include "model/msZip.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace aq {

namespace {

const char* const CountsHeader =
    "# Alderquill: the words of each snapshot, so that listing them reads none again\n";
const char* const DamagedWord = "damaged";

// Only a text that is entirely a number reads: "12" does, while "12x", " 12" and "" do not.
template <typename T> bool ReadNumber(const std::string& text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// A field that cannot be written into a line of the cache (a tab or a line
// break in a book's name): such a snapshot is simply counted again next time.
bool FitsALine(const std::string& text) {
    // A tab would split the line into more fields and a line break into more lines, so Parse would
    // skip or misread it.
    return text.find_first_of("\t\n\r") == std::string::npos;
}

// The id of an item's text file ("content/<id>.txt") in a snapshot entry's name, or empty.
std::string TextIdOf(const std::string& entryName) {
    const size_t slash = entryName.find('/');
    if (slash == std::string::npos) return {};
    const std::string relative = entryName.substr(slash + 1);
    const std::string prefix = "content/", suffix = ".txt";
    // The id must have at least one character: "content/.txt" fails the size check, and
    // "content/ab.txt" gives "ab".
    if (relative.size() <= prefix.size() + suffix.size() || relative.compare(0, prefix.size(), prefix) != 0 ||
        relative.compare(relative.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    const std::string id = relative.substr(prefix.size(), relative.size() - prefix.size() - suffix.size());
    // A name that is not a valid id gives empty, and the entry stays out of the digest.
    return IsValidNodeId(id) ? id : std::string();
}

} // namespace

// ---- listing ------------------------------------------------------------------------

QDateTime SnapshotDateTime(TSnapshotTime time) {
    // The time is split into its day and the seconds within that day: 3725 seconds past midnight
    // gives 01:02:05.
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day ymd{day};
    const auto secs = static_cast<int>((time - day).count());
    return QDateTime(QDate(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                           static_cast<int>(static_cast<unsigned>(ymd.day()))),
                     QTime(secs / 3600, secs / 60 % 60, secs % 60), Qt::LocalTime);
}

std::vector<TSnapshotEntry> ListBookSnapshots(const std::string& backupFolder, const std::string& baseName) {
    std::vector<TSnapshotEntry> entries;
    for (const std::string& path : ListSnapshots(backupFolder, baseName)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue; // gone since the listing
        TSnapshotEntry entry;
        entry.Path = path;
        TryParseSnapshotTime(path, baseName, entry.Time);
        entry.Bytes = static_cast<uint64_t>(st.st_size);
        // The stamp is kept in nanoseconds, so a rewrite within the same second still changes the
        // value the cache compares.
        entry.Modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void CountSnapshot(TSnapshotEntry& entry) {
    // Every result field is cleared first, so an entry that was counted before keeps nothing of
    // its old outcome.
    entry.Words.reset();
    entry.Damaged = entry.Passing = false;
    entry.Reason.clear();
    try {
        entry.Words = TSnapshotBook::Open(entry.Path)->Book().WordCount();
    } catch (const EMsSnapshotUnreadable& e) {
        // Unreadable is a property of the file, so it is stored as damaged, not passing, and can
        // be cached.
        entry.Damaged = true;
        entry.Reason = e.Reason();
    } catch (const std::exception& e) {
        // Unreadable now (a file error, not enough memory): said, not remembered.
        entry.Damaged = entry.Passing = true;
        entry.Reason = e.what();
    }
}

// ---- the cache of counts ----------------------------------------------------------------

TSnapshotCounts::TSnapshotCounts(std::string settingsFolder) : Folder(std::move(settingsFolder)) {}

std::string TSnapshotCounts::FilePath() const {
    return Folder + "/" + FileName;
}

std::map<std::string, TSnapshotCounts::TKnown> TSnapshotCounts::Parse(const std::string& text) {
    std::map<std::string, TKnown> known;
    for (const std::string& line : SplitAt(text, '\n')) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = SplitAt(line, '\t');
        // A line needs exactly five fields: name, bytes and stamp, then either a word count and an
        // empty fifth field or "damaged" and a reason. For example, "a.zip\t100\t5\t320\t" gives
        // 320 words.
        if (fields.size() != 5 || fields[0].empty()) continue;
        TKnown k;
        int32_t words = 0;
        if (!ReadNumber(fields[1], k.Bytes) || !ReadNumber(fields[2], k.Modified)) continue;
        if (fields[3] == DamagedWord && !fields[4].empty())
            k.Reason = fields[4];
        else if (ReadNumber(fields[3], words) && words >= 0 && fields[4].empty())
            k.Words = words;
        else
            continue;
        known[fields[0]] = k;
    }
    return known;
}

void TSnapshotCounts::Load() {
    try {
        Known = Parse(ReadFileBytes(FilePath()));
    } catch (const std::exception&) {
        Known.clear(); // the cache is only a shortcut: without it, snapshots are counted again
    }
}

bool TSnapshotCounts::Fill(TSnapshotEntry& entry) const {
    const auto found = Known.find(ExtractFileName(entry.Path));
    // A cached line counts only while the file's size and stamp are both unchanged; any change
    // makes the snapshot counted again.
    if (found == Known.end() || found->second.Bytes != entry.Bytes ||
        found->second.Modified != entry.Modified)
        return false;
    entry.Words = found->second.Words;
    // A cached line holds either a count or a damage reason, so damaged is simply the absence of a
    // count.
    entry.Damaged = !found->second.Words;
    entry.Reason = found->second.Reason;
    // Passing failures are never recorded, so nothing filled from the cache is passing.
    entry.Passing = false;
    return true;
}

void TSnapshotCounts::Record(const TSnapshotEntry& entry) {
    // Results not yet known and passing failures, such as a file error, are left out, so that the
    // next listing tries again.
    if (!entry.Known() || entry.Passing) return;
    const std::string name = ExtractFileName(entry.Path);
    if (!FitsALine(name) || !FitsALine(entry.Reason)) return;
    TKnown k{entry.Bytes, entry.Modified, entry.Words, entry.Damaged ? entry.Reason : std::string()};
    Known[name] = k;
    // Recorded holds only what this object learned since the last Save, so Save can merge it over
    // the file as it is now.
    Recorded[name] = k;
}

void TSnapshotCounts::Save(const std::string& baseName, const std::vector<TSnapshotEntry>& listing) {
    std::map<std::string, TKnown> merged;
    try {
        // The file is read again rather than trusting Known, so lines written to it since Load are
        // kept.
        merged = Parse(ReadFileBytes(FilePath()));
    } catch (const std::exception&) {
        // Rewritten from what this process knows.
    }
    for (const auto& [name, known] : Recorded)
        merged[name] = known;
    std::set<std::string> listed;
    for (const TSnapshotEntry& entry : listing)
        listed.insert(ExtractFileName(entry.Path));
    std::string text = CountsHeader;
    for (const auto& [name, known] : merged) {
        TSnapshotTime time;
        // Lines that parse as this book's snapshots but are no longer listed are dropped. Lines
        // whose names do not parse that way are kept.
        if (TryParseSnapshotTime(name, baseName, time) && !listed.count(name)) continue;
        // A count is written as "name\t100\t5\t320\t" and a damaged snapshot as
        // "name\t100\t5\tdamaged\treason".
        text += name + "\t" + std::to_string(known.Bytes) + "\t" + std::to_string(known.Modified) + "\t" +
                (known.Words ? std::to_string(*known.Words) + "\t"
                             : std::string(DamagedWord) + "\t" + known.Reason) +
                "\n";
    }
    EnsureDir(Folder);
    AtomicWriteString(FilePath(), text);
    // Known then matches the file just written, and Recorded starts empty again.
    Known = std::move(merged);
    Recorded.clear();
}

// ---- what changed ---------------------------------------------------------------------

TSnapshotDigest ReadSnapshotDigest(const std::string& path) {
    TPlainFileStream in = TPlainFileStream::OpenToRead(path);
    const int64_t size = in.Size();
    // The stream checked that this is a regular file; the archive reads through a descriptor of its own.
    const int fd = ::dup(in.Handle());
    FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        // errno is saved before close can change it. The duplicate descriptor is closed here
        // because no FILE took it.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        throw EFOpenError(FileErrorText("Could not open " + Quoted(path), err));
    }
    std::unique_ptr<TZipReader> archive;
    try {
        archive = TZipReader::OpenFile(file, static_cast<uint64_t>(size));
    } catch (const EZip& e) {
        throw EMsSnapshotUnreadable(path, std::string("it is not a readable zip archive: ") + e.what());
    }
    TSnapshotDigest digest;
    try {
        // Only names and entry information are read; no entry is opened.
        for (int64_t i = 0; i < archive->Count(); ++i) {
            const auto index = static_cast<uint64_t>(i);
            const std::string id = TextIdOf(archive->Name(index));
            if (id.empty()) continue;
            const TZipReader::TEntryInfo info = archive->Info(index);
            // Only content/<id>.txt entries enter the digest; notes and project.xml do not.
            digest[id] = {info.Size, info.Crc};
        }
    } catch (const EZip& e) {
        throw EMsSnapshotUnreadable(path, std::string("its directory cannot be read: ") + e.what());
    }
    return digest;
}

std::vector<std::string> ChangedTexts(const TSnapshotDigest& newer, const TSnapshotDigest& older) {
    std::vector<std::string> changed;
    for (const auto& [id, text] : newer) {
        const auto was = older.find(id);
        // An id whose size or CRC differs, or that is missing from older, counts as changed.
        if (was == older.end() || was->second != text) changed.push_back(id);
    }
    // Ids that exist only in older, meaning texts removed since then, count as changed too.
    for (const auto& [id, text] : older)
        if (!newer.count(id)) changed.push_back(id);
    // The ids from both loops are sorted into one order.
    std::sort(changed.begin(), changed.end());
    return changed;
}

std::vector<size_t> ItemVersions(const std::vector<TSnapshotDigest>& newestFirst, const std::string& id) {
    std::vector<size_t> versions;
    for (size_t i = 0; i < newestFirst.size(); ++i) {
        const auto here = newestFirst[i].find(id);
        if (here == newestFirst[i].end()) continue;
        const bool last = i + 1 == newestFirst.size();
        // The oldest snapshot holding the item has nothing older to compare with, so it always
        // counts as a version.
        if (last) {
            versions.push_back(i);
            continue;
        }
        const auto before = newestFirst[i + 1].find(id);
        // A snapshot counts when the next older one lacks the item or holds a different size or
        // CRC. For digests A, A, B, newest first, the versions are 1 and 2: the oldest snapshot of
        // each distinct text.
        if (before == newestFirst[i + 1].end() || before->second != here->second) versions.push_back(i);
    }
    return versions;
}

} // namespace aq
