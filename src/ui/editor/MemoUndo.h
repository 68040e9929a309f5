// The editor's own undo history. Qt's document records every block format
// change in its undo stack, so styling would wipe Redo; the editor keeps the
// document's stack off and records the writer's changes here instead, from
// the document's change reports, with typing grouped into runs.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

// The document's text as a gap buffer, so that the text a change removed is
// known after Qt has made it. Typing moves the gap by a unit or two, so a
// keystroke costs the same in a long chapter as in a short note.
class TGapText {
public:
    void Reset(QStringView text);
    int Length() const { return int(Buffer.size()) - GapLength; }
    QString Mid(int pos, int length) const;
    QString Text() const { return Mid(0, Length()); }
    // Replaces units pos..pos+length by text and returns what was there.
    QString Replace(int pos, int length, QStringView text);

private:
    void MoveGap(int pos);
    void Reserve(int needed);

    std::vector<char16_t> Buffer;
    int GapStart = 0;
    int GapLength = 0;
};

// One change: at Pos, Removed was replaced by Inserted (UTF-16, LF between
// paragraphs).
struct TUndoStep {
    int Pos = 0;
    QString Removed;
    QString Inserted;
};

class TMemoUndo {
public:
    // Records a change. With run set, a change at the end of the last recorded
    // step (typing on, deleting back or forward) joins that step.
    void Record(int pos, const QString& removed, const QString& inserted, bool run);
    bool CanUndo() const { return !Undos.empty(); }
    bool CanRedo() const { return !Redos.empty(); }
    const TUndoStep& NextUndo() const { return Undos.back(); }
    const TUndoStep& NextRedo() const { return Redos.back(); }
    void Undone(); // the next undo step was applied: it becomes redoable
    void Redone();
    void Forget();

private:
    std::vector<TUndoStep> Undos, Redos;
};
