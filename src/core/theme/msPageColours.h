// The colours of the writing page on screen: the light page (white or cream
// paper, black ink, the markup's own colour tables) and the dark page (dark
// paper, light ink, and variants of the five text colours and five highlights
// chosen to read on it). Only the screen uses them: exports take the markup's
// colour tables as they are, black on white.
//
// Colours are 24-bit 0xRRGGBB values, as in the markup's tables.
#pragma once

#include "markup/msMarkup.h"

#include <array>
#include <cstdint>

namespace aq {

// The window's colours as the writer chose them in Settings ("Theme").
enum TTheme : int32_t { thLight = 0, thDark = 1, thSystem = 2 };

// The desktop's colour-scheme preference as the freedesktop portal reports it
// ("org.freedesktop.appearance" / "color-scheme").
enum TSchemePreference : uint32_t { spNone = 0, spDark = 1, spLight = 2 };

// Whether the window shows the dark page: the writer's choice, or for thSystem
// the desktop's preference (no preference reads as light).
bool DarkWanted(int32_t theme, uint32_t systemPreference);

struct TPageColours {
    uint32_t Paper = 0xFFFFFF;
    uint32_t Ink = 0x000000;
    uint32_t Marks = 0x999999;     // shown marks and divider lines
    uint32_t FoundBack = 0x1F55B0; // the found hit
    uint32_t FoundInk = 0xFFFFFF;
    uint32_t Misspelt = 0xFF0000; // the wavy underline of a refused word
    // [1..5] by the markup's colour index; [0] is the ink and no highlight.
    std::array<uint32_t, ColourCount + 1> Text{};
    std::array<uint32_t, ColourCount + 1> Highlight{};
    // The ink ([0]) and text colours of characters on a highlight.
    std::array<uint32_t, ColourCount + 1> TextOnHighlight{};

    bool operator==(const TPageColours&) const = default;
};

// The light page on white (paper 0) or cream (paper 1) paper.
TPageColours LightPage(int32_t paper);
// The dark page. A highlight there is a patch of light paper: the characters
// on it keep the light page's ink and colours, so that they read on it.
TPageColours DarkPage();
TPageColours PageColours(bool dark, int32_t paper);

// WCAG 2 relative luminance (0 black .. 1 white) and contrast ratio (1 .. 21).
double RelativeLuminance(uint32_t rgb);
double ContrastRatio(uint32_t a, uint32_t b);

} // namespace aq
