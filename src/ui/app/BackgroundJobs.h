// Long work off the interface thread: the job runs on a worker while the window
// keeps drawing and taking input, with its words and a busy bar in the status
// bar and the command gate held, so no other command starts meanwhile. Run
// returns when the job is done and raises the job's exception again; the job's
// words are gone from the status bar by then, whether it worked or failed.
#pragma once

#include "lifecycle/msBookLifecycle.h"

class TCommandGate;
class TStatusPanels;

class TBackgroundJobs : public IJobRunner {
public:
    TBackgroundJobs(TStatusPanels& status, TCommandGate& gate) : Status(status), Gate(gate) {}
    void Run(const std::string& status, const std::function<void()>& work) override;

private:
    TStatusPanels& Status;
    TCommandGate& Gate;
};
