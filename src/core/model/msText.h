// Text helpers of the book model. Text here is UTF-8 in std::string; the rules
// (word counts, title limits) are byte rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/msUtf8.h"

namespace aq {

// Words in a stored text: runs of bytes above space that hold a letter, a digit
// or any non-ASCII byte. Markup characters do not count and do not split words.
int32_t CountWords(const std::string& text);

// The text between straight double quotation marks, as messages name a file,
// a folder or an item.
std::string Quoted(const std::string& text);

// Removes every leading and trailing byte of value 0x20 or below.
std::string Trim(const std::string& text);

// Keeps at most maxChars code points, then drops trailing space and control bytes.
std::string TruncateChars(const std::string& text, int maxChars);

// Trims and keeps at most 60 code points: the title rule.
std::string LimitTitle(const std::string& text);

// CR LF and then lone CR become LF.
std::string NormaliseLineEndings(const std::string& text);

// A value that is written into the structure file: invalid UTF-8 becomes U+FFFD
// and control characters other than tab, LF and CR become a space, so that no
// value can ever make the file unwritable or unreadable.
std::string CleanValue(const std::string& text);

// A new random id: 36 lower-case characters, 8-4-4-4-12 hex digits.
std::string NewNodeId();

// 1 to 64 bytes of A-Z, a-z, 0-9, "-" and "_".
bool IsValidNodeId(const std::string& id);

// A whole decimal number (an optional "+" allowed) that fits 32 bits, or the
// fallback for anything else, a missing value included.
int32_t WholeNumberOr(const std::string* value, int32_t fallback);

// ASCII lower case of a byte string (ids and extensions).
std::string LowerAscii(const std::string& text);

// The pieces between separators, empty ones too: n separators give n + 1 pieces.
std::vector<std::string> SplitAt(const std::string& text, char separator);
// Reads exactly `count` decimal digits at `at` (the text must hold them); false
// on anything else, signs and spaces included.
bool ReadDigits(const std::string& text, size_t at, size_t count, int& value);

} // namespace aq
