// What a long job and whoever started it share: the job's progress (done out
// of total, and a short text saying what it is doing) and a request to stop.
//
// The job polls Cancelled (or calls CheckCancel) at safe points, places where
// stopping leaves nothing half-made. Once it starts on what must not be cut
// short (the first write into the book) it calls Commit: from then on a
// request to stop is refused, and CanCancel says so to whoever shows a Cancel
// button. Every member may be called from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace aq {

// Raised by a job that stopped because it was asked to; nothing was changed.
class EJobCancelled : public std::runtime_error {
public:
    EJobCancelled() : std::runtime_error("The job was cancelled.") {}
};

struct TJobProgress {
    int64_t Done = 0;
    int64_t Total = 0; // 0: not known yet
    std::string Text;  // empty: whatever the job was started with
};

class TJobToken {
public:
    void Report(int64_t done, int64_t total);
    void Say(const std::string& text);
    TJobProgress Progress() const;

    // Asks the job to stop; false when it is past stopping (committed).
    bool Cancel();
    bool Cancelled() const;
    // Throws EJobCancelled when a stop was asked for.
    void CheckCancel() const;
    // Past this point the job runs to its end: a stop asked for before still
    // stops it here (EJobCancelled), one asked for later is refused.
    void Commit();
    bool CanCancel() const;

private:
    mutable std::mutex Lock;
    TJobProgress State;
    bool Stop = false;
    bool Committed = false;
};

} // namespace aq
