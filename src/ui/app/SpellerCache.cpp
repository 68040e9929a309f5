/*
 * Caches spellers per language, personal word list and dictionary folder in one map guarded by
 * CacheLock. RequestSpeller answers at once from a loaded entry; otherwise it queues the callback,
 * and only the first request for a key starts a loading job. The job's worker stores the speller,
 * and its ending hands it to each waiter whose receiver still exists. ForgetLoadedSpellers drops
 * every entry that is not loading.
 */
#include "SpellerCache.h"

#include "jobs/msJobRunner.h"

#include <QPointer>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

using namespace aq;

namespace {

using TKey = std::tuple<QString, std::string, std::string>;

struct TEntry {
    std::shared_ptr<TMsSpeller> Speller; // set by the loading job's worker
    bool Loading = false;
    std::vector<std::pair<QPointer<QObject>, TSpellerReady>> Waiting;
};

// The loading worker and the interface thread both reach the entries.
std::mutex CacheLock;
std::map<TKey, TEntry>& Cache() {
    static std::map<TKey, TEntry> cache;
    return cache;
}

std::shared_ptr<TMsSpeller> Loaded(const TKey& key) {
    const std::lock_guard hold(CacheLock);
    // operator[] adds an empty entry for a key seen for the first time.
    return Cache()[key].Speller;
}

} // namespace

void RequestSpeller(const QString& language, const std::string& personalFile,
                    const std::string& dictionaryFolder, IJobRunner& jobs, QObject* receiver,
                    TSpellerReady ready) {
    const TKey key{language, personalFile, dictionaryFolder};
    // A loading job whose window went before its ending still set the speller.
    if (std::shared_ptr<TMsSpeller> speller = Loaded(key)) {
        ready(std::move(speller));
        return;
    }
    {
        const std::lock_guard hold(CacheLock);
        TEntry& entry = Cache()[key];
        entry.Waiting.emplace_back(receiver, std::move(ready));
        // A request arriving while the same key loads only joins the waiters.
        if (entry.Loading) return;
        entry.Loading = true;
    }
    jobs.Start(
        {"Loading the dictionary...", false, false},
        [key](TJobToken&) {
            // Built on the worker thread outside the lock, so other requests are not held up while
            // the dictionary loads.
            auto speller = std::make_shared<TMsSpeller>(std::get<0>(key), std::get<1>(key), std::get<2>(key));
            const std::lock_guard hold(CacheLock);
            Cache()[key].Speller = std::move(speller);
        },
        [key](std::exception_ptr failure) {
            std::vector<std::pair<QPointer<QObject>, TSpellerReady>> waiting;
            std::shared_ptr<TMsSpeller> speller;
            {
                const std::lock_guard hold(CacheLock);
                TEntry& done = Cache()[key];
                done.Loading = false;
                // The waiters are taken out under the lock and called after it is released, so a
                // callback that requests a speller again does not deadlock on the non-recursive
                // mutex.
                waiting = std::move(done.Waiting);
                done.Waiting.clear();
                speller = done.Speller;
            }
            // Loading is already cleared here, so after a failure a later request starts a new
            // job.
            RethrowFailure(failure);
            for (auto& [who, ready] : waiting)
                if (who) ready(speller);
        });
}

void ForgetLoadedSpellers() {
    const std::lock_guard hold(CacheLock);
    // An entry still loading keeps its waiters; the rest go.
    for (auto it = Cache().begin(); it != Cache().end();)
        it = it->second.Loading ? std::next(it) : Cache().erase(it);
}
