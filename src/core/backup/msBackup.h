// Backup snapshots: checked zip archives of a whole book folder, all kept in
// one backup folder shared by every book, named after the book and the time,
// and thinned out by age so that the folder holds everything recent, one a day
// for a month and one a week before that, never more than the writer's limit.
//
// A snapshot under its final name is always complete and has been read back
// whole: it is written to its name + ".part", every entry is inflated and its
// CRC checked, the file is forced to disk and only then renamed into place.
// Book files are streamed from disk one entry at a time, so memory does not
// grow with the size of the book.
#pragma once

#include "model/msBookLock.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

class TAppSettings;

// Failures of the snapshot routines, with a message for the writer. File
// errors of the safe file routines (EFileError) pass through unchanged.
class EMsBackup : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The book folder is not there: no attempt could succeed, so none is retried.
class EMsBookMissing : public EMsBackup {
public:
    using EMsBackup::EMsBackup;
};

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

// ---- the book's files ---------------------------------------------------------

// One file that goes into a snapshot.
struct TBookFile {
    std::string Path;      // on disk
    std::string EntryName; // "<base>.aqproj/<path relative to the book folder>"
    time_t MTime = 0;      // the file's modification time
    int64_t Size = 0;      // as seen during the walk
    mode_t Mode = 0;       // permission bits, kept for whoever unpacks the snapshot
};

// Every regular file of the book folder and its sub-folders (trash included),
// depth first, each folder's names in byte order; symbolic links to regular
// files inside the book count as the file. Left out: files ending in ".tmp"
// (any case), files named ".DS_Store", anything that is not a regular file
// (FIFOs, sockets, devices: never opened), symbolic links to folders (never
// followed), symbolic links that lead out of the book folder (never read), the
// book's lock and journal (".aqlock", ".aqjournal" at its root) and the folder
// whose canonical path is skipFolder.
std::vector<TBookFile> CollectBookFiles(const std::string& bookFolder, const std::string& skipFolder = {});

// ---- making and checking snapshots --------------------------------------------

// What the full check found: the number of entries and of bytes inflated.
struct TSnapshotCheck {
    int64_t Entries = 0;
    uint64_t Bytes = 0;
};

// Reads the archive through the safe file stream and every entry to its end,
// checking sizes and CRCs: proof that the snapshot can be restored. Throws
// EMsBackup saying what is wrong (or EFileError when the file cannot be read).
TSnapshotCheck VerifySnapshot(const std::string& path);

// One attempt: writes the snapshot of bookFolder made at `time` into
// backupFolder (created when missing; refused inside the book), checks it in
// full and returns its path. The archive is written into a ".part" file of
// this attempt's own and renamed to the first free name of its second.
// A failed attempt removes its ".part" file and leaves every earlier snapshot
// as it was; a failed check is "Snapshot check failed; no snapshot was kept".
std::string CreateSnapshotOnce(const std::string& bookFolder, const std::string& backupFolder,
                               TSnapshotTime time);

// Called between attempts with the delay before the next one and the reason
// the last one failed; the default sleeps. Tests pass their own.
using TRetryWait = std::function<void(int delayMs, const std::string& reason)>;
void SleepBeforeRetry(int delayMs, const std::string& reason);

// Clears stale ".part" files of this book's earlier snapshots, then makes up to
// three attempts, waiting 400 ms after the first failure and 800 ms after the
// second. A missing book folder is not retried, and a backup folder that is the
// book folder or lies inside it is refused before any attempt. Throws the last
// failure, after removing the backup folders that the attempts created (when
// they are still empty). Each attempt reads the book in a Reading() section of
// `lock` when it holds the book (the caller's own token), else of a reading
// lock of its own.
std::string CreateSnapshot(const std::string& bookFolder, const std::string& backupFolder, TSnapshotTime time,
                           const TRetryWait& wait = SleepBeforeRetry, const TBookLock& lock = {});

// Removes "<base> <stamp>.zip.part" files (with or without the process's tag
// before ".part") left by interrupted snapshots of this book; returns how
// many. Those of attempts still under way, and other books' files, are left alone.
int ClearStaleParts(const std::string& backupFolder, const std::string& baseName);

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

// ---- the backup folder setting --------------------------------------------------

// Why backupFolder cannot hold snapshots, or empty when it can: it must not be
// a book folder or lie inside one (the open book's or any other "*.aqproj" or
// "*.msproj"), or every snapshot would hold the earlier ones. Compares
// canonical paths, so links and ".." do not hide it. For the Settings dialog.
std::string BackupFolderRefusal(const std::string& backupFolder, const std::string& bookFolder);

// ---- a whole backup ----------------------------------------------------------------

struct TBackupOutcome {
    std::string Snapshot;     // the new snapshot's path; empty when none was made
    std::string Failure;      // why no snapshot was made (SilentBackup only)
    int Pruned = 0;           // older snapshots deleted
    std::string PruneProblem; // what went wrong while pruning; the snapshot is good all the same
    bool Made() const { return !Snapshot.empty(); }
};

// A checked snapshot into backupFolder, then pruning with the default policy
// limited to `keep` snapshots (0 = no limit). Throws when no snapshot was made;
// a pruning problem is only reported in the outcome.
TBackupOutcome BackupBook(const std::string& bookFolder, const std::string& backupFolder, int32_t keep,
                          TSnapshotTime now, const TRetryWait& wait = SleepBeforeRetry,
                          const TBookLock& lock = {});

// BackupBook into the settings' backup folder with their Keep, never throwing:
// what the window runs before it changes a whole book (first-line marks), which
// it must only do when Made() is true, and otherwise tell the writer Failure.
[[nodiscard]] TBackupOutcome SilentBackup(const std::string& bookFolder, const TAppSettings& settings,
                                          TSnapshotTime now, const TBookLock& lock = {}) noexcept;
