// Text on the PDF's pages beyond breaking it into lines: right-to-left runs
// in visual order, the running head shortened to fit, and the blocks that
// become bookmarks in the outline.
#include "export/msBidi.h"
#include "export/msPdf.h"

#include "PdfTestFonts.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

// "ab אבג cd" and the like: one Latin letter stands for itself, and the Hebrew
// letters alef, bet, gimel are written A, B, G in the cases below.
std::u32string Text(const std::u32string& spelled) {
    std::u32string text;
    for (char32_t c : spelled)
        text += c == 'A' ? U'\u05D0' : c == 'B' ? U'\u05D1' : c == 'G' ? U'\u05D2' : c;
    return text;
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text)
        AppendUtf8(out, cp);
    return out;
}

double HeadWidth(const TPdfWriter& writer, const std::string& head) {
    return writer.Measure(head, StyleRegular, writer.Options.FontSize);
}

} // namespace

TEST(PdfBidi, ParagraphDirectionFromItsFirstStrongCharacter) {
    const std::pair<std::u32string, bool> cases[] = {
        {U"", false},       {U"Hello", false}, {U"Hello ABG", false}, {U"ABG Hello", true},
        {U"123 ABG", true}, {U"(ABG)", true},  {U"123 !?", false},
    };
    for (const auto& [spelled, rightToLeft] : cases)
        EXPECT_EQ(RightToLeftParagraph(Text(spelled)), rightToLeft) << Utf8(Text(spelled));
}

// Order[v]: the character drawn v-th from the left. Right-to-left runs are
// reversed, numbers and Latin words inside them keep their own order, and
// brackets take the direction of what they enclose.
TEST(PdfBidi, LinesInVisualOrder) {
    const struct {
        std::u32string Spelled;
        bool RightToLeft;
        std::vector<int> Order;
        std::vector<bool> Reversed;
    } cases[] = {
        {U"ab cd", false, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}},
        {U"ab ABG cd", false, {0, 1, 2, 5, 4, 3, 6, 7, 8}, {0, 0, 0, 1, 1, 1, 0, 0, 0}},
        {U"a AB GA b", false, {0, 1, 6, 5, 4, 3, 2, 7, 8}, {0, 0, 1, 1, 1, 1, 1, 0, 0}},
        {U"ABG de", true, {4, 5, 3, 2, 1, 0}, {1, 1, 1, 1, 0, 0}},
        {U"AB 12", true, {3, 4, 2, 1, 0}, {1, 1, 1, 0, 0}},
        {U"(AB)", true, {3, 2, 1, 0}, {1, 1, 1, 1}},
        {U"x (AB) y", false, {0, 1, 2, 4, 3, 5, 6, 7}, {0, 0, 0, 1, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const TVisualLine visual = VisualOrder(Text(c.Spelled), c.RightToLeft);
        std::vector<int> order;
        std::vector<bool> reversed;
        for (size_t i = 0; i < c.Spelled.size(); ++i) {
            order.push_back(int(visual.At(i)));
            reversed.push_back(visual.IsReversed(i));
        }
        const std::string name = Utf8(Text(c.Spelled));
        EXPECT_EQ(order, c.Order) << name;
        EXPECT_EQ(reversed, c.Reversed) << name;
    }
    EXPECT_EQ(MirroredChar(U'('), U')');
    EXPECT_EQ(MirroredChar(U'\u00AB'), U'\u00BB'); // guillemets
    EXPECT_EQ(MirroredChar(U'a'), U'a');
    EXPECT_FALSE(MayRunRightToLeft("Plain caf\xC3\xA9 \xE2\x80\x94 text"));
    EXPECT_TRUE(MayRunRightToLeft("A word in \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"));
}

// A head that does not fit between the margins loses the end of the title
// first, then of the author, each cut marked with "…"; it always ends with the
// page number at the right margin and starts inside the left one.
TEST(PdfRunningHead, ShortenedToFitBetweenTheMargins) {
    TMsDocxOptions options;
    options.FontName = "Liberation Serif";
    TPdfWriter writer(options, {PinnedSerifFolder()});
    ASSERT_TRUE(writer.LoadFonts("Liberation Serif"));
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string author71 = "Anne Elisabeth Marguerite de la Tour-Montgomery and Catherine Wellesley";
    const std::string title104 =
        "The Remarkable and Entirely True History of the Lighthouse Keeper's Daughter "
        "and the Long Winter Storms.";
    ASSERT_EQ(author71.size(), 71u);
    ASSERT_EQ(title104.size(), 104u);

    EXPECT_EQ(writer.RunningHeadText("Ann", "Storm", 12), "Ann / Storm / 12") << "what fits is left whole";
    EXPECT_EQ(writer.RunningHeadText(" ", "", 3), "3");

    const struct {
        std::string Author, Title;
        std::string Start; // what the head starts with
    } cases[] = {
        {"Ann", title104, "Ann / The Remarkable"},
        {author71, title104, author71 + " / "},
        {author71 + author71, title104, author71},
        {"", title104 + title104, "The Remarkable"},
    };
    for (const auto& c : cases) {
        for (int page : {1, 12, 1234}) {
            const std::string head = writer.RunningHeadText(c.Author, c.Title, page);
            const std::string number = " / " + std::to_string(page);
            EXPECT_LE(HeadWidth(writer, head), writer.TextW()) << head;
            EXPECT_EQ(head.rfind(c.Start, 0), 0u) << head;
            ASSERT_GE(head.size(), number.size());
            EXPECT_EQ(head.substr(head.size() - number.size()), number) << head;
            EXPECT_EQ(head.substr(head.size() - number.size() - ellipsis.size(), ellipsis.size()), ellipsis)
                << "the title is cut: " << head;
        }
    }
    // As much of the title as fits: one character more would not.
    const std::string head = writer.RunningHeadText("Ann", title104, 12);
    const std::string kept = head.substr(6, head.size() - 6 - ellipsis.size() - 5);
    ASSERT_EQ(title104.rfind(kept, 0), 0u) << head;
    const std::string longer = "Ann / " + title104.substr(0, kept.size() + 1) + ellipsis + " / 12";
    EXPECT_GT(HeadWidth(writer, longer), writer.TextW()) << head;
}

TEST(PdfBlocks, BookmarksForPartsAndChaptersAndTheDirectionOfEachParagraph) {
    TMsDocxOptions options;
    options.FontName = "Liberation Serif";
    TPdfWriter writer(options, {PinnedSerifFolder()});
    ASSERT_TRUE(writer.LoadFonts("Liberation Serif"));
    writer.PartHeading("Book One");
    writer.Heading("Chapter 1");
    writer.Para(pkNormal, 0, "Plain text with a word in \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.");
    writer.Para(pkNormal, 0, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D, and then English.");
    writer.SceneBreak("***");
    writer.NoteHeading("Notes of a chapter", true);
    writer.NoteHeading("Notes of a scene", false);
    std::vector<int> levels;
    std::vector<bool> rightToLeft;
    for (const TBlock& block : writer.Blocks()) {
        levels.push_back(block.OutlineLevel);
        rightToLeft.push_back(block.RightToLeft);
    }
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 0, 0, 0, 2, 0}));
    EXPECT_EQ(rightToLeft, (std::vector<bool>{false, false, false, true, false, false, false}));
}
