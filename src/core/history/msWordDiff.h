// The differences between two texts of markup, word by word: an edit shows as
// the words taken out and the words put in, within the text around them, never
// as whole lines. The comparison runs on tokens that the markup never splits:
// words (with the letters of any script and the apostrophes inside them),
// single punctuation characters, runs of spaces, line breaks, the markup's
// tags, asterisk runs and underline pairs, and whole divider, break and
// picture lines. A character is never cut, surrogate pairs included.
//
// The edit script comes from dtl (Wu's O(NP) algorithm) over the tokens after
// the common start and end are set aside, so near-equal texts cost time in
// proportion to their length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace aq {

enum TDiffKind { dkSame, dkRemoved, dkAdded };

struct TDiffPiece {
    TDiffKind Kind = dkSame;
    std::string Text;
    bool operator==(const TDiffPiece&) const = default;
};
using TDiffPieces = std::vector<TDiffPiece>;

// The text cut into its tokens; joined again they are the text.
std::vector<std::string_view> DiffTokens(std::string_view text);

// before turned into after: pieces in the order of the text, the removed
// words of a change before the added ones. Spaces alone between two changes
// belong to the change, so "a b" for "x y" is one change, not two.
TDiffPieces WordDiff(std::string_view before, std::string_view after);

bool HasChanges(const TDiffPieces& pieces);

// The pieces written as `git diff --word-diff=plain` writes them: removed text
// as [-text-], added text as {+text+}, the rest as it is.
std::string PlainWordDiff(const TDiffPieces& pieces);

} // namespace aq
