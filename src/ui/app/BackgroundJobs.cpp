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
        if (!watcher.isFinished()) loop.exec();
        watcher.waitForFinished();
        Status.HideProgress();
    });
    if (failure) std::rethrow_exception(failure);
}
