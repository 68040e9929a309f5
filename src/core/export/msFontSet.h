// The fonts a PDF's text is set in: the body family's four styles and, for a
// character a style lacks, the first of the fonts fontconfig sorts after the
// family that has it (a fleuron from DejaVu, a Chinese name from WenQuanYi),
// so that it is measured and drawn as it will print. A character no installed
// font has is set as the style's missing-glyph box and counted.
#pragma once

#include "export/msFonts.h"

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace aq {

// How one character is set.
struct TGlyph {
    int Font = -1;        // index into the set's fonts; -1: nothing is drawn (a default-ignorable character)
    uint32_t Index = 0;   // the glyph in that font
    double Advance = 0;   // in ems: its width in points at a size of 1
    bool Missing = false; // no installed font has the character: the body's missing-glyph box
};

class TFontSet {
public:
    // files: the body family's four styles, none empty. folders: where the
    // fallbacks are looked for (as for FindFontFiles). Throws EMsExport when a
    // body file cannot be read.
    TFontSet(const TFontFiles& files, TFontFolders folders);
    ~TFontSet();

    // How the code point is set in the style; looked up once.
    const TGlyph& Glyph(int style, char32_t cp);
    // The width in points of UTF-8 text at size points: its characters'
    // advances, no kerning. missing, when given, grows by the characters no
    // installed font has.
    double Width(std::string_view text, int style, double size, size_t* missing = nullptr);
    // How many of the text's characters no installed font has.
    size_t MissingCount(std::string_view text, int style);

    // The fonts glyphs come from: the body's four styles first (TGlyph::Font
    // equals the style), then the fallbacks in the order they were needed.
    size_t FontCount() const { return Faces.size(); }
    const TFontFace& Font(size_t font) const { return *Faces[font]; }

private:
    struct TStyle {
        std::array<TGlyph, 128> Ascii;
        std::array<bool, 128> AsciiKnown{};
        std::unordered_map<char32_t, TGlyph> Others;
        std::optional<std::vector<TFallbackFont>> Fallbacks; // sorted on first need
    };
    TGlyph Resolve(int style, char32_t cp);
    TGlyph From(int font, uint32_t glyph) const;
    int FallbackFace(const TFallbackFont& fallback);

    const std::string Family;
    const TFontFolders Folders;
    std::vector<std::unique_ptr<TFontFace>> Faces;
    std::array<TStyle, StyleCount> Styles;
    std::set<std::pair<std::string, int>> Unreadable; // fallback files FreeType could not open
};

} // namespace aq
