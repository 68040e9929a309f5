#include "SingleInstance.h"

#include "base/QtEdge.h"
#include "model/msSafeFile.h"
#include "model/msTempFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace aq;

namespace {

constexpr int AnswerWithinMs = 2000;

// The user's runtime folder (XDG_RUNTIME_DIR), or the user's own temporary
// folder without one. Asked directly rather than through Qt, which warns on
// standard error when the variable is missing.
std::string RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (xdg && *xdg == '/' && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        return xdg;
    try {
        return UserTempFolder();
    } catch (const EFileError&) {
        return QDir::tempPath().toStdString();
    }
}

QString CurrentDisplay() {
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    return QGuiApplication::platformName() + ":" +
           (display.isEmpty() ? qEnvironmentVariable("DISPLAY") : display);
}

} // namespace

QString InstanceSocketPath(const QString& settingsFolder, const QString& display) {
    const QByteArray key =
        QCryptographicHash::hash((settingsFolder + '\n' + display).toUtf8(), QCryptographicHash::Sha1)
            .toHex();
    return QString::fromStdString(RuntimeFolder()) + "/alderquill-" + QString::fromLatin1(key.left(16)) +
           ".socket";
}

bool ForwardToRunningCopy(const QString& settingsFolder) {
    QLocalSocket socket;
    socket.connectToServer(InstanceSocketPath(settingsFolder, CurrentDisplay()));
    if (!socket.waitForConnected(AnswerWithinMs)) return false;
    socket.write("show\n");
    // The running copy answers once it has come forward; a hung one does not,
    // and this copy then starts on its own.
    if (!socket.waitForBytesWritten(AnswerWithinMs) || !socket.waitForReadyRead(AnswerWithinMs)) return false;
    std::printf("Alderquill is already running; its window has been brought to the front.\n");
    std::fflush(stdout);
    return true;
}

void ListenForOtherCopies(QWidget* window, const QString& settingsFolder) {
    const QString path = InstanceSocketPath(settingsFolder, CurrentDisplay());
    auto* server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        // A socket left by a crashed copy: nobody answered, so its name is free to take.
        QLocalServer::removeServer(path);
        if (!server->listen(path)) return;
    }
    GuardedConnect(
        server, &QLocalServer::newConnection, window, "Could not come to the front:", [server, window] {
            while (QLocalSocket* socket = server->nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                GuardedConnect(socket, &QLocalSocket::readyRead, socket,
                               "Could not come to the front:", [socket, window] {
                                   socket->readAll();
                                   window->showNormal();
                                   window->raise();
                                   window->activateWindow();
                                   socket->write("ok\n");
                                   socket->flush();
                               });
            }
        });
}
