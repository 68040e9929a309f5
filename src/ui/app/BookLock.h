// One running copy per book: two copies saving the same folder would overwrite
// each other's files and sweep each other's new files into the trash. A lock
// file in the user's runtime folder, named after the book's canonical path,
// marks the copy that has the book open.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

class TBookLock {
public:
    // Takes the lock for the book folder; false when another process holds it.
    bool Acquire(const QString& bookFolder);
    void Release();
    bool Holds(const QString& bookFolder) const;

    // Where the lock of a book lives.
    static QString LockPath(const QString& bookFolder);

private:
    std::unique_ptr<QLockFile> Lock;
    QString LockFile; // the lock file's path
};

// A second copy of the application hands its start to the running one (which
// comes to the front) and exits. True when a running copy took it.
bool ForwardToRunningCopy();
// Listens for later copies; each one brings the window to the front.
void ListenForOtherCopies(class QWidget* window);
