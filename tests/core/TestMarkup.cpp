// The inline markup: how markup is read, how formatted text is written back,
// tags, closer look-aheads, caret position conversions and surrogate pairs.
#include "MarkupReference.h"
#include "markup/msMarkup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace aq;

namespace {

// Used by the surrogate-pair cases in the reading, writing, position and random tests below.
const QString Smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 units
// The two halves of Smile, used on their own to build strings that hold an unpaired half.
const QChar High(char16_t(0xD83D)), Low(char16_t(0xDE00));

// Converts with an explicit length, so the whole byte string is read as UTF-8, including the
// accented and four-byte characters in the parse cases.
QString U(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Writes each surrogate unit as its hex value in angle brackets. A failure message then shows
// Smile as <d83d><de00>, and a lone half stays visible instead of being lost in the conversion to
// UTF-8.
std::string Show(const QString& s) {
    std::string out;
    for (QChar c : s) {
        if (c.unicode() >= 0xD800 && c.unicode() <= 0xDFFF)
            out += "<" + QString::number(c.unicode(), 16).toStdString() + ">";
        else
            out += QString(c).toStdString();
    }
    return out;
}

using TRuns = std::vector<std::pair<std::string, TFmt>>;

// Flattens ParseRuns into plain (text, format) pairs, so a whole run list can be compared with
// EXPECT_EQ and printed on failure.
TRuns RunsOf(const std::string& markup) {
    TRuns runs;
    for (const TFmtRun& r : ParseRuns(markup))
        runs.emplace_back(r.Text, r.Fmt);
    return runs;
}

// ---- reading markup -------------------------------------------------------

struct TParseCase {
    std::string Markup;
    std::string Text;
    // Expected runs from ParseRuns. Empty text gives no runs at all, even when the markup held
    // tags.
    TRuns Runs;
};

// Formats are words: 1 is italic, 2 bold and 4 underline. The next hex digit is a text colour
// index and the one above it a highlight index, so 0x301 is italic on highlight 3 (pink) with no
// colour.
TEST(MarkupParse, ReadsTextAndFormats) {
    const std::string smile = Smile.toStdString();
    const std::vector<TParseCase> cases = {
        // the everyday cases
        {"She was *very* tired.", "She was very tired.", {{"She was ", 0}, {"very", 1}, {" tired.", 0}}},
        {"A **bold** move", "A bold move", {{"A ", 0}, {"bold", 2}, {" move", 0}}},
        {"***both*** ends", "both ends", {{"both", 3}, {" ends", 0}}},
        {"*a **b** c*", "a b c", {{"a ", 1}, {"b", 3}, {" c", 1}}},
        {"***a* b**", "a b", {{"a", 3}, {" b", 2}}},
        {"2*3*4", "234", {{"2", 0}, {"3", 1}, {"4", 0}}},
        {"a * b", "a * b", {{"a * b", 0}}},
        {"*not closed", "*not closed", {{"*not closed", 0}}},
        {"x **a* b", "x **a* b", {{"x **a* b", 0}}},
        {"****x****", "****x****", {{"****x****", 0}}},
        {"__under__ line", "under line", {{"under", 4}, {" line", 0}}},
        {"snake_case_name", "snake_case_name", {{"snake_case_name", 0}}},
        {"{red}warm{/red} day", "warm day", {{"warm", 0x10}, {" day", 0}}},
        {"{RED}x{/Red}", "x", {{"x", 0x10}}},
        {"{=yellow}mark{/=yellow}", "mark", {{"mark", 0x100}}},
        {"{red}no close", "{red}no close", {{"{red}no close", 0}}},
        {"{red}a{blue}b{/blue}{/red}", "a{blue}b{/blue}", {{"a{blue}b{/blue}", 0x10}}},
        {R"(price \*5\*)", "price *5*", {{"price *5*", 0}}},
        {R"(\{red}x{/red})", "{red}x{/red}", {{"{red}x{/red}", 0}}},
        {R"(a\b)", R"(a\b)", {{R"(a\b)", 0}}},
        // nothing, or markers only
        {"", "", {}},
        {"{red}{/red}", "", {}},
        // the outside of the text counts as a space
        {"*", "*", {{"*", 0}}},
        {"a*", "a*", {{"a*", 0}}},
        {"*a", "*a", {{"*a", 0}}},
        {"__", "__", {{"__", 0}}},
        {"x__", "x__", {{"x__", 0}}},
        {R"(\)", R"(\)", {{R"(\)", 0}}},
        // nesting and closing
        {"*a**b**c*", "abc", {{"a", 1}, {"b", 3}, {"c", 1}}},
        {"***a***", "a", {{"a", 3}}},
        {"**a***b", "ab", {{"a", 2}, {"b", 0}}}, // three close bold alone
        {"a *b*c", "a bc", {{"a ", 0}, {"b", 1}, {"c", 0}}},
        {"__a_b__", "a_b", {{"a_b", 4}}},
        {"___x___", "___x___", {{"___x___", 0}}},
        {"__*u*__", "u", {{"u", 5}}},
        // escapes: in the text and in the look-ahead
        {R"(*a\*)", "*a*", {{"*a*", 0}}},
        {R"(\\*a*)", R"(\*a*)", {{R"(\*a*)", 0}}},
        {R"(__a\__)", "__a__", {{"__a__", 0}}}, // the look-ahead sees a lone underscore after the escape
        {R"(x\___y__)", "x_y", {{"x_", 0}, {"y", 4}}}, // the run starts after the escaped underscore
        // colours and highlights
        {"{red}a\\{/red}b", "a{/red}b", {{"a{/red}b", 0x10}}}, // an escaped closer still lets it open
        {"{=yellow}a{red}b{/=yellow}c{/red}", "abc", {{"a", 0x100}, {"b", 0x110}, {"c", 0x10}}},
        {"{/red}x", "{/red}x", {{"{/red}x", 0}}},
        {"{red}a{/blue}b{/red}", "a{/blue}b", {{"a{/blue}b", 0x10}}},
        {"{green}a{/=green}b{/green}", "a{/=green}b", {{"a{/=green}b", 0x30}}},
        {"{=pink}*p*{/=pink}", "p", {{"p", 0x301}}},
        {"{purple}x{/purple}{=orange}y{/=orange}", "xy", {{"x", 0x50}, {"y", 0x500}}},
        {"{red }x{/red}", "{red }x{/red}", {{"{red }x{/red}", 0}}},
        {"{pink}x{/pink}", "{pink}x{/pink}", {{"{pink}x{/pink}", 0}}},
        {"{=red}x{/=red}", "{=red}x{/=red}", {{"{=red}x{/=red}", 0}}},
        // characters outside the BMP
        {"*" + smile + "*", smile, {{smile, 1}}},
        {"caf\xC3\xA9 **" + smile + "**", "caf\xC3\xA9 " + smile, {{"caf\xC3\xA9 ", 0}, {smile, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Markup);
        const TParsed p = Parse(U(c.Markup));
        EXPECT_EQ(p.Text.toStdString(), c.Text);
        // Fmt and Pos carry a leading slot at index 0 that is always 0, so character i of Text has
        // its entries at index i.
        ASSERT_EQ(p.Fmt.size(), size_t(p.Text.size()) + 1);
        ASSERT_EQ(p.Pos.size(), size_t(p.Text.size()) + 1);
        EXPECT_EQ(p.Fmt[0], 0);
        EXPECT_EQ(p.Pos[0], 0);
        // Checks the run view too, where neighbouring characters of equal format come out as one
        // run.
        EXPECT_EQ(RunsOf(c.Markup), c.Runs);
    }
}

// Pos holds the 1-based markup position each text character was read from. In "*a* \*b" the a sits
// at position 2 and the escaped asterisk at 6, one past its backslash.
TEST(MarkupParse, RecordsWhereEachCharacterCameFrom) {
    const std::vector<std::pair<QString, TIntArray>> cases = {
        {"*a* \\*b", {0, 2, 4, 6, 7}},        // an escaped character points after its backslash
        {"{red}x{/red}y", {0, 6, 13}},        // tags take no place
        {"__a__ _", {0, 3, 6, 7}},            // the lone underscore is literal
        {"x" + Smile + "*", {0, 1, 2, 3, 4}}, // both halves of the pair, then the literal asterisk
        {"**" + Smile + "**", {0, 3, 4}},     //
    };
    for (const auto& [markup, pos] : cases) {
        SCOPED_TRACE(Show(markup));
        EXPECT_EQ(Parse(markup).Pos, pos);
    }
}

// ---- writing markup -------------------------------------------------------

struct TSerialCase {
    QString Text;
    std::vector<TFmt> Formats; // 0-based, one per unit
    std::string Markup;
    // When true, the expected markup keeps the text but none of its formats.
    bool Lost = false;
};

// MarkupFromFormatted takes 0-based formats, one per UTF-16 unit, and reports through its flag
// whether the formats had to be dropped.
TEST(MarkupFromFormatted, WritesMarkupThatReadsBackTheSame) {
    const std::vector<TSerialCase> cases = {
        // the everyday cases
        {"a very b", {0, 0, 1, 1, 1, 1, 1, 0}, "a *very* b"},
        {"ab cd", {3, 3, 2, 2, 2}, "***ab* cd**"},
        {"hot day", {0x12, 0x12, 0x12, 0, 0, 0, 0}, "{red}**hot**{/red} day"},
        {"xy", {0x115, 0x115}, "{=yellow}{red}__*xy*__{/red}{/=yellow}"},
        {"ab", {0x10, 0x20}, "{red}a{/red}{blue}b{/blue}"},
        {"a*b*c", {0, 0, 0, 0, 0}, R"(a\*b\*c)"},
        {"__x__", {0, 0, 0, 0, 0}, R"(\_\_x\_\_)"},
        {"ab", {2, 1}, "ab", true},
        // more
        {"", {}, ""},
        {"a*b", {0, 0, 0}, "a*b"}, // reads back the same unescaped
        {"abc", {1}, "*a*bc"},     // missing formats are 0
        {"ab ", {1, 1, 1}, "*ab* "},
        {"a\tb", {4, 0, 1}, "__a__\t*b*"},
        {"{x}", {0x10, 0x10, 0x10}, "{red}{x}{/red}"},
        {"{/red}", {0x10, 0x10, 0x10, 0x10, 0x10, 0x10}, R"({red}\{/red}{/red})"},
        {R"(a\b)", {0, 0, 1}, R"(a\b)", true}, // a backslash before a formatted span reads as an escape
        {"x" + Smile, {0, 1, 0}, "x*" + Smile.toStdString() + "*"}, // the pair takes its first half's format
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.Text));
        // The flag starts at the opposite of the expected value, so the check proves the call sets
        // it either way rather than leaving it untouched.
        bool lost = !c.Lost;
        EXPECT_EQ(MarkupFromFormatted(c.Text, c.Formats, lost), c.Markup);
        EXPECT_EQ(lost, c.Lost);
    }
}

// Serialize also fills a map from each 1-based text position to the 1-based markup position where
// that character is written, with a 0 slot first and an end slot one past the markup. For "ab"
// with b italic, "a*b*" gives a at 1, b at 3 and the end at 5.
TEST(MarkupSerialize, MapsEveryCharacterToWhereItIsWritten) {
    struct TCase {
        QString Text;
        TFmtWords Fmt; // 1-based
        // Whether literal asterisks, underscores and opening braces get a backslash; with it off,
        // "a*b" is written unchanged.
        bool Escape;
        QString Markup;
        TIntArray Map;
    };
    // Markers nest in a fixed order: highlight outermost, then colour, then underline, then the
    // asterisks. So 0x115 opens {=yellow}, {red}, __ and * in that order.
    const std::vector<TCase> cases = {
        {"", {0}, true, "", {0, 1}},
        {"ab", {0, 0, 1}, false, "a*b*", {0, 1, 3, 5}},
        {"a*b", {0, 0, 0, 0}, true, R"(a\*b)", {0, 1, 2, 4, 5}},
        {"a*b", {0, 0, 0, 0}, false, "a*b", {0, 1, 2, 3, 4}},
        {R"(_{}\)", {0, 0, 0, 0, 0}, true, R"(\_\{}\)", {0, 1, 3, 5, 6, 7}}, // "}" and "\" stay as they are
        {"ab", {0, 0x103, 0x103}, false, "{=yellow}***ab***{/=yellow}", {0, 13, 14, 28}},
        {"ab", {0, 0x14, 0x21}, false, "{red}__a__{/red}{blue}*b*{/blue}", {0, 8, 24, 33}},
        {"ab", {0, 0x205, 0x205}, false, "{=green}__*ab*__{/=green}", {0, 12, 13, 26}},
        // no marker between the two halves of a pair, whatever the formats say
        {Smile, {0, 1, 0}, false, "*" + Smile + "*", {0, 2, 3, 5}},
        {"a" + Smile, {0, 0, 0, 2}, false, "a" + Smile, {0, 1, 2, 3, 4}},
        // an unpaired half is a character of its own
        {QString(Low) + "a", {0, 1, 0}, false, "*" + QString(Low) + "*a", {0, 2, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.Text) + (c.Escape ? " escaped" : ""));
        TIntArray map;
        // Compared through Show, so lone halves in either string print readably on a mismatch.
        EXPECT_EQ(Show(Serialize(c.Text, c.Fmt, c.Escape, map)), Show(c.Markup));
        EXPECT_EQ(map, c.Map);
    }
}

// A run of whitespace takes the style bits that both nearest non-space neighbours have, plus their
// colour or highlight only where the two indices are equal; the edge of the text counts as format
// 0. A space between 0x310 and 0x110 therefore becomes 0x10: red is shared, but highlights 3 and 1
// are not.
TEST(TidySpaceFormats, SpacesKeepOnlyWhatBothNeighboursShare) {
    struct TCase {
        QString Text;
        TFmtWords In, Out; // 1-based
    };
    const std::vector<TCase> cases = {
        {"a b", {0, 1, 0, 1}, {0, 1, 1, 1}},
        {"a  b", {0, 1, 1, 1, 2}, {0, 1, 0, 0, 2}},
        {" a ", {0, 5, 1, 5}, {0, 0, 1, 0}}, // the outside has no format
        {"a b", {0, 0x13, 0, 0x23}, {0, 0x13, 3, 0x23}},
        {"a b", {0, 0x215, 0, 0x215}, {0, 0x215, 0x215, 0x215}},
        {"a b", {0, 0x310, 7, 0x110}, {0, 0x310, 0x10, 0x110}},
        {"a" + QString(QChar(0xA0)) + "\t\nb",
         {0, 1, 2, 2, 2, 1},
         {0, 1, 1, 1, 1, 1}},          // no-break space, tab and LF are spaces too
        {"a b", {0, 1}, {0, 1, 0, 0}}, // missing formats are 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.Text));
        // Copies the input because TidySpaceFormats changes the words in place.
        TFmtWords fmt = c.In;
        TidySpaceFormats(c.Text, fmt);
        EXPECT_EQ(fmt, c.Out);
    }
}

// ---- tags and colours -----------------------------------------------------

TEST(MarkupTags, ColourTablesAndTagWords) {
    struct TRow {
        const char* Colour;
        uint32_t ColourRGB;
        const char* Highlight;
        uint32_t HighlightRGB;
        const char* Word;
    };
    // Row 0 is left empty so that rows[k] matches the 1-based table index k.
    const TRow rows[ColourCount + 1] = {
        {},
        {"red", 0xD01C1C, "yellow", 0xFFEB5A, "yellow"},
        {"blue", 0x1A5FD0, "green", 0xAEF0A8, "green"},
        {"green", 0x1B8A2E, "pink", 0xFFB8DC, "magenta"},
        {"orange", 0xE06A00, "blue", 0xA8DCFF, "cyan"},
        {"purple", 0x8A2BB0, "orange", 0xFFC27A, ""},
    };
    for (int k = 1; k <= ColourCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_STREQ(TextColourNames[k], rows[k].Colour);
        EXPECT_EQ(TextColourRGB[k], rows[k].ColourRGB);
        EXPECT_STREQ(HighlightNames[k], rows[k].Highlight);
        EXPECT_EQ(HighlightRGB[k], rows[k].HighlightRGB);
        EXPECT_STREQ(HighlightWordNames[k], rows[k].Word);
        EXPECT_EQ(OpenTag(false, k), QString("{%1}").arg(rows[k].Colour));
        EXPECT_EQ(CloseTag(true, k), QString("{/=%1}").arg(rows[k].Highlight));
        for (bool highlight : {false, true}) {
            for (const QString& written : {OpenTag(highlight, k), CloseTag(highlight, k)}) {
                TTag tag;
                // The tag is placed after one character and read at 1-based position 2, so Next
                // must land at 2 plus the tag length, just past the closing brace.
                ASSERT_TRUE(ReadTag("x" + written, 2, tag)) << written.toStdString();
                EXPECT_EQ(tag.Highlight, highlight);
                EXPECT_EQ(tag.Index, k);
                EXPECT_EQ(tag.Closing, written.startsWith("{/"));
                EXPECT_EQ(tag.Next, 2 + written.size());
            }
        }
    }
}

// ReadTag accepts only a whole tag that starts exactly at the given 1-based position, with names
// in any case and no spaces. On failure Index is 0 and Next equals the position it was given.
TEST(MarkupTags, ReadTagRecognisesOnlyWholeTagsAtThePosition) {
    struct TCase {
        QString Markup;
        int P;
        bool Found;
        bool Highlight = false;
        int Index = 0;
        bool Closing = false;
        int Next = 0;
    };
    // Position 0, positions past the end and negative positions all return false.
    const std::vector<TCase> cases = {
        {"{red}", 1, true, false, 1, false, 6},
        {"x{/=Yellow}y", 2, true, true, 1, true, 12},
        {"{PURPLE}", 1, true, false, 5, false, 9},
        {"{{red}", 2, true, false, 1, false, 7},
        {"{{red}", 1, false},
        {"{red", 1, false},
        {"{ red}", 1, false},
        {"{red }", 1, false},
        {"{}", 1, false},
        {"{/}", 1, false},
        {"{//red}", 1, false},
        {"{/=}", 1, false},
        {"{pink}", 1, false},
        {"{=purple}", 1, false},
        {"{redredredredr}", 1, false},
        {"{red}", 2, false},
        {"{red}", 0, false},
        {"{red}", 6, false},
        {"x", -3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.Markup) + " at " + std::to_string(c.P));
        TTag tag;
        EXPECT_EQ(ReadTag(c.Markup, c.P, tag), c.Found);
        EXPECT_EQ(tag.Index, c.Index);
        EXPECT_EQ(tag.Next, c.Found ? c.Next : c.P);
        if (c.Found) {
            EXPECT_EQ(tag.Highlight, c.Highlight);
            EXPECT_EQ(tag.Closing, c.Closing);
        }
    }
}

// ---- closer look-aheads ---------------------------------------------------

TEST(MarkupLookAhead, FindsClosingRunsPrecededByText) {
    struct TCase {
        QString Markup;
        int P;
        int Count; // 0: HasUnderCloser
        bool Found;
    };
    // A single-asterisk opener closes on runs of one to three, a double one only on two or three,
    // and a triple one on any of those. A run of four or more closes none, so from position 1 in
    // "a*" a count of 2 finds nothing.
    const std::vector<TCase> cases = {
        {"a*", 1, 1, true},       {"a**", 1, 1, true},
        {"a***", 1, 1, true},     {"a****", 1, 1, false}, // four or more close nothing
        {"a*", 1, 2, false},      {"a**", 1, 2, true},
        {"a***", 1, 2, true},     {"a*", 1, 3, true}, // a bold italic opener is closed by any run
        {"a**", 1, 3, true},      {"a****", 1, 3, false},
        {"*a", 1, 1, false},  // a run at the very start has nothing before it
        {"a *", 1, 1, false}, // nor one after a space
        {"a\t*", 1, 1, false},    {"a" + QString(QChar(0xA0)) + "*", 1, 1, false},
        {"a * b*", 1, 1, true},   {"a* b*", 1, 2, false},
        {R"(a\*)", 1, 1, false},                         // escaped
        {R"(a\**)", 1, 1, true},                         // the run after the escape follows an asterisk
        {R"(a\\*)", 1, 1, false}, {"a\nb*", 1, 1, true}, // a line feed does not stop it
        {"a*b", 2, 1, true},      {"a*b", 3, 1, false},
        {"a*", 9, 1, false},      {"a__", 1, 0, true},
        {"a_", 1, 0, false},      {"a___", 1, 0, false},
        {"__", 1, 0, false},      {"a __", 1, 0, false},
        {"a_ b__", 1, 0, true},   {R"(a\__)", 1, 0, false},
        {R"(a\___)", 1, 0, true}, {"a__", 3, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.Markup) + " from " + std::to_string(c.P) + " count " + std::to_string(c.Count));
        // With Count 0 the case asks HasUnderCloser, which wants exactly two unescaped underscores
        // after text. "a___" fails, while "a\___" passes because the escaped underscore leaves a
        // pair behind it.
        EXPECT_EQ(c.Count == 0 ? HasUnderCloser(c.Markup, c.P) : HasCloser(c.Markup, c.P, c.Count), c.Found);
    }
}

