// The slow part of a book's history, on a worker: for each snapshot, newest
// first, its directory's digest of texts (what changed from one to the next)
// and, unless the cache knows it already, its word count. Results are handed
// back as they come, so that the list fills in while the snapshots are read;
// the counts found are kept in the cache when the scan ends or is stopped.
#pragma once

#include "history/msSnapshotList.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class THistoryScan : public QObject {
    Q_OBJECT
public:
    struct TResult {
        size_t Index = 0;
        TSnapshotEntry Entry;                  // with its count, or why it is damaged
        std::optional<TSnapshotDigest> Digest; // none when its directory cannot be read
    };

    explicit THistoryScan(QObject* parent = nullptr);
    // Stops a scan under way and waits for its worker.
    ~THistoryScan() override;

    // Starts reading the snapshots (a scan under way is stopped first).
    void Start(std::vector<TSnapshotEntry> entries, const std::string& settingsFolder,
               const std::string& baseName);
    // Asks the worker to stop after the snapshot it is reading, and waits.
    void Stop();
    // Until Finished has been sent.
    bool Running() const;
    // The results that arrived since the last call, in the order read.
    std::vector<TResult> TakeResults();

signals:
    // Results are waiting (TakeResults).
    void Arrived();
    // Every snapshot has been read, or the scan was stopped.
    void Finished();

private:
    struct TShared;
    void Poll();

    std::shared_ptr<TShared> Shared;
    QTimer Ticker;
};
