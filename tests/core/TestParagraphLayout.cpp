// Paragraph kinds of a whole text, the spans the editor styles in one
// paragraph, the inner texts of marked lines, and the plain text of a selection.
#include "markup/msParagraphMarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

using namespace aq;

namespace {

const std::string Box = "\xE2\x94\x80";           // U+2500
// 11 UTF-16 units: the mark, a space and "Picture: "; with "p" and a line feed it makes the
// 13-unit paragraph in the layout cases.
const std::string Pic = "\xE2\x96\xA3 Picture: "; // the picture line's prefix
const std::string Smile = "\xF0\x9F\x98\x80";     // U+1F600, two UTF-16 units

// Thirty copies make a divider line; 29 and 31 are used to show that any other count is plain
// text.
std::string Boxes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += Box;
    return s;
}

// The layout and spans count UTF-16 units, so lengths compared with theirs must come from a
// QString, not from the UTF-8 bytes.
QString U(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// ---- inner texts ----------------------------------------------------------

TEST(ParagraphMarkInner, ArrowsAndOuterSpacesComeOff) {
    struct TCase {
        std::string Line;
        TParaMark Mark;
        std::string Centred, Flush; // CentredInner, FlushInner
    };
    // Only one outer pair comes off: "-><-<-" keeps its second back-arrow, and "<-->" loses just
    // its first "<-". CentredInner only trims lines that are not centred; FlushInner does the same
    // for lines that are not flush, and for a centred line it keeps the arrows.
    const std::vector<TCase> cases = {
        {"-> Title <-", pmCentred, "Title", "-> Title <-"},
        {"\t ->  *a*  <-\r", pmCentred, "*a*", "->  *a*  <-"},
        {"-><-", pmCentred, "", "-><-"},
        {"-><-<-", pmCentred, "<-", "-><-<-"},
        {"-> *** <-", pmCentred, "***", "-> *** <-"},
        {"<- She ran.", pmFlush, "<- She ran.", "She ran."},
        {"\t<-x ", pmFlush, "<-x", "x"},
        {"<-", pmFlush, "<-", ""},
        {"<- x <-", pmFlush, "<- x <-", "x <-"},
        {"<-->", pmFlush, "<-->", "->"},
        {"->x", pmNone, "->x", "->x"},
        {"  plain\t", pmNone, "plain", "plain"},
        {"", pmNone, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Line));
        EXPECT_EQ(MarkOf(c.Line), c.Mark);
        EXPECT_EQ(CentredInner(c.Line), c.Centred);
        EXPECT_EQ(FlushInner(c.Line), c.Flush);
        // UnmarkedText takes the flush inner text for flush lines and the centred inner text for
        // all others.
        EXPECT_EQ(UnmarkedText(c.Line), c.Mark == pmFlush ? c.Flush : c.Centred);
    }
}

// ---- paragraph layout -----------------------------------------------------

struct TPara {
    int Start, Len;
    TParaKind Kind;
    bool operator==(const TPara&) const = default;
};

// Lets gtest print a TPara in failure messages instead of its raw bytes.
void PrintTo(const TPara& p, std::ostream* os) {
    *os << "{" << p.Start << ", " << p.Len << ", " << p.Kind << "}";
}

// Keeps only start, length and kind of each ParagraphInfo, so whole layouts compare with ==.
std::vector<TPara> Layout(const std::string& text) {
    std::vector<TPara> out;
    for (const TParaInfo& p : ParagraphLayout(text))
        out.push_back({p.Start, p.Len, p.Kind});
    return out;
}

