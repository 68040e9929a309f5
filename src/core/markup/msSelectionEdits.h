// The formatting commands as rewrites of the stored markup: they take the
// editor's whole text and selection (0-based code points) and give back a new
// text and selection. Paragraphs they do not change come back byte for byte.
#pragma once

#include "msMarkup.h"
#include "msParagraphMarks.h"

#include <QString>
#include <cstdint>
#include <string>

namespace aq {

struct TSelectionEdit {
    std::string Text;
    int32_t SelStart = 0;
    int32_t SelLength = 0;
    bool Changed = false; // false: leave the editor alone
    std::string Message;  // a refusal to show the writer, or empty
};

// Sets (or, when every visible selected character has them, clears) the
// masked format bits over the selection.
TSelectionEdit ChangeFormat(const std::string& text, int selStart, int selLength, TFmt mask, TFmt bits);
TSelectionEdit ToggleFormat(const std::string& text, int selStart, int selLength, TFmt bit);
TSelectionEdit SetTextColour(const std::string& text, int selStart, int selLength, int index);
TSelectionEdit SetHighlight(const std::string& text, int selStart, int selLength, int index);

// What a character format command changes over the selection.
enum TFormatKind {
    fkToggle,     // the value is a format bit, toggled
    fkTextColour, // the value is a text colour index, 0 for none
    fkHighlight,  // the value is a highlight index, 0 for none
};
TSelectionEdit FormatEdit(const std::string& text, int selStart, int selLength, TFormatKind kind, int value);

// Cuts a centred or flush line into its leading marks, its inner text and its
// trailing marks; prefix + inner + suffix is always the line.
void SplitParagraphMarks(const QString& line, QString& prefix, QString& inner, QString& suffix);

// ---- editing as the writer sees it while the marks are hidden ----
// Offsets are UTF-16 units within one paragraph (without its line feed). The
// writer does not see a paragraph's marks: the caret never stands in them, a
// deletion never takes part of them, and a new paragraph never splits them.

// Where a paragraph's own text lies between its marks: [Start, End).
struct TTextSpan {
    int32_t Start = 0;
    int32_t End = 0;
};
TTextSpan ParagraphTextSpan(const QString& paragraph);

// An edit of one paragraph (or several joined into one): the paragraph's new
// text, and the caret's offset in it.
struct TMarkedEdit {
    QString Text;
    int32_t Caret = 0;
};

// Deleting from offset `from` of paragraph `first` to offset `to` of `last`, a
// later paragraph (everything between going too): both offsets are first
// brought inside the paragraphs' texts, and what is left is one paragraph with
// first's marks: last's marks go with the deleted text.
TMarkedEdit DeleteKeepingMarks(const QString& first, int from, const QString& last, int to);
// The same within one paragraph: its marks stay.
TMarkedEdit DeleteKeepingMarks(const QString& paragraph, int from, int to);

// A new paragraph started at offset `at`: before the marks at the text's
// start (the marks stay with the text), after them at its end, and in the
// middle of a centred line both halves stay centred. First, a line feed and
// then Second replace the paragraph; the caret goes to Second's offset Caret.
struct TSplitParagraph {
    QString First, Second;
    int32_t Caret = 0;
};
TSplitParagraph SplitKeepingMarks(const QString& paragraph, int at);

// Gives every paragraph the selection touches the target mark (or none, when
// toggling and all already have it).
TSelectionEdit ApplyParagraphMark(const std::string& text, int selStart, int selLength, TParaMark target,
                                  bool toggle, bool keepCentred);

// One tab more (direction > 0, up to eight) or one less at the start of every
// paragraph the selection touches.
TSelectionEdit IndentParagraphs(const std::string& text, int selStart, int selLength, int direction);

// True when a selection (0-based code points) covers any character of a divider
// or picture line. A combined view refuses character formats there: markers
// written into those lines would break its split back into items.
bool SelectionTouchesSpecialLine(const std::string& text, int selStart, int selLength);

extern const char* const TangledFormattingMessage;

} // namespace aq
