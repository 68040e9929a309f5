/*
 * Makes a whole backup of a book: a snapshot first, then older snapshots pruned with the default
 * policy, capped at the caller's keep count. If the snapshot fails, BackupBook throws and nothing
 * is pruned. A pruning failure only fills PruneProblem, so the new snapshot is still reported.
 * SilentBackup wraps BackupBook for callers that must not see exceptions and turns any failure
 * into Failure with an empty Snapshot.
 */
#include "msBackup.h"

#include "settings/msSettings.h"

#include <new>

namespace aq {

// ---- a whole backup ----------------------------------------------------------------------

TBackupOutcome BackupBook(const std::string& bookFolder, const std::string& backupFolder, int32_t keep,
                          TSnapshotTime now, const TRetryWait& wait, const TBookLock& lock) {
    TBackupOutcome outcome;
    // If this throws, BackupBook stops here, so no older snapshot is deleted without a new one in
    // place.
    outcome.Snapshot = CreateSnapshot(bookFolder, backupFolder, now, wait, lock);
    TMsPrunePolicy policy = DefaultPrunePolicy();
    policy.MaxKeep = keep;
    try {
        std::vector<std::string> problems;
        outcome.Pruned = PruneSnapshots(backupFolder, ProjectBaseName(bookFolder), policy, now,
                                        outcome.Snapshot, &problems);
        if (!problems.empty()) {
            outcome.PruneProblem = problems.front();
            // Keeps only the first problem's text plus a count: three problems give "<first> (and
            // 2 more)".
            if (problems.size() > 1)
                outcome.PruneProblem += " (and " + std::to_string(problems.size() - 1) + " more)";
        }
    } catch (const std::bad_alloc&) {
        outcome.PruneProblem = "Not enough memory to clear out older snapshots";
    } catch (const std::exception& e) {
        outcome.PruneProblem = e.what();
    }
    return outcome;
}

TBackupOutcome SilentBackup(const std::string& bookFolder, const TAppSettings& settings, TSnapshotTime now,
                            const TBookLock& lock) noexcept {
    try {
        return BackupBook(bookFolder, settings.BackupFolderInUse(), settings.Keep, now, SleepBeforeRetry,
                          lock);
    } catch (const std::exception& e) {
        // Snapshot stays empty, so Made() is false and the caller reports Failure.
        TBackupOutcome failed;
        failed.Failure = e.what();
        return failed;
    } catch (...) {
        TBackupOutcome failed;
        failed.Failure = "The backup could not be made";
        return failed;
    }
}

} // namespace aq
