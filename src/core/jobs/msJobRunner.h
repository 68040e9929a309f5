// How long work is started and reported back. Start hands work to a runner and
// returns at once; done follows on the caller's thread once work has ended,
// with the exception work raised (EJobCancelled when it was stopped), or null.
// The window's runner works on a worker thread and shows the progress; the
// headless one (TInlineJobs) runs both in place, for aqtool and the core's
// tests. Work sees only what it was given (copies, or files the caller keeps
// still); everything that touches the book happens in done.
#pragma once

#include "msJobToken.h"

#include <exception>
#include <functional>
#include <string>

namespace aq {

struct TJobRequest {
    std::string Status; // what the status bar says while it runs ("Backing up...")
    // The book's commands and its saves wait until the job has ended: for jobs
    // that change the book, or read its folder (a snapshot).
    bool HoldsBook = false;
    // Whether a Cancel button is offered: only where stopping loses nothing.
    bool Cancellable = false;
};

using TJobWork = std::function<void(TJobToken& token)>;
using TJobDone = std::function<void(std::exception_ptr failure)>;

class IJobRunner {
public:
    virtual ~IJobRunner() = default;
    virtual void Start(const TJobRequest& request, TJobWork work, TJobDone done) = 0;
};

class TInlineJobs : public IJobRunner {
public:
    void Start(const TJobRequest& request, TJobWork work, TJobDone done) override;
};

// Raises failure again, when there is one: for a done that lets the failure
// pass to the catch of its own.
inline void RethrowFailure(const std::exception_ptr& failure) {
    if (failure) std::rethrow_exception(failure);
}

} // namespace aq
