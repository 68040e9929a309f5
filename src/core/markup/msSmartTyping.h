// Curly quotes and dashes as the writer types: what the last typed character
// becomes, judged from the paragraph before the caret. Only typing asks this;
// pasted text is kept as it is.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace aq {

struct TTypedSubstitution {
    int32_t Back = 0; // UTF-16 units before the caret that give way to Text
    QString Text;
    bool operator==(const TTypedSubstitution&) const = default;
};

// before: the paragraph up to the caret, the character just typed last.
//   "  ->  “ or ”     '  ->  ‘ or ’ (an apostrophe after a letter)
//   --  ->  —         " - " (the space after the hyphen typed)  ->  " – "
// A quote opens at the paragraph start and after a space, an opening bracket,
// a dash, a slash or another opening quote; markup just before it (*, _, a
// colour tag) is looked through.
std::optional<TTypedSubstitution> SmartSubstitution(QStringView before, bool quotes, bool dashes);

} // namespace aq
