#include "msBidi.h"

#include <fribidi.h>

#include <numeric>

namespace {

// Below the Hebrew block nothing runs right to left: most lines need no
// algorithm at all.
constexpr char32_t FirstRightToLeft = 0x0590;

bool AllLeftToRight(std::u32string_view text) {
    for (char32_t cp : text)
        if (cp >= FirstRightToLeft) return false;
    return true;
}

std::vector<FriBidiCharType> TypesOf(std::u32string_view text) {
    std::vector<FriBidiCharType> types(text.size());
    fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(text.data()), FriBidiStrIndex(text.size()),
                           types.data());
    return types;
}

} // namespace

bool RightToLeftParagraph(std::u32string_view text) {
    if (text.empty() || AllLeftToRight(text)) return false;
    const std::vector<FriBidiCharType> types = TypesOf(text);
    return fribidi_get_par_direction(types.data(), FriBidiStrIndex(types.size())) == FRIBIDI_PAR_RTL;
}

TVisualLine VisualOrder(std::u32string_view line, bool rightToLeftParagraph) {
    TVisualLine visual;
    visual.Order.resize(line.size());
    std::iota(visual.Order.begin(), visual.Order.end(), 0);
    visual.Reversed.assign(line.size(), false);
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
    std::vector<FriBidiStrIndex> map(visual.Order.begin(), visual.Order.end());
    if (!fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), length, 0, base, levels.data(), nullptr,
                              map.data()))
        return visual;
    for (size_t i = 0; i < line.size(); ++i) {
        visual.Order[i] = map[i];
        visual.Reversed[i] = levels[i] & 1;
    }
    return visual;
}

char32_t MirroredChar(char32_t cp) {
    FriBidiChar mirrored = cp;
    return fribidi_get_mirror_char(cp, &mirrored) ? mirrored : cp;
}
