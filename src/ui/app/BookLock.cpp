/*
 * Keeps two copies from working on one book and lets a second start wake the first. LockPath
 * hashes the book's canonical path into a fixed-length hex file name in the runtime folder.
 * Acquire takes a QLockFile without waiting and swaps it for any lock held. ForwardToRunningCopy
 * and ListenForOtherCopies meet on a local socket named per user.
 */
#include "BookLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>
#include <unistd.h>

namespace {

QString RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Falls back to the temp folder when the platform gives no runtime location.
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

QString ServerName() {
    // The user id makes the name per user, so copies run by different users never reach each
    // other.
    return "alderquill-" + QString::number(::getuid());
}

} // namespace

QString TBookLock::LockPath(const QString& bookFolder) {
    QString canonical = QFileInfo(bookFolder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the absolute path stands in.
    if (canonical.isEmpty()) canonical = QFileInfo(bookFolder).absoluteFilePath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return RuntimeFolder() + "/alderquill-book-" + QString::fromLatin1(key) + ".lock";
}

bool TBookLock::Acquire(const QString& bookFolder) {
    // Holding this book already succeeds without a second lock file.
    if (Holds(bookFolder)) return true;
    auto lock = std::make_unique<QLockFile>(LockPath(bookFolder));
    lock->setStaleLockTime(0); // a lock left by a crash is stale once its process is gone
    if (!lock->tryLock(0)) return false;
    // The old lock goes only after the new one is taken, so a refused open keeps the current book
    // locked.
    Release();
    Lock = std::move(lock);
    LockFile = LockPath(bookFolder);
    return true;
}

void TBookLock::Release() {
    if (Lock) Lock->unlock();
    Lock.reset();
    LockFile.clear();
}

bool TBookLock::Holds(const QString& bookFolder) const {
    return Lock && LockFile == LockPath(bookFolder);
}

bool ForwardToRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    // No server answering within 500 ms means no running copy, and this copy goes on starting.
    if (!socket.waitForConnected(500)) return false;
    socket.write("show\n");
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

void ListenForOtherCopies(QWidget* window) {
    auto* server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(ServerName())) {
        // A server left by a crashed copy: nobody answered, so its name is free to take.
        QLocalServer::removeServer(ServerName());
        if (!server->listen(ServerName())) return;
    }
    QObject::connect(server, &QLocalServer::newConnection, window, [server, window] {
        // The message is not read: any connection brings the window forward, and each socket
        // deletes itself on disconnect.
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    });
}
