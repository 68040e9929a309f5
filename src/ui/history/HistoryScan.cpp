#include "HistoryScan.h"

#include "app/QtEdge.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const int PollMs = 100;
} // namespace

// What the worker and the window share; the worker holds it too, so it lives
// as long as either.
struct THistoryScan::TShared {
    std::mutex Lock;
    std::vector<TResult> Results;
    std::atomic<bool> Stop{false};
    std::atomic<bool> Done{true};
    QFuture<void> Work;
};

THistoryScan::THistoryScan(QObject* parent) : QObject(parent), Shared(std::make_shared<TShared>()) {
    Ticker.setInterval(PollMs);
    GuardedConnect(&Ticker, &QTimer::timeout, this, "Could not read the snapshots:", [this] { Poll(); });
}

THistoryScan::~THistoryScan() {
    Stop();
}

void THistoryScan::Start(std::vector<TSnapshotEntry> entries, const std::string& settingsFolder,
                         const std::string& baseName) {
    Stop();
    Shared = std::make_shared<TShared>();
    Shared->Done = false;
    Shared->Work = QtConcurrent::run(
        [shared = Shared, entries = std::move(entries), settingsFolder, baseName]() mutable {
            TSnapshotCounts counts(settingsFolder);
            counts.Load();
            bool counted = false;
            for (size_t i = 0; i < entries.size() && !shared->Stop; ++i) {
                TResult result;
                result.Index = i;
                try {
                    result.Digest = ReadSnapshotDigest(entries[i].Path);
                } catch (const std::exception&) {
                    // The count below says why it cannot be read.
                }
                if (!entries[i].Known() && !counts.Fill(entries[i])) {
                    CountSnapshot(entries[i]);
                    counts.Record(entries[i]);
                    counted = true;
                }
                result.Entry = entries[i];
                const std::lock_guard<std::mutex> hold(shared->Lock);
                shared->Results.push_back(std::move(result));
            }
            if (counted) {
                try {
                    counts.Save(baseName, entries);
                } catch (const std::exception&) {
                    // Only a shortcut for next time: they are counted again then.
                }
            }
            shared->Done = true;
        });
    Ticker.start();
}

void THistoryScan::Stop() {
    Shared->Stop = true;
    Shared->Work.waitForFinished();
    Ticker.stop();
}

bool THistoryScan::Running() const {
    // Until the last results have been handed over, not merely found.
    return Ticker.isActive();
}

std::vector<THistoryScan::TResult> THistoryScan::TakeResults() {
    const std::lock_guard<std::mutex> hold(Shared->Lock);
    std::vector<TResult> taken;
    taken.swap(Shared->Results);
    return taken;
}

void THistoryScan::Poll() {
    const bool done = Shared->Done;
    bool waiting = false;
    {
        const std::lock_guard<std::mutex> hold(Shared->Lock);
        waiting = !Shared->Results.empty();
    }
    if (waiting) emit Arrived();
    if (done) {
        Ticker.stop();
        emit Finished();
    }
}
