// The PDF's body font: its four files found by family name through
// fontconfig, their metrics and glyphs read with FreeType, the fonts that
// stand in for characters the body font lacks, and the text that may reach
// the page.
//
//   FindFontFiles   the requested family, else its metric twin, else the
//                   first fallback installed
//   FallbackFonts   the fonts fontconfig sorts after a family, for the
//                   characters it lacks
//   TFontFace       one font file: vertical metrics, glyphs and advances
//   PrintableText   what of a text can be set: no control characters or
//                   default-ignorable ones, no invalid UTF-8 or
//                   noncharacters (they become U+FFFD)
//
// Style index, used everywhere in the PDF writer: 0 regular, 1 bold, 2 italic,
// 3 bold italic (bold adds 1, italic adds 2).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/msUtf8.h"

typedef struct _FcCharSet FcCharSet;

namespace aq {

constexpr int StyleRegular = 0, StyleBold = 1, StyleItalic = 2, StyleCount = 4;

// Folders whose TrueType files the lookup sees (and their subfolders). Empty:
// the fonts installed on the system, as fontconfig is set up to find them.
// Tests pin their fonts with a folder of their own; the system's rules
// (which family stands in for which) apply to them all the same.
using TFontFolders = std::vector<std::string>;

// Families tried, in order, after the requested one and its metric twin.
extern const char* const FallbackFamilies[4];

struct TFontFiles {
    std::string Family;                        // the family found (the requested one, its twin or a fallback)
    std::array<std::string, StyleCount> Paths; // by style index; empty where the family has no such file
};

// The files of the family, each style from the file whose family name is
// exactly the one asked for (letter case aside) and whose weight and slant
// match. A family that is not installed is replaced by the first installed
// family that fontconfig's rules declare metric-compatible with it (Liberation
// Mono for Courier New, Liberation Sans for Arial), so that lines and pages
// break as they would in the real font; failing that, by the first fallback
// family that has a regular ".ttf" file. False, with empty paths, when no
// family at all is found. Answers are kept for the rest of the run (a family
// not found is not searched again either).
bool FindFontFiles(const std::string& family, TFontFiles& found, const TFontFolders& folders = {});

// A font that may set characters the body font lacks.
class TFallbackFont {
public:
    TFallbackFont(std::string path, int index, FcCharSet* charset); // keeps its own reference to charset
    const std::string& Path() const { return File; }
    int Index() const { return Face; }
    // Whether the font's character map has the code point.
    bool Covers(char32_t cp) const;

private:
    std::string File;
    int Face;
    std::shared_ptr<FcCharSet> Chars;
};

// The scalable, monochrome fonts fontconfig sorts after the family in that
// style, best first, each adding characters the ones before it lack.
std::vector<TFallbackFont> FallbackFonts(const std::string& family, int style,
                                         const TFontFolders& folders = {});

// One font file (one face of a collection) opened with FreeType. Advances are
// in the font's design units. Not shared between threads.
class TFontFace {
public:
    // Throws EMsExport when the file cannot be read as a scalable font.
    explicit TFontFace(const std::string& path, int index = 0);
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    const std::string& Path() const { return File; }
    int Index() const { return Face; }
    int UnitsPerEm() const { return Upem; }
    // OS/2 Windows ascent and descent and hhea ascender, descender (negative)
    // and line gap, in design units; 0 where the table is missing.
    int WinAscent() const { return WinAsc; }
    int WinDescent() const { return WinDesc; }
    int HheaAscender() const { return HheaAsc; }
    int HheaDescender() const { return HheaDesc; }
    int HheaLineGap() const { return HheaGap; }

    // The glyph the character map gives the code point; 0, the missing
    // glyph, when it has none.
    uint32_t GlyphIndex(char32_t cp) const;
    // The glyph's advance; 0 when it cannot be read.
    int Advance(uint32_t glyph) const;

private:
    struct TFace;
    std::unique_ptr<TFace> Ft;
    std::string File;
    int Face = 0;
    int Upem = 0, WinAsc = 0, WinDesc = 0, HheaAsc = 0, HheaDesc = 0, HheaGap = 0;
};

// Characters that are never seen, only change how others behave (a soft
// hyphen, zero-width spaces and joiners, direction marks, variation
// selectors, the byte-order mark): Unicode's default-ignorable code points.
bool IsDefaultIgnorable(char32_t cp);
// The text as it may be set: tabs become spaces, control characters (C0, DEL,
// C1) and default-ignorable characters are dropped, and invalid UTF-8 and
// noncharacters (U+FFFE, U+FFFF and their kin) become U+FFFD.
std::string PrintableText(std::string_view text);

} // namespace aq
