/*
 * Holds the injected faults, the rename delay and the before-replace hook in function-local
 * statics. The Inject calls set them, the storage routines query them, and ClearFileFaults resets
 * all three.
 */
#include "msFileFaults.h"

#include <vector>

namespace aq {

namespace {

struct TFileFault {
    TFileFaultOp Op;
    int Err;
    int Times;
    int After;
    std::string PathPart;
};

std::vector<TFileFault>& Faults() {
    static std::vector<TFileFault> faults;
    return faults;
}

int& RenameDelay() {
    static int microseconds = 0;
    return microseconds;
}

std::function<void(const std::string&)>& BeforeReplace() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

} // namespace

// Faults are tried in the order injected, and the first match decides. A fault lets After matching
// calls through, then fails Times calls; a negative Times never runs out. With after 1 and times
// 2, call 1 passes, calls 2 and 3 fail, and call 4 passes. An error of 0 is reported as -1, so a
// hit is never read as no fault.
int InjectedFileError(TFileFaultOp op, const std::string& path) {
    auto& faults = Faults();
    if (faults.empty()) return 0;
    for (auto& f : faults) {
        if (f.Op != op || f.Times == 0) continue;
        if (!f.PathPart.empty() && path.find(f.PathPart) == std::string::npos) continue;
        if (f.After > 0) {
            --f.After;
            continue;
        }
        if (f.Times > 0) --f.Times;
        return f.Err == 0 ? -1 : f.Err;
    }
    return 0;
}

int InjectedRenameDelay() {
    return RenameDelay();
}

void InjectFileFault(TFileFaultOp op, int err, int times, int after, const std::string& pathPart) {
    Faults().push_back({op, err, times, after, pathPart});
}

void InjectRenameDelay(int microseconds) {
    RenameDelay() = microseconds;
}

void InjectBeforeReplace(std::function<void(const std::string& target)> hook) {
    BeforeReplace() = std::move(hook);
}

void RunBeforeReplace(const std::string& target) {
    if (BeforeReplace()) BeforeReplace()(target);
}

void ClearFileFaults() {
    Faults().clear();
    RenameDelay() = 0;
    BeforeReplace() = nullptr;
}

} // namespace aq
