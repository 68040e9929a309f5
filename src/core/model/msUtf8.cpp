/*
 * The decoder and encoders declared in msUtf8.h. DecodeSequence is the one validity check;
 * NextCodePoint and Utf8ToUnits build on it, and PutUtf8 is the one encoder, used by AppendUtf8
 * and UnitsToUtf8. Both conversions size their output for the worst case, write in place and
 * shrink to the length written.
 */
#include "model/msUtf8.h"

#include <QString>

namespace aq {

// text[i] must exist. Leads C0 and C1 are refused as they only start overlong forms, and F5 up as
// they exceed U+10FFFF. "E2 82 AC" builds 0x02, then 0x82, then 0x20AC, length 3.
size_t DecodeSequence(std::string_view text, size_t i, char32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    size_t len;
    char32_t least;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (len > text.size() - i) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // least refuses overlong forms (E0 80 80 decodes to 0, below 0x800); the other tests refuse
    // surrogates and F4 90 upward.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// out needs room for four bytes; the branch is chosen by size: U+00E9 gives C3 A9.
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

void AppendUtf8(std::string& out, char32_t cp) {
    char buffer[4];
    out.append(buffer, size_t(PutUtf8(buffer, cp) - buffer));
}

std::u16string Utf8ToUnits(std::string_view text) {
    // Never more units than bytes: written in place, then cut to length.
    std::u16string units(text.size(), u'\0');
    char16_t* out = units.data();
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        // A four-byte sequence gives two units, so units never outnumber bytes: U+1F600 leaves
        // 0xF600, high unit 0xD83D, low unit 0xDE00.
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
            // A lone surrogate becomes U+FFFD, three bytes, within the three per unit reserved.
            o = PutUtf8(o, IsHighSurrogate(u) || IsLowSurrogate(u) ? ReplacementChar : char32_t(u));
        }
    }
    out.resize(size_t(o - out.data()));
    return out;
}

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Counts the same lead bytes as TruncateChars; on invalid text it can differ from NextCodePoint,
// since a stray continuation byte counts 0 here but is one U+FFFD there.
int32_t CodePointCount(std::string_view text) {
    int32_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace aq
