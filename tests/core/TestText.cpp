// The model's text helpers: word counts, title limits, line endings, value
// cleaning and item ids.
#include "model/msText.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <regex>
#include <set>

using namespace aq;

namespace {

// The named byte strings below are the UTF-8 forms of the characters their names give, used where
// a test needs a multi-byte character.
const std::string EmDash = "\xE2\x80\x94";
const std::string Nbsp = "\xC2\xA0";
const std::string Replacement = "\xEF\xBF\xBD"; // U+FFFD
const std::string EAcute = "\xC3\xA9";          // two bytes, one character

// Builds long inputs for the length-limit cases; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Runs the text through Qt's UTF-8 decoder and reports whether it flagged any error; the decoded
// text itself is not used.
bool IsValidUtf8(const std::string& s) {
    QStringDecoder decode(QStringDecoder::Utf8);
    QString ignored = decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    return !decode.hasError();
}

// ---- CountWords ---------------------------------------------------------------

struct TWordCase {
    const char* Name;
    std::string Text;
    int32_t Words;
};

// A token is a run between spaces, tabs, line breaks or control bytes, and it counts only if it
// holds a letter, a digit or a non-ASCII byte. So "***" and "<-" count for nothing, while a
// non-ASCII em dash or no-break space joins its neighbours into one word and, standing alone, is a
// word itself: "so — be it" gives 4.
TEST(CountWords, CountsTokensHoldingALetterDigitOrNonAsciiByte) {
    const std::vector<TWordCase> cases = {
        {"empty", "", 0},
        {"markup and arrows only", "*** -- <> ** __ <- ->", 0},
        {"punctuation between spaces", "Well . . . yes", 2},
        {"comma and exclamation stay on their words", "Hello, world!", 2},
        {"apostrophe does not split", "don't", 1},
        {"words joined by an em dash", "yes" + EmDash + "no", 1},
        {"em dash alone between spaces", "so " + EmDash + " be it", 4},
        {"words joined by a no-break space", "Mr." + Nbsp + "Darcy", 1},
        {"flush mark of a new scene", "<- ", 0},
        {"flush mark before text", "<- Once upon a time", 4},
        {"inline markup does not split", "*very* **bold** __under__ {r}red{/r}", 4},
        {"digits count", "1813 was 42", 3},
        {"tab, line feed and control bytes separate",
         "one\ttwo\nthree\x01"
         "four\x7f",
         4},
        {"curly quote alone", "\xE2\x80\x9C", 1},
        {"leading and trailing space", "  two words  ", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountWords(c.Text), c.Words) << c.Name;
}

// ---- Trim, TruncateChars and LimitTitle ---------------------------------------------

struct TTitleCase {
    const char* Name;
    std::string Text;
    std::string Limited;
};

// Ends are trimmed of spaces and control bytes first, then the limit counts code points and not
// bytes: 61 two-byte characters (122 bytes) become 60 (120 bytes). When the cut ends in a space,
// the space goes too: 59 'a' + " z" is cut to 60 characters ending in a blank and comes out as the
// 59 'a'.
TEST(LimitTitle, TrimsThenKeepsSixtyCodePoints) {
    const std::string fiftyNine = Repeat("a", 59);
    const std::vector<TTitleCase> cases = {
        {"short title unchanged", "Chapter One", "Chapter One"},
        {"spaces and control bytes trimmed", " \t\x01 Chapter One \r\n", "Chapter One"},
        {"inner spaces kept", "A  B", "A  B"},
        {"exactly sixty kept", Repeat("b", 60), Repeat("b", 60)},
        {"sixty-one cut to sixty", Repeat("b", 61), Repeat("b", 60)},
        {"cut at a space drops the space", fiftyNine + " z", fiftyNine},
        {"sixty two-byte characters whole", Repeat(EAcute, 60), Repeat(EAcute, 60)},
        {"sixty-one two-byte characters cut", Repeat(EAcute, 61), Repeat(EAcute, 60)},
        {"four-byte characters count once", Repeat("\xF0\x9F\x93\x96", 61), Repeat("\xF0\x9F\x93\x96", 60)},
        {"trailing space beyond the limit", Repeat("c", 60) + "   ", Repeat("c", 60)},
        {"only spaces", "   \t ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LimitTitle(c.Text), c.Limited) << c.Name;
}

// "abc  " is within the limit of 5 and keeps its blanks, while "abc  d" has 6 characters, is cut
// to "abc  " and then loses the trailing blanks, giving "abc".
TEST(TruncateChars, LeavesTextWithinTheLimitUntouched) {
    // Only a text that is cut loses its trailing spaces.
    EXPECT_EQ(TruncateChars("abc  ", 5), "abc  ");
    EXPECT_EQ(TruncateChars("abc  d", 5), "abc");
    EXPECT_EQ(TruncateChars(Repeat(EAcute, 56), 55), Repeat(EAcute, 55));
    EXPECT_EQ(TruncateChars("", 55), "");
}

// ---- NormaliseLineEndings -------------------------------------------------------------

TEST(NormaliseLineEndings, TurnsCrLfAndLoneCrIntoLf) {
    // A CRLF pair becomes one LF and any other CR becomes LF: "a\r\r\nb" is a lone CR followed by
    // a CRLF, so it gives two line breaks, and so does "a\n\rb".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a\nb", "a\nb"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\r", "a\nb\n"},
        {"a\r\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {"\r\n\r\n", "\n\n"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormaliseLineEndings(in), out) << testing::PrintToString(in);
}

// ---- CleanValue -------------------------------------------------------------------------

TEST(CleanValue, ReplacesWhatAStructureFileCannotHold) {
    // Tab, LF and CR are kept, and every other control byte, NUL included, becomes a space; the
    // explicit length 13 keeps the embedded NUL in the input. Valid multi-byte characters pass
    // through, while invalid bytes and U+FFFE or U+FFFF become U+FFFD.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {std::string("nul\0bell\x07"
                     "esc\x1b",
                     13),
         "nul bell esc "},
        {"caf" + EAcute + " \xE2\x80\x94 \xF0\x9F\x93\x96",
         "caf" + EAcute + " \xE2\x80\x94 \xF0\x9F\x93\x96"},
        {"caf\xE9", "caf" + Replacement},
        {"\xFF", Replacement},
        {"end\xC3", "end" + Replacement},
        {"\xEF\xBF\xBE", Replacement},               // U+FFFE is no XML character
        {"a\xEF\xBF\xBFz", "a" + Replacement + "z"}, // nor is U+FFFF
        {Replacement, Replacement},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CleanValue(in), out) << testing::PrintToString(in);
}

// Each broken input must come out as valid UTF-8 holding at least one replacement character, and
// the last check shows the valid "ok" before a cut sequence survives.
TEST(CleanValue, AlwaysGivesValidUtf8) {
    // Overlong forms, surrogates, values above U+10FFFF and cut sequences.
    const std::vector<std::string> broken = {"\xC0\xAF",         "\xE0\x80\xAF", "\xED\xA0\x80",
                                             "\xF4\x90\x80\x80", "\xF0\x9F\x93", "\x80\x80",
                                             "ok\xE2\x82"};
    for (const auto& in : broken) {
        std::string out = CleanValue(in);
        EXPECT_TRUE(IsValidUtf8(out)) << testing::PrintToString(in);
        EXPECT_NE(out.find(Replacement), std::string::npos) << testing::PrintToString(in);
    }
    EXPECT_EQ(CleanValue("ok\xE2\x82").substr(0, 2), "ok");
}

// ---- ids -------------------------------------------------------------------------------

TEST(IsValidNodeId, AcceptsOneToSixtyFourIdCharacters) {
    // Valid ids are 1 to 64 ASCII letters, digits, '-' or '_': 65 characters, a dot, a blank, a
    // slash, a non-ASCII letter or an embedded NUL each reject the id.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {"a", true},
        {Repeat("x", 64), true},
        {Repeat("x", 65), false},
        {"Az09-_", true},
        {"3f2a6c1e-9b0d-4c7e-8a51-0d2f4b6c8e9a", true},
        {"has.dot", false},
        {"has space", false},
        {"slash/", false},
        {"caf" + EAcute, false},
        {std::string("nul\0", 4), false},
    };
    for (const auto& [id, valid] : cases)
        EXPECT_EQ(IsValidNodeId(id), valid) << testing::PrintToString(id);
}

// Each of 500 ids must be 36 characters of lower-case hex in 8-4-4-4-12 groups and pass
// IsValidNodeId; a set of size 500 means none repeated.
TEST(NewNodeId, IsALowerCaseGuidAndUnique) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        std::string id = NewNodeId();
        ASSERT_EQ(id.size(), 36u) << id;
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        ASSERT_TRUE(IsValidNodeId(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 500u);
}

// Only A–Z are lowered: the bytes of a multi-byte character are left alone, so the accented
// capital stays as it was while the ASCII letters after it are lowered.
TEST(LowerAscii, LowersOnlyAsciiLetters) {
    EXPECT_EQ(LowerAscii(".JPG"), ".jpg");
    EXPECT_EQ(LowerAscii("\xC3\x89Tude-9_Z"), "\xC3\x89tude-9_z");
}

} // namespace

