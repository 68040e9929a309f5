/*
 * Runs one job on a worker thread while the caller waits in a local event loop, so the window
 * keeps handling events. Gate.Hold wraps the whole wait, progress shows while it lasts, and an
 * exception from the job is carried across and rethrown on the calling thread once Hold returns.
 */
#include "BackgroundJobs.h"

#include "CommandGate.h"
#include "StatusPanels.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

void TBackgroundJobs::Run(const std::string& status, const std::function<void()>& work) {
    std::exception_ptr failure;
    Gate.Hold([&] {
        Status.ShowProgress(QString::fromStdString(status));
        QFutureWatcher<void> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(QtConcurrent::run([&work, &failure] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        }));
        // The job may already be finished by this point. Then exec is skipped, because finished
        // was already emitted and the loop would never quit.
        if (!watcher.isFinished()) loop.exec();
        watcher.waitForFinished();
        Status.HideProgress();
        // However the job ended, its words go; what the caller says next, or
        // what someone else said meanwhile, stays.
        if (Status.Text(1) == QString::fromStdString(status)) Status.Show(1, {});
    });
    if (failure) std::rethrow_exception(failure);
}
