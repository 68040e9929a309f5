// The PDF layout: blocks made by the writer operations, lines broken with the
// pinned font's widths, and pagination (keep-with-next with the space after,
// widows, orphans, space at the top of a page, pictures that do not fit).
#include "export/msPdf.h"

#include "PdfTestFonts.h"

#include <QImage>
#include <gtest/gtest.h>
#include <tuple>

using namespace aq;

namespace {

TMsDocxOptions SerifOptions(bool colours = false) {
    TMsDocxOptions options;
    options.FontName = "Liberation Serif";
    options.Colours = colours;
    return options;
}

struct TSerifWriter : TPdfWriter {
    explicit TSerifWriter(const TMsDocxOptions& options = SerifOptions())
        : TPdfWriter(options, {PinnedSerifFolder()}) {
        EXPECT_TRUE(LoadFonts("Liberation Serif"));
    }
};

std::string LineText(const TLine& line) {
    std::string text;
    for (const TSeg& seg : line.Segs)
        text += seg.Text;
    return text;
}

std::vector<std::string> LineTexts(const TBlock& block) {
    std::vector<std::string> texts;
    for (const TLine& line : block.Lines)
        texts.push_back(LineText(line));
    return texts;
}

std::string Words(int count) {
    static const char* const words[] = {"It",   "is",     "a",   "truth", "universally", "acknowledged,",
                                        "that", "single", "man", "in",    "possession",  "of",
                                        "good", "fortune"};
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(i ? " " : "") + words[i % 14];
    return text;
}

} // namespace

// ---- line breaking -------------------------------------------------------------------------

// Every line is as full as it can be: it fits, and the next line's first word
// (with the space before it) would not have.
TEST(PdfLines, GreedyLinesWithinTheColumnAndItsFirstIndent) {
    TSerifWriter writer;
    writer.Para(pkNormal, 0, Words(300));
    writer.Para(pkIndented, 2, Words(120));
    ASSERT_EQ(writer.Blocks().size(), 2u);
    for (const TBlock& block : writer.Blocks()) {
        ASSERT_GT(block.Lines.size(), 3u);
        for (size_t i = 0; i < block.Lines.size(); ++i) {
            const TLine& line = block.Lines[i];
            const double available = writer.TextW() - block.LeftIndent - (i == 0 ? block.FirstIndent : 0);
            const std::string text = LineText(line);
            EXPECT_LE(line.Width, available + 1e-9);
            EXPECT_NEAR(line.Width, writer.Measure(text, StyleRegular, 12), 1e-9);
            EXPECT_NE(text.front(), ' ');
            EXPECT_NE(text.back(), ' ');
            if (i + 1 < block.Lines.size()) {
                const std::string next = LineText(block.Lines[i + 1]);
                const std::string firstWord = next.substr(0, next.find(' '));
                EXPECT_GT(line.Width + writer.Measure(" " + firstWord, StyleRegular, 12), available) << text;
            }
        }
    }
    EXPECT_DOUBLE_EQ(writer.Blocks()[0].FirstIndent, IndentStep);
    EXPECT_DOUBLE_EQ(writer.Blocks()[1].LeftIndent, 2 * IndentStep);
    // Breaking dropped only spaces: the words are all there, in order.
    std::string joined;
    for (const std::string& line : LineTexts(writer.Blocks()[0]))
        joined += (joined.empty() ? "" : " ") + line;
    EXPECT_EQ(joined, Words(300));
}

