// The formatting commands as rewrites of the stored markup: formats, colours,
// highlights, paragraph marks and indents over an editor selection.
#include "markup/msSelectionEdits.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <functional>
#include <string>
#include <vector>

using namespace aq;

namespace {

// The refusal message the edit functions return, compared byte for byte with
// TSelectionEdit::Message, so its wording must match theirs exactly.
const char* const Tangled =
    "The formatting there is too tangled to change automatically. Please adjust the marks by hand.";

const std::string Smile = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
const std::string Clef = "\xF0\x9D\x84\x9E";  // U+1D11E, two UTF-16 units
const std::string Nbsp = "\xC2\xA0";

// The size is passed explicitly, so the whole std::string is converted by its length and not up to
// a terminating zero.
QString Utf16(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Selections in these tests count code points, not UTF-16 units or bytes: toUcs4 joins each
// surrogate pair, so Smile counts 1 although its QString length is 2.
int CodePointCount(const std::string& s) {
    return int(Utf16(s).toUcs4().size());
}

// The code points [start, start + length) of a UTF-8 text, as UTF-8.
std::string CodePoints(const std::string& s, int start, int length) {
    // Example: CodePoints("She *was here*", 5, 8) gives "was here". An out-of-range request
    // records a non-fatal failure and returns an empty string, so the caller's own comparison
    // fails as well while the test goes on.
    const QList<uint> all = Utf16(s).toUcs4();
    if (start < 0 || length < 0 || start + length > int(all.size())) {
        ADD_FAILURE() << "selection " << start << "+" << length << " outside " << testing::PrintToString(s);
        return {};
    }
    const std::u32string part(all.begin() + start, all.begin() + start + length);
    return QString::fromUcs4(part.data(), qsizetype(part.size())).toStdString();
}

// Valid UTF-8 survives a decode and re-encode byte for byte.
bool IsValidUtf8(const std::string& s) {
    // Ill-formed input does not come back unchanged from the decode and re-encode, so any byte
    // sequence cut inside a character makes this false.
    return Utf16(s).toStdString() == s;
}

// Splits on '\n' only and keeps empty pieces: "a\n" gives {"a", ""} and "" gives {""}. There is
// always one more piece than there are line feeds, and a '\r' stays part of its line.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find('\n', start);
        out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// The inverse of Lines: Join(Lines(s)) == s for any s.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

// Only line feeds are removed, and only at the two ends; spaces and inner line feeds stay.
std::string TrimLineFeeds(std::string s) {
    while (!s.empty() && s.front() == '\n')
        s.erase(0, 1);
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

using TOp = std::function<TSelectionEdit(const std::string&, int, int)>;

// Each adapter binds the command's extra argument, so every command takes (text, start, length)
// and fits TEditCase::Op.
TOp Toggle(TFmt bit) {
    return [bit](const std::string& t, int s, int l) { return ToggleFormat(t, s, l, bit); };
}
TOp Colour(int index) {
    return [index](const std::string& t, int s, int l) { return SetTextColour(t, s, l, index); };
}
TOp Highlight(int index) {
    return [index](const std::string& t, int s, int l) { return SetHighlight(t, s, l, index); };
}
TOp Mark(TParaMark target, bool toggle, bool keepCentred) {
    return [=](const std::string& t, int s, int l) {
        return ApplyParagraphMark(t, s, l, target, toggle, keepCentred);
    };
}
// The three commands built on ApplyParagraphMark.
const TOp Centre = Mark(pmCentred, true, false);
// Judging by the cases below, a pmFlush target adds the "<- " mark and a pmNone target removes it,
// with centred lines left as they are in both.
const TOp UnindentFirstLine = Mark(pmFlush, false, true);
const TOp IndentFirstLine = Mark(pmNone, false, true);
// A direction of 1 adds one leading tab to each reached paragraph, and -1 removes one.
TOp Indent(int direction) {
    return [direction](const std::string& t, int s, int l) { return IndentParagraphs(t, s, l, direction); };
}

// One operation on one text. The new selection is given by its start and the
// raw text it covers in the result; when nothing changes, the text and the
// selection must come back as they were.
struct TEditCase {
    const char* Name;
    std::string Before;
    // Code-point offsets into Before.
    int Start, Length;
    TOp Op;
    std::string After;
    // The expected selection start in After, in code points.
    int NewStart;
    // The raw text of After that the new selection must cover, marker characters included; its
    // code-point count gives the expected selection length.
    std::string Selected;
    // Most cases change the text, so only no-op and refused cases set these; an empty Message
    // means nothing was refused.
    bool Changed = true;
    std::string Message = {};
};

// Runs the operation and compares its text, flag and message. An unchanged result must also equal
// Before. The selection is checked three ways: its start, its length as the code-point count of
// Selected, and the characters it covers in the result.
void Check(const TEditCase& c, bool checkSelectionWhenUnchanged) {
    // Adds the case name to every failure reported inside this call.
    SCOPED_TRACE(c.Name);
    const TSelectionEdit r = c.Op(c.Before, c.Start, c.Length);
    EXPECT_EQ(r.Text, c.After);
    EXPECT_EQ(r.Changed, c.Changed);
    EXPECT_EQ(r.Message, c.Message);
    if (!c.Changed) {
        EXPECT_EQ(r.Text, c.Before);
    }
    if (c.Changed || checkSelectionWhenUnchanged) {
        EXPECT_EQ(r.SelStart, c.NewStart);
        EXPECT_EQ(r.SelLength, CodePointCount(c.Selected));
        EXPECT_EQ(CodePoints(r.Text, r.SelStart, r.SelLength), c.Selected);
    }
}

TEST(SelectionFormats, RewriteTheMarkupAndKeepTheSelectedCharacters) {
    const TOp italic = Toggle(fmtItalic), bold = Toggle(fmtBold), underline = Toggle(fmtUnderline);
    const std::string sp3 = " " + Nbsp + " ";
    // Worked case "italic on": start 8 with length 4 covers "very". A '*' goes in before it, so
    // the new selection starts at 9 and still covers just "very", with the markers outside it.
    const std::vector<TEditCase> cases = {
        {"italic on", "She was very tired.", 8, 4, italic, "She was *very* tired.", 9, "very"},
        {"italic off", "She was *very* tired.", 9, 4, italic, "She was very tired.", 8, "very"},
        {"italic off, markers selected", "She was *very* tired.", 8, 6, italic, "She was very tired.", 8,
         "very"},
        {"partly italic becomes all italic", "She was *very* tired.", 4, 14, italic, "She *was very tir*ed.",
         5, "was very tir"},
        {"centred line keeps its arrows outside", "-> Title <-", 0, 11, bold, "-> **Title** <-", 5, "Title"},
        {"flush line keeps its arrow outside", "<- She ran.", 0, 11, bold, "<- **She ran.**", 5, "She ran."},
        {"markers per paragraph", "one\ntwo", 0, 7, italic, "*one*\n*two*", 1, "one*\n*two"},
        {"middle of one paragraph into the next", "alpha beta\ngamma delta", 6, 10, italic,
         "alpha *beta*\n*gamma* delta", 7, "beta*\n*gamma"},
        {"paragraph with only markers selected stays out", "one\n**t** **wo**", 1, 5, italic,
         "o*ne*\n**t** **wo**", 2, "ne"},
        {"selection ending on a space takes the closer", "She was very tired.", 8, 5, italic,
         "She was *very* tired.", 9, "very* "},
        {"spaces do not decide the toggle", "*a*" + Nbsp + "*b*", 0, 7, italic, "a" + Nbsp + "b", 0,
         "a" + Nbsp + "b"},
        {"mixed selection is made italic", "She *was* here", 5, 9, italic, "She *was here*", 5, "was here"},
        {"bold inside italic", "*all of it*", 5, 2, bold, "*all **of** it*", 7, "of"},
        {"underline", "go now", 3, 3, underline, "go __now__", 5, "now"},
        {"escaped last character stays inside", "price \\*5\\*", 6, 5, bold, "price **\\*5\\***", 8,
         "\\*5\\*"},
        {"colour replaced", "{red}red{/red} here", 5, 3, Colour(2), "{blue}red{/blue} here", 6, "red"},
        {"same colour removed", "{red}red{/red} here", 5, 3, Colour(1), "red here", 0, "red"},
        {"colour 0 removes mixed colours", "x {red}ab{/red}{blue}cd{/blue} y", 7, 16, Colour(0), "x abcd y",
         2, "abcd"},
        {"colour out of range counts as 0", "{red}red{/red} here", 5, 3, Colour(6), "red here", 0, "red"},
        {"colour inside a highlight", "{=green}all day{/=green}", 12, 3, Colour(3),
         "{=green}all {green}day{/green}{/=green}", 19, "day"},
        {"highlight", "a big day", 2, 3, Highlight(1), "a {=yellow}big{/=yellow} day", 11, "big"},
        {"highlight out of range counts as 0", "{=pink}x{/=pink} y", 7, 1, Highlight(-1), "x y", 0, "x"},
        {"emoji made bold", "so " + Smile + Smile + " fun", 3, 2, bold, "so **" + Smile + Smile + "** fun", 5,
         Smile + Smile},
        {"emoji before the selection", Smile + " and " + Smile + " more", 2, 5, italic,
         Smile + " *and " + Smile + "* more", 3, "and " + Smile},
        {"emoji taken out of italic", "*a" + Smile + "b*", 2, 1, italic, "*a*" + Smile + "*b*", 3, Smile},
        // Nothing to do: the text and the selection stay as they were.
        {"empty selection", "She was very tired.", 8, 0, italic, "She was very tired.", 8, "", false},
        {"only markers", "She was *very* tired.", 8, 1, italic, "She was *very* tired.", 8, "*", false},
        {"only arrows", "-> Title <-", 8, 3, italic, "-> Title <-", 8, " <-", false},
        {"only spaces", "a" + sp3 + "b", 1, 3, italic, "a" + sp3 + "b", 1, sp3, false},
        {"colour 0 on uncoloured text", "plain text", 0, 5, Colour(0), "plain text", 0, "plain", false},
        // Refused: bold would end directly where italic begins.
        {"tangled", "*a*b", 3, 1, bold, "*a*b", 3, "b", false, Tangled},
        {"tangled in the second paragraph", "one\na**b**", 0, 5, italic, "one\na**b**", 0, "one\na", false,
         Tangled},
    };
    // Unchanged cases here promise that the selection comes back as it was given, so it is checked
    // for them too.
    for (const TEditCase& c : cases)
        Check(c, true);
}

TEST(SelectionMarks, SetTheMarkOfEveryTouchedParagraph) {
    // The divider text comes from the library, so these cases do not depend on its exact form.
    const std::string div = DividerLine();
    // Worked case "caret moves to its line's start": caret 4 in "a\nbb" lies on the second line,
    // which starts at 2. After centring, the selection is the empty span at 2. A selection instead
    // grows to cover the whole of every line it touches.
    const std::vector<TEditCase> cases = {
        {"centre at the caret", "Title", 2, 0, Centre, "-> Title <-", 0, ""},
        {"centre again removes it", "-> Title <-", 5, 0, Centre, "Title", 0, ""},
        {"tab stays before the arrow", "\tTitle", 3, 0, Centre, "\t-> Title <-", 0, ""},
        {"spaces around are dropped", "  spaced out  ", 4, 0, Centre, "-> spaced out <-", 0, ""},
        {"caret moves to its line's start", "a\nbb", 4, 0, Centre, "a\n-> bb <-", 2, ""},
        {"caret on a line feed belongs to the line before", "one\ntwo", 3, 0, Centre, "-> one <-\ntwo", 0,
         ""},
        {"caret at a line start belongs to that line", "one\ntwo", 4, 0, Centre, "one\n-> two <-", 4, ""},
        {"emoji in the line", Smile + " hi\nx", 1, 0, Centre, "-> " + Smile + " hi <-\nx", 0, ""},
        {"selection covers whole lines", "one\ntwo\nthree", 1, 5, Centre, "-> one <-\n-> two <-\nthree", 0,
         "-> one <-\n-> two <-"},
        {"selection from a line feed takes that line", "one\ntwo", 3, 2, Centre, "-> one <-\n-> two <-", 0,
         "-> one <-\n-> two <-"},
        {"selection up to a line start leaves that line", "one\ntwo", 0, 4, Centre, "-> one <-\ntwo", 0,
         "-> one <-"},
        {"centre the normal ones among centred", "-> A <-\nB\n-> C <-", 0, 17, Centre,
         "-> A <-\n-> B <-\n-> C <-", 0, "-> A <-\n-> B <-\n-> C <-"},
        {"all centred are un-centred", "-> A <-\n-> C <-", 0, 15, Centre, "A\nC", 0, "A\nC"},
        {"flush becomes centred", "<- A\nB", 0, 6, Centre, "-> A <-\n-> B <-", 0, "-> A <-\n-> B <-"},
        {"unindent first line skips centred", "-> Title <-\nShe ran.", 0, 20, UnindentFirstLine,
         "-> Title <-\n<- She ran.", 0, "-> Title <-\n<- She ran."},
        {"unindent first line after tabs", "\tShe ran.", 2, 0, UnindentFirstLine, "\t<- She ran.", 0, ""},
        {"indent first line skips centred", "<- A\n-> T <-\nB", 0, 14, IndentFirstLine, "A\n-> T <-\nB", 0,
         "A\n-> T <-\nB"},
        // Nothing to do.
        {"break line", "***", 1, 0, Centre, "***", 1, "", false},
        {"divider", div, 3, 0, Centre, div, 3, "", false},
        {"empty and break lines only", "\n***\n  \n", 0, 8, Centre, "\n***\n  \n", 0, "\n***\n  \n", false},
        {"already flush", "<- x", 2, 0, UnindentFirstLine, "<- x", 2, "", false},
        {"centred left alone by unindent", "-> T <-", 2, 0, UnindentFirstLine, "-> T <-", 2, "", false},
    };
    // When nothing changes the caller leaves the editor alone, so only the
    // text and the flag matter there.
    for (const TEditCase& c : cases)
        Check(c, false);
}

TEST(SelectionIndents, AddOrRemoveOneLeadingTab) {
    // Eight tabs is the deepest indent the cases allow.
    const std::string div = DividerLine(), t8 = std::string(8, '\t');
    // Worked case "outdent never puts the caret before its line": the caret at 2 in "a\n\tText"
    // sits just before the tab. Removing the tab would put it at 1, so it is held at 2, the line's
    // start. Length 39 in the skipped-lines case is the whole text: seven code points before the
    // divider, thirty for the divider (the divider test at the end of this file makes the same
    // assumption) and two after it.
    const std::vector<TEditCase> cases = {
        {"indent keeps the caret on its character", "Text", 2, 0, Indent(1), "\tText", 3, ""},
        {"outdent keeps the caret on its character", "\tText", 3, 0, Indent(-1), "Text", 2, ""},
        {"outdent never puts the caret before its line", "a\n\tText", 2, 0, Indent(-1), "a\nText", 2, ""},
        {"caret on a later line", "a\nbc", 3, 0, Indent(1), "a\n\tbc", 4, ""},
        {"emoji before the caret", Smile + Smile + "x", 2, 0, Indent(1), "\t" + Smile + Smile + "x", 3, ""},
        {"selection covers whole lines", "one\ntwo\nthree", 1, 5, Indent(1), "\tone\n\ttwo\nthree", 0,
         "\tone\n\ttwo"},
        {"empty, break and divider lines skipped", "a\n\n***\n" + div + "\nb", 0, 39, Indent(1),
         "\ta\n\n***\n" + div + "\n\tb", 0, "\ta\n\n***\n" + div + "\n\tb"},
        {"indent stops at eight", "\t\t\t\t\t\t\tp\n" + t8 + "q", 0, 18, Indent(1), t8 + "p\n" + t8 + "q", 0,
         t8 + "p\n" + t8 + "q"},
        {"outdent skips blank and break lines, reduces deeper tabs", "x\n\ty\n\t***\n\t\n" + t8 + "\tz", 0,
         22, Indent(-1), "x\ny\n\t***\n\t\n" + t8 + "z", 0, "x\ny\n\t***\n\t\n" + t8 + "z"},
        // Nothing to do: the text and the selection stay as they were.
        {"eight tabs already", t8 + "x", 9, 0, Indent(1), t8 + "x", 9, "", false},
        {"no tab to remove", "Text\nMore", 2, 5, Indent(-1), "Text\nMore", 2, "xt\nMo", false},
        {"blank line", "  ", 1, 0, Indent(1), "  ", 1, "", false},
        {"break line", "* * *", 0, 5, Indent(1), "* * *", 0, "* * *", false},
        {"empty text", "", 0, 0, Indent(1), "", 0, "", false},
    };
    for (const TEditCase& c : cases)
        Check(c, true);
}

// Paragraphs the operation does not reach come back byte for byte, however
// odd their markup; a rewrite would normalise them and show here.
TEST(SelectionEdits, LeaveOtherParagraphsByteIdentical) {
    // Paragraphs with stray, unbalanced or oddly spaced markup, an upper-case colour name and a
    // trailing '\r'. Any rewrite of them would show as a byte difference.
    const std::vector<std::string> others = {
        "Caf\xC3\xA9 na\xC3\xAFve" + Nbsp + "\tend" + Nbsp,
        "stray * star, lone _ and {red} open, **a** **b**",
        "\t-> **Title**   <-  ",
        "***",
        "a**b* __x {=pink}y\\*z {RED}q{/red}",
        Smile + Nbsp + Clef + " tail\r",
        "",
        "<-   spaced  flush",
        "\t\t*one*  *two*",
    };
    struct TTarget {
        const char* Name;
        std::string Line;
        // Code-point offsets within Line, not within the joined text.
        int Start, Length; // within the line
        TOp Op;
    };
    const std::vector<TTarget> targets = {
        {"italic off", "She was *very* tired.", 9, 4, Toggle(fmtItalic)},
        {"bold on", "She was *very* tired.", 9, 4, Toggle(fmtBold)},
        {"underline on", "She was *very* tired.", 0, 3, Toggle(fmtUnderline)},
        {"colour", "She was *very* tired.", 9, 4, Colour(4)},
        {"highlight", "She was *very* tired.", 9, 4, Highlight(5)},
        {"whole line with emoji", Smile + " and " + Clef, 0, 7, Toggle(fmtItalic)},
        {"centre", "She was *very* tired.", 3, 0, Centre},
        {"unindent first line", "She was *very* tired.", 3, 4, UnindentFirstLine},
        {"indent first line", "\t<- She ran.", 5, 0, IndentFirstLine},
        {"indent", "She was *very* tired.", 0, 21, Indent(1)},
        {"outdent", "\t<- She ran.", 5, 0, Indent(-1)},
    };
    for (const TTarget& t : targets) {
        // Puts the target first, fifth, or last after all the others, so paragraphs on both sides
        // of it are tested.
        for (size_t at : {size_t(0), size_t(4), others.size()}) {
            SCOPED_TRACE(std::string(t.Name) + ", target paragraph " + std::to_string(at));
            std::vector<std::string> lines = others;
            lines.insert(lines.begin() + std::ptrdiff_t(at), t.Line);
            // Each earlier line adds its code points plus one for its line feed. Counting code
            // points rather than bytes keeps the offset right past the lines holding multi-byte
            // characters.
            int offset = 0;
            for (size_t i = 0; i < at; ++i)
                offset += CodePointCount(lines[i]) + 1;
            const TSelectionEdit r = t.Op(Join(lines), offset + t.Start, t.Length);
            // A target that changed nothing would make the byte comparison below prove nothing, so
            // this stops the test.
            ASSERT_TRUE(r.Changed);
            const std::vector<std::string> after = Lines(r.Text);
            // The same number of pieces shows that no line feed was added or removed, so lines can
            // be compared by index.
            ASSERT_EQ(after.size(), lines.size());
            EXPECT_NE(after[at], lines[at]);
            // Every other paragraph must match exactly, including its trailing spaces, tabs and
            // '\r'.
            for (size_t i = 0; i < lines.size(); ++i)
                if (i != at) {
                    EXPECT_EQ(after[i], lines[i]) << "paragraph " << i;
                }
        }
    }
}

// Every selection of a text full of characters outside the BMP: the result is
// valid UTF-8, the selection stays inside it and shows the same characters.
TEST(SelectionFormats, NeverSplitCharactersOutsideTheBmp) {
    // Three paragraphs holding italic, colour, underline and centring marks next to characters
    // outside the BMP, so selections start and end both beside and between those characters.
    const std::string text = Smile + " *a" + Smile + "b* " + Clef + "\n-> {red}" + Smile + "x{/red} <-\nz" +
                             Smile + " __y" + Clef + "__";
    const int n = CodePointCount(text);
    const std::vector<std::pair<const char*, TOp>> ops = {
        {"italic", Toggle(fmtItalic)}, {"underline", Toggle(fmtUnderline)}, {"highlight", Highlight(2)}};
    // Counts the real edits, so the test cannot pass when every selection turns out to be a no-op.
    int changed = 0;
    for (const auto& [name, op] : ops) {
        for (int start = 0; start < n; ++start) {
            // Every non-empty selection is tried, which is quadratic in n for each operation.
            for (int length = 1; start + length <= n; ++length) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(start) + "+" + std::to_string(length));
                const TSelectionEdit r = op(text, start, length);
                // A surrogate pair cut in half does not survive the UTF-8 round trip, so this
                // catches a split character.
                ASSERT_TRUE(IsValidUtf8(r.Text));
                ASSERT_GE(r.SelStart, 0);
                ASSERT_GE(r.SelLength, 0);
                ASSERT_LE(r.SelStart + r.SelLength, CodePointCount(r.Text));
                // A no-op or refusal must return the original text, with either no message or the
                // tangled one.
                if (!r.Changed) {
                    EXPECT_EQ(r.Text, text);
                    if (!r.Message.empty()) {
                        EXPECT_EQ(r.Message, Tangled);
                    }
                    continue;
                }
                ++changed;
                EXPECT_EQ(r.Message, "");
                // Line feeds at the ends of the old selection belong to no
                // character and are not kept.
                EXPECT_EQ(TrimLineFeeds(PlainTextOf(r.Text, r.SelStart, r.SelLength)),
                          TrimLineFeeds(PlainTextOf(text, start, length)));
            }
        }
    }
    // At least one selection must have produced a real edit.
    EXPECT_GT(changed, 0);
}

TEST(SelectionSplitMarks, CutsCentredAndFlushLines) {
    struct TSplitCase {
        std::string Line, Prefix, Inner, Suffix;
    };
    // Worked case "  -> Title <-  \t": the prefix takes the leading blanks, the arrow and the
    // space after it, and the suffix takes the space before the closing arrow and all trailing
    // blanks. A flush line keeps everything after its mark in Inner, even a closing arrow.
    const std::vector<TSplitCase> cases = {
        {"\t-> Title <-", "\t-> ", "Title", " <-"},
        {"  -> Title <-  \t", "  -> ", "Title", " <-  \t"},
        {"->  a  <-", "->  ", "a", "  <-"},
        {"-> \tx <-", "-> ", "\tx", " <-"}, // tabs after the arrow belong to the text
        {"-> *b* <-", "-> ", "*b*", " <-"},
        {"-> " + Smile + " <-", "-> ", Smile, " <-"},
        {"-><-", "->", "", "<-"},
        {"-> <-", "-> ", "", "<-"},
        {"<- She ran.", "<- ", "She ran.", ""},
        {"\t<- x <-", "\t<- ", "x <-", ""}, // flush: the end is not looked at
        {"<-", "<-", "", ""},
        {"<-   ", "<-   ", "", ""},
        {"Plain *text* <-", "", "Plain *text* <-", ""},
        {"***", "", "***", ""},
        {"", "", "", ""},
    };
    for (const TSplitCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Line));
        // The "stale" values show that every out-parameter is overwritten, including with an empty
        // string.
        QString prefix = "stale", inner = "stale", suffix = "stale";
        SplitParagraphMarks(Utf16(c.Line), prefix, inner, suffix);
        EXPECT_EQ(prefix.toStdString(), c.Prefix);
        EXPECT_EQ(inner.toStdString(), c.Inner);
        EXPECT_EQ(suffix.toStdString(), c.Suffix);
    }
}

