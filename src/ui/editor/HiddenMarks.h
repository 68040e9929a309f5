// Editing a text whose paragraph marks are hidden, as the writer sees it: the
// caret never stands inside a mark ("<- " before a flush paragraph, "-> " and
// " <-" around a centred one), Backspace and Delete at a paragraph's edge join
// paragraphs instead of eating a mark, a deletion never leaves part of one
// behind, and a new paragraph never splits one. The rules themselves are the
// markup's (msSelectionEdits); this unit applies them to the editor's
// document. Positions are document positions in UTF-16 units.
#pragma once

#include "markup/msSelectionEdits.h"

#include <QString>

class QTextBlock;
class QTextDocument;

// Whether the caret got where it is by a step over one character or word
// (the arrow keys): such a step out of a paragraph's text goes on into the next.
enum TCaretStep { csNone, csBack, csForward };

// Where the block's own text lies, in document positions.
aq::TTextSpan BlockTextSpan(const QTextBlock& block);
// The block has a mark the writer does not see.
bool HasMarks(const QTextBlock& block);

// Where a caret moved to `position` may stand: inside its paragraph's text.
// A step back from a text's start (`from`) goes on to the end of the
// paragraph before; a step forward from a text's end to the start of the next.
int AllowedCaret(const QTextDocument* doc, int position, TCaretStep step = csNone, int from = -1);

// One change of the document: Length units from Start become Text, and the
// caret then stands at Caret. Nothing to do when Length is 0 and Text empty.
struct TDocEdit {
    int Start = 0;
    int Length = 0;
    QString Text;
    int Caret = 0;
};

// Replacing units from..to (from <= to) with text (typed, pasted, or nothing
// for a deletion): the first paragraph's marks stay whole, the last one's go
// with the deleted text, and the text goes where the deletion was.
TDocEdit ReplacementAsSeen(const QTextDocument* doc, int from, int to, const QString& text);
// The deletion Backspace (back) or Delete makes at a caret, by a character or
// (word) a word: at a text's edge it joins the paragraphs; at the very start
// or end of the document it deletes nothing.
TDocEdit KeyDeletionAsSeen(const QTextDocument* doc, int caret, bool back, bool word);
// A new paragraph started at `at`.
TDocEdit NewParagraphAsSeen(const QTextDocument* doc, int at);