// ---- caret positions ------------------------------------------------------

TEST(MarkupPositions, ConvertBetweenCodePointsAndUnits) {
    struct TCase {
        QString S;
        std::vector<int> Units; // CharToUTF16 for 0, 1, 2, ... code points
    };
    const std::vector<TCase> cases = {
        {"", {1, 1}},
        {"abc", {1, 2, 3, 4, 4}},
        {"a" + Smile + "b", {1, 2, 4, 5, 5}},
        {Smile + Smile, {1, 3, 5, 5}},
        {QString(High) + "a", {1, 2, 3, 3}}, // an unpaired high half is one code point
        {"a" + QString(High), {1, 2, 3, 3}}, // even at the very end
        {QString(Low) + "a", {1, 2, 3, 3}},  // so is an unpaired low half
        {"a" + QString(Low), {1, 2, 3, 3}},  // wherever it stands
        {QString(High) + Smile, {1, 2, 4, 4}},
        {QString(Low) + QString(High), {1, 2, 3, 3}}, // the wrong order is no pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.S));
        // A negative count gives unit 1, as zero does, and unit 0 reads back as 0 code points.
        EXPECT_EQ(CharToUTF16(c.S, -1), 1);
        EXPECT_EQ(UTF16ToChar(c.S, 0), 0);
        for (int n = 0; n < int(c.Units.size()); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(CharToUTF16(c.S, n), c.Units[size_t(n)]);
            // The last entry repeats the end position for a count past the end, which has no
            // single inverse, so only the earlier entries are checked in reverse.
            if (n + 1 < int(c.Units.size())) {
                EXPECT_EQ(UTF16ToChar(c.S, c.Units[size_t(n)]), n);
            }
        }
    }
}

