// A snapshot opened as a book: the zip archive read into memory, every entry
// inflated and its CRC checked, and the texts loaded into a read-only
// TMsProject. Nothing is extracted to disk until a whole book is restored.
//
// Snapshots are files anybody can put into the backup folder, so every size is
// a limit checked while reading, as for a Word document to import: the file
// itself, the bytes each entry inflates to (counted as they arrive, never taken
// from the archive's own headers), the texts kept in all, and the number of
// entries. A snapshot that breaks a rule or fails a check is refused whole:
// it is never opened half.
#pragma once

#include "backup/msSnapshotPruning.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aq {

class TMsProject;
class TZipReader;

constexpr uint64_t MaxSnapshotFileBytes = uint64_t(1) << 30;    // the .zip file
constexpr uint64_t MaxSnapshotEntryBytes = uint64_t(256) << 20; // any one file, inflated
constexpr uint64_t MaxSnapshotTextBytes = uint64_t(256) << 20;  // project.xml, texts and notes together
constexpr int64_t MaxSnapshotEntries = 100000;

// The snapshot cannot be opened: it is damaged, too large, or holds no book.
// Reason() says why in a few words (the CRC check's own, for a damaged entry),
// what() the whole sentence. It is a property of the file, the same at every
// reading, unlike a file error (EFileError), which may pass.
class EMsSnapshotUnreadable : public EMsBackup {
public:
    EMsSnapshotUnreadable(const std::string& path, const std::string& reason);
    const std::string& Reason() const { return Why; }

private:
    std::string Why;
};

class TSnapshotBook {
public:
    // Reads the snapshot at path; refuses anything but a regular file of at
    // most MaxSnapshotFileBytes.
    static std::unique_ptr<TSnapshotBook> Open(const std::string& path);
    // A snapshot already in memory; path names it in messages.
    static std::unique_ptr<TSnapshotBook> OpenBytes(std::string bytes, const std::string& path);
    ~TSnapshotBook();

    const std::string& Path() const { return SnapshotPath; }
    // The book as the snapshot holds it (no folder: it is never saved).
    const TMsProject& Book() const { return *Project; }
    // The book folder's name inside the archive ("Novel.aqproj").
    const std::string& FolderName() const { return Folder; }
    // The files of the book, relative to its folder, in archive order.
    const std::vector<std::string>& Files() const { return RelativePaths; }
    // The time in the snapshot's name, when its name is one.
    const std::optional<TSnapshotTime>& Time() const { return NamedTime; }

    // Makes a new book folder at target holding exactly the snapshot's files,
    // byte for byte: written into a sibling folder of its own, each file
    // forced to disk, and renamed into place whole. Refused when anything
    // exists at target; nothing is ever written over.
    void RestoreTo(const std::string& target) const;

private:
    TSnapshotBook() = default;
    void Read();

    std::string SnapshotPath;
    std::unique_ptr<TZipReader> Archive; // holds the snapshot's bytes
    std::unique_ptr<TMsProject> Project;
    std::string Folder;
    std::vector<std::string> RelativePaths;
    std::vector<uint64_t> Indexes; // of RelativePaths in the archive
    std::optional<TSnapshotTime> NamedTime;
};

} // namespace aq
