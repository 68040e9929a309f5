// A stored text (UTF-8 bytes, unvalidated) seen as the UTF-16 units the
// search engine matches on, with a forward-only cursor that keeps the three
// ways of counting a position in step: UTF-16 units, code points and bytes.
//
// Every byte that does not begin a valid UTF-8 sequence decodes to one U+FFFD
// unit, so the units are always valid UTF-16 and every unit position maps back
// to exactly one byte position: text outside a replaced match keeps its bytes,
// even where they are not valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/msUtf8.h"

namespace aq {

// Walks a UTF-8 text forward, unit by unit of its decoding. Asking for an
// earlier position starts again from the beginning, so callers that ask in
// increasing order (the matches of one text) pay one pass over the text in all.
class TTextCursor {
public:
    explicit TTextCursor(const std::string& bytes) : Bytes(bytes) {}
    // Moves to the UTF-16 unit position `unit` (0-based; at most the unit count).
    void SeekUnit(size_t unit);
    // Moves to the code point `index` (0-based), stopping at the end of the text.
    void SeekChar(int64_t index);
    size_t Unit() const { return UnitPos; }
    size_t Byte() const { return BytePos; }
    int64_t Char() const { return CharPos; }

private:
    // One code point forward; false at the end of the text.
    bool Step();

    const std::string& Bytes;
    size_t UnitPos = 0;
    size_t BytePos = 0;
    int64_t CharPos = 0;
};

} // namespace aq
