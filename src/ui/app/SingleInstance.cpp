#include "SingleInstance.h"

#include "QtEdge.h"
#include "lifecycle/msBookLock.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <cstdio>

namespace {

constexpr int AnswerWithinMs = 2000;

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
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, window] {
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
