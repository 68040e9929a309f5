// One command at a time. Dialogs, and the waits for long jobs, run event loops
// of their own; a menu command, a timer's save or a drop arriving inside one
// must not start: it is refused (or put off by its owner) while the gate is busy.
#pragma once

#include <QString>
#include <functional>

class TCommandGate {
public:
    bool Busy() const { return IsBusy; }
    // Runs command guarded unless another is running; false when refused.
    bool Run(const QString& context, const std::function<void()>& command);
    // Holds the gate for the length of work (a long job inside a command).
    void Hold(const std::function<void()>& work);

private:
    bool IsBusy = false;
};
