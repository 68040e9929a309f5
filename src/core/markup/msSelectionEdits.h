// The formatting commands as rewrites of the stored markup: they take the
// editor's whole text and selection (0-based code points) and give back a new
// text and selection. Paragraphs they do not change come back byte for byte.
#pragma once

#include "msMarkup.h"
#include "msParagraphMarks.h"

#include <QString>
#include <cstdint>
#include <string>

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

// Cuts a centred or flush line into its leading marks, its inner text and its
// trailing marks; prefix + inner + suffix is always the line.
void SplitParagraphMarks(const QString& line, QString& prefix, QString& inner, QString& suffix);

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
