// The slow part of a book's history, run as a job: for each snapshot, newest
// first, its directory's digest of texts (what changed from one to the next)
// and, unless the cache knows it already, its word count. Results are handed
// back as they come, so that the list fills in while the snapshots are read;
// the counts found are kept in the cache when the scan ends or is stopped.
#pragma once

#include "history/msSnapshotList.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aq {
class IJobRunner;
} // namespace aq

class THistoryScan : public QObject {
    Q_OBJECT
public:
    struct TResult {
        size_t Index = 0;
        aq::TSnapshotEntry Entry;                  // with its count, or why it is damaged
        std::optional<aq::TSnapshotDigest> Digest; // none when its directory cannot be read
    };

    explicit THistoryScan(aq::IJobRunner& jobs, QObject* parent = nullptr);
    ~THistoryScan() override;

    // Starts reading the snapshots (a scan under way is stopped first).
    void Start(std::vector<aq::TSnapshotEntry> entries, const std::string& settingsFolder,
               const std::string& baseName);
    // Asks the worker to stop after the snapshot it is reading; what it still
    // finds is dropped.
    void Stop();
    // Until Finished has been sent.
    bool Running() const;
    // The results that arrived since the last call, in the order read.
    std::vector<TResult> TakeResults();

signals:
    // Results are waiting (TakeResults).
    void Arrived();
    // Every snapshot has been read, or the reading failed or was cancelled.
    void Finished();

private:
    struct TShared;
    void Poll();

    aq::IJobRunner& Jobs;
    std::shared_ptr<TShared> Shared; // of the scan under way
    QTimer Ticker;
};
