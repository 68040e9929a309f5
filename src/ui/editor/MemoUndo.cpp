/*
 * Keeps undo and redo lists of text changes with a running count of their UTF-16 units. Record
 * empties the redo list, joins a typing run to the last step or adds a new one, then trims the
 * oldest steps. Undone and Redone only move steps between the two lists.
 */
#include "MemoUndo.h"

#include <algorithm>

namespace {

// Joins a change to the typing step it continues; false when it does not.
bool Join(TUndoStep& step, int pos, const QString& removed, const QString& inserted) {
    // With Pos 10 and Inserted "ab", end is 12: typing at 12 appends, and a backspace from 12 to
    // 11 chops the "b".
    const int end = step.Pos + int(step.Inserted.size());
    if (pos == end) { // typing on, or deleting forward
        step.Inserted += inserted;
        step.Removed += removed;
        return true;
    }
    if (pos < end && pos + removed.size() == end) { // deleting back from the end
        if (pos >= step.Pos) {
            step.Inserted.chop(removed.size());
        } else {
            // The removal reaches back past the step's start, so everything typed is gone and the
            // units before Pos move into Removed.
            step.Removed.prepend(removed.left(step.Pos - pos));
            step.Pos = pos;
            step.Inserted.clear();
        }
        step.Inserted += inserted;
        return true;
    }
    return false;
}

qsizetype UnitsOf(const TUndoStep& step) {
    return step.Removed.size() + step.Inserted.size();
}

} // namespace

TMemoUndo::TMemoUndo(int maxSteps, qsizetype maxUnits)
    : MaxSteps(std::max(maxSteps, 1)), MaxUnits(std::max<qsizetype>(maxUnits, 0)) {}

void TMemoUndo::Record(int pos, const QString& removed, const QString& inserted, bool run, bool substituted) {
    for (const TUndoStep& step : Redos)
        HeldUnits -= UnitsOf(step);
    Redos.clear();
    // A substituted change always starts a step of its own, so undoing it does not also undo the
    // typing before it.
    if (run && !substituted && !Undos.empty()) {
        TUndoStep& last = Undos.back();
        const qsizetype before = UnitsOf(last);
        if (Join(last, pos, removed, inserted)) {
            HeldUnits += UnitsOf(last) - before;
            DropOldest();
            return;
        }
    }
    Undos.push_back({pos, removed, inserted, substituted});
    HeldUnits += UnitsOf(Undos.back());
    DropOldest();
}

// Only ever called right after a record, when nothing is left to redo.
void TMemoUndo::DropOldest() {
    // At least one step stays, even when it alone exceeds MaxUnits.
    while (Undos.size() > 1 && (int(Undos.size()) > MaxSteps || HeldUnits > MaxUnits)) {
        HeldUnits -= UnitsOf(Undos.front());
        Undos.pop_front();
    }
}

void TMemoUndo::Undone() {
    // HeldUnits counts both lists, so moving a step leaves it unchanged; there must be a step to
    // move.
    Redos.push_back(std::move(Undos.back()));
    Undos.pop_back();
}

void TMemoUndo::Redone() {
    Undos.push_back(std::move(Redos.back()));
    Redos.pop_back();
}

void TMemoUndo::Forget() {
    Undos.clear();
    Redos.clear();
    HeldUnits = 0;
}