TEST(SelectionSplitMarks, PartsAlwaysJoinBackToTheLine) {
    // Malformed and doubled arrows, control characters and a non-breaking space, where losing or
    // duplicating characters between the parts is most likely.
    const std::vector<std::string> lines = {
        "->",   "<-<-", "-><-<-",  "-> <- <-", " \t->x<-\t ", "->" + Nbsp + "x<-", "\r-> x <-", "\x01<- x",
        "->->", "<-->", "-> <-  ", "\t\t<-",   "-> " + Smile, "<-" + Smile + "<-", "   <-   ",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(testing::PrintToString(line));
        QString prefix, inner, suffix;
        SplitParagraphMarks(Utf16(line), prefix, inner, suffix);
        // Whatever the split decides, the three parts together must rebuild the line exactly.
        EXPECT_EQ((prefix + inner + suffix).toStdString(), line);
    }
}

// ---- editing as the writer sees it ------------------------------------------------------

TEST(EditingAsSeen, TheTextLiesBetweenTheMarks) {
    // Start and End are offsets within the line that bound the writer's text. For "  <-  spaced"
    // they are 6 and 12, because the leading blanks, the arrow and both spaces after it count as
    // the mark. "*** " has no mark, so it spans the whole line.
    const struct {
        std::string Line;
        int Start, End;
    } cases[] = {
        {"<- It was", 3, 9},
        {"\t<- Indented", 4, 12},
        {"-> Title <-", 3, 8},
        {"<- ", 3, 3},
        {"<-", 2, 2},
        {"-> <-", 3, 3},
        {"Plain words", 0, 11},
        {"", 0, 0},
        {"  <-  spaced", 6, 12},
        {"*** ", 0, 4},
    };
    for (const auto& c : cases) {
        const TTextSpan span = ParagraphTextSpan(Utf16(c.Line));
        EXPECT_EQ(span.Start, c.Start) << c.Line;
        EXPECT_EQ(span.End, c.End) << c.Line;
    }
}

