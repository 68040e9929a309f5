#include "msBookLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace {

QString Q(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

std::string RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder.toStdString();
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
