#include "theme/msPageColours.h"

#include <algorithm>
#include <cmath>

namespace aq {

namespace {

constexpr uint32_t CreamPaper = 0xFAF6E7;

constexpr uint32_t DarkPaper = 0x1E1F22;
constexpr uint32_t DarkInk = 0xE3E1DA;
// Lighter forms of red, blue, green, orange and purple, each at least 4.5:1 against the dark paper.
constexpr std::array<uint32_t, ColourCount + 1> DarkText{DarkInk,  0xFF6B6B, 0x6CA6FF,
                                                         0x5CCB6E, 0xFFA04D, 0xC98AF0};
// Yellow, green, pink, blue and orange toned down so that they do not glare
// on the dark page, still light enough for dark ink.
constexpr std::array<uint32_t, ColourCount + 1> DarkHighlight{DarkPaper, 0xE8D44D, 0x8FD18A,
                                                              0xF0A0C8,  0x8CC8F0, 0xF0A860};

std::array<uint32_t, ColourCount + 1> Table(const uint32_t (&rgb)[ColourCount + 1], uint32_t zero) {
    std::array<uint32_t, ColourCount + 1> table{};
    std::copy(std::begin(rgb), std::end(rgb), table.begin());
    table[0] = zero;
    return table;
}

double Linear(uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

bool DarkWanted(int32_t theme, uint32_t systemPreference) {
    if (theme == thSystem) return systemPreference == spDark;
    return theme == thDark;
}

TPageColours LightPage(int32_t paper) {
    TPageColours c;
    c.Paper = paper == 1 ? CreamPaper : 0xFFFFFF;
    c.Text = Table(TextColourRGB, c.Ink);
    c.Highlight = Table(HighlightRGB, c.Paper);
    c.TextOnHighlight = c.Text;
    return c;
}

TPageColours DarkPage() {
    const TPageColours light = LightPage(0);
    TPageColours c;
    c.Paper = DarkPaper;
    c.Ink = DarkInk;
    c.Marks = 0x8C8C8C;
    // Brighter than the light page's blue, so that the hit stands out from the paper.
    c.FoundBack = 0x2F6FD0;
    c.FoundInk = 0xFFFFFF;
    c.Misspelt = 0xFF6B6B;
    c.Text = DarkText;
    c.Highlight = DarkHighlight;
    c.TextOnHighlight = light.Text;
    return c;
}

TPageColours PageColours(bool dark, int32_t paper) {
    return dark ? DarkPage() : LightPage(paper);
}

double RelativeLuminance(uint32_t rgb) {
    return 0.2126 * Linear((rgb >> 16) & 255) + 0.7152 * Linear((rgb >> 8) & 255) +
           0.0722 * Linear(rgb & 255);
}

double ContrastRatio(uint32_t a, uint32_t b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace aq
