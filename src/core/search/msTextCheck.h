// The text routines behind the Text Tools menu, on one stored text at a time:
// a checker that points at places where speech marks look unbalanced (double
// or single marks), the tidying of stray spaces, and the short extract of a
// paragraph that a results list shows. Pure functions; they never change the
// text they check.
//
// The checker is a heuristic for English-style prose: dialogue in curly marks
// (straight ones may stand in), a speech running on over several paragraphs
// with the closing mark left off and the opening mark repeated, and single
// marks doubling as apostrophes (don't, the dogs' bowls, 'em). It reports
// places that deserve a second look, not errors.
#pragma once

#include <QStringView>
#include <cstdint>
#include <string>
#include <vector>

namespace aq {

struct TQuoteProblem {
    int32_t Start = 0;  // 1-based character (code point) position in the text checked
    int32_t Length = 0; // characters
    std::string Message;
};
using TQuoteProblems = std::vector<TQuoteProblem>;

// Which spaces TidySpaces removes.
struct TTidyOptions {
    bool DoubleSpaces = true;   // a run of spaces becomes one space
    bool TrailingSpaces = true; // spaces and tabs at line ends go
    bool LeadingSpaces = true;  // spaces at line starts go; tabs (the indent level) stay
};

// Places where double marks (“ ”, ") or single marks (‘ ’, ') look unbalanced,
// in the order found.
TQuoteProblems CheckDoubleQuotes(const std::string& text);
TQuoteProblems CheckSingleQuotes(const std::string& text);
TQuoteProblems CheckQuotes(const std::string& text, bool single);
// The same for a text already decoded.
TQuoteProblems CheckQuotes(QStringView text, bool single);

// The text with stray spaces removed as the options say; count is the number
// of places fixed (a run of spaces counts once). Divider and picture lines are
// left as they stand. With nothing to fix the text comes back unchanged.
std::string TidySpaces(const std::string& text, const TTidyOptions& options, int& count);

// The paragraph holding the 1-based character position, without its leading
// first-line or centring mark (and a centred line's closing arrow), cut to at
// most `maximum` characters at a space with "…" added. Empty for a paragraph
// with no text.
std::string ParagraphSnippet(const std::string& text, int position, int maximum);

// ParagraphSnippet for many positions of one decoded text (which must outlive
// it): the paragraphs are found in one pass and each extract is made once, so
// a text with thousands of places costs no more per place than one with a few.
class TParagraphSnippets {
public:
    TParagraphSnippets(QStringView text, int maximum);
    std::string At(int position);
    // The units read so far to find paragraphs and make extracts.
    qsizetype UnitsRead() const { return Read; }

private:
    QStringView Text;
    int Maximum;
    std::vector<qsizetype> Feeds;      // the index of every line feed
    std::vector<qsizetype> UnitOfChar; // by character position - 1; empty when every character is one unit
    std::vector<std::string> Made;     // by paragraph, once made
    std::vector<char> IsMade;
    qsizetype Read = 0;
};

// Letters and digits (and anything from U+00C0 up except general
// punctuation, U+2000 to U+206F): what a word is made of.
bool IsWordChar(char16_t c);
// The 1-based position of a paragraph's first text character after spaces,
// tabs and a leading "<-" or "->" mark; 0 when nothing follows them.
int FirstTextIndex(QStringView paragraph);

} // namespace aq
