// The editor's text as a gap buffer, so that the text a change removed is
// known after Qt has made it. Typing moves the gap by a unit or two, so a
// keystroke costs the same in a long chapter as in a short note. Positions
// and lengths are UTF-16 units, 0-based; a surrogate pair is two units.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

class TGapText {
public:
    void Reset(QStringView text);
    int Length() const { return int(Buffer.size()) - GapLength; }
    // Positions and lengths are clamped to the text.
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
