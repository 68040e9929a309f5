#include "msJobRunner.h"

void TInlineJobs::Start(const TJobSpec&, TJobWork work, TJobDone done) {
    TJobToken token;
    std::exception_ptr failure;
    try {
        work(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (done) done(failure);
}
