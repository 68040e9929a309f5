// One running copy per book: two copies saving the same folder would overwrite
// each other's files and sweep each other's new files into the trash. A lock
// file in the user's runtime folder, named after the book's canonical path,
// marks the copy that has the book open.
#pragma once

#include <memory>
#include <string>

class QLockFile;

class TBookLock {
public:
    TBookLock();
    ~TBookLock();
    TBookLock(TBookLock&&) noexcept;
    TBookLock& operator=(TBookLock&&) noexcept;

    // Takes the lock for the book folder; false when another process holds it.
    bool Acquire(const std::string& bookFolder);
    void Release();
    bool Holds(const std::string& bookFolder) const;

    // Where the lock of a book lives.
    static std::string LockPath(const std::string& bookFolder);

private:
    std::unique_ptr<QLockFile> Lock;
    std::string LockFilePath;
};

// The user's runtime folder (XDG_RUNTIME_DIR), or the temporary folder without one.
std::string RuntimeFolder();
