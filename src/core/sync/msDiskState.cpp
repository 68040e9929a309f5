/*
 * Fingerprints files with lstat or fstat and keeps, per relative path, the last known stamp and
 * content CRC. Look reads a file only when its stamp differs from the known one. Bytes that match
 * the known CRC, or those of a failed save recorded by RecordPending, make the new stamp the known
 * one. Expected refreshes a pending entry through Look before returning its stamp.
 */
#include "msDiskState.h"

#include "model/msBookJournal.h"
#include "model/msSafeFile.h"

#include <sys/stat.h>

namespace aq {

namespace {
TFileStamp StampFrom(const struct stat& st) {
    TFileStamp stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<uint64_t>(st.st_dev);
    stamp.Inode = static_cast<uint64_t>(st.st_ino);
    stamp.Size = static_cast<int64_t>(st.st_size);
    // Seconds are scaled to nanoseconds before the fraction is added, e.g. 3 s and 5 ns give
    // 3000000005.
    stamp.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return stamp;
}
} // namespace

TFileStamp StampOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return StampFrom(st);
}

TFileStamp StampOfOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return StampFrom(st);
}

uint32_t ContentCrc(const std::string& bytes) {
    return JournalCrc(bytes);
}

TItemAction ItemActionFor(TDiskChange change, bool changedHere) {
    switch (change) {
    case dcSame:
        return iaNothing;
    case dcChanged:
        return changedHere ? iaKeepBoth : iaReload;
    case dcRemoved:
        return iaWriteBack;
    }
    return iaNothing;
}

void TDiskState::Record(const std::string& relative, const TFileStamp& stamp, const std::string& bytes) {
    // Assigning a fresh TKnown also clears any Pending mark.
    Files[relative] = {stamp, stamp.Exists ? ContentCrc(bytes) : 0};
}

const TDiskState::TKnown* TDiskState::Known(const std::string& relative) const {
    const auto at = Files.find(relative);
    return at == Files.end() ? nullptr : &at->second;
}

void TDiskState::RecordPending(const std::string& relative, const std::string& bytes) {
    // An unknown path gets an entry with a missing-file stamp, so Look can still accept the
    // pending bytes later.
    TKnown& known = Files[relative];
    known.Pending = true;
    known.PendingCrc = ContentCrc(bytes);
}

TFileStamp TDiskState::Expected(const std::string& folder, const std::string& relative) {
    const auto at = Files.find(relative);
    if (at == Files.end()) return {};
    if (at->second.Pending) {
        TFileStamp now;
        std::string bytes;
        Look(folder, relative, now, bytes);
    }
    return at->second.Stamp;
}

TDiskChange TDiskState::Look(const std::string& folder, const std::string& relative, TFileStamp& now,
                             std::string& bytes) {
    bytes.clear();
    now = {};
    const auto at = Files.find(relative);
    // An unknown path is never reported as changed. A matching stamp returns without a read.
    if (at == Files.end()) return dcSame;
    TKnown& known = at->second;
    const std::string path = folder + "/" + relative;
    // Stamped before the read: a change landing during the read moves the
    // stamp again, and is seen next time.
    now = StampOf(path);
    if (now == known.Stamp) return dcSame;
    // A file missing now counts as removed only if it existed when last recorded.
    if (!now.Exists) return known.Stamp.Exists ? dcRemoved : dcSame;
    bytes = ReadFileBytes(path);
    const uint32_t crc = ContentCrc(bytes);
    if ((known.Stamp.Exists && crc == known.Crc) || (known.Pending && crc == known.PendingCrc)) {
        // Adopting the new stamp also clears Pending.
        known = {now, crc};
        return dcSame;
    }
    return dcChanged;
}

} // namespace aq
