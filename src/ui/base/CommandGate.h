// One command at a time. Dialogs, and the waits for long jobs, run event loops
// of their own; a menu command, a timer's save or a drop arriving inside one
// must not start: it is refused (or put off by its owner) while the gate is busy.
#pragma once

#include <QString>
#include <functional>

class TCommandGate {
public:
    bool Busy() const { return IsBusy || Holds > 0; }
    // Runs command guarded unless another is running; false when refused.
    bool Run(const QString& context, const std::function<void()>& command);
    // Holds the gate for the length of work (a long job inside a command).
    void Hold(const std::function<void()>& work);
    // Holds the gate from one call to another (a job that reports back later);
    // every Hold(true) is ended by one Hold(false).
    void Hold(bool hold) { Holds += hold ? 1 : -1; }

private:
    bool IsBusy = false;
    int Holds = 0;
};