TEST(PdfLines, RunsSpacesAndFormatsMeetAsTheyShould) {
    TSerifWriter writer(SerifOptions(false));
    TBlock& block = writer.NewBlock(12);
    // Two adjacent spaces of different runs make one space; a word half in
    // italics stays one word; a leading space is never placed.
    writer.BreakLines(block, {{" one ", 0}, {" two", fmtBold}, {"fold", fmtItalic}, {"  ", 0}}, 12, false);
    ASSERT_EQ(block.Lines.size(), 1u);
    const std::vector<TSeg>& segs = block.Lines[0].Segs;
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].Text, "one");
    EXPECT_EQ(segs[1].Text, " two"); // the space takes its own run's format
    EXPECT_EQ(segs[1].Style, StyleBold);
    EXPECT_EQ(segs[2].Text, "fold");
    EXPECT_EQ(segs[2].Style, StyleItalic);
    EXPECT_NEAR(segs[1].X, segs[0].Width, 1e-9);
    EXPECT_NEAR(segs[2].X, segs[1].X + segs[1].Width, 1e-9);

    // A word half in italics moves to the next line whole: filler that leaves
    // room for "some" but not for "something".
    std::string filler;
    for (int n = 1; n < 200 && filler.empty(); ++n)
        if (writer.Measure(Words(n) + " some", 0, 12) <= writer.TextW() &&
            writer.Measure(Words(n) + " some", 0, 12) + writer.Measure("thing", StyleItalic, 12) >
                writer.TextW())
            filler = Words(n);
    ASSERT_FALSE(filler.empty());
    TBlock& tight = writer.NewBlock(12);
    writer.BreakLines(tight, {{filler + " some", 0}, {"thing", fmtItalic}, {" else", 0}}, 12, false);
    EXPECT_EQ(LineTexts(tight), (std::vector<std::string>{filler, "something else"}));

    // Colours and highlights are kept only when asked; italic, bold, underline always.
    const TFmt red = TFmt(1 << 4), yellow = TFmt(1 << 8);
    TBlock& plain = writer.NewBlock(12);
    writer.BreakLines(plain, {{"red", TFmt(red | yellow | fmtUnderline | fmtItalic)}}, 12, true);
    EXPECT_EQ(plain.Lines[0].Segs[0].Flags, fmtUnderline | fmtItalic);
    EXPECT_EQ(plain.Lines[0].Segs[0].Style, StyleBold + StyleItalic);
    TSerifWriter colours(SerifOptions(true));
    TBlock& kept = colours.NewBlock(12);
    colours.BreakLines(kept, {{"red", TFmt(red | yellow)}}, 12, false);
    EXPECT_EQ(kept.Lines[0].Segs[0].Flags, red | yellow);
}

TEST(PdfLines, ALongWordBreaksBetweenCharactersNeverInsideOne) {
    TSerifWriter writer;
    std::string word;
    for (int i = 0; i < 120; ++i)
        word += i % 3 == 0 ? "\xC3\xA9" : i % 3 == 1 ? "\xE6\xBC\xA2" : "\xF0\x9F\x98\x80"; // é, 漢, an emoji
    TBlock& block = writer.AddText("x " + word + " y", false, 12, false, 0, 0, 0, 0, 0, 0);
    ASSERT_GE(block.Lines.size(), 3u);
    std::string joined;
    for (const TLine& line : block.Lines) {
        EXPECT_LE(line.Width, writer.TextW() + 1e-9);
        EXPECT_EQ(PrintableText(LineText(line)), LineText(line)) << "a line ends inside a character";
        joined += LineText(line);
    }
    EXPECT_EQ(LineText(block.Lines[0]), "x") << "the long word starts its own line";
    EXPECT_EQ(joined, "x" + word + " y");
}