// ---- the UTF-8 codec ----------------------------------------------------------------------

// Every reader of stored text decodes through one codec: each byte that starts
// no valid sequence is one U+FFFD, whichever way the text is walked.
TEST(Utf8, EachInvalidByteIsOneReplacementCharacter) {
    // Each invalid byte yields one U+FFFD, so a rejected sequence of three bytes gives three
    // replacements, and a sequence cut by the end of the text or by an ASCII byte does the same
    // for each byte it had.
    const struct {
        const char* Name;
        std::string Bytes;
        std::u32string CodePoints;
    } cases[] = {
        {"ASCII", "az", U"az"},
        {"two, three and four bytes", EAcute + EmDash + "\xF0\x9F\x98\x80", U"\u00E9\u2014\U0001F600"},
        {"the highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"a stray continuation byte", "a\x80z", U"a\uFFFDz"},
        {"an overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"an overlong three-byte form", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a lead byte that never leads", "\xF5\xFF", U"\uFFFD\uFFFD"},
        {"a sequence cut by the end", "ok\xF0\x9F\x98", U"ok\uFFFD\uFFFD\uFFFD"},
        {"a sequence cut by ASCII", "\xE2\x82z", U"\uFFFD\uFFFDz"},
    };
    for (const auto& c : cases) {
        std::u32string decoded;
        std::string encoded;
        // NextCodePoint advances i past what it consumed, at least one byte per call, which ends
        // the loop; AppendUtf8 re-encodes each code point, so encoded holds the bytes a cleaned
        // copy should have.
        for (size_t i = 0; i < c.Bytes.size();) {
            decoded += NextCodePoint(c.Bytes, i);
            AppendUtf8(encoded, decoded.back());
        }
        EXPECT_EQ(decoded, c.CodePoints) << c.Name;
        // The other walks agree: UTF-16 units, and the cleaning of structure values.
        const QString fromUnits = QString::fromStdU16String(Utf8ToUnits(c.Bytes));
        EXPECT_EQ(fromUnits.toStdU32String(), c.CodePoints) << c.Name;
        EXPECT_EQ(ToQString(c.Bytes), fromUnits) << c.Name << ": Qt decodes by the same rule";
        // The UTF-16 round trip and CleanValue must both give exactly the re-encoded bytes, so
        // every path agrees byte for byte on where replacements fall.
        EXPECT_EQ(UnitsToUtf8(Utf8ToUnits(c.Bytes)), encoded) << c.Name;
        EXPECT_EQ(CleanValue(c.Bytes), encoded) << c.Name;
        EXPECT_TRUE(IsValidUtf8(encoded)) << c.Name;
    }
}
