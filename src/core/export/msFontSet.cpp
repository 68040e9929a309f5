/*
 * Measures and maps text for the PDF. Each code point in a style resolves to a glyph in an ordered
 * list of faces: the body's style faces first, then fallback faces, each opened when a character
 * first needs it. Glyph caches every answer, so Resolve runs once per style and code point, and
 * Width sums the cached advances.
 */
#include "msFontSet.h"

#include "export/msExportModel.h"

namespace aq {

// Faces are pushed in path order, so face i serves style i; an unreadable body file throws out of
// the constructor.
TFontSet::TFontSet(const TFontFiles& files, TFontFolders folders)
    : Family(files.Family), Folders(std::move(folders)) {
    for (const std::string& path : files.Paths)
        Faces.push_back(std::make_unique<TFontFace>(path));
}

TFontSet::~TFontSet() = default;

// The reference points into the cache; entries in Others stay put when later inserts rehash the
// map.
const TGlyph& TFontSet::Glyph(int style, char32_t cp) {
    TStyle& set = Styles[size_t(style)];
    if (cp < set.Ascii.size()) {
        if (!set.AsciiKnown[cp]) {
            set.Ascii[cp] = Resolve(style, cp);
            set.AsciiKnown[cp] = true;
        }
        return set.Ascii[cp];
    }
    auto known = set.Others.find(cp);
    if (known == set.Others.end()) known = set.Others.emplace(cp, Resolve(style, cp)).first;
    return known->second;
}

double TFontSet::Width(std::string_view text, int style, double size, size_t* missing) {
    double ems = 0;
    for (size_t i = 0; i < text.size();) {
        const TGlyph& glyph = Glyph(style, NextCodePoint(text, i));
        ems += glyph.Advance;
        if (missing && glyph.Missing) ++*missing;
    }
    return ems * size;
}

size_t TFontSet::MissingCount(std::string_view text, int style) {
    size_t missing = 0;
    // A size of 0 makes the width zero; only the missing count is kept.
    Width(text, style, 0, &missing);
    return missing;
}

TGlyph TFontSet::From(int font, uint32_t glyph) const {
    const TFontFace& face = *Faces[size_t(font)];
    // Design units over units per em give ems: an advance of 1024 in a 2048-unit em is 0.5.
    return {font, glyph, double(face.Advance(glyph)) / face.UnitsPerEm(), false};
}

TGlyph TFontSet::Resolve(int style, char32_t cp) {
    // A default TGlyph has font -1 and no advance, so nothing is drawn or counted.
    if (IsDefaultIgnorable(cp)) return {};
    if (const uint32_t glyph = Faces[size_t(style)]->GlyphIndex(cp)) return From(style, glyph);
    TStyle& set = Styles[size_t(style)];
    if (!set.Fallbacks) set.Fallbacks = FallbackFonts(Family, style, Folders);
    for (const TFallbackFont& fallback : *set.Fallbacks) {
        if (!fallback.Covers(cp)) continue;
        const int font = FallbackFace(fallback);
        if (font < 0) continue;
        if (const uint32_t glyph = Faces[size_t(font)]->GlyphIndex(cp)) return From(font, glyph);
    }
    // Glyph 0 of the style's own face is its missing-glyph box, which keeps its real advance.
    TGlyph box = From(style, 0);
    box.Missing = true;
    return box;
}

// The font's place among the faces, opened on first use; -1 when FreeType
// cannot read it (it is then passed over).
int TFontSet::FallbackFace(const TFallbackFont& fallback) {
    for (size_t font = StyleCount; font < Faces.size(); ++font)
        if (Faces[font]->Path() == fallback.Path() && Faces[font]->Index() == fallback.Index())
            return int(font);
    // A fallback that failed once is skipped at once for every later character it covers.
    const auto key = std::make_pair(fallback.Path(), fallback.Index());
    if (Unreadable.count(key)) return -1;
    try {
        Faces.push_back(std::make_unique<TFontFace>(fallback.Path(), fallback.Index()));
    } catch (const EMsExport&) {
        Unreadable.insert(key);
        return -1;
    }
    return int(Faces.size() - 1);
}

} // namespace aq
