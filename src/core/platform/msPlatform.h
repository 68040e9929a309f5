// The few file-system calls that differ between Linux and macOS, each with a
// portable fallback, so that the rest of the core is plain POSIX.
#pragma once

// Renames `from` to `to` only when nothing is at `to`, in one step. 0 on
// success; otherwise -1 with errno set: EEXIST when `to` is taken, ENOSYS when
// this system or file system cannot do it in one step (the caller then falls
// back to a way of its own).
int RenameNoReplace(const char* from, const char* to);

// Forces everything written to the file system holding the open folder `fd`
// to disk. 0 on success, -1 with errno set.
int SyncFileSystem(int fd);