TEST(PdfLines, WhatCannotBePrintedNeverReachesTheLine) {
    TSerifWriter writer;
    const TBlock& controls =
        writer.AddText("a\x01\x1B[0m\tb\xFF\xEF\xBF\xBE", true, 12, false, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(LineTexts(controls), (std::vector<std::string>{"a[0m b\xEF\xBF\xBD\xEF\xBF\xBD"}));
    for (const std::string& empty : {std::string(), std::string("   "), std::string("\x01\x02")}) {
        const TBlock& block = writer.AddText(empty, true, 12, false, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(LineTexts(block), (std::vector<std::string>{""})) << "every text block has one line";
    }
}

TEST(PdfBlocks, WriterOperationsMakeTheirBlocks) {
    TMsDocxOptions options = SerifOptions();
    options.LineSpacing = 200;
    options.Captions = true;
    TSerifWriter writer(options);
    writer.TitlePage("  Storm ", " ", 84512);
    writer.Heading("Chapter 1");
    writer.PartHeading("Book One");
    writer.SceneBreak("* * *");
    writer.SceneBreak(" ");
    writer.Para(pkCentred, 0, "*Paris*");
    writer.NoteHeading("Notes", true);
    const std::deque<TBlock>& b = writer.Blocks();
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(LineTexts(b[0]), (std::vector<std::string>{"Approx. 85,000 words"}));
    EXPECT_EQ(LineTexts(b[1]), (std::vector<std::string>{"Storm"}));
    EXPECT_EQ(b[1].SpaceBefore, 180);
    EXPECT_EQ(b[1].Align, 1);
    EXPECT_TRUE(b[2].PageBreakBefore && b[2].KeepWithNext);
    EXPECT_EQ(b[2].Lines[0].Segs[0].Size, 16);
    EXPECT_EQ(b[2].Lines[0].Segs[0].Style, StyleBold);
    EXPECT_EQ(b[3].SpaceBefore, 216);
    EXPECT_EQ(b[4].SpaceBefore, 12);
    EXPECT_EQ(b[4].SpaceAfter, 12);
    EXPECT_EQ(LineTexts(b[5]), (std::vector<std::string>{""}));
    EXPECT_EQ(b[6].Lines[0].Segs[0].Style, StyleItalic);
    EXPECT_EQ(b[6].Align, 1);
    EXPECT_EQ(b[7].Lines[0].Segs[0].Flags, fmtUnderline);
    // Double the font's natural line height at 200 %.
    EXPECT_DOUBLE_EQ(b[0].LineHeight, 12 * (1825.0 + 443 + 87) / 2048 * 2);
    EXPECT_DOUBLE_EQ(b[2].Ascent, 16 * 1825.0 / 2048);
}

// ---- pagination ------------------------------------------------------------------------------

namespace {

// Text blocks of n lines, 10 points apart: an A4 page (842) takes 69 lines
// between the margins (72 to 770).
TBlock Lines(size_t n, double before = 0, double after = 0) {
    TBlock block;
    block.Lines.resize(n);
    block.LineHeight = 10;
    block.SpaceBefore = before;
    block.SpaceAfter = after;
    return block;
}

TBlock Picture(double height, double after = 12) {
    TBlock block;
    block.IsPicture = true;
    block.PictureW = 100;
    block.PictureH = height;
    block.SpaceBefore = 12;
    block.SpaceAfter = after;
    return block;
}

// Where each line (or picture) of a block went: page index and top.
std::vector<std::pair<int, double>> Placed(const std::vector<TPage>& pages, size_t block) {
    std::vector<std::pair<int, double>> placed;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const TPlaced& item : pages[p].Items)
            if (item.Block == block) placed.emplace_back(int(p), item.Top);
    return placed;
}

} // namespace

TEST(PdfPages, WidowsAndOrphans) {
    const struct {
        const char* Name;
        size_t Filler; // lines before the paragraph
        size_t Lines;
        std::vector<int> Pages; // the page of each of the paragraph's lines
    } cases[] = {
        {"fits", 66, 3, {0, 0, 0}},
        {"two lines of room for three: one line moves with the last", 67, 3, {0, 1, 1}},
        {"one line of room: the paragraph starts on the next page", 68, 4, {1, 1, 1, 1}},
        {"a single line takes the last line of room", 68, 1, {0}},
        {"long paragraphs keep two lines at the foot", 67, 5, {0, 0, 1, 1, 1}},
        {"and leave no single last line", 0, 70, std::vector<int>(68, 0)},
    };
    for (const auto& c : cases) {
        const std::deque<TBlock> blocks = {Lines(c.Filler), Lines(c.Lines)};
        const std::vector<TPage> pages = Paginate(blocks, 842, false);
        std::vector<int> got;
        for (const auto& [page, top] : Placed(pages, 1))
            got.push_back(page);
        std::vector<int> want = c.Pages;
        if (want.size() < c.Lines) want.resize(c.Lines, 1);
        EXPECT_EQ(got, want) << c.Name;
        for (const auto& [page, top] : Placed(pages, 1))
            EXPECT_LE(top + 10, 770 + 0.01) << c.Name;
    }

    // A page too short for two lines still takes one at its top.
    const std::vector<TPage> pages = Paginate({Lines(2)}, 72 + 72 + 15, false);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Placed(pages, 0), (std::vector<std::pair<int, double>>{{0, 72}, {1, 72}}));
}

// A heading kept with the next paragraph moves when it, its space after and
// the paragraph's first two lines do not all fit; leaving its space after out
// would strand it at the foot of the page.
TEST(PdfPages, KeepWithNextCountsTheSpaceAfter) {
    TBlock heading = Lines(1, 6, 10);
    heading.KeepWithNext = true;
    // 66 lines end at 732: heading 732-742, its space to 752, two lines to 772 > 770.
    std::vector<TPage> pages = Paginate({Lines(66), heading, Lines(5)}, 842, false);
    EXPECT_EQ(Placed(pages, 1), (std::vector<std::pair<int, double>>{{1, 72}})) << "space before dropped too";
    EXPECT_EQ(Placed(pages, 2).front(), std::make_pair(1, 92.0));
    // With room for all of it, the heading stays.
    pages = Paginate({Lines(65), heading, Lines(5)}, 842, false);
    EXPECT_EQ(Placed(pages, 1), (std::vector<std::pair<int, double>>{{0, 728}}));
    EXPECT_EQ(Placed(pages, 2).front(), std::make_pair(0, 748.0));
    // Keeping means nothing before a forced page break.
    TBlock chapter = Lines(1, 72, 24);
    chapter.PageBreakBefore = true;
    pages = Paginate({Lines(66), heading, chapter}, 842, false);
    EXPECT_EQ(Placed(pages, 1), (std::vector<std::pair<int, double>>{{0, 738}}));
    EXPECT_EQ(Placed(pages, 2), (std::vector<std::pair<int, double>>{{1, 144}})) << "72 kept below a break";
}

