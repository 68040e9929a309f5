// The names of backup snapshots and their thinning out: each snapshot is
// named after its book and the time it was made, all of them kept in one
// backup folder shared by every book; the pruning keeps everything recent, one
// a day for a month and one a week before that, never more than the writer's
// limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace aq {

// Failures of the snapshot routines, with a message for the writer. File
// errors of the safe file routines (EFileError) pass through unchanged.
class EMsBackup : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The most snapshots of one book named within one second: " 2" to " 999".
constexpr int MaxSnapshotSequence = 999;

// ---- times and names --------------------------------------------------------

// A wall-clock time in the writer's own time zone, to the second: what
// snapshot names record and what the pruning policy compares.
using TSnapshotTime = std::chrono::local_seconds;

TSnapshotTime LocalNow();
TSnapshotTime MakeSnapshotTime(int year, int month, int day, int hour, int minute, int second);

// The book folder's last component without its extension: "Novel" for
// ".../Novel.aqproj/" and for ".../Novel.msproj", so that a book still finds
// its snapshots after its folder was renamed.
std::string ProjectBaseName(const std::string& folder);
// "<base> yyyy-mm-dd hhnnss.zip", e.g. "Novel 2026-03-02 140509.zip". A later
// snapshot of the same second is put in place as "<base> <stamp> 2.zip", then
// " 3" and so on.
std::string SnapshotFileName(const std::string& baseName, TSnapshotTime time);
// Whether the last component of fileOrPath is a snapshot of this book (exact
// base name, a valid date and time, an optional " 2", " 3"..., ".zip" in any
// case); its time when it is.
bool TryParseSnapshotTime(const std::string& fileOrPath, const std::string& baseName, TSnapshotTime& time);
// The same, with the snapshot's place among those of its second: 1 without a
// number, else the number.
bool TryParseSnapshotName(const std::string& fileOrPath, const std::string& baseName, TSnapshotTime& time,
                          int& sequence);

// ---- listing and pruning ------------------------------------------------------

// The pruning policy; see DefaultPrunePolicy for the usual values.
struct TMsPrunePolicy {
    // Every snapshot younger than this many hours is kept.
    int32_t RecentHours;
    // Among older ones younger than this many days, the newest of each calendar day.
    int32_t DailyDays;
    // Among older ones still, the newest of each Saturday-to-Friday week while
    // younger than this many weeks; 0 = however old.
    int32_t WeeklyWeeks;
    // The newest this many are always kept.
    int32_t KeepNewest;
    // At most this many are kept in all; 0 = no limit (the Keep setting).
    int32_t MaxKeep;
};

// 24 hours, 30 days, weeks without limit, the 10 newest, no maximum.
TMsPrunePolicy DefaultPrunePolicy();

// Full paths of this book's snapshots in backupFolder (regular files only),
// newest first; snapshots of the same second by name. Empty when the folder is
// missing; throws EMsBackup when it cannot be read.
std::vector<std::string> ListSnapshots(const std::string& backupFolder, const std::string& baseName);

// Deletes the snapshots the policy does not keep and returns how many were
// deleted. justMade, when given, is counted first and never deleted, whatever
// the dates of the others (a clock once set wrong can date older snapshots in
// the future). A deletion that fails is skipped; its reason is added to
// problems when given.
int PruneSnapshots(const std::string& backupFolder, const std::string& baseName, const TMsPrunePolicy& policy,
                   TSnapshotTime now, const std::string& justMade = {},
                   std::vector<std::string>* problems = nullptr);

} // namespace aq
