// UTF-8: the one decoder and encoder of the whole program. Text in the model
// is UTF-8 that nobody has checked, so every reader needs the same answer to
// what an invalid byte means: a byte that starts no valid sequence (a stray
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF,
// a sequence cut off by the end) stands for one U+FFFD and takes one byte.
//
//   DecodeSequence   the sequence at a byte, or 0 when it is not valid
//   NextCodePoint    the code point at a byte under the replacement rule
//   AppendUtf8       the encoding of one code point
//   Utf8ToUnits      UTF-8 to UTF-16 units, and UnitsToUtf8 back
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class QString;

namespace aq {

constexpr char32_t ReplacementChar = 0xFFFD;

// Length of the valid sequence at text[i] (1 to 4) with its code point in cp,
// or 0 when it is not valid (cp is then unspecified).
size_t DecodeSequence(std::string_view text, size_t i, char32_t& cp);

// The same without the code point.
inline size_t ValidSequenceLength(std::string_view text, size_t i) {
    char32_t cp;
    return DecodeSequence(text, i, cp);
}

// The code point starting at text[i], i moved past it; a byte that starts no
// valid sequence is U+FFFD and i moves one byte.
inline char32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    char32_t cp;
    const size_t length = DecodeSequence(text, i, cp);
    i += length ? length : 1;
    return length ? cp : ReplacementChar;
}

// Writes the UTF-8 form of a code point (at most four bytes) at out and
// returns the position after it.
char* PutUtf8(char* out, char32_t cp);
void AppendUtf8(std::string& out, char32_t cp);

inline bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Each invalid byte becomes one U+FFFD unit, so the units are always valid
// UTF-16.
std::u16string Utf8ToUnits(std::string_view text);
// Lone surrogates (never produced by Utf8ToUnits) become U+FFFD.
std::string UnitsToUtf8(const char16_t* units, size_t count);
inline std::string UnitsToUtf8(const std::u16string& units) {
    return UnitsToUtf8(units.data(), units.size());
}

// Qt's strings. Qt's decoder follows the same replacement rule, which the
// markup relies on: its UTF-16 positions are those the search engine counts.
QString ToQString(std::string_view utf8);

// Code points in UTF-8 text (bytes that do not continue a sequence).
int32_t CodePointCount(std::string_view text);

} // namespace aq
