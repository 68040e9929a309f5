#include "search/msTextUnits.h"

#include <algorithm>
#include <cstring>

namespace aq {

bool TTextCursor::Step() {
    if (BytePos >= Bytes.size()) return false;
    if (static_cast<unsigned char>(Bytes[BytePos]) < 0x80) {
        ++BytePos, ++UnitPos, ++CharPos;
        return true;
    }
    const char32_t cp = NextCodePoint(Bytes, BytePos);
    UnitPos += cp >= 0x10000 ? 2 : 1;
    ++CharPos;
    return true;
}

void TTextCursor::SeekUnit(size_t unit) {
    if (unit < UnitPos) UnitPos = BytePos = 0, CharPos = 0;
    const auto* begin = reinterpret_cast<const unsigned char*>(Bytes.data());
    const auto* end = begin + Bytes.size();
    while (UnitPos < unit && BytePos < Bytes.size()) {
        // A run of ASCII moves bytes, units and characters alike: skip it eight
        // bytes at a time, then take the one character after it the long way.
        const unsigned char* p = begin + BytePos;
        const unsigned char* stop = p + std::min<size_t>(unit - UnitPos, size_t(end - p));
        uint64_t word;
        while (p + 8 <= stop && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0))
            p += 8;
        while (p < stop && *p < 0x80)
            ++p;
        const size_t run = size_t(p - (begin + BytePos));
        BytePos += run, UnitPos += run, CharPos += static_cast<int64_t>(run);
        if (UnitPos < unit && p < end) Step();
    }
}

void TTextCursor::SeekChar(int64_t index) {
    if (index < CharPos) UnitPos = BytePos = 0, CharPos = 0;
    while (CharPos < index && Step()) {
    }
}

} // namespace aq
