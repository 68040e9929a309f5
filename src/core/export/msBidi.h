// Right-to-left text inside lines the PDF writer broke itself: the order in
// which a line's characters are drawn from left to right, by the Unicode
// bidirectional algorithm (FriBidi). Lines are broken in logical order; only
// drawing is visual. Scripts that join their letters (Arabic) come out in the
// right order but unjoined: there is no shaping here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace aq {

// Whether UTF-8 text may hold a character that runs right to left: one at
// or beyond the Hebrew block. Most text does not, and needs no more.
bool MayRunRightToLeft(std::string_view utf8);
// Whether a paragraph runs right to left: its first strong character does
// (Hebrew, Arabic...). A paragraph without one runs left to right.
bool RightToLeftParagraph(std::u32string_view text);

// A line's characters as drawn: At(v) is the logical index of the character
// drawn v-th from the left, and IsReversed(i) whether character i belongs to
// a right-to-left run (drawn mirrored where it has a mirror image, such as a
// parenthesis). A line wholly left to right keeps its order without a table.
struct TVisualLine {
    std::vector<int> Order;     // empty: the logical order
    std::vector<bool> Reversed; // empty: nothing reversed
    size_t At(size_t v) const { return Order.empty() ? v : size_t(Order[v]); }
    bool IsReversed(size_t i) const { return !Reversed.empty() && Reversed[i]; }
};
TVisualLine VisualOrder(std::u32string_view line, bool rightToLeftParagraph);

// The mirror image of a character drawn right to left ("(" for ")"); the
// character itself when it has none.
char32_t MirroredChar(char32_t cp);

} // namespace aq
