#include "msPlatform.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int RenameNoReplace(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno == EINVAL) errno = ENOSYS; // a file system without the flag
    return -1;
#elif defined(__APPLE__)
    if (::renamex_np(from, to, RENAME_EXCL) == 0) return 0;
    if (errno == ENOTSUP) errno = ENOSYS;
    return -1;
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

int SyncFileSystem(int fd) {
#if defined(__linux__)
    return ::syncfs(fd);
#elif defined(__APPLE__)
    // Asks the drive itself to write out its cache, not only the kernel.
    return ::fcntl(fd, F_FULLFSYNC) == -1 ? -1 : 0;
#else
    (void)fd;
    ::sync();
    return 0;
#endif
}