TEST(ParagraphLayout, KindsAndUnitOffsets) {
    const auto N = plNormal, F = plFlush, C = plCentred, D = plDivider;
    // Each paragraph's Len includes its line feed, and text ending in "\n" gets a last empty
    // paragraph: "a\n\n" gives {0,2},{2,1},{3,0}. A break line makes the next text line flush
    // once; empty, blank, centred and picture lines in between keep that pending, and a divider
    // clears it. In the divider row, 32 is thirty boxes plus "\r" and "\n".
    const std::vector<std::pair<std::string, std::vector<TPara>>> cases = {
        {"", {{0, 0, N}}},
        {"\n", {{0, 1, N}, {1, 0, N}}},
        {"a\n\n", {{0, 2, N}, {2, 1, N}, {3, 0, N}}},
        {"x\ny", {{0, 2, N}, {2, 1, N}}}, // the first paragraph is flush only when marked
        {"-> T <-\n<- a\nb\n***\n\n-> C <-\nc\nd",
         {{0, 8, C}, {8, 5, F}, {13, 2, N}, {15, 4, C}, {19, 1, N}, {20, 8, C}, {28, 2, F}, {30, 1, N}}},
        {"\t-> T <-\n  <- a", {{0, 9, C}, {9, 6, F}}},
        // after a break: once, through empty, blank, centred and picture lines, not through a divider
        {"***\nx\ny", {{0, 4, C}, {4, 2, F}, {6, 1, N}}},
        {"***\n***\nx", {{0, 4, C}, {4, 4, C}, {8, 1, F}}},
        {"***\n \t \nx", {{0, 4, C}, {4, 4, N}, {8, 1, F}}},
        {"* *\n\n-> T <-\nx", {{0, 4, C}, {4, 1, N}, {5, 8, C}, {13, 1, F}}},
        {"#\n" + Pic + "p\nx", {{0, 2, C}, {2, 13, C}, {15, 1, F}}},
        {"***\n<- a\nb", {{0, 4, C}, {4, 5, F}, {9, 1, N}}},
        {"~\n" + Boxes(30) + "\nx", {{0, 2, C}, {2, 31, D}, {33, 1, N}}},
        {"-> *** <-\nx", {{0, 10, C}, {10, 1, N}}}, // a centred line is no break
        {"* a *\nx", {{0, 6, N}, {6, 1, N}}},
        {"->\n-><-", {{0, 3, N}, {3, 4, C}}},
        // dividers: exactly thirty, one carriage return allowed
        {Boxes(29) + "\n" + Boxes(30) + "\r\n" + Boxes(31) + "\n" + Boxes(30) + " ",
         {{0, 30, N}, {30, 32, D}, {62, 32, N}, {94, 31, N}}},
        // offsets and lengths count UTF-16 units
        {Smile + " a\n-> " + Smile + " <-\nb", {{0, 5, N}, {5, 9, C}, {14, 1, N}}},
    };
    for (const auto& [text, paras] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        // The whole layout of each text is compared at once; the trace prints the text escaped.
        EXPECT_EQ(Layout(text), paras);
    }
}

// The layout walks UTF-16; the stored-line tests read UTF-8. Both must say the same.
TEST(ParagraphLayout, AgreesWithTheLineTestsOnRandomLines) {
    // Fragments of every mark the line tests look for, with a control byte and a character two
    // UTF-16 units long.
    const std::vector<std::string> pieces = {"a",  " ", "\t", "\r", "#", "*",   "+",    "~", "->",
                                             "<-", "-", "<",  ">",  Box, Smile, "\x01", Pic};
    // A fixed seed, so a failing text turns up again on every run.
    std::mt19937 rng(42);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> lines;
        std::string text;
        const int count = 1 + int(rng() % 6);
        for (int i = 0; i < count; ++i) {
            std::string line;
            // One line in eight is a divider, half of those with a carriage return; one in eight
            // is a picture line; the rest are up to five random pieces.
            switch (rng() % 8) {
            case 0:
                line = Boxes(30) + (rng() % 2 ? "\r" : "");
                break;
            case 1:
                line = Pic + "x";
                break;
            default:
                for (int n = int(rng() % 6); n > 0; --n)
                    line += pieces[rng() % pieces.size()];
            }
            lines.push_back(line);
            // Lines are joined with no final line feed, so the layout must have exactly one
            // paragraph per line (asserted below).
            text += (i ? "\n" : "") + line;
        }
        SCOPED_TRACE(testing::PrintToString(text));
        const TParaInfos infos = ParagraphLayout(text);
        ASSERT_EQ(infos.size(), lines.size());
        // Tracks the one flush paragraph owed after a break, the rule the layout is expected to
        // follow.
        bool afterBreak = false;
        int start = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            TParaKind kind = plNormal;
            // A line of bytes no higher than a space stays normal and leaves any pending flush in
            // place.
            if (std::all_of(line.begin(), line.end(),
                            [](char c) { return static_cast<unsigned char>(c) <= 32; })) {
            } else if (IsDividerLine(line)) {
                kind = plDivider;
                afterBreak = false;
            } else if (IsPictureLine(line)) {
                kind = plCentred;
            } else if (IsBreakLine(line)) {
                kind = plCentred;
                afterBreak = true;
            } else if (IsCentredLine(line)) {
                kind = plCentred;
            } else if (IsFlushLine(line) || afterBreak) {
                kind = plFlush;
                afterBreak = false;
            }
            // Length in UTF-16 units, plus one for the line feed on every line but the last.
            const int len = int(U(line).size()) + (i + 1 < lines.size() ? 1 : 0);
            EXPECT_EQ(infos[i].Kind, kind) << "paragraph " << i;
            EXPECT_EQ(infos[i].Start, start) << "paragraph " << i;
            EXPECT_EQ(infos[i].Len, len) << "paragraph " << i;
            start += len;
        }
    }
}

