// A book's snapshots as its history shows them: each with its time, its size
// and the book's word count when it was made, and what changed from one to the
// next.
//
// Listing reads nothing from the snapshots, so thousands of them list at once.
// The word count needs every text of a snapshot; it is counted once per
// snapshot (on a worker, in the window) and kept in a small cache file in the
// settings folder, keyed by the snapshot's name, size and modification time, so
// that a snapshot changed or replaced under the same name is counted again.
// What changed between two snapshots comes from their zip directories alone:
// each text file's size and CRC, read without inflating anything.
#pragma once

#include "backup/msSnapshotPruning.h"

#include <QDateTime>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace aq {

struct TSnapshotEntry {
    std::string Path;
    TSnapshotTime Time{};
    uint64_t Bytes = 0;
    int64_t Modified = 0;         // the file's modification time, nanoseconds since 1970
    std::optional<int32_t> Words; // the book's words then: none while not counted, or when damaged
    bool Damaged = false;         // it cannot be opened; Reason says why
    std::string Reason;
    bool Passing = false; // the reason may pass (a file error, not the file's content): never cached

    bool Known() const { return Words.has_value() || Damaged; }
};

// A snapshot's time as the writer's clock showed it (local time).
QDateTime SnapshotDateTime(TSnapshotTime time);

// This book's snapshots in backupFolder, newest first, as ListSnapshots finds
// them, with their sizes and modification times; none of them is opened.
std::vector<TSnapshotEntry> ListBookSnapshots(const std::string& backupFolder, const std::string& baseName);

// Opens the snapshot in full and sets its word count, or Damaged and the
// reason when it cannot be read.
void CountSnapshot(TSnapshotEntry& entry);

// The cache of word counts: "Snapshot Counts.tsv" in the settings folder.
class TSnapshotCounts {
public:
    static constexpr const char* FileName = "Snapshot Counts.tsv";

    explicit TSnapshotCounts(std::string settingsFolder);
    std::string FilePath() const;

    // Reads the file; a missing one, or a line that is not of its form, is
    // nothing known.
    void Load();
    // Sets the count or the damage from the cache when it knows this file as
    // it is now (same name, size and time); false when it does not.
    bool Fill(TSnapshotEntry& entry) const;
    // Keeps what was found out about a snapshot (unless its reason may pass).
    void Record(const TSnapshotEntry& entry);
    // Writes the file, merged with what is in it now (another process may
    // have counted meanwhile); snapshots of baseName no longer in listing are
    // forgotten. Throws EFileError when it cannot be written.
    void Save(const std::string& baseName, const std::vector<TSnapshotEntry>& listing);

private:
    struct TKnown {
        uint64_t Bytes = 0;
        int64_t Modified = 0;
        std::optional<int32_t> Words;
        std::string Reason; // damaged when Words is empty
    };
    static std::map<std::string, TKnown> Parse(const std::string& text);

    std::string Folder;
    std::map<std::string, TKnown> Known;    // by the snapshot's file name
    std::map<std::string, TKnown> Recorded; // found out by this process since Load
};

// ---- what changed ---------------------------------------------------------------

// Each item's text file in a snapshot, by the item's id: its size and CRC, as
// the zip directory says.
using TSnapshotDigest = std::map<std::string, std::pair<uint64_t, uint32_t>>;

// Reads only the snapshot's directory. Throws EMsSnapshotUnreadable (or
// EFileError) when it cannot be read.
TSnapshotDigest ReadSnapshotDigest(const std::string& path);

// The ids of the items whose text differs between two snapshots, those in
// only one of them included, in id order.
std::vector<std::string> ChangedTexts(const TSnapshotDigest& newer, const TSnapshotDigest& older);

// The versions of one item's text across snapshots given newest first: the
// indexes of the snapshots whose text of the item differs from the next
// older one's (the oldest that holds it counts as a version). Snapshots
// without the item are none.
std::vector<size_t> ItemVersions(const std::vector<TSnapshotDigest>& newestFirst, const std::string& id);

} // namespace aq
