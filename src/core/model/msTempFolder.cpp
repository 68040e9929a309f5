#include "msTempFolder.h"

#include "msPaths.h"
#include "msSafeFile.h"
#include "msText.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace aq {

std::string UserTempFolder() {
    const uid_t uid = ::getuid();
    const std::string folder =
        ExcludeTrailingSeparator(QDir::tempPath().toStdString()) + "/Alderquill-" + std::to_string(uid);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        const int err = errno;
        throw EFileError(FileErrorText("Could not create folder " + Quoted(folder), err));
    }
    // Opened without following a link, then judged by what was opened, so the
    // folder cannot be swapped between the check and the use.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw EFileError("The temporary folder " + Quoted(folder) + " is not a folder of your own.");
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
                      ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!ours) throw EFileError("The temporary folder " + Quoted(folder) + " is not a folder of your own.");
    return folder;
}

} // namespace aq