// Deleting never leaves part of a mark: the first paragraph's marks stay, the
// last one's go with what was deleted, and offsets inside marks count as the
// nearest place in the text.
TEST(EditingAsSeen, DeletingKeepsTheFirstParagraphsMarksWhole) {
    // From is an offset in First. To is an offset in Last, or in First when Last is empty. Worked
    // case "from inside the first mark": From 1 lies inside "<-" and counts as the text start 3,
    // so "Gone " (3 to 8) is deleted and the caret lands at 3.
    const struct {
        const char* Name;
        std::string First;
        int From;
        std::string Last; // empty: within First
        int To;
        std::string Result;
        int Caret;
    } cases[] = {
        {"a joined flush paragraph loses its mark", "Before", 6, "<- After", 3, "BeforeAfter", 6},
        {"a joined centred title loses both arrows", "Before", 6, "-> Title <-", 3, "BeforeTitle", 6},
        {"joined to a centred title, the text goes inside it", "-> Title <-", 8, "Words", 0,
         "-> TitleWords <-", 8},
        {"from inside the first mark: from the text's start", "<- Gone and kept", 1, "", 8, "<- and kept", 3},
        {"up to the closing arrows only", "-> Title <-", 5, "", 11, "-> Ti <-", 5},
        {"the whole text of a flush paragraph", "<- All of it", 0, "", 12, "<- ", 3},
        {"inside the marks alone: nothing", "-> Title <-", 9, "", 11, "-> Title <-", 8},
        {"across paragraphs with tabs", "\t<- One two", 8, "\t\t<- three four", 11, "\t<- One four", 8},
        {"plain paragraphs join as they are", "abc", 1, "xyz", 2, "az", 1},
    };
    for (const auto& c : cases) {
        // One overload deletes within a single paragraph, the other deletes from one paragraph
        // into a later one and joins them.
        const TMarkedEdit edit = c.Last.empty()
                                     ? DeleteKeepingMarks(Utf16(c.First), c.From, c.To)
                                     : DeleteKeepingMarks(Utf16(c.First), c.From, Utf16(c.Last), c.To);
        EXPECT_EQ(edit.Text.toStdString(), c.Result) << c.Name;
        EXPECT_EQ(edit.Caret, c.Caret) << c.Name;
    }
}

