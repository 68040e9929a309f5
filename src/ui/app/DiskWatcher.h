// The window's eye on the open book's folder: project.xml and the folders of
// the item files (content/, notes/, pictures/) are watched, and a moment after
// the last change (sync tools write in bursts) the book's lifecycle looks at
// what changed there and brings it in. The window's own saves show up too; the
// lifecycle's fingerprints know them for its own. A look also follows the
// window becoming active again, as the writer may come back from another
// editor whose write the watcher did not see.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <string>

class TCommandGate;

namespace aq {
class TBookLifecycle;
} // namespace aq

class TDiskWatcher : public QObject {
    Q_OBJECT
public:
    TDiskWatcher(aq::TBookLifecycle& life, TCommandGate& gate, QObject* parent = nullptr);

    // Watches the book in folder (empty: none).
    void Watch(const std::string& folder);
    // How long after the last change the look waits.
    void SetSettleDelay(int milliseconds) { Settle.setInterval(milliseconds); }
    // The look that a change starts; now, for tests.
    void LookNow();

private:
    void Changed();

    aq::TBookLifecycle& Life;
    TCommandGate& Gate;
    QFileSystemWatcher Watcher;
    QTimer Settle;
    std::string Folder;
};
