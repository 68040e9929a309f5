// The page's colours on screen: the contrast computation against published
// WCAG figures, the dark page's table read against its paper as a writer
// reads it, the light page kept to the markup's own tables, and the choice
// of page for each theme and desktop preference.
#include "theme/msPageColours.h"

#include <gtest/gtest.h>

#include <string>

using namespace aq;

namespace {

constexpr double ReadableText = 4.5; // WCAG AA for body text
constexpr double VisibleMark = 3.0;  // WCAG AA for marks that carry meaning

std::string Hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

} // namespace

TEST(PageColours, ContrastMatchesPublishedFigures) {
    const struct {
        uint32_t A, B;
        double Ratio;
    } cases[] = {
        {0x000000, 0xFFFFFF, 21.0}, {0xFFFFFF, 0x000000, 21.0}, // either order
        {0x777777, 0xFFFFFF, 4.48},                             // the grey that just fails AA on white
        {0x767676, 0xFFFFFF, 4.54},                             // the one that just passes
        {0xFF0000, 0xFFFFFF, 4.00}, {0x0000FF, 0xFFFFFF, 8.59}, {0x123456, 0x123456, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.A) + " on " + Hex(c.B));
        EXPECT_NEAR(ContrastRatio(c.A, c.B), c.Ratio, 0.01);
    }
    EXPECT_DOUBLE_EQ(RelativeLuminance(0x000000), 0.0);
    EXPECT_DOUBLE_EQ(RelativeLuminance(0xFFFFFF), 1.0);
}

TEST(PageColours, EveryColourOfTheDarkPageReadsOnItsPaper) {
    const TPageColours dark = DarkPage();
    EXPECT_GE(ContrastRatio(dark.Ink, dark.Paper), 7.0); // body text: AAA
    EXPECT_LT(RelativeLuminance(dark.Paper), 0.05);      // a dark page indeed
    for (int i = 1; i <= ColourCount; ++i) {
        SCOPED_TRACE(std::string(TextColourNames[i]) + " / " + HighlightNames[i]);
        EXPECT_GE(ContrastRatio(dark.Text[size_t(i)], dark.Paper), ReadableText);
        EXPECT_GE(ContrastRatio(dark.Highlight[size_t(i)], dark.Paper), ReadableText);
        // What is written on a highlight reads on it.
        EXPECT_GE(ContrastRatio(dark.TextOnHighlight[0], dark.Highlight[size_t(i)]), ReadableText);
        // Each colour stays itself: none is the light page's, which was made for white.
        EXPECT_NE(dark.Text[size_t(i)], TextColourRGB[i]);
    }
    EXPECT_EQ(dark.Text[0], dark.Ink);
    EXPECT_GE(ContrastRatio(dark.FoundInk, dark.FoundBack), ReadableText);
    EXPECT_GE(ContrastRatio(dark.FoundBack, dark.Paper), VisibleMark);
    EXPECT_GE(ContrastRatio(dark.Misspelt, dark.Paper), VisibleMark);
    EXPECT_GE(ContrastRatio(dark.Marks, dark.Paper), VisibleMark);
    // Shown marks stay dimmer than the text they stand among.
    EXPECT_LT(ContrastRatio(dark.Marks, dark.Paper), ContrastRatio(dark.Ink, dark.Paper));
}

TEST(PageColours, TheLightPageIsTheMarkupsOwnTables) {
    for (const int paper : {0, 1}) {
        SCOPED_TRACE(paper);
        const TPageColours light = LightPage(paper);
        EXPECT_EQ(light.Paper, paper == 1 ? 0xFAF6E7u : 0xFFFFFFu);
        EXPECT_EQ(light.Ink, 0x000000u);
        for (int i = 1; i <= ColourCount; ++i) {
            EXPECT_EQ(light.Text[size_t(i)], TextColourRGB[i]);
            EXPECT_EQ(light.Highlight[size_t(i)], HighlightRGB[i]);
            EXPECT_EQ(light.TextOnHighlight[size_t(i)], TextColourRGB[i]);
        }
        EXPECT_EQ(light.FoundBack, 0x1F55B0u);
        EXPECT_EQ(light.FoundInk, 0xFFFFFFu);
        EXPECT_EQ(PageColours(false, paper), light);
    }
    // The paper setting belongs to the light page alone.
    EXPECT_EQ(PageColours(true, 0), PageColours(true, 1));
}

TEST(PageColours, ThemeAndDesktopPreferenceChooseThePage) {
    const struct {
        int32_t Theme;
        uint32_t Preference;
        bool Dark;
    } cases[] = {
        {thLight, spNone, false},   {thLight, spDark, false},  {thDark, spNone, true},
        {thDark, spLight, true},    {thSystem, spNone, false}, {thSystem, spDark, true},
        {thSystem, spLight, false}, {thSystem, 7, false}, // a value the portal may add later
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Theme) + "/" + std::to_string(c.Preference));
        EXPECT_EQ(DarkWanted(c.Theme, c.Preference), c.Dark);
    }
}
