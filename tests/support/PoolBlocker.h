#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

// Keeps every thread of the global pool busy until Release, so that a job
// started meanwhile waits unbegun. The gates are shared with the pool's tasks:
// a task woken by Release may still be inside acquire when the blocker goes,
// and must not find its semaphore destroyed under it (a task stuck there keeps
// the pool, and so the program's exit, waiting for ever).
class TPoolBlocker {
public:
    TPoolBlocker() : Threads(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < Threads; ++i)
            QThreadPool::globalInstance()->start([gates = Gates] {
                gates->Started.release();
                gates->Gate.acquire();
            });
        Gates->Started.acquire(Threads);
    }
    ~TPoolBlocker() { Release(); }
    TPoolBlocker(const TPoolBlocker&) = delete;
    TPoolBlocker& operator=(const TPoolBlocker&) = delete;

    void Release() {
        if (Released) return;
        Released = true;
        Gates->Gate.release(Threads);
    }

private:
    struct TGates {
        QSemaphore Started, Gate;
    };
    int Threads;
    bool Released = false;
    std::shared_ptr<TGates> Gates = std::make_shared<TGates>();
};
