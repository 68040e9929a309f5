#include "msFonts.h"

#include "export/msExportModel.h"
#include "model/msPaths.h"
#include "model/msText.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <map>
#include <mutex>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

namespace aq {

const char* const FallbackFamilies[4] = {"Times New Roman", "Liberation Serif", "Georgia", "DejaVu Serif"};

namespace {

// ---- looking a family up ----------------------------------------------------------------

// Weights fontconfig gives a regular and a bold face, and the first it counts as bold.
constexpr int RegularWeight = FC_WEIGHT_REGULAR, BoldWeight = FC_WEIGHT_BOLD;
constexpr int NormalWidth = FC_WIDTH_NORMAL;

using TPaths = std::array<std::string, StyleCount>;

struct TFontConfig {
    TFontConfig(FcConfig* config, bool owned) : Config(config), Owned(owned) {}
    ~TFontConfig() {
        if (Owned) FcConfigDestroy(Config);
    }
    TFontConfig(const TFontConfig&) = delete;
    TFontConfig& operator=(const TFontConfig&) = delete;
    FcConfig* const Config;
    const bool Owned;
};

// Files a pinned folder offers: TrueType and OpenType fonts and collections
// (the body font is only ever taken from a ".ttf" file).
bool IsFontFile(const std::string& path) {
    const std::string ext = LowerAscii(ExtractFileExt(path));
    return ext == ".ttf" || ext == ".ttc" || ext == ".otf";
}

// The system's configuration is loaded once and kept for the run. A pinned
// set of folders gets a configuration of its own: the system's rules, but
// its fonts never scanned, only the pinned files added.
std::unique_ptr<TFontConfig> ConfigFor(const TFontFolders& folders) {
    if (folders.empty()) {
        static FcConfig* const system = FcInitLoadConfigAndFonts();
        if (!system) throw EMsExport("The system's font configuration could not be read.");
        return std::make_unique<TFontConfig>(system, false);
    }
    FcConfig* config = FcInitLoadConfig();
    if (!config) throw std::bad_alloc();
    auto owned = std::make_unique<TFontConfig>(config, true);
    // File by file: adding a whole folder would want a font cache to write.
    namespace fs = std::filesystem;
    std::error_code error;
    for (const std::string& folder : folders)
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file(error) && IsFontFile(it->path().string()))
                FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(it->path().c_str()));
    return owned;
}

const FcChar8* Fc(const std::string& text) {
    return reinterpret_cast<const FcChar8*>(text.c_str());
}

bool SameFamily(const char* name, const std::string& family) {
    return QString::fromUtf8(name).compare(QString::fromUtf8(family.c_str()), Qt::CaseInsensitive) == 0;
}

bool HasFamily(FcPattern* font, const std::string& family) {
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
        if (SameFamily(reinterpret_cast<const char*>(name), family)) return true;
    return false;
}

int IntegerOf(FcPattern* font, const char* object, int fallback) {
    int value = fallback;
    return FcPatternGetInteger(font, object, 0, &value) == FcResultMatch ? value : fallback;
}

bool FlagOf(FcPattern* font, const char* object, bool fallback) {
    FcBool value = fallback;
    return FcPatternGetBool(font, object, 0, &value) == FcResultMatch ? value : fallback;
}

// The files of exactly this family. Each style takes the face whose weight and
// slant match it, and of those the one nearest a normal width and the style's
// usual weight (DejaVu Serif's condensed faces carry the family name too);
// equal faces go by path, so the answer never depends on the scan's order.
TPaths LookUpFamily(const std::string& family, FcConfig* config) {
    TPaths paths;
    if (Trim(family).empty()) return paths;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, Fc(family));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_INDEX, FC_VARIABLE, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return paths;

    std::array<long, StyleCount> best;
    best.fill(-1);
    for (int f = 0; f < set->nfont; ++f) {
        FcPattern* font = set->fonts[f];
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        const std::string path = reinterpret_cast<const char*>(file);
        if (LowerAscii(ExtractFileExt(path)) != ".ttf" || IntegerOf(font, FC_INDEX, 0) != 0) continue;
        if (FlagOf(font, FC_VARIABLE, false) || !HasFamily(font, family)) continue;
        const int weight = IntegerOf(font, FC_WEIGHT, RegularWeight);
        const bool bold = weight >= FC_WEIGHT_DEMIBOLD;
        const bool italic = IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
        const int style = (bold ? StyleBold : 0) + (italic ? StyleItalic : 0);
        const long distance = std::labs(IntegerOf(font, FC_WIDTH, NormalWidth) - NormalWidth) * 1000 +
                              std::labs(weight - (bold ? BoldWeight : RegularWeight));
        if (best[style] < 0 || distance < best[style] || (distance == best[style] && path < paths[style])) {
            best[style] = distance;
            paths[style] = path;
        }
    }
    FcFontSetDestroy(set);
    if (paths[StyleRegular].empty()) paths.fill({}); // bold or italic faces alone make no usable family
    return paths;
}

