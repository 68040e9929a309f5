#include "search/msTextUnits.h"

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
    std::u16string units;
    units.reserve(text.size());
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            units.push_back(static_cast<char16_t>(*p));
            ++p, --left;
            continue;
        }
        char32_t cp;
        const size_t n = DecodeUtf8(p, left, cp);
        if (cp >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
        p += n, left -= n;
    }
    return units;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string UnitsToUtf8(const char16_t* units, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

bool TTextCursor::Step() {
    if (BytePos >= Bytes.size()) return false;
    char32_t cp;
    BytePos += DecodeUtf8(Bytes.data() + BytePos, Bytes.size() - BytePos, cp);
    UnitPos += cp >= 0x10000 ? 2 : 1;
    ++CharPos;
    return true;
}

void TTextCursor::SeekUnit(size_t unit) {
    if (unit < UnitPos) UnitPos = BytePos = 0, CharPos = 0;
    while (UnitPos < unit && Step()) {
    }
}

void TTextCursor::SeekChar(int64_t index) {
    if (index < CharPos) UnitPos = BytePos = 0, CharPos = 0;
    while (CharPos < index && Step()) {
    }
}
