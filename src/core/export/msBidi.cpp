#include "msBidi.h"

#include "model/msText.h"

#include <fribidi.h>

#include <algorithm>
#include <numeric>

namespace aq {

namespace {

// The blocks of the scripts that run right to left (Hebrew, Arabic, Syriac,
// Thaana, NKo and their kin, their presentation forms, and the historic
// ones beyond the first plane). Text without them needs no algorithm at all.
bool InRightToLeftBlock(char32_t cp) {
    return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) ||
           (cp >= 0xFE70 && cp <= 0xFEFE) || (cp >= 0x10800 && cp <= 0x10FFF) ||
           (cp >= 0x1E800 && cp <= 0x1EFFF);
}

bool AllLeftToRight(std::u32string_view text) {
    return std::none_of(text.begin(), text.end(), InRightToLeftBlock);
}

std::vector<FriBidiCharType> TypesOf(std::u32string_view text) {
    std::vector<FriBidiCharType> types(text.size());
    fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(text.data()), FriBidiStrIndex(text.size()),
                           types.data());
    return types;
}

} // namespace

bool MayRunRightToLeft(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Everything before U+0590 is one or two bytes led by less than 0xD6.
        if (static_cast<unsigned char>(utf8[i]) < 0xD6) continue;
        char32_t cp = 0;
        if (DecodeSequence(utf8, i, cp) > 0 && InRightToLeftBlock(cp)) return true;
    }
    return false;
}

bool RightToLeftParagraph(std::u32string_view text) {
    if (text.empty() || AllLeftToRight(text)) return false;
    const std::vector<FriBidiCharType> types = TypesOf(text);
    return fribidi_get_par_direction(types.data(), FriBidiStrIndex(types.size())) == FRIBIDI_PAR_RTL;
}

TVisualLine VisualOrder(std::u32string_view line, bool rightToLeftParagraph) {
    TVisualLine visual;
    if (line.empty() || (!rightToLeftParagraph && AllLeftToRight(line))) return visual;

    const auto length = FriBidiStrIndex(line.size());
    const auto* chars = reinterpret_cast<const FriBidiChar*>(line.data());
    const std::vector<FriBidiCharType> types = TypesOf(line);
    std::vector<FriBidiBracketType> brackets(line.size());
    fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
    std::vector<FriBidiLevel> levels(line.size());
    FriBidiParType base = rightToLeftParagraph ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base, levels.data()))
        return visual; // out of memory: drawn in logical order rather than not at all
    std::vector<FriBidiStrIndex> map(line.size());
    std::iota(map.begin(), map.end(), 0);
    if (!fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), length, 0, base, levels.data(), nullptr,
                              map.data()))
        return visual;
    visual.Order.assign(map.begin(), map.end());
    visual.Reversed.resize(line.size());
    for (size_t i = 0; i < line.size(); ++i)
        visual.Reversed[i] = levels[i] & 1;
    return visual;
}

char32_t MirroredChar(char32_t cp) {
    FriBidiChar mirrored = cp;
    return fribidi_get_mirror_char(cp, &mirrored) ? mirrored : cp;
}

} // namespace aq
