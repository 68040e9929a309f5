// What the book's files on disk were when this process last read or wrote
// them, so that a change made elsewhere (another machine through a synced
// folder, another editor) is noticed before it could be written over.
//
// A file is known by its fingerprint: device, inode, size and modification
// time. Sync tools replace a file through a new inode, editors that write in
// place move its modification time; either changes the fingerprint. A
// fingerprint that differs is only a hint: the file's bytes are compared with
// the CRC of what was last read or written before anything counts as changed,
// so that a touch, a chmod or a backup tool's hard link changes nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace aq {

struct TFileStamp {
    bool Exists = false;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0; // nanoseconds since the epoch

    bool operator==(const TFileStamp&) const = default;
};

// The fingerprint of whatever is at path, without following a link (Exists
// false when nothing is there).
TFileStamp StampOf(const std::string& path);
// The fingerprint of an open file.
TFileStamp StampOfOpen(int fd);
// The CRC the state keeps of a file's bytes.
uint32_t ContentCrc(const std::string& bytes);

// How a file known to the state stands on disk now.
enum TDiskChange {
    dcSame,    // as this process left it (or only its fingerprint moved)
    dcChanged, // other bytes than this process last read or wrote
    dcRemoved, // gone, where this process had left a file
};

// What to do with an item's file changed on disk, by whether the writer has
// changed the item here since it was loaded or saved.
enum TItemAction {
    iaNothing,
    iaReload,    // take the text from disk into the item
    iaKeepBoth,  // keep the writer's text; the text from disk becomes an item of its own
    iaWriteBack, // the file is gone: write the text in memory again at the next save
};
TItemAction ItemActionFor(TDiskChange change, bool changedHere);

// The files of one book, by their paths relative to its folder ("project.xml",
// "content/<id>.txt"). Only files the book reads and writes are known.
class TDiskState {
public:
    struct TKnown {
        TFileStamp Stamp;
        uint32_t Crc = 0; // of the bytes; 0 for a missing file
        // The bytes a save of this process prepared for the file when it
        // failed (or was cut short) before it could say whether they are in
        // place: the file holding them is no change from elsewhere.
        bool Pending = false;
        uint32_t PendingCrc = 0;
    };

    void Clear() { Files.clear(); }
    // The file as it was read (stamp taken before the read) or written.
    void Record(const std::string& relative, const TFileStamp& stamp, const std::string& bytes);
    // The bytes a save of this process put in place or not: it failed.
    void RecordPending(const std::string& relative, const std::string& bytes);
    void Forget(const std::string& relative) { Files.erase(relative); }
    // What another state knows of the same file (a book read from the same folder).
    void Adopt(const std::string& relative, const TKnown& known) { Files[relative] = known; }
    // Null for a file never read or written.
    const TKnown* Known(const std::string& relative) const;
    // What this process expects at the path: the known stamp, or nothing
    // there; a file that holds the bytes of a failed save of this process is
    // taken as it is now.
    TFileStamp Expected(const std::string& folder, const std::string& relative);

    // How the known file stands now; now and bytes then hold what is on disk
    // (bytes empty when removed). A file whose fingerprint moved but whose
    // bytes did not is taken as the new fingerprint and counts as the same.
    // Anything else is only recorded once the caller has brought it in.
    TDiskChange Look(const std::string& folder, const std::string& relative, TFileStamp& now,
                     std::string& bytes);

private:
    std::map<std::string, TKnown> Files;
};

} // namespace aq