// ---- spans of one paragraph -----------------------------------------------

struct TSpan {
    int Start, Len;
    TFmt Fmt;
    bool IsMark;
    bool operator==(const TSpan&) const = default;
};

void PrintTo(const TSpan& s, std::ostream* os) {
    *os << "{" << s.Start << ", " << s.Len << ", " << s.Fmt << (s.IsMark ? ", mark}" : ", text}");
}

// Copies each span's four fields so whole lists compare with ==.
std::vector<TSpan> Spans(const QString& paragraph) {
    std::vector<TSpan> out;
    for (const TMarkSpan& s : ParagraphSpans(paragraph))
        out.push_back({s.Start, s.Len, s.Fmt, s.IsMark});
    return out;
}

TEST(ParagraphSpans, MarksAndFormattedText) {
    // M marks a span of mark characters, T a span of shown text.
    const bool M = true, T = false;
    // In these cases single asterisks give Fmt 1, double 2 and {red} 0x10; marks always have Fmt
    // 0. Outer spaces and tabs join an arrow's mark span, so "  -> *" is one mark of 6. An
    // escaping backslash is a one-unit mark and the escaped "*" stays text. Smile spans 2 units.
    const std::vector<std::pair<std::string, std::vector<TSpan>>> cases = {
        // the everyday cases
        {"  -> *Title* <-  ", {{0, 6, 0, M}, {6, 5, 1, T}, {11, 6, 0, M}}},
        {"<- She *ran*.",
         {{0, 3, 0, M}, {3, 4, 0, T}, {7, 1, 0, M}, {8, 3, 1, T}, {11, 1, 0, M}, {12, 1, 0, T}}},
        {"Plain **bold** end", {{0, 6, 0, T}, {6, 2, 0, M}, {8, 4, 2, T}, {12, 2, 0, M}, {14, 4, 0, T}}},
        {R"(a\*b)", {{0, 1, 0, T}, {1, 1, 0, M}, {2, 2, 0, T}}},
        {"\t<- x", {{0, 4, 0, M}, {4, 1, 0, T}}},
        {"-> <-", {{0, 5, 0, M}}},
        {"***", {}},
        // no spans: empty, blank, break and divider lines
        {"", {}},
        {" \t ", {}},
        {"# * ~", {}},
        {Boxes(30), {}},
        // more
        {"{red}warm{/red} day", {{0, 5, 0, M}, {5, 4, 0x10, T}, {9, 6, 0, M}, {15, 4, 0, T}}},
        {"\t-> a *b* <-\r", {{0, 4, 0, M}, {4, 2, 0, T}, {6, 1, 0, M}, {7, 1, 1, T}, {8, 5, 0, M}}},
        {"<-", {{0, 2, 0, M}}},
        {"\tx", {{0, 2, 0, T}}}, // tabs are marks only before an arrow
        {"-> " + Smile + " <-", {{0, 3, 0, M}, {3, 2, 0, T}, {5, 3, 0, M}}},
        {Pic + "a_b", {{0, 14, 0, T}}}, // a picture line is ordinary text here
        {"*x*" + Smile, {{0, 1, 0, M}, {1, 1, 1, T}, {2, 1, 0, M}, {3, 2, 0, T}}},
    };
    for (const auto& [paragraph, spans] : cases) {
        SCOPED_TRACE(testing::PrintToString(paragraph));
        EXPECT_EQ(Spans(U(paragraph)), spans);
    }
}

TEST(ParagraphSpans, MayHaveMarksIsAQuickTest) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},          {"plain text", false}, {"a*b", true}, {"snake_case", true}, {"{", true},
        {R"(a\b)", true},     {"a -> b", true},      {"a<-", true}, {"x>-", true},        {"-<", true},
        {"a < b > c", false}, {"}=/#+~", false},     {"<", false},  {">", false},         {"--", false},
    };
    // Expected true wherever a paragraph holds *, _, {, a backslash, or a two-character arrow in
    // either direction; lone < or >, "--" and "}=/#+~" give false.
    for (const auto& [paragraph, may] : cases)
        EXPECT_EQ(MayHaveMarks(U(paragraph)), may) << paragraph;
}