// ---- random markup --------------------------------------------------------

QString RandomMarkup(std::mt19937& rng, bool halves) {
    // Pieces listed twice are drawn twice as often. The rest mix markers, escapes, tag fragments,
    // whole tags in several letter cases, and Smile.
    static const QString pieces[] = {
        "a",       "b",        " ",        " ",         "*",      "*",       "**",        "_",
        "__",      "{",        "}",        "\\",        "\\",     "/",       "=",         "red",
        "\t",      "{red}",    "{/red}",   "{RED}",     "{blue}", "{/Blue}", "{=yellow}", "{/=yellow}",
        "{green}", "{=green}", "{/green}", "{/=green}", Smile,
    };
    const int count = int(std::size(pieces));
    QString s;
    // Each string has 0 to 23 pieces, so empty markup is among the inputs.
    const int length = int(rng() % 24);
    for (int i = 0; i < length; ++i) {
        // With halves on, the two extra draws past the table give a lone High or a lone Low.
        const int k = int(rng() % unsigned(count + (halves ? 2 : 0)));
        s += k < count ? pieces[k] : QString(k == count ? High : Low);
    }
    return s;
}

// Whether a high or low half stands without its partner.
bool HasLoneHalf(const QString& s) {
    // A high half directly followed by a low half is skipped as one pair. Any other surrogate unit
    // counts as lone, including a high half at the very end.
    for (int i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

// For each random string, Parse must give the same text, formats and positions as ReferenceParse.
// The fixed seed makes every run draw the same strings.
TEST(MarkupProperty, ParseAgreesWithThePlainReadingOfTheRules) {
    std::mt19937 rng(20240611);
    int formatted = 0;
    const int rounds = 20000;
    for (int round = 0; round < rounds; ++round) {
        // Every fourth round may draw lone surrogate halves.
        const QString markup = RandomMarkup(rng, round % 4 == 0);
        const TParsed got = Parse(markup), want = ReferenceParse(markup);
        if (got.Text != want.Text || got.Fmt != want.Fmt || got.Pos != want.Pos) {
            ADD_FAILURE() << "Parse and the reference differ on " << Show(markup) << ": \"" << Show(got.Text)
                          << "\" / \"" << Show(want.Text) << "\"";
            // Stops at the first disagreement, so one failing case is reported rather than
            // thousands.
            break;
        }
        // Counts rounds where any character came out formatted. The check after the loop needs
        // more than a quarter of rounds to qualify, so the comparison cannot pass on plain text
        // alone.
        formatted += std::any_of(got.Fmt.begin(), got.Fmt.end(), [](TFmt f) { return f != 0; });
    }
    EXPECT_GT(formatted, rounds / 4); // the generator reaches formatted text
}

// Writes each parse back with escapes, then checks whether it reads back the same, that the map
// points at each character, and that further rounds of writing leave the markup unchanged.
TEST(MarkupProperty, WrittenMarkupReadsBackAndSettles) {
    std::mt19937 rng(7);
    int same = 0;
    const int rounds = 20000;
    for (int round = 0; round < rounds; ++round) {
        const QString markup = RandomMarkup(rng, round % 4 == 0);
        SCOPED_TRACE(Show(markup));
        const TParsed first = Parse(markup);
        TIntArray map;
        const QString written = Serialize(first.Text, first.Fmt, true, map);
        const TParsed second = Parse(written);
        const bool sameParse = SameParse(written, first.Text, first.Fmt);
        // SameParse must answer exactly as a full second parse would when text and formats are
        // compared.
        ASSERT_EQ(sameParse, second.Text == first.Text && second.Fmt == first.Fmt);
        same += sameParse;

        // Every character is written where the map says.
        ASSERT_EQ(map.size(), size_t(first.Text.size()) + 2);
        for (int i = 1; i <= int(first.Text.size()); ++i) {
            const QChar c = first.Text[i - 1];
            // Only these three characters are escaped, matching the Escape rule; a closing brace
            // or a backslash is written as it is.
            const bool escaped = c == '*' || c == '_' || c == '{';
            // The map is 1-based, hence the minus one for mid. An escaped character's entry points
            // at its backslash, unlike Pos, which points past it.
            ASSERT_EQ(written.mid(map[size_t(i)] - 1, escaped ? 2 : 1),
                      escaped ? "\\" + QString(c) : QString(c))
                << "character " << i;
        }
        ASSERT_EQ(map.back(), written.size() + 1);

        // A second round gives markup that no further round changes.
        const QString again = Serialize(second.Text, second.Fmt, true, map);
        if (sameParse) {
            ASSERT_EQ(Show(again), Show(written));
        }
        const TParsed third = Parse(again);
        // Whatever the second parse gave, one more parse and write must reproduce it, so markup
        // settles after at most two rounds.
        ASSERT_EQ(Show(Serialize(third.Text, third.Fmt, true, map)), Show(again));

        // Formats from any source come back from MarkupFromFormatted, or the text does unformatted.
        if (!HasLoneHalf(markup)) {
            // Drops the leading slot, since MarkupFromFormatted takes 0-based formats.
            const std::vector<TFmt> zeroBased(first.Fmt.begin() + 1, first.Fmt.end());
            bool lost = false;
            const TParsed back = Parse(U(MarkupFromFormatted(first.Text, zeroBased, lost)));
            ASSERT_EQ(Show(back.Text), Show(first.Text));
            // Whitespace formats are expected back as TidySpaceFormats leaves them, and all zero
            // when the call reports the formats lost.
            TFmtWords tidy = first.Fmt;
            TidySpaceFormats(first.Text, tidy);
            if (lost) std::fill(tidy.begin(), tidy.end(), 0);
            ASSERT_EQ(back.Fmt, tidy);
        }
    }
    // More than half of the rounds must give markup that reads back exactly as it was parsed.
    EXPECT_GT(same, rounds / 2);
}

} // namespace