// A pattern asking for the family in a style, with fontconfig's rules applied
// (the families that stand in for it, then the generic ones).
FcPattern* SubstitutedPattern(const std::string& family, int style, FcConfig* config) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, Fc(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, style & StyleBold ? BoldWeight : RegularWeight);
    FcPatternAddInteger(pattern, FC_SLANT, style & StyleItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// The installed families the system's rules declare metric-compatible with
// one that is not installed, in the order fontconfig ranks their fonts. The
// rules bind such a twin as strongly as the name asked for (the binding
// "same" of an alias); the generic families they add after it ("serif",
// "monospace" and what they prefer) are bound weakly and make no twin.
std::vector<std::string> MetricTwins(const std::string& family, FcConfig* config) {
    std::vector<std::string> twins;
    if (Trim(family).empty()) return twins;
    FcPattern* pattern = SubstitutedPattern(family, StyleRegular, config);
    std::vector<std::string> strong;
    FcValue value;
    FcValueBinding binding;
    for (int n = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, n, &value, &binding) == FcResultMatch; ++n)
        if (value.type == FcTypeString && binding == FcValueBindingStrong &&
            !SameFamily(reinterpret_cast<const char*>(value.u.s), family))
            strong.push_back(reinterpret_cast<const char*>(value.u.s));
    FcResult result;
    FcFontSet* sorted = strong.empty() ? nullptr : FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted) return twins;
    for (int f = 0; f < sorted->nfont; ++f)
        for (const std::string& name : strong)
            if (HasFamily(sorted->fonts[f], name) &&
                std::find(twins.begin(), twins.end(), name) == twins.end())
                twins.push_back(name);
    FcFontSetSortDestroy(sorted);
    return twins;
}

// Lookups answered in this run: family (lower case) and the folders searched.
std::mutex CacheLock;
std::map<std::string, TPaths>& FamilyCache() {
    static std::map<std::string, TPaths> cache;
    return cache;
}
std::map<std::string, std::vector<std::string>>& TwinCache() {
    static std::map<std::string, std::vector<std::string>> cache;
    return cache;
}

std::string CacheKey(const std::string& family, const TFontFolders& folders) {
    std::string key = QString::fromUtf8(family.c_str()).toLower().toStdString();
    for (const std::string& folder : folders)
        key += '\0' + folder;
    return key;
}

// ---- text --------------------------------------------------------------------------------

