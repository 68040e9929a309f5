// The few file-system calls that differ between Linux and macOS, each with a
// portable fallback, so that the rest of the core is plain POSIX.
#pragma once

namespace aq {

// Renames `from` to `to` only when nothing is at `to`, in one step. 0 on
// success; otherwise -1 with errno set: EEXIST when `to` is taken, ENOSYS when
// this system or file system cannot do it in one step (the caller then falls
// back to a way of its own).
int RenameNoReplace(const char* from, const char* to);

// Swaps the files at `a` and `b` in one step (both must exist). 0 on success;
// otherwise -1 with errno set: ENOSYS when this system or file system cannot
// (network folders among them), ENOENT when either is missing.
int RenameExchange(const char* a, const char* b);

// Forces everything written to the file system holding the open folder `fd`
// to disk. 0 on success, -1 with errno set.
int SyncFileSystem(int fd);

// Locks one byte of an open file, never waiting. On Linux these are
// open-file-description locks: every process on the machine sees them,
// whatever its environment; two opens of the file in one process conflict like
// two processes; the kernel drops them when the last descriptor of that open
// is closed, so also when the process dies. Elsewhere they are POSIX record
// locks, which belong to the process instead. Converting a held lock (shared
// to exclusive or back) is one step. 0 on success; otherwise -1 with errno
// set: EAGAIN when another holds a lock that conflicts.
enum TByteLock { blShared, blExclusive, blUnlock };
int LockByte(int fd, long byte, TByteLock kind);

} // namespace aq
