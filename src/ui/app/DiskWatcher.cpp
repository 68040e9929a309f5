#include "DiskWatcher.h"

#include "base/CommandGate.h"
#include "base/QtEdge.h"
#include "lifecycle/msBookLifecycle.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

using namespace aq;

namespace {
const int SettleMs = 500;
} // namespace

TDiskWatcher::TDiskWatcher(TBookLifecycle& life, TCommandGate& gate, QObject* parent)
    : QObject(parent), Life(life), Gate(gate) {
    Settle.setSingleShot(true);
    Settle.setInterval(SettleMs);
    const char* const context = "Could not bring in the changes made elsewhere:";
    GuardedConnect(&Watcher, &QFileSystemWatcher::directoryChanged, this, context, [this] { Changed(); });
    GuardedConnect(&Watcher, &QFileSystemWatcher::fileChanged, this, context, [this] { Changed(); });
    GuardedConnect(&Settle, &QTimer::timeout, this, context, [this] { LookNow(); });
    GuardedConnect(qApp, &QGuiApplication::applicationStateChanged, this, context,
                   [this](Qt::ApplicationState state) {
                       if (state == Qt::ApplicationActive) Changed();
                   });
}

void TDiskWatcher::Watch(const std::string& folder) {
    if (!Watcher.files().isEmpty()) Watcher.removePaths(Watcher.files());
    if (!Watcher.directories().isEmpty()) Watcher.removePaths(Watcher.directories());
    Folder = folder;
    if (Folder.empty()) return;
    const QString root = QString::fromStdString(Folder);
    QStringList paths{root, root + "/project.xml"};
    for (const char* sub : {"/content", "/notes", "/pictures"})
        paths << root + sub;
    // Folders that are not there yet (pictures/) are picked up at the next look.
    for (const QString& path : paths)
        if (QFileInfo::exists(path)) Watcher.addPath(path);
}

void TDiskWatcher::Changed() {
    if (!Folder.empty()) Settle.start();
}

void TDiskWatcher::LookNow() {
    if (Folder.empty()) return;
    // Never inside a command or a dialog: the book may be in their hands.
    if (Gate.Busy() || QApplication::activeModalWidget()) {
        Settle.start();
        return;
    }
    Life.DiskChanged();
    // A file replaced by a rename is no longer the one watched.
    Watch(Folder);
}
