// The editor's own undo history. Qt's document records every block format
// change in its undo stack, so styling would wipe Redo; the editor keeps the
// document's stack off and records the writer's changes here instead, from
// the document's change reports, with typing grouped into runs. Positions are
// UTF-16 units, 0-based.
#pragma once

#include <QString>
#include <deque>
#include <vector>

// One change: at Pos, Removed was replaced by Inserted (UTF-16, LF between
// paragraphs).
struct TUndoStep {
    int Pos = 0;
    QString Removed;
    QString Inserted;
    // Typing turned into something else (a curly quote): undone, the caret
    // stays after what was typed instead of selecting it.
    bool Substituted = false;
};

class TMemoUndo {
public:
    // What the history holds at most: a long day's writing, far more than a
    // writer walks back, while a session of weeks cannot fill the memory. The
    // oldest steps go first, whole; the last step is kept whatever its size, so
    // that the last change (a whole chapter pasted over) can always be undone.
    static constexpr int DefaultMaxSteps = 10000;
    static constexpr qsizetype DefaultMaxUnits = 4'000'000; // UTF-16 units, 8 MB

    explicit TMemoUndo(int maxSteps = DefaultMaxSteps, qsizetype maxUnits = DefaultMaxUnits);

    // Records a change. With run set, a change at the end of the last recorded
    // step (typing on, deleting back or forward) joins that step.
    void Record(int pos, const QString& removed, const QString& inserted, bool run, bool substituted = false);
    bool CanUndo() const { return !Undos.empty(); }
    bool CanRedo() const { return !Redos.empty(); }
    const TUndoStep& NextUndo() const { return Undos.back(); }
    const TUndoStep& NextRedo() const { return Redos.back(); }
    void Undone(); // the next undo step was applied: it becomes redoable
    void Redone();
    void Forget();

    // The steps held (to undo and to redo) and the units of text in them.
    int Steps() const { return int(Undos.size() + Redos.size()); }
    qsizetype Units() const { return HeldUnits; }

private:
    void DropOldest();

    int MaxSteps;
    qsizetype MaxUnits;
    std::deque<TUndoStep> Undos;
    std::vector<TUndoStep> Redos;
    qsizetype HeldUnits = 0;
};
