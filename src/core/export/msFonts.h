// The PDF's body font: its four files found by family name through
// fontconfig, their metrics and advance widths read with FreeType, and the
// text that may reach the page.
//
//   FindFontFiles   the requested family, else the first fallback installed
//   TFontFace       one font file: vertical metrics, glyphs and advances
//   PrintableText   what of a text can be set: no control characters, no
//                   invalid UTF-8 or noncharacters (they become U+FFFD)
//   NextCodePoint   UTF-8 decoding, one code point at a time
//
// Style index, used everywhere in the PDF writer: 0 regular, 1 bold, 2 italic,
// 3 bold italic (bold adds 1, italic adds 2).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr int StyleRegular = 0, StyleBold = 1, StyleItalic = 2, StyleCount = 4;

// Folders whose TrueType files the lookup sees (and their subfolders). Empty:
// the fonts installed on the system, as fontconfig is set up to find them.
// Tests pin their fonts with a folder of their own.
using TFontFolders = std::vector<std::string>;

// Families tried, in order, after the requested one.
extern const char* const FallbackFamilies[4];

struct TFontFiles {
    std::string Family;                        // the family found (the requested one or a fallback)
    std::array<std::string, StyleCount> Paths; // by style index; empty where the family has no such file
};

// The files of the family, or of the first fallback family that has a regular
// ".ttf" file, each style from the file whose family name is exactly the one
// asked for (letter case aside) and whose weight and slant match. False, with
// empty paths, when no family at all is found. Answers are kept for the rest
// of the run (a family not found is not searched again either).
bool FindFontFiles(const std::string& family, TFontFiles& found, const TFontFolders& folders = {});

// One TrueType file opened with FreeType. Advances are in the font's design
// units; widths come out in points for a size in points (72 dots an inch). No
// kerning is applied. Not shared between threads.
class TFontFace {
public:
    // Throws EMsExport when the file cannot be read as a font.
    explicit TFontFace(const std::string& path);
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    const std::string& Path() const { return File; }
    // The style the file names itself ("Bold Italic"), as font databases list it.
    std::string StyleName() const;
    int UnitsPerEm() const { return Upem; }
    // OS/2 Windows ascent and descent and hhea ascender, descender (negative)
    // and line gap, in design units; 0 where the table is missing.
    int WinAscent() const { return WinAsc; }
    int WinDescent() const { return WinDesc; }
    int HheaAscender() const { return HheaAsc; }
    int HheaDescender() const { return HheaDesc; }
    int HheaLineGap() const { return HheaGap; }

    // The glyph the character map gives the code point (0, the missing glyph,
    // when it has none) and that glyph's advance.
    uint32_t GlyphOf(char32_t cp);
    int AdvanceOf(char32_t cp);
    // The width of UTF-8 text set at size points: the advances of its code
    // points summed (an emoji or a rare CJK character is one glyph).
    double Width(std::string_view text, double size);
    // The raw bytes of one of the font's tables ("head"), empty when missing.
    std::string Table(const char tag[4]) const;

private:
    struct TGlyph {
        uint32_t Index;
        int Advance;
    };
    const TGlyph& Lookup(char32_t cp);

    struct TFace;
    std::unique_ptr<TFace> Face;
    std::string File;
    int Upem = 0, WinAsc = 0, WinDesc = 0, HheaAsc = 0, HheaDesc = 0, HheaGap = 0;
    std::array<TGlyph, 128> Ascii{};
    std::unordered_map<char32_t, TGlyph> Others;
};

// The code point starting at text[i], i moved past it. A byte that starts no
// valid sequence (overlong forms, surrogates, values above U+10FFFF, a cut
// sequence) is U+FFFD and i moves one byte.
char32_t NextCodePoint(std::string_view text, size_t& i);
// Appends the UTF-8 form of a code point.
void AppendCodePoint(std::string& out, char32_t cp);
// The text as it may be set: tabs become spaces, control characters (C0, DEL,
// C1) are dropped, and invalid UTF-8 and noncharacters (U+FFFE, U+FFFF and
// their kin) become U+FFFD.
std::string PrintableText(std::string_view text);
