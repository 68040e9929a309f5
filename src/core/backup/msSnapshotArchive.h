// Writing and checking a backup snapshot: a zip archive of a whole book folder.
//
// A snapshot under its final name is always complete and has been read back
// whole: it is written to its name + ".part", every entry is inflated and its
// CRC checked, the file is forced to disk and only then renamed into place.
// Book files are streamed from disk one entry at a time, so memory does not
// grow with the size of the book.
#pragma once

#include "backup/msSnapshotPruning.h"
#include "model/msBookLock.h"

#include <ctime>
#include <functional>
#include <sys/types.h>

namespace aq {

// The book folder is not there: no attempt could succeed, so none is retried.
class EMsBookMissing : public EMsBackup {
public:
    using EMsBackup::EMsBackup;
};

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

// ---- the backup folder setting --------------------------------------------------

// Why backupFolder cannot hold snapshots, or empty when it can: it must not be
// a book folder or lie inside one (the open book's or any other "*.aqproj" or
// "*.msproj"), or every snapshot would hold the earlier ones. Compares
// canonical paths, so links and ".." do not hide it. For the Settings dialog.
std::string BackupFolderRefusal(const std::string& backupFolder, const std::string& bookFolder);

} // namespace aq
