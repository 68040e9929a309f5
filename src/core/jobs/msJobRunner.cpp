/*
 * Runs each job at once on the calling thread, passing any exception it throws to its done
 * callback.
 */
#include "msJobRunner.h"

namespace aq {

void TInlineJobs::Start(const TJobRequest&, TJobWork work, TJobDone done) {
    TJobToken token;
    std::exception_ptr failure;
    try {
        work(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (done) done(failure);
}

} // namespace aq
