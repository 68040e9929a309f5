// The PDF's font lookup with pinned folders (the exact family, styles by
// weight and slant, metric twins, the fallbacks, the answers kept for the
// run), the font each character is set in, the widths of a table of strings
// against Qt's own reading of the same files, and the text that may reach the
// page.
#include "export/msFonts.h"
#include "export/msPdf.h"

#include "PdfTestFonts.h"

#include <QFile>
#include <QRawFont>
#include <gtest/gtest.h>

using namespace aq;

namespace {

std::string Name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::vector<std::string> Names(const TFontFiles& found) {
    std::vector<std::string> names;
    for (const std::string& path : found.Paths)
        names.push_back(path.empty() ? "" : Name(path));
    return names;
}

} // namespace

// ---- lookup -------------------------------------------------------------------------------

TEST(FontLookup, EachStyleOfTheExactFamilyFromPinnedFolders) {
    TScratchDir fonts;
    // Names that follow no pattern, in subfolders, beside another family.
    CopyFont(LiberationFolder, "LiberationSerif-Regular.ttf", fonts.Path(), "deep/er/r.ttf");
    CopyFont(LiberationFolder, "LiberationSerif-Bold.ttf", fonts.Path(), "deep/b.ttf");
    CopyFont(LiberationFolder, "LiberationSerif-Italic.ttf", fonts.Path(), "i.TTF");
    CopyFont(LiberationFolder, "LiberationSerif-BoldItalic.ttf", fonts.Path(), "bi.ttf");
    CopyFont(LiberationFolder, "LiberationSans-Regular.ttf", fonts.Path(), "sans.ttf");

    TFontFiles found;
    ASSERT_TRUE(FindFontFiles("liberation SERIF", found, {fonts.Path()}));
    EXPECT_EQ(found.Family, "liberation SERIF");
    EXPECT_EQ(Names(found), (std::vector<std::string>{"r.ttf", "b.ttf", "i.TTF", "bi.ttf"}));
    EXPECT_EQ(found.Paths[0], fonts / "deep/er/r.ttf");

    ASSERT_TRUE(FindFontFiles("Liberation Sans", found, {fonts.Path()}));
    EXPECT_EQ(Names(found), (std::vector<std::string>{"sans.ttf", "", "", ""}));
}

TEST(FontLookup, FallbacksForAMissingOrInexactFamily) {
    TScratchDir dejavu, both, otf;
    // DejaVu Serif with its condensed faces, which also carry the family name.
    for (const char* file :
         {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf",
          "DejaVuSerifCondensed.ttf", "DejaVuSerifCondensed-Bold.ttf", "DejaVuSerifCondensed-Italic.ttf",
          "DejaVuSerifCondensed-BoldItalic.ttf"}) {
        CopyFont(DejaVuFolder, file, dejavu.Path(), file);
        CopyFont(DejaVuFolder, file, both.Path(), file);
        CopyFont(DejaVuFolder, file, otf.Path(), file);
    }
    for (const std::string& file : LiberationSerifFiles) {
        CopyFont(LiberationFolder, file, both.Path(), file);
        // Liberation Serif installed only under another extension is not seen.
        CopyFont(LiberationFolder, file, otf.Path(), file.substr(0, file.size() - 4) + ".otf");
    }
    const std::vector<std::string> dejavuFiles = {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf",
                                                  "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"};
    const struct {
        std::string Family, Folder, Found;
        std::vector<std::string> Files;
    } cases[] = {
        {"No Such Family", dejavu.Path(), "DejaVu Serif", dejavuFiles},
        {"", dejavu.Path(), "DejaVu Serif", dejavuFiles},
        {"DejaVu", dejavu.Path(), "DejaVu Serif", dejavuFiles},      // no prefix match
        {"DejaVuSerif", dejavu.Path(), "DejaVu Serif", dejavuFiles}, // nor without the space
        {"DejaVu Serif Condensed",
         dejavu.Path(),
         "DejaVu Serif Condensed",
         {"DejaVuSerifCondensed.ttf", "DejaVuSerifCondensed-Bold.ttf", "DejaVuSerifCondensed-Italic.ttf",
          "DejaVuSerifCondensed-BoldItalic.ttf"}},
        {"Times New Roman", both.Path(), "Liberation Serif",
         LiberationSerifFiles}, // the first fallback there
        {"Liberation Serif", otf.Path(), "DejaVu Serif", dejavuFiles},
    };
    for (const auto& c : cases) {
        TFontFiles found;
        ASSERT_TRUE(FindFontFiles(c.Family, found, {c.Folder})) << c.Family;
        EXPECT_EQ(found.Family, c.Found) << c.Family;
        EXPECT_EQ(Names(found), c.Files) << c.Family;
    }
}

