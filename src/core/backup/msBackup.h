// A whole backup of a book: a checked snapshot (msSnapshotArchive), then the
// older snapshots pruned (msSnapshotPruning), as the window and aqtool run it.
#pragma once

#include "backup/msSnapshotArchive.h"
#include "backup/msSnapshotPruning.h"

#include <cstdint>
#include <string>

namespace aq {

class TAppSettings;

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

} // namespace aq
