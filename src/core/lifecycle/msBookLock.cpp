#include "msBookLock.h"

#include "model/msSafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Q(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

std::string RuntimeFolder() {
    // Asked directly rather than through Qt, which warns on standard error when
    // the variable is missing: aqtool's error output is for the writer.
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (xdg && *xdg == '/' && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        return xdg;
    // Without one, the user's own folder under the temporary folder.
    try {
        return UserTempFolder();
    } catch (const EFileError&) {
        return QDir::tempPath().toStdString();
    }
}

TBookLock::TBookLock() = default;
TBookLock::~TBookLock() = default;
TBookLock::TBookLock(TBookLock&&) noexcept = default;
TBookLock& TBookLock::operator=(TBookLock&&) noexcept = default;

std::string TBookLock::LockPath(const std::string& bookFolder) {
    const QFileInfo info(Q(bookFolder));
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) canonical = info.absoluteFilePath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return RuntimeFolder() + "/alderquill-book-" + key.toStdString() + ".lock";
}

bool TBookLock::Acquire(const std::string& bookFolder) {
    if (Holds(bookFolder)) return true;
    const std::string path = LockPath(bookFolder);
    auto lock = std::make_unique<QLockFile>(Q(path));
    lock->setStaleLockTime(0); // a lock left by a crash is stale once its process is gone
    if (!lock->tryLock(0)) return false;
    Release();
    Lock = std::move(lock);
    LockFilePath = path;
    return true;
}

void TBookLock::Release() {
    if (Lock) Lock->unlock();
    Lock.reset();
    LockFilePath.clear();
}

bool TBookLock::Holds(const std::string& bookFolder) const {
    return Lock && LockFilePath == LockPath(bookFolder);
}
