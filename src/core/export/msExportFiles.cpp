/*
 * Writes export files by creating each one new at its path and writing it whole. For a finished
 * document it also forces a ".part" sibling to disk and atomically renames it over the target.
 * ReplaceWithNewFile calls WriteNewFile on the ".part" path, which in turn relies on
 * CreateNewFile, and then calls PlaceFinishedPart. Each stage unlinks its partial file before
 * rethrowing, so a failure leaves the target as it was.
 */
#include "msExportFiles.h"

#include "export/msExportModel.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace aq {

int CreateNewFile(const std::string& path) {
    struct stat st {};
    // A regular file or link left from an earlier run is unlinked so that O_EXCL can succeed;
    // anything else at the path stays and makes the open fail.
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(path.c_str()); // unlink removes a link itself, never what it points to
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        throw EFCreateError(FileErrorText("Unable to create file " + Quoted(path), err));
    }
    return fd;
}

void WriteNewFile(const std::string& path, const std::string& bytes) {
    const int fd = CreateNewFile(path);
    const char* p = bytes.data();
    size_t left = bytes.size();
    int err = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 would loop for ever, so it is reported as ENOSPC.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // A close error counts only when the writing itself succeeded, and an EINTR from close is not
    // counted as a failure.
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) {
        ::unlink(path.c_str());
        throw EWriteError(FileErrorText("Could not write " + Quoted(path), err));
    }
}

void ReplaceWithNewFile(const std::string& path, const std::string& bytes,
                        const std::function<void()>& beforeRename) {
    const std::string part = path + ".part";
    WriteNewFile(part, bytes); // removes what it wrote when it fails
    PlaceFinishedPart(part, path, beforeRename);
}

std::string SafeFileName(const std::string& title, const std::string& fallback) {
    std::string name = Trim(title);
    for (char& c : name)
        if (std::strchr("\"*/:<>?\\|", c) && c != '\0') c = ' ';
    return Trim(name).empty() ? fallback : name;
}

void PlaceFinishedPart(const std::string& part, const std::string& path,
                       const std::function<void()>& beforeRename) {
    try {
        // The flush comes before the rename so the new bytes are on disk before the file takes the
        // document's name.
        FlushFile(part);
        if (beforeRename) beforeRename();
        AtomicReplaceFile(part, path);
    } catch (...) {
        ::unlink(part.c_str());
        throw;
    }
}

} // namespace aq
