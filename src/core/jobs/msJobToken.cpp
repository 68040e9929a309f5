/*
 * Every member takes the one mutex, so progress, the stop request and the commit flag can be set
 * and read from any thread; Cancel and Commit test each other's flag under it, so only one of them
 * wins.
 */
#include "msJobToken.h"

namespace aq {

void TJobToken::Report(int64_t done, int64_t total) {
    const std::lock_guard hold(Lock);
    State.Done = done;
    State.Total = total;
}

void TJobToken::Say(const std::string& text) {
    const std::lock_guard hold(Lock);
    State.Text = text;
}

TJobProgress TJobToken::Progress() const {
    const std::lock_guard hold(Lock);
    return State;
}

bool TJobToken::Cancel() {
    const std::lock_guard hold(Lock);
    if (Committed) return false;
    Stop = true;
    return true;
}

bool TJobToken::Cancelled() const {
    const std::lock_guard hold(Lock);
    return Stop;
}

void TJobToken::CheckCancel() const {
    if (Cancelled()) throw EJobCancelled();
}

void TJobToken::Commit() {
    const std::lock_guard hold(Lock);
    // A stop asked for before the commit ends the job here, before its first step that must not be
    // cut short.
    if (Stop) throw EJobCancelled();
    Committed = true;
}

bool TJobToken::CanCancel() const {
    const std::lock_guard hold(Lock);
    return !Committed;
}

} // namespace aq
