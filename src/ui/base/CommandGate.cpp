/*
 * Sets the busy flag around a command or long work, restoring its earlier value however the call
 * ends.
 */
#include "CommandGate.h"

#include "QtEdge.h"

#include <QScopedValueRollback>

bool TCommandGate::Run(const QString& context, const std::function<void()>& command) {
    if (IsBusy) return false;
    const QScopedValueRollback busy(IsBusy, true);
    Guarded(context, command);
    return true;
}

void TCommandGate::Hold(const std::function<void()>& work) {
    const QScopedValueRollback busy(IsBusy, true);
    work();
}
