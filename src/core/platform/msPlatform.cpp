/*
 * Wraps the Linux and macOS calls for atomic renames, file-system syncs and one-byte locks. Each
 * wrapper reports a missing capability as ENOSYS, so callers can pick their own fallback.
 */
#include "msPlatform.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace aq {

int RenameNoReplace(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    // AT_FDCWD resolves relative paths against the current directory, as rename does.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno == EINVAL) errno = ENOSYS; // a file system without the flag
    return -1;
#elif defined(__APPLE__)
    if (::renamex_np(from, to, RENAME_EXCL) == 0) return 0;
    // macOS reports a file system without exclusive rename as ENOTSUP, which is mapped like
    // Linux's EINVAL.
    if (errno == ENOTSUP) errno = ENOSYS;
    return -1;
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

int RenameExchange(const char* a, const char* b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0) return 0;
    if (errno == EINVAL || errno == EOPNOTSUPP) errno = ENOSYS; // a file system without the flag
    return -1;
#elif defined(__APPLE__)
    if (::renamex_np(a, b, RENAME_SWAP) == 0) return 0;
    if (errno == ENOTSUP) errno = ENOSYS;
    return -1;
#else
    (void)a;
    (void)b;
    errno = ENOSYS;
    return -1;
#endif
}

int SyncFileSystem(int fd) {
#if defined(__linux__)
    // syncfs flushes the whole file system that holds fd, not only that file.
    return ::syncfs(fd);
#elif defined(__APPLE__)
    // Asks the drive itself to write out its cache, not only the kernel.
    return ::fcntl(fd, F_FULLFSYNC) == -1 ? -1 : 0;
#else
    (void)fd;
    ::sync();
    // sync reports no error, so success is assumed.
    return 0;
#endif
}

int LockByte(int fd, long byte, TByteLock kind) {
    struct flock range {};
    range.l_type = kind == blShared ? F_RDLCK : kind == blExclusive ? F_WRLCK : F_UNLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
#if defined(__linux__) && defined(F_OFD_SETLK)
    // OFD locks, where available, are set without waiting, like F_SETLK.
    const int command = F_OFD_SETLK;
#else
    const int command = F_SETLK;
#endif
    for (;;) {
        if (::fcntl(fd, command, &range) == 0) return 0;
        if (errno == EACCES) errno = EAGAIN; // POSIX allows either for a conflict
        // An interrupted call is retried; any other error is returned as it stands.
        if (errno != EINTR) return -1;
    }
}

} // namespace aq
