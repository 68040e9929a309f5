#include "msFonts.h"

#include "export/msExportModel.h"
#include "model/msSafeFile.h"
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

const char* const FallbackFamilies[4] = {"Times New Roman", "Liberation Serif", "Georgia", "DejaVu Serif"};

namespace {

// ---- looking a family up ----------------------------------------------------------------

// Weights fontconfig gives a regular and a bold face, and the first it counts as bold.
constexpr int RegularWeight = FC_WEIGHT_REGULAR, BoldWeight = FC_WEIGHT_BOLD;
constexpr int NormalWidth = FC_WIDTH_NORMAL;

using TPaths = std::array<std::string, StyleCount>;

struct TFontConfig {
    FcConfig* Config;
    bool Owned;
    ~TFontConfig() {
        if (Owned) FcConfigDestroy(Config);
    }
};

// The system's configuration is loaded once and kept for the run; a pinned
// set of folders gets a configuration of its own that sees nothing else.
TFontConfig ConfigFor(const TFontFolders& folders) {
    if (folders.empty()) {
        static FcConfig* const system = FcInitLoadConfigAndFonts();
        if (!system) throw EMsExport("The system's font configuration could not be read.");
        return {system, false};
    }
    FcConfig* config = FcConfigCreate();
    if (!config) throw std::bad_alloc();
    // File by file: adding a whole folder would want a font cache to write.
    namespace fs = std::filesystem;
    std::error_code error;
    for (const std::string& folder : folders)
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file(error) && LowerAscii(it->path().extension().string()) == ".ttf")
                FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(it->path().c_str()));
    return {config, true};
}

bool HasFamily(FcPattern* font, const QString& family) {
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
        if (QString::fromUtf8(reinterpret_cast<const char*>(name)).compare(family, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int IntegerOf(FcPattern* font, const char* object, int fallback) {
    int value = fallback;
    return FcPatternGetInteger(font, object, 0, &value) == FcResultMatch ? value : fallback;
}

// The files of exactly this family. Each style takes the face whose weight and
// slant match it, and of those the one nearest a normal width and the style's
// usual weight (DejaVu Serif's condensed faces carry the family name too);
// equal faces go by path, so the answer never depends on the scan's order.
TPaths LookUpFamily(const std::string& family, const TFontFolders& folders) {
    TPaths paths;
    if (Trim(family).empty()) return paths;
    const TFontConfig config = ConfigFor(folders);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_INDEX, FC_VARIABLE, nullptr);
    FcFontSet* set = FcFontList(config.Config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return paths;

    const QString wanted = QString::fromUtf8(family.c_str());
    std::array<long, StyleCount> best;
    best.fill(-1);
    for (int f = 0; f < set->nfont; ++f) {
        FcPattern* font = set->fonts[f];
        FcChar8* file = nullptr;
        FcBool variable = FcFalse;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        const std::string path = reinterpret_cast<const char*>(file);
        if (LowerAscii(ExtractFileExt(path)) != ".ttf" || IntegerOf(font, FC_INDEX, 0) != 0) continue;
        if (FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
        if (!HasFamily(font, wanted)) continue;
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

// Lookups answered in this run: family (lower case) and the folders searched.
std::mutex CacheLock;
std::map<std::string, TPaths>& FamilyCache() {
    static std::map<std::string, TPaths> cache;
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

} // namespace

// ---- FindFontFiles -----------------------------------------------------------------------

bool FindFontFiles(const std::string& family, TFontFiles& found, const TFontFolders& folders) {
    found = {};
    std::vector<std::string> candidates = {family};
    candidates.insert(candidates.end(), std::begin(FallbackFamilies), std::end(FallbackFamilies));
    std::lock_guard<std::mutex> lock(CacheLock); // fontconfig's configurations are not shared between threads
    for (const std::string& candidate : candidates) {
        const std::string key = CacheKey(candidate, folders);
        auto cached = FamilyCache().find(key);
        if (cached == FamilyCache().end())
            cached = FamilyCache().emplace(key, LookUpFamily(candidate, folders)).first;
        if (cached->second[StyleRegular].empty()) continue;
        found.Family = candidate;
        found.Paths = cached->second;
        return true;
    }
    return false;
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

TFontFace::TFontFace(const std::string& path) : Face(std::make_unique<TFace>()), File(path) {
    const auto fail = [&] { return EMsExport("The font file \"" + path + "\" could not be read."); };
    if (FT_Init_FreeType(&Face->Library) != 0) throw fail();
    if (FT_New_Face(Face->Library, path.c_str(), 0, &Face->Face) != 0) throw fail();
    FT_Face face = Face->Face;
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
    for (char32_t cp = 0; cp < Ascii.size(); ++cp) {
        Ascii[cp].Index = FT_Get_Char_Index(face, cp);
        FT_Fixed advance = 0;
        Ascii[cp].Advance = FT_Get_Advance(face, Ascii[cp].Index, FT_LOAD_NO_SCALE, &advance) == 0
                                ? static_cast<int>(advance)
                                : 0;
    }
}

TFontFace::~TFontFace() = default;

std::string TFontFace::StyleName() const {
    return Face->Face->style_name ? Face->Face->style_name : "";
}

const TFontFace::TGlyph& TFontFace::Lookup(char32_t cp) {
    if (cp < Ascii.size()) return Ascii[cp];
    auto known = Others.find(cp);
    if (known != Others.end()) return known->second;
    TGlyph glyph{FT_Get_Char_Index(Face->Face, cp), 0};
    FT_Fixed advance = 0;
    if (FT_Get_Advance(Face->Face, glyph.Index, FT_LOAD_NO_SCALE, &advance) == 0)
        glyph.Advance = static_cast<int>(advance);
    return Others.emplace(cp, glyph).first->second;
}

uint32_t TFontFace::GlyphOf(char32_t cp) {
    return Lookup(cp).Index;
}

int TFontFace::AdvanceOf(char32_t cp) {
    return Lookup(cp).Advance;
}

double TFontFace::Width(std::string_view text, double size) {
    int64_t units = 0;
    for (size_t i = 0; i < text.size();)
        units += Lookup(NextCodePoint(text, i)).Advance;
    return double(units) * size / Upem;
}

std::string TFontFace::Table(const char tag[4]) const {
    const FT_ULong name = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(Face->Face, name, 0, nullptr, &length) != 0 || length == 0) return {};
    std::string bytes(length, '\0');
    if (FT_Load_Sfnt_Table(Face->Face, name, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &length) != 0)
        return {};
    return bytes;
}

// ---- text --------------------------------------------------------------------------------

char32_t NextCodePoint(std::string_view text, size_t& i) {
    char32_t cp = 0;
    const size_t length = DecodeSequence(text, i, cp);
    i += std::max<size_t>(length, 1);
    return length ? cp : 0xFFFD;
}

void AppendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i); // invalid bytes come back as U+FFFD
        if (cp == '\t')
            out += ' ';
        else if (!IsControl(cp))
            AppendCodePoint(out, IsNonCharacter(cp) ? 0xFFFD : cp);
    }
    return out;
}
