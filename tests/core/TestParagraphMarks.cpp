// Kinds of stored line and the flush mark added to the first paragraph of a scene.
#include "markup/msParagraphMarks.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

const std::string Box = "\xE2\x94\x80"; // U+2500
const std::string PictureMark = "\xE2\x96\xA3";

std::string Boxes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += Box;
    return s;
}

TEST(LineBuilders, BuildTheLinesTheTestsRecognise) {
    // A divider is built from exactly thirty boxes, the only count the test accepts.
    EXPECT_EQ(DividerLine(), Boxes(30));
    EXPECT_TRUE(IsDividerLine(DividerLine()));
    // The title's outer spaces and tab are trimmed, and the prefix is the mark, a space and
    // "Picture: ".
    EXPECT_EQ(PictureLine("  Map of Meryton\t"), PictureMark + " Picture: Map of Meryton");
    EXPECT_TRUE(IsPictureLine(PictureLine("x")));
    // An empty title still gives a line the picture test recognises.
    EXPECT_TRUE(IsPictureLine(PictureLine("")));
}

// Which tests say yes for one line. A line is at most one of centred and flush.
struct TLineCase {
    const char* Name;
    std::string Line;
    // All false by default, so a case lists only the tests that must say yes, in the order
    // Divider, Picture, Break, Centred, Flush.
    bool Divider = false, Picture = false, Break = false, Centred = false, Flush = false;
};

TEST(LineKinds, EachTestRecognisesExactlyItsLines) {
    const std::string pic = PictureMark + " Picture: ";
    // A divider may end in one "\r" but has no spaces around it; a break line takes only *, #, +
    // and ~ among spaces and tabs, and no "\r". The picture prefix must start the line and include
    // its space. Centred needs "->" and "<-" around the text after trimming, and flush needs "<-"
    // after leading whitespace.
    const std::vector<TLineCase> cases = {
        {"empty", ""},
        {"plain text", "She ran."},
        {"divider", Boxes(30), true},
        {"divider with a carriage return", Boxes(30) + "\r", true},
        {"divider with a trailing space", Boxes(30) + " "},
        {"divider with two carriage returns", Boxes(30) + "\r\r"},
        {"divider with a leading space", " " + Boxes(30)},
        {"29 box lines", Boxes(29)},
        {"31 box lines", Boxes(31)},
        {"picture line", pic + "cat.png", false, true},
        {"picture prefix alone", pic, false, true},
        {"picture prefix without its space", PictureMark + " Picture:"},
        {"picture prefix not at the start", " " + pic + "cat.png"},
        {"three asterisks", "***", false, false, true},
        {"spaced symbols with a tab", " * \t# + ~ ", false, false, true},
        {"one hash", "#", false, false, true},
        {"only spaces", "   "},
        {"symbols with a dot", "*.*"},
        {"symbols with a letter", "**a**"},
        {"symbols with a dash", "*-*"},
        {"break with a carriage return", "***\r"},
        {"centred", "-> Title <-", false, false, false, true},
        {"centred with spaces and a tab around", "\t -> Title <-  ", false, false, false, true},
        {"centred with nothing inside", "-><-", false, false, false, true},
        {"centred break symbols", "-> *** <-", false, false, false, true},
        {"arrow alone", "->"},
        {"three bytes", "-><"},
        {"arrow without back-arrow", "-> Title"},
        {"flush", "<- She ran.", false, false, false, false, true},
        {"back-arrow alone", "<-", false, false, false, false, true},
        {"flush after tabs", "\t\t<-She ran.", false, false, false, false, true},
        {"back-arrow at the end only", "She ran <-"},
        {"less-than only", "< - x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IsDividerLine(c.Line), c.Divider);
        EXPECT_EQ(IsPictureLine(c.Line), c.Picture);
        EXPECT_EQ(IsBreakLine(c.Line), c.Break);
        EXPECT_EQ(IsCentredLine(c.Line), c.Centred);
        EXPECT_EQ(IsFlushLine(c.Line), c.Flush);
    }
}

// Only tabs before any other character count: a space ends the run, so "\t \ttext" gives one tab.
TEST(LeadingTabs, IsTheRunOfTabsAtTheVeryStart) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"text", ""}, {"\t\ttext", "\t\t"}, {" \ttext", ""}, {"\t \ttext", "\t"}, {"\t\t", "\t\t"},
    };
    for (const auto& [line, tabs] : cases)
        EXPECT_EQ(LeadingTabs(line), tabs) << testing::PrintToString(line);
}

struct TMarkCase {
    const char* Name;
    std::string Text;
    std::string Marked;
};

TEST(AddFirstLineMark, MakesTheFirstTextParagraphFlush) {
    // A divider line, used below to show that a divider before the first text line leaves the text
    // unmarked.
    const std::string div = Boxes(30);
    // "<- " goes after the leading tabs of the first text line, and the spaces and control byte
    // there are dropped. Empty, blank and centred lines before it are skipped. If a break or
    // divider comes first, or the line is already flush, the text comes back unchanged.
    const std::vector<TMarkCase> cases = {
        {"single line", "It was a truth.", "<- It was a truth."},
        {"only the first paragraph", "One.\nTwo.\n", "<- One.\nTwo.\n"},
        {"mark goes after the tabs", "\t\tIndented.\nNext.", "\t\t<- Indented.\nNext."},
        {"spaces after the tabs dropped", "\t  \x01Indented.", "\t<- Indented."},
        {"leading spaces dropped", "   Spaced.", "<- Spaced."},
        {"empty and blank lines skipped", "\n   \n\t\nText.", "\n   \n\t\n<- Text."},
        {"centred title skipped", "-> Chapter One <-\n\nText.", "-> Chapter One <-\n\n<- Text."},
        {"markup kept", "*Softly*, she said.", "<- *Softly*, she said."},
        {"hash followed by text is no break", "#1 on the list", "<- #1 on the list"},
        {"already flush", "<- Text.\nMore.", "<- Text.\nMore."},
        {"already flush after spaces", "  <-Text.", "  <-Text."},
        {"break decides", "***\nText.", "***\nText."},
        {"break after a blank line decides", "\n* * *\n\nText.", "\n* * *\n\nText."},
        {"break after a centred title decides", "-> One <-\n#\nText.", "-> One <-\n#\nText."},
        {"divider decides", div + "\nText.", div + "\nText."},
        {"empty text", "", ""},
        {"nothing but centred and empty lines", "-> A <-\n\n-> B <-\n", "-> A <-\n\n-> B <-\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddFirstLineMark(c.Text), c.Marked) << c.Name;
}

// Running the mark on its own output must change nothing, whether or not the text had tabs or a
// centred title first.
TEST(AddFirstLineMark, MarkedTextIsLeftAlone) {
    // Applying the mark twice must not add a second arrow.
    for (std::string text : {"Text.", "\t\tText.", "\n\n-> T <-\nText.\nMore."}) {
        std::string once = AddFirstLineMark(text);
        EXPECT_EQ(AddFirstLineMark(once), once) << text;
    }
}

} // namespace