TEST(PdfPages, PicturesThatDoNotFitMoveOn) {
    // 40 lines end at 472; a 400-point picture with its 12 before would end at 884.
    std::vector<TPage> pages = Paginate({Lines(40), Picture(400), Lines(1)}, 842, false);
    EXPECT_EQ(Placed(pages, 1), (std::vector<std::pair<int, double>>{{1, 72}}));
    EXPECT_EQ(Placed(pages, 2), (std::vector<std::pair<int, double>>{{1, 484}}));
    // A captioned picture that fits, with a caption that does not, moves with it.
    TBlock captioned = Picture(0, 3);
    captioned.KeepWithNext = true;
    captioned.PictureH = 280;                                              // 472 + 12 + 280 = 764 fits,
    pages = Paginate({Lines(40), captioned, Lines(1, 0, 12)}, 842, false); // + 3 + 10 does not
    EXPECT_EQ(Placed(pages, 1), (std::vector<std::pair<int, double>>{{1, 72}}));
    EXPECT_EQ(Placed(pages, 2), (std::vector<std::pair<int, double>>{{1, 355}}));
    pages = Paginate({Lines(40), Picture(280), Lines(1)}, 842, false);
    EXPECT_EQ(Placed(pages, 1), (std::vector<std::pair<int, double>>{{0, 484}})) << "uncaptioned, it fits";
}

TEST(PdfPages, SpaceAtTheTopAndPageNumbers) {
    TBlock chapter = Lines(1, 72, 24);
    chapter.PageBreakBefore = true;
    chapter.KeepWithNext = true;
    // The first page keeps its space; an overflow page drops a scene break's 12.
    // 30 + 66 lines end at 762: the scene break overflows to the second page.
    std::vector<TPage> pages =
        Paginate({Lines(1, 30), Lines(65), Lines(1, 12, 12), chapter, Lines(2)}, 842, false);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(Placed(pages, 0), (std::vector<std::pair<int, double>>{{0, 102}}));
    EXPECT_EQ(Placed(pages, 2), (std::vector<std::pair<int, double>>{{1, 72}}));
    EXPECT_EQ(Placed(pages, 3), (std::vector<std::pair<int, double>>{{2, 144}}));
    EXPECT_EQ(pages[0].Number, 1);
    EXPECT_EQ(pages[2].Number, 3);
    // With a title page, it is page 0 (no head) and the next is 1.
    pages = Paginate({Lines(1), chapter, Lines(2)}, 842, true);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Number, 0);
    EXPECT_EQ(pages[1].Number, 1);
}

TEST(PdfBlocks, PicturesScaledToTheColumnAndThreeQuartersOfThePage) {
    TScratchDir scratch;
    for (const auto& [name, w, h] :
         {std::tuple{"wide.png", 1000, 500}, {"tall.png", 300, 2000}, {"small.png", 40, 20}}) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(QString::fromStdString(scratch / name)));
    }
    WriteAll(scratch / "broken.png", "not a picture");
    TMsDocxOptions options = SerifOptions();
    options.Captions = true;
    TSerifWriter writer(options);
    writer.Picture(scratch / "missing.png", "Gone");
    writer.Picture(scratch / "broken.png", "Broken");
    EXPECT_TRUE(writer.Blocks().empty()) << "a picture that cannot be read adds nothing";
    writer.Picture(scratch / "wide.png", " ");
    writer.Picture(scratch / "tall.png", "The map");
    writer.Picture(scratch / "small.png", "");
    const std::deque<TBlock>& b = writer.Blocks();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_DOUBLE_EQ(b[0].PictureW, 451);
    EXPECT_DOUBLE_EQ(b[0].PictureH, 225.5);
    EXPECT_FALSE(b[0].KeepWithNext) << "a blank caption is no caption";
    EXPECT_EQ(b[0].SpaceAfter, 12);
    EXPECT_DOUBLE_EQ(b[1].PictureH, (842 - 144) * 0.75);
    EXPECT_DOUBLE_EQ(b[1].PictureW, 225 * b[1].PictureH / 1500);
    EXPECT_TRUE(b[1].KeepWithNext);
    EXPECT_EQ(b[1].SpaceAfter, 3);
    EXPECT_EQ(LineTexts(b[2]), (std::vector<std::string>{"The map"}));
    EXPECT_EQ(b[2].SpaceAfter, 12);
    EXPECT_DOUBLE_EQ(b[3].PictureW, 30);
    EXPECT_DOUBLE_EQ(b[3].PictureH, 15);
}
