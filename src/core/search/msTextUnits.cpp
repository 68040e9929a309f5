#include "search/msTextUnits.h"

#include <algorithm>
#include <cstring>

size_t DecodeUtf8(const char* p, size_t avail, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(p[0]);
    cp = 0xFFFD;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t value, min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, value = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, value = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, value = b0 & 0x07, min = 0x10000;
    } else {
        return 1;
    }
    if (avail < len) return 1;
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if ((b & 0xC0) != 0x80) return 1;
        value = (value << 6) | (b & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
    cp = value;
    return len;
}

std::u16string Utf8ToUnits(const std::string& text) {
    // Never more units than bytes: written in place, then cut to length.
    std::u16string units(text.size(), u'\0');
    char16_t* out = units.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            *out++ = *p++;
            continue;
        }
        char32_t cp;
        p += DecodeUtf8(reinterpret_cast<const char*>(p), size_t(end - p), cp);
        if (cp >= 0x10000) {
            *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(cp);
        }
    }
    units.resize(size_t(out - units.data()));
    return units;
}

namespace {

char* PutUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    char buffer[4];
    out.append(buffer, size_t(PutUtf8(buffer, cp) - buffer));
}

std::string UnitsToUtf8(const char16_t* units, size_t count) {
    // At most three bytes per unit (a pair of units takes four): written in
    // place, then cut to length.
    std::string out(count * 3, '\0');
    char* o = out.data();
    for (size_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            *o++ = static_cast<char>(u);
        } else if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            o = PutUtf8(o, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            o = PutUtf8(o, IsHighSurrogate(u) || IsLowSurrogate(u) ? char32_t(0xFFFD) : char32_t(u));
        }
    }
    out.resize(size_t(o - out.data()));
    return out;
}

bool TTextCursor::Step() {
    if (BytePos >= Bytes.size()) return false;
    if (static_cast<unsigned char>(Bytes[BytePos]) < 0x80) {
        ++BytePos, ++UnitPos, ++CharPos;
        return true;
    }
    char32_t cp;
    BytePos += DecodeUtf8(Bytes.data() + BytePos, Bytes.size() - BytePos, cp);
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