TEST(EditingAsSeen, ANewParagraphNeverSplitsAMark) {
    // Caret is an offset in Second. In the centred case, the split at 6 leaves " words" for the
    // second half and re-marks it as "->  words <-". Its text starts after both spaces, as
    // SplitParagraphMarks treats "->  a  <-", so the caret is 4.
    const struct {
        const char* Name;
        std::string Line;
        int At;
        std::string First, Second;
        int Caret;
    } cases[] = {
        {"at a flush paragraph's start the mark goes down with the text", "<- It was", 3, "", "<- It was", 3},
        {"an empty new scene keeps its mark for the text to come", "<- ", 3, "", "<- ", 3},
        {"at a centred title's start", "\t-> Title <-", 4, "", "\t-> Title <-", 4},
        {"at a centred title's end: an ordinary paragraph after it", "-> Title <-", 8, "-> Title <-", "", 0},
        {"behind the closing arrows: the same", "-> Title <-", 11, "-> Title <-", "", 0},
        {"in a centred title both halves stay centred", "-> Two words <-", 6, "-> Two <-", "->  words <-", 4},
        {"in a flush paragraph the rest is an ordinary one", "<- One two", 6, "<- One", " two", 0},
        {"a plain paragraph is cut where asked", "One two", 3, "One", " two", 0},
    };
    for (const auto& c : cases) {
        const TSplitParagraph split = SplitKeepingMarks(Utf16(c.Line), c.At);
        EXPECT_EQ(split.First.toStdString(), c.First) << c.Name;
        EXPECT_EQ(split.Second.toStdString(), c.Second) << c.Name;
        EXPECT_EQ(split.Caret, c.Caret) << c.Name;
    }
}

} // namespace

