/*
 * Runs the snapshot reading on the job runner and passes its results to the GUI thread by polling.
 * The worker appends each result to a mutex-guarded vector inside a TShared that it holds by
 * shared_ptr. A 100 ms timer emits Arrived while that vector is non-empty, and TakeResults swaps
 * the vector out. Start and Stop each replace Shared with a fresh object. A stopped worker then
 * writes only into the object it still holds, which nothing reads, and its completion callback
 * sees a different pointer and emits nothing.
 */
#include "HistoryScan.h"

#include "base/QtEdge.h"
#include "jobs/msJobRunner.h"

#include <QPointer>
#include <atomic>
#include <mutex>

using namespace aq;

namespace {
const int PollMs = 100;
} // namespace

// What one scan's worker and the window share; the worker holds it too, so it
// lives as long as either.
struct THistoryScan::TShared {
    std::mutex Lock;
    std::vector<TResult> Results;
    std::atomic<bool> Stop{false};
};

THistoryScan::THistoryScan(IJobRunner& jobs, QObject* parent)
    : QObject(parent), Jobs(jobs), Shared(std::make_shared<TShared>()) {
    Ticker.setInterval(PollMs);
    GuardedConnect(&Ticker, &QTimer::timeout, this, "Could not read the snapshots:", [this] { Poll(); });
}

THistoryScan::~THistoryScan() {
    Stop();
}

void THistoryScan::Start(std::vector<TSnapshotEntry> entries, const std::string& settingsFolder,
                         const std::string& baseName) {
    Stop();
    auto shared = std::make_shared<TShared>();
    Shared = shared;
    const int64_t total = static_cast<int64_t>(entries.size());
    Ticker.start();
    Jobs.Start(
        {"Reading the snapshots...", false, true},
        [shared, entries = std::move(entries), settingsFolder, baseName, total](TJobToken& token) mutable {
            TSnapshotCounts counts(settingsFolder);
            counts.Load();
            bool counted = false;
            // Before each snapshot, the loop checks both this scan's own stop flag and the
            // runner's cancellation.
            for (size_t i = 0; i < entries.size() && !shared->Stop && !token.Cancelled(); ++i) {
                token.Report(static_cast<int64_t>(i), total);
                TResult result;
                result.Index = i;
                try {
                    result.Digest = ReadSnapshotDigest(entries[i].Path);
                } catch (const std::exception&) {
                    // The count below says why it cannot be read.
                }
                // A count is made only when the entry has none yet and the cache cannot supply it;
                // only then does the cache need saving.
                if (!entries[i].Known() && !counts.Fill(entries[i])) {
                    CountSnapshot(entries[i]);
                    counts.Record(entries[i]);
                    counted = true;
                }
                result.Entry = entries[i];
                // The lock is held only while the result is pushed, so the GUI thread's polling
                // waits at most that long.
                const std::lock_guard<std::mutex> hold(shared->Lock);
                shared->Results.push_back(std::move(result));
            }
            // Stopped or not, what was counted is kept: only a shortcut for next time.
            if (counted) try {
                    counts.Save(baseName, entries);
                } catch (const std::exception&) {
                }
        },
        [self = QPointer<THistoryScan>(this), shared](std::exception_ptr) {
            // A final Poll passes on anything pushed after the last tick. The timer is stopped
            // before Finished, so Running is already false when Finished arrives.
            if (!self || shared != self->Shared) return; // a scan stopped for another
            self->Poll();
            self->Ticker.stop();
            emit self->Finished();
        });
}

void THistoryScan::Stop() {
    // The flag is raised on the old scan's object before it is replaced, so its worker stops, and
    // TakeResults afterwards sees only the new, empty vector.
    Shared->Stop = true;
    Ticker.stop();
    Shared = std::make_shared<TShared>();
}

bool THistoryScan::Running() const {
    return Ticker.isActive();
}

std::vector<THistoryScan::TResult> THistoryScan::TakeResults() {
    const std::lock_guard<std::mutex> hold(Shared->Lock);
    std::vector<TResult> taken;
    taken.swap(Shared->Results);
    return taken;
}

void THistoryScan::Poll() {
    bool waiting = false;
    {
        const std::lock_guard<std::mutex> hold(Shared->Lock);
        waiting = !Shared->Results.empty();
    }
    if (waiting) emit Arrived();
}