// Spans cover the paragraph once, in order, as maximal runs; and a paragraph
// the quick test passes over has no marks at all.
TEST(ParagraphSpans, CoverTheParagraphOnRandomInput) {
    // The last piece is a lone high surrogate, so spans must also cope with an unpaired UTF-16
    // unit.
    const std::vector<QString> pieces = {
        "a",  " ",     "\t",     "\r", "*",  "**",     "_",
        "__", "{red}", "{/red}", "{",  "\\", "->",     "<-",
        "<",  ">",     "-",      "#",  "}",  U(Smile), QString(QChar(0xD800))};
    std::mt19937 rng(5);
    for (int round = 0; round < 5000; ++round) {
        QString paragraph;
        // Zero to eleven pieces, so the empty paragraph is among the inputs.
        for (int n = int(rng() % 12); n > 0; --n)
            paragraph += pieces[rng() % pieces.size()];
        SCOPED_TRACE(testing::PrintToString(paragraph.toStdString()));
        const TMarkSpans spans = ParagraphSpans(paragraph);
        int next = 0;
        for (size_t i = 0; i < spans.size(); ++i) {
            const TMarkSpan& s = spans[i];
            // Each span starts where the one before ended: no gaps and no overlaps.
            ASSERT_EQ(s.Start, next);
            ASSERT_GE(s.Len, 1);
            if (s.IsMark) {
                ASSERT_EQ(s.Fmt, 0);
            }
            if (i > 0) {
                // Neighbours must differ in kind or format, otherwise they should have been one
                // maximal span.
                ASSERT_FALSE(spans[i - 1].IsMark == s.IsMark && spans[i - 1].Fmt == s.Fmt);
            }
            // Where the quick test says no, a paragraph may hold text spans only.
            if (!MayHaveMarks(paragraph)) {
                ASSERT_FALSE(s.IsMark);
            }
            next += s.Len;
        }
        // Non-empty spans must end at the paragraph's last unit; an empty span list, as for blank
        // or break lines, passes.
        ASSERT_EQ(next, spans.empty() ? next : int(paragraph.size()));
    }
}

// ---- plain text of a selection --------------------------------------------

TEST(PlainTextOf, WhatTheReaderSeesOfASelection) {
    // Start and Length count code points, not bytes or UTF-16 units.
    struct TCase {
        const char* Name;
        std::string Text;
        int Start, Length; // code points
        std::string Plain;
    };
    const std::string div = Boxes(30);
    // Inline markers, escapes and arrows (with the tab before an arrow) disappear; unclosed tags,
    // break lines and dividers stay; "\r" is dropped. A selection reaching past the end, even with
    // INT_MAX, stops at the end, and a zero or negative length gives "". In "counts code points",
    // Smile is one code point, so start 1 and length 3 select "*a*", which shows as "a".
    const std::vector<TCase> cases = {
        {"inline markers vanish", "a *b* {red}c{/red} __d__", 0, 100, "a b c d"},
        {"escapes vanish", R"(price \*5\*)", 0, 11, "price *5*"},
        {"unclosed tags stay", "{red}no close", 0, 13, "{red}no close"},
        {"arrows vanish, breaks stay", "-> Title <-\n\t<- She ran.\n***\nx", 0, 100,
         "Title\nShe ran.\n***\nx"}, // the tab before the arrow is a mark
        {"dividers stay", div + "\nx", 0, 32, div + "\nx"},
        {"carriage returns go", "ab\r\ncd", 0, 6, "ab\ncd"},
        {"ends before a line feed", "ab\ncd", 0, 2, "ab"},
        {"covers a line feed", "ab\ncd", 0, 3, "ab\n"},
        {"starts on a line feed", "ab\ncd", 2, 2, "\nc"},
        {"starts after a line feed", "-> A <-\nxy", 8, 2, "xy"},
        {"inside markers only", "a **b** c", 2, 2, ""},
        {"part of the markers", "a **b** c", 3, 3, "b"},
        {"part of a centred line", "-> Title <-", 0, 4, "T"},
        {"past the end", "abc", 1, 50, "bc"},
        {"to the end however long", "abc", 1, INT_MAX, "bc"},
        {"counts code points", Smile + "*a* b", 1, 3, "a"},
        {"a whole pair", Smile + "*a* b", 0, 1, Smile},
        {"empty selection", "abc", 1, 0, ""},
        {"negative length", "abc", 1, -2, ""},
        {"empty text", "", 0, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PlainTextOf(c.Text, c.Start, c.Length), c.Plain);
    }
}

} // namespace