// A family that is not installed is set in the family the system declares
// metric-compatible with it, so that its lines and pages break as they would
// in the real font; a family fontconfig would only offer as another of its
// kind (DejaVu Sans Mono for Courier New) is no twin.
TEST(FontLookup, MetricTwinOfAFamilyThatIsNotInstalled) {
    TScratchDir twins, noTwin;
    for (const char* file : {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf",
                             "LiberationSans-Regular.ttf", "LiberationSerif-Regular.ttf"})
        CopyFont(LiberationFolder, file, twins.Path(), file);
    CopyFont(DejaVuFolder, "DejaVuSansMono.ttf", noTwin.Path(), "DejaVuSansMono.ttf");
    CopyFont(LiberationFolder, "LiberationSerif-Regular.ttf", noTwin.Path(), "LiberationSerif-Regular.ttf");
    const struct {
        std::string Family, Folder, Found, Regular;
    } cases[] = {
        {"Courier New", twins.Path(), "Liberation Mono", "LiberationMono-Regular.ttf"},
        {"courier new", twins.Path(), "Liberation Mono", "LiberationMono-Regular.ttf"},
        {"Arial", twins.Path(), "Liberation Sans", "LiberationSans-Regular.ttf"},
        {"Times New Roman", twins.Path(), "Liberation Serif", "LiberationSerif-Regular.ttf"},
        {"Liberation Mono", twins.Path(), "Liberation Mono", "LiberationMono-Regular.ttf"},
        {"Courier New", noTwin.Path(), "Liberation Serif", "LiberationSerif-Regular.ttf"},
        {"No Such Family", twins.Path(), "Liberation Serif", "LiberationSerif-Regular.ttf"},
    };
    for (const auto& c : cases) {
        TFontFiles found;
        ASSERT_TRUE(FindFontFiles(c.Family, found, {c.Folder})) << c.Family;
        EXPECT_EQ(found.Family, c.Found) << c.Family;
        EXPECT_EQ(Name(found.Paths[StyleRegular]), c.Regular) << c.Family;
    }
    TFontFiles mono;
    ASSERT_TRUE(FindFontFiles("Courier New", mono, {twins.Path()}));
    EXPECT_EQ(Names(mono),
              (std::vector<std::string>{"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "", ""}));
}

TEST(FontLookup, NoRegularFaceNoFamily) {
    TScratchDir styled, empty;
    CopyFont(LiberationFolder, "LiberationSerif-Bold.ttf", styled.Path(), "b.ttf");
    CopyFont(LiberationFolder, "LiberationSerif-Italic.ttf", styled.Path(), "i.ttf");
    WriteAll(styled / "broken.ttf", "not a font at all");
    for (const std::string& folder : {styled.Path(), empty.Path(), empty / "missing"}) {
        TFontFiles found;
        found.Family = "stale";
        EXPECT_FALSE(FindFontFiles("Liberation Serif", found, {folder})) << folder;
        EXPECT_EQ(found.Family, "");
        EXPECT_EQ(Names(found), (std::vector<std::string>{"", "", "", ""}));
    }
    TPdfWriter writer(TMsDocxOptions{}, {empty.Path()});
    EXPECT_FALSE(writer.LoadFonts("Liberation Serif"));
    EXPECT_EQ(writer.Measure("text", StyleRegular, 12), 0);
}

TEST(FontLookup, AnswersAreKeptForTheRun) {
    TScratchDir fonts;
    const std::string regular =
        CopyFont(LiberationFolder, "LiberationSerif-Regular.ttf", fonts.Path(), "r.ttf");
    TFontFiles first, missing, again;
    ASSERT_TRUE(FindFontFiles("Liberation Serif", first, {fonts.Path()}));
    ASSERT_TRUE(FindFontFiles("DejaVu Sans", missing, {fonts.Path()}));
    EXPECT_EQ(missing.Family, "Liberation Serif");
    std::filesystem::remove(regular);
    CopyFont(DejaVuFolder, "DejaVuSans.ttf", fonts.Path(), "sans.ttf");
    ASSERT_TRUE(FindFontFiles("Liberation Serif", again, {fonts.Path()})); // the folder is not read again
    EXPECT_EQ(again.Paths, first.Paths);
    ASSERT_TRUE(FindFontFiles("DejaVu Sans", again, {fonts.Path()})); // nor is a family not found
    EXPECT_EQ(again.Family, "Liberation Serif");
}

// ---- metrics and widths ------------------------------------------------------------------------

TEST(FontMetrics, RatiosFromTheRegularFacesTables) {
    TPdfWriter writer(TMsDocxOptions{}, {PinnedSerifFolder()});
    ASSERT_TRUE(writer.LoadFonts("Liberation Serif"));
    EXPECT_EQ(writer.Fonts().Family, "Liberation Serif");
    // Liberation Serif's OS/2 and hhea: 1825 and 443 in 2048 units, line gap 87.
    EXPECT_DOUBLE_EQ(writer.AscentRatio, 1825.0 / 2048);
    EXPECT_DOUBLE_EQ(writer.DescentRatio, 443.0 / 2048);
    EXPECT_DOUBLE_EQ(writer.LineGapRatio, 87.0 / 2048);

    // A family without its own italics sets italic text upright, in the regular file.
    TScratchDir plain;
    CopyFont(LiberationFolder, "LiberationSerif-Regular.ttf", plain.Path(), "r.ttf");
    CopyFont(LiberationFolder, "LiberationSerif-Bold.ttf", plain.Path(), "b.ttf");
    TPdfWriter upright(TMsDocxOptions{}, {plain.Path()});
    ASSERT_TRUE(upright.LoadFonts("Liberation Serif"));
    EXPECT_EQ(Names(upright.Fonts()), (std::vector<std::string>{"r.ttf", "b.ttf", "r.ttf", "r.ttf"}));
    EXPECT_EQ(upright.Measure("Italic", StyleItalic, 12), upright.Measure("Italic", StyleRegular, 12));
    EXPECT_NE(upright.Measure("Bold", StyleBold, 12), upright.Measure("Bold", StyleRegular, 12));
}

// Every string's width is the sum of one advance per code point, as Qt's own
// font engine reads the same file: an emoji (not in the font) is one missing
// glyph, not two, and a combining mark adds its own advance.
TEST(FontMetrics, MeasuresATableOfStringsPerCodePoint) {
    TPdfWriter writer(TMsDocxOptions{}, {PinnedSerifFolder()});
    ASSERT_TRUE(writer.LoadFonts("Liberation Serif"));
    std::array<QRawFont, StyleCount> reference;
    for (int style = 0; style < StyleCount; ++style) {
        QFile file(QString::fromStdString(writer.Fonts().Paths[style]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        reference[style].loadFromData(file.readAll(), 2048, QFont::PreferNoHinting); // 2048: design units
        ASSERT_TRUE(reference[style].isValid());
    }
    const auto expected = [&](const std::string& text, int style, double size) {
        double units = 0;
        for (char32_t cp : QString::fromStdString(text).toUcs4()) {
            const QList<quint32> glyphs = reference[style].glyphIndexesForString(QString::fromUcs4(&cp, 1));
            units +=
                reference[style].advancesForGlyphIndexes(glyphs.mid(0, 1), QRawFont::UseDesignMetrics)[0].x();
        }
        return units * size / 2048;
    };
    const struct {
        std::string Text;
        int Style;
        double Size;
    } cases[] = {
        {"a", StyleRegular, 12},
        {"Hello, world", StyleRegular, 12},
        {"Hello, world", StyleBold, 12},
        {"Hello, world", StyleItalic, 13},
        {"Hello, world", StyleBold + StyleItalic, 20},
        {"caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D", StyleRegular, 12},
        {"e\xCC\x81 and a\xCC\x8A", StyleRegular, 12}, // combining acute and ring
        {"\xF0\x9F\x98\x80", StyleRegular, 12},        // an emoji the font lacks
        {"a\xF0\x9F\x98\x80\xF0\x9F\x93\x96 b", StyleItalic, 12},
        {"\xE6\xBC\xA2\xE5\xAD\x97", StyleRegular, 12}, // CJK the font lacks
        {"\xF0\xA0\x80\x8B", StyleRegular, 12},         // a rare CJK character outside the BMP
    };
    for (const auto& c : cases) {
        const double width = writer.Measure(c.Text, c.Style, c.Size);
        EXPECT_GT(width, 0) << c.Text;
        EXPECT_NEAR(width, expected(c.Text, c.Style, c.Size), 1e-9) << c.Text;
    }
    EXPECT_EQ(writer.Measure("", StyleRegular, 12), 0);
    EXPECT_DOUBLE_EQ(writer.Measure(" ", StyleRegular, 12), 3.0); // Times New Roman's space, 512 units
    EXPECT_DOUBLE_EQ(writer.Measure("\xF0\x9F\x98\x80", StyleRegular, 12),
                     writer.Measure("\xEE\x80\x80", StyleRegular, 12)); // one missing glyph, like U+E000
    EXPECT_NE(writer.Measure("Hello", StyleBold, 12), writer.Measure("Hello", StyleRegular, 12));
}

// ---- characters the body font lacks ------------------------------------------------------------

namespace {

// Each font file's own reading by Qt: the advance of a character in ems.
double ReferenceAdvance(const std::string& path, char32_t cp) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QRawFont raw;
    raw.loadFromData(file.readAll(), 1000, QFont::PreferNoHinting); // 1000: the advance in thousandths
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&cp, 1));
    return raw.advancesForGlyphIndexes(glyphs.mid(0, 1), QRawFont::UseDesignMetrics)[0].x() / 1000;
}

} // namespace

// A character the body font lacks is set, and measured, in the first font of
// fontconfig's order for the family that has it: for a serif body a serif
// fallback before a sans one. One that no font has is the body's box.
TEST(FontFallback, EachCharacterFromTheFirstFontThatHasIt) {
    const struct {
        std::string Family, Text, File;
        int Style;
        bool Missing;
    } cases[] = {
        {"Liberation Serif", "A", "LiberationSerif-Regular.ttf", StyleRegular, false},
        {"Liberation Serif", "A", "LiberationSerif-BoldItalic.ttf", StyleBold + StyleItalic, false},
        {"Liberation Serif", "\xD7\xA9", "LiberationSerif-Regular.ttf", StyleRegular, false}, // Hebrew shin
        {"Liberation Serif", "\xE2\x81\x82", "DejaVuSerif.ttf", StyleRegular, false},         // asterism
        {"Liberation Sans", "\xE2\x81\x82", "DejaVuSans.ttf", StyleRegular, false},
        {"Liberation Serif", "\xE2\x9D\xA6", "DejaVuSans.ttf", StyleRegular, false}, // floral heart
        {"Liberation Serif", "\xE2\x9D\xA6", "DejaVuSans.ttf", StyleItalic, false},
        {"Liberation Serif", "\xF0\x9F\x98\x80", "DejaVuSans.ttf", StyleRegular, false},         // an emoji
        {"Liberation Serif", "\xE7\x8E\x8B", "wqy-microhei.ttc", StyleBold, false},              // CJK
        {"Liberation Serif", "\xEE\x80\x80", "LiberationSerif-Regular.ttf", StyleRegular, true}, // U+E000
    };
    for (const auto& c : cases) {
        TPdfWriter writer(TMsDocxOptions{}, {PinnedFallbackFolder()});
        ASSERT_TRUE(writer.LoadFonts(c.Family)) << c.Family;
        size_t at = 0;
        const char32_t cp = NextCodePoint(c.Text, at);
        const TGlyph& glyph = writer.FontSet().Glyph(c.Style, cp);
        ASSERT_GE(glyph.Font, 0) << c.Text;
        const TFontFace& font = writer.FontSet().Font(size_t(glyph.Font));
        EXPECT_EQ(Name(font.Path()), c.File) << c.Text << " " << c.Style;
        EXPECT_EQ(glyph.Missing, c.Missing) << c.Text;
        EXPECT_EQ(glyph.Index == 0, c.Missing) << c.Text;
        EXPECT_NEAR(glyph.Advance, ReferenceAdvance(font.Path(), c.Missing ? 0xE000 : cp), 1e-3) << c.Text;
        EXPECT_NEAR(writer.Measure(c.Text + c.Text, c.Style, 10), 20 * glyph.Advance, 1e-9) << c.Text;
        EXPECT_EQ(writer.FontSet().MissingCount("a" + c.Text + "b", c.Style), c.Missing ? 1u : 0u) << c.Text;
    }
}

// What is never seen takes no room: a soft hyphen, zero-width spaces and
// joiners, direction marks, variation selectors, the byte-order mark.
TEST(FontFallback, DefaultIgnorableCharactersAreNeitherDrawnNorMeasured) {
    TPdfWriter writer(TMsDocxOptions{}, {PinnedFallbackFolder()});
    ASSERT_TRUE(writer.LoadFonts("Liberation Serif"));
    for (char32_t cp : {0x00AD, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2060, 0xFE0F, 0xFEFF, 0xE0041}) {
        std::string ignorable;
        AppendUtf8(ignorable, cp);
        EXPECT_EQ(writer.FontSet().Glyph(StyleRegular, cp).Font, -1) << std::hex << uint32_t(cp);
        EXPECT_EQ(writer.Measure("won" + ignorable + "der", StyleRegular, 12),
                  writer.Measure("wonder", StyleRegular, 12))
            << std::hex << uint32_t(cp);
        EXPECT_EQ(writer.FontSet().MissingCount(ignorable, StyleRegular), 0u) << std::hex << uint32_t(cp);
    }
}

// ---- printable text ----------------------------------------------------------------------------

TEST(PrintableText, ControlCharactersDroppedInvalidTextReplaced) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"tab\there", "tab here"},
        {std::string("a\x01\x1F\x7F", 4) + "b" + std::string("\0", 1) + "c\r\n", "abc"},
        {"next line \xC2\x85 gone", "next line  gone"}, // U+0085, a C1 control
        {"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE6\xBC\xA2", "caf\xC3\xA9 \xF0\x9F\x98\x80 \xE6\xBC\xA2"},
        {"no\xEF\xBF\xBEnon\xEF\xBF\xBF", "no" + fffd + "non" + fffd},
        {"\xEF\xB7\x90 \xF4\x8F\xBF\xBF", fffd + " " + fffd}, // U+FDD0, U+10FFFF
        {"bad \xC3( byte", "bad " + fffd + "( byte"},
        {"cut \xE2\x80", "cut " + fffd + fffd},
        {"surrogate \xED\xA0\x80", "surrogate " + fffd + fffd + fffd},
        {"overlong \xC0\xAF", "overlong " + fffd + fffd},
        {"\xF5\x80\x80\x80", fffd + fffd + fffd + fffd},
        {"won\xC2\xAD"
         "der\xE2\x80\x8B \xEF\xBB\xBF"
         "ful\xE2\x80\x8F",
         "wonder ful"},                               // default-ignorable ones
        {"\xE2\x9D\xA4\xEF\xB8\x8F", "\xE2\x9D\xA4"}, // a heart, its emoji selector gone
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PrintableText(in), out) << in;
}