bool IsNonCharacter(char32_t cp) {
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Unicode's Default_Ignorable_Code_Point ranges.
constexpr std::pair<char32_t, char32_t> Ignorables[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

} // namespace

// ---- FindFontFiles -----------------------------------------------------------------------

bool FindFontFiles(const std::string& family, TFontFiles& found, const TFontFolders& folders) {
    found = {};
    std::lock_guard<std::mutex> lock(CacheLock); // fontconfig's configurations are not shared between threads
    std::unique_ptr<TFontConfig> config;
    const auto configured = [&] {
        if (!config) config = ConfigFor(folders);
        return config->Config;
    };
    const auto lookUp = [&](const std::string& candidate) -> const TPaths& {
        const std::string key = CacheKey(candidate, folders);
        auto cached = FamilyCache().find(key);
        if (cached == FamilyCache().end())
            cached = FamilyCache().emplace(key, LookUpFamily(candidate, configured())).first;
        return cached->second;
    };
    const auto accept = [&](const std::string& candidate, const TPaths& paths) {
        if (paths[StyleRegular].empty()) return false;
        found.Family = candidate;
        found.Paths = paths;
        return true;
    };

    if (accept(family, lookUp(family))) return true;
    const std::string key = CacheKey(family, folders);
    auto twins = TwinCache().find(key);
    if (twins == TwinCache().end()) twins = TwinCache().emplace(key, MetricTwins(family, configured())).first;
    for (const std::string& twin : twins->second)
        if (accept(twin, lookUp(twin))) return true;
    for (const char* fallback : FallbackFamilies)
        if (accept(fallback, lookUp(fallback))) return true;
    return false;
}

// ---- FallbackFonts -------------------------------------------------------------------------

TFallbackFont::TFallbackFont(std::string path, int index, FcCharSet* charset)
    : File(std::move(path)), Face(index), Chars(FcCharSetCopy(charset), FcCharSetDestroy) {}

bool TFallbackFont::Covers(char32_t cp) const {
    return FcCharSetHasChar(Chars.get(), cp);
}

std::vector<TFallbackFont> FallbackFonts(const std::string& family, int style, const TFontFolders& folders) {
    std::vector<TFallbackFont> fonts;
    std::lock_guard<std::mutex> lock(CacheLock);
    const std::unique_ptr<TFontConfig> config = ConfigFor(folders);
    FcPattern* pattern = SubstitutedPattern(family, style, config->Config);
    FcResult result;
    FcFontSet* sorted = FcFontSort(config->Config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted) return fonts;
    for (int f = 0; f < sorted->nfont; ++f) {
        FcPattern* font = sorted->fonts[f];
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        // Colour and bitmap fonts print nothing a manuscript wants; a variable
        // font's file would give its default instance's glyphs only.
        if (!FlagOf(font, FC_SCALABLE, false) || FlagOf(font, FC_COLOR, false) ||
            FlagOf(font, FC_VARIABLE, false))
            continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        fonts.emplace_back(reinterpret_cast<const char*>(file), IntegerOf(font, FC_INDEX, 0), charset);
    }
    FcFontSetSortDestroy(sorted);
    return fonts;
}

// ---- TFontFace ---------------------------------------------------------------------------

struct TFontFace::TFace {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    ~TFace() {
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
};

TFontFace::TFontFace(const std::string& path, int index)
    : Ft(std::make_unique<TFace>()), File(path), Face(index) {
    const auto fail = [&] { return EMsExport("The font file \"" + path + "\" could not be read."); };
    if (FT_Init_FreeType(&Ft->Library) != 0) throw fail();
    if (FT_New_Face(Ft->Library, path.c_str(), index, &Ft->Face) != 0) throw fail();
    FT_Face face = Ft->Face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) throw fail();
    Upem = face->units_per_EM;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
        WinAsc = os2->usWinAscent;
        WinDesc = os2->usWinDescent;
    }
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        HheaAsc = hhea->Ascender;
        HheaDesc = hhea->Descender;
        HheaGap = hhea->Line_Gap;
    }
}

TFontFace::~TFontFace() = default;

uint32_t TFontFace::GlyphIndex(char32_t cp) const {
    return FT_Get_Char_Index(Ft->Face, cp);
}

int TFontFace::Advance(uint32_t glyph) const {
    FT_Fixed advance = 0;
    return FT_Get_Advance(Ft->Face, glyph, FT_LOAD_NO_SCALE, &advance) == 0 ? static_cast<int>(advance) : 0;
}

// ---- text --------------------------------------------------------------------------------

bool IsDefaultIgnorable(char32_t cp) {
    if (cp < Ignorables[0].first) return false;
    for (const auto& [first, last] : Ignorables)
        if (cp >= first && cp <= last) return true;
    return false;
}

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i); // invalid bytes come back as U+FFFD
        if (cp == '\t')
            out += ' ';
        else if (!IsControl(cp) && !IsDefaultIgnorable(cp))
            AppendUtf8(out, IsNonCharacter(cp) ? ReplacementChar : cp);
    }
    return out;
}

} // namespace aq
