/*
 * Byte-level text rules of the model: word counts, trimming, cutting to a number of code points,
 * line endings, cleaning values for the structure file, node ids and small number parsers. Most
 * work on bytes without decoding; CleanValue is the exception and uses msUtf8's
 * ValidSequenceLength and AppendUtf8 to replace invalid sequences. LimitTitle composes Trim and
 * TruncateChars. No function keeps state between calls.
 */
#include "msText.h"

#include <charconv>

#include <QUuid>

namespace aq {

namespace {

// Any byte from 0x80 up counts, so a UTF-8 letter counts without decoding, and so does a token
// made only of non-ASCII punctuation.
bool IsWordByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80;
}

// ASCII that CleanValue keeps as it is: printable characters, tab, LF and CR.
bool IsPlainAscii(unsigned char c) {
    return (c >= 0x20 && c < 0x80) || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// Tokens are split at every byte 0x20 or below and a token counts once if any byte in it is a word
// byte: "a, -- b" gives the tokens "a,", "--" and "b", so 2 words.
int32_t CountWords(const std::string& text) {
    int32_t words = 0;
    bool inToken = false, tokenIsWord = false;
    for (unsigned char c : text) {
        if (c <= 0x20) {
            if (inToken && tokenIsWord) ++words;
            inToken = tokenIsWord = false;
        } else {
            inToken = true;
            tokenIsWord = tokenIsWord || IsWordByte(c);
        }
    }
    // The last token has no separator after it, so it is counted here.
    if (inToken && tokenIsWord) ++words;
    return words;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// "  \tHi\n" gives "Hi"; a text of only such bytes gives an empty string, as b meets e.
std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20)
        --e;
    return text.substr(b, e - b);
}

// Counts lead bytes (those not of the form 10xxxxxx) and cuts just before the lead byte that would
// exceed maxChars, so a multi-byte character is never split: "ab c" with maxChars 2 stops at the
// space, the third lead byte, and keeps "ab". A text within the limit is returned unchanged,
// trailing spaces included; maxChars 0 or below gives an empty string for any non-empty text.
std::string TruncateChars(const std::string& text, int maxChars) {
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++count > maxChars) {
            std::string kept = text.substr(0, i);
            while (!kept.empty() && static_cast<unsigned char>(kept.back()) <= 0x20)
                kept.pop_back();
            return kept;
        }
    }
    return text;
}

// Trimming first keeps leading spaces from using up the 60; a cut that then ends on a space has
// that space dropped by TruncateChars.
std::string LimitTitle(const std::string& text) {
    return TruncateChars(Trim(text), 60);
}

// "a\r\nb\rc" gives "a\nb\nc"; a text without CR is returned as a copy at once.
std::string NormaliseLineEndings(const std::string& text) {
    if (text.find('\r') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CleanValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Runs of plain ASCII text, by far the most of any text, are taken whole.
        size_t plain = i;
        while (plain < text.size() && IsPlainAscii(static_cast<unsigned char>(text[plain])))
            ++plain;
        out.append(text, i, plain - i);
        i = plain;
        if (i == text.size()) break;
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A byte below 0x80 always gives length 1, so control bytes reach the third branch below.
        size_t len = ValidSequenceLength(text, i);
        // Each invalid byte becomes its own U+FFFD and moves one byte: "\xC3(" gives U+FFFD then
        // "(".
        if (len == 0) {
            AppendUtf8(out, ReplacementChar);
            ++i;
        } else if (len == 3 && c == 0xEF && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
            // U+FFFE and U+FFFF are valid UTF-8 but no XML character: a reader refuses the file.
            AppendUtf8(out, ReplacementChar);
            i += 3;
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            // Only bytes below 0x20 get here, as tab, LF and CR were taken as plain: "\x01"
            // becomes a space.
            out += ' ';
            ++i;
        } else {
            out.append(text, i, len);
            i += len;
        }
    }
    return out;
}

std::string NewNodeId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

// NewNodeId's output (36 bytes of hex digits and hyphens) passes this check.
bool IsValidNodeId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (unsigned char c : id) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string LowerAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// "a,,b" gives {"a", "", "b"}; an empty text gives one empty piece.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

bool ReadDigits(const std::string& text, size_t at, size_t count, int& value) {
    value = 0;
    // Written so that at + count is never computed past the text's size; on failure value may hold
    // the digits read so far.
    if (at > text.size() || count > text.size() - at) return false;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

int32_t WholeNumberOr(const std::string* value, int32_t fallback) {
    if (!value || value->empty()) return fallback;
    const char* first = value->data();
    const char* last = first + value->size();
    // std::from_chars takes no leading "+", so it is stepped over here.
    if (*first == '+') ++first;
    int32_t result = 0;
    auto [end, err] = std::from_chars(first, last, result);
    // Trailing bytes ("12x"), leading spaces, an empty rest after "+" and values outside 32 bits
    // all give the fallback.
    if (err != std::errc() || end != last) return fallback;
    return result;
}

} // namespace aq
