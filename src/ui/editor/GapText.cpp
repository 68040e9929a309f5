/*
 * Holds the text in one vector with an unused gap of GapLength units at GapStart, so Length is the
 * vector's size less the gap. Replace copies out the units it removes, moves the gap to pos,
 * widens the gap over those units, grows it if the new text does not fit, and writes the text at
 * the gap's start.
 */
#include "GapText.h"

#include <algorithm>
#include <cstring>

void TGapText::Reset(QStringView text) {
    Buffer.assign(text.utf16(), text.utf16() + text.size());
    GapStart = int(Buffer.size());
    GapLength = 0;
}

QString TGapText::Mid(int pos, int length) const {
    pos = std::clamp(pos, 0, Length());
    length = std::clamp(length, 0, Length() - pos);
    QString out(length, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    // Units before the gap are copied first: with "ab", then the gap, then "cd", Mid(1, 3) takes
    // "b" from before the gap and "cd" from after it.
    const int before = std::clamp(GapStart - pos, 0, length);
    std::copy_n(Buffer.data() + pos, before, to);
    std::copy_n(Buffer.data() + GapStart + GapLength + (pos + before - GapStart), length - before,
                to + before);
    return out;
}

void TGapText::MoveGap(int pos) {
    char16_t* b = Buffer.data();
    if (pos < GapStart)
        std::memmove(b + pos + GapLength, b + pos, size_t(GapStart - pos) * sizeof(char16_t));
    else if (pos > GapStart)
        std::memmove(b + GapStart, b + GapStart + GapLength, size_t(pos - GapStart) * sizeof(char16_t));
    GapStart = pos;
}

void TGapText::Reserve(int needed) {
    if (GapLength >= needed) return;
    // Growing by half the text keeps the copies rare.
    const int grow = std::max(needed - GapLength, Length() / 2 + 256);
    Buffer.insert(Buffer.begin() + GapStart + GapLength, size_t(grow), u'\0');
    GapLength += grow;
}

QString TGapText::Replace(int pos, int length, QStringView text) {
    pos = std::clamp(pos, 0, Length());
    length = std::clamp(length, 0, Length() - pos);
    const QString removed = Mid(pos, length);
    MoveGap(pos);
    GapLength += length;
    Reserve(int(text.size()));
    std::copy_n(text.utf16(), text.size(), Buffer.data() + GapStart);
    GapStart += int(text.size());
    GapLength -= int(text.size());
    return removed;
}