// A combined view refuses a character format whose selection covers any
// character of a divider or picture line, however little of it.
TEST(SelectionEdits, TouchingADividerOrPictureLine) {
    // A divider and a picture line separated by ordinary paragraphs, one of which starts with a
    // character outside the BMP.
    const std::string div = DividerLine(), pic = PictureLine("Map");
    const std::string text = "one\n" + div + "\n" + Smile + "two\n" + pic + "\nthree";
    // divStart skips "one\n", and the divider is taken to be 30 code points. picStart adds 5 for
    // the emoji, "two" and a line feed. A selection that ends on the line feed before the divider,
    // or that starts on the one after it, does not touch the divider, and an empty selection
    // touches nothing.
    const int divStart = 4, divEnd = divStart + 30, twoStart = divEnd + 1, picStart = twoStart + 5;
    const struct {
        const char* Name;
        int Start, Length;
        bool Touches;
    } cases[] = {
        {"words of one scene", 0, 3, false},
        {"up to the line feed before the divider", 0, 4, false},
        {"the divider's first character", 0, 5, true},
        {"the divider's last character", divEnd - 1, 3, true},
        {"from the line feed after the divider", divEnd, 4, false},
        {"the whole view", 0, CodePointCount(text), true},
        {"after an emoji, up to the picture line", twoStart, 5, false},
        {"into the picture line", twoStart + 1, 5, true},
        {"inside the picture line", picStart + 2, 1, true},
        {"no selection on the divider", divStart + 1, 0, false},
    };
    // Only the boolean is checked; the text is never edited here.
    for (const auto& c : cases)
        EXPECT_EQ(SelectionTouchesSpecialLine(text, c.Start, c.Length), c.Touches) << c.Name;
}
