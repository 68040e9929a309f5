/*
 * Applies the markup's paragraph rules to a QTextDocument. Each function finds the blocks at its
 * positions, runs the rule on their text with block-relative offsets, and shifts the answer back
 * to document positions. Nothing here changes the document: the edits come back as TDocEdit values
 * for the editor to apply, each with the caret's place afterwards.
 */
#include "HiddenMarks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

using namespace aq;

namespace {

// The position just after a block's last character (its line feed's place).
int ContentEnd(const QTextBlock& block) {
    // A block's length counts its line feed, hence the one taken off.
    return block.position() + block.length() - 1;
}

} // namespace

TTextSpan BlockTextSpan(const QTextBlock& block) {
    const TTextSpan span = ParagraphTextSpan(block.text());
    return {block.position() + span.Start, block.position() + span.End};
}

bool HasMarks(const QTextBlock& block) {
    const TTextSpan span = BlockTextSpan(block);
    return span.Start != block.position() || span.End != ContentEnd(block);
}

int AllowedCaret(const QTextDocument* doc, int position, TCaretStep step, int from) {
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid()) return position;
    const TTextSpan span = BlockTextSpan(block);
    if (position < span.Start) {
        const QTextBlock before = block.previous();
        // Only a step back from exactly the text's start crosses into the paragraph above; a
        // click, or a caret placed in the marks, stops at the text's start.
        if (step == csBack && from == span.Start && before.isValid()) return BlockTextSpan(before).End;
        return span.Start;
    }
    if (position > span.End) {
        const QTextBlock after = block.next();
        if (step == csForward && from == span.End && after.isValid()) return BlockTextSpan(after).Start;
        return span.End;
    }
    return position;
}

TDocEdit ReplacementAsSeen(const QTextDocument* doc, int from, int to, const QString& text) {
    const QTextBlock first = doc->findBlock(from), last = doc->findBlock(to);
    if (!first.isValid() || !last.isValid()) return {from, 0, {}, from};
    const QString firstText = first.text();
    const TMarkedEdit edit =
        first == last
            ? DeleteKeepingMarks(firstText, from - first.position(), to - first.position())
            : DeleteKeepingMarks(firstText, from - first.position(), last.text(), to - last.position());
    // The paragraph as the deletion left it, with the new text put where the deletion left the
    // caret.
    const QString now = edit.Text.left(edit.Caret) + text + edit.Text.mid(edit.Caret);
    // Only what changed is replaced: the paragraph's unchanged start stays.
    const int start = first.position(), end = ContentEnd(last);
    int head = 0;
    // The unchanged head is counted only up to the caret, so the new text always lies in the
    // replaced part: if deleting "c" from "abc" leaves "ab" with the caret at 2 and "x" is typed,
    // now is "abx" and the edit replaces from unit 2 on.
    const int shorter = int(std::min({now.size(), firstText.size(), qsizetype(edit.Caret)}));
    while (head < shorter && now[head] == firstText[head])
        ++head;
    return {start + head, end - start - head, now.mid(head), start + edit.Caret + int(text.size())};
}

TDocEdit KeyDeletionAsSeen(const QTextDocument* doc, int caret, bool back, bool word) {
    const QTextBlock block = doc->findBlock(caret);
    if (!block.isValid()) return {caret, 0, {}, caret};
    const TTextSpan span = BlockTextSpan(block);
    const int at = std::clamp(caret, span.Start, span.End); // a caret in a mark counts as beside it
    if (back && at == span.Start) {
        const QTextBlock before = block.previous();
        if (!before.isValid()) return {at, 0, {}, at};
        // The range runs from the end of the paragraph above, after any mark of its own, to this
        // text's start, so the line feed and any mark before this text go and the two paragraphs
        // join.
        return ReplacementAsSeen(doc, ContentEnd(before), at, {});
    }
    if (!back && at == span.End) {
        const QTextBlock after = block.next();
        if (!after.isValid()) return {at, 0, {}, at};
        return ReplacementAsSeen(doc, at, after.position(), {});
    }
    // Within the text: a character or a word, as Qt counts them, never beyond the text.
    QTextCursor step(const_cast<QTextDocument*>(doc));
    step.setPosition(at);
    if (back)
        step.movePosition(word ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter);
    else
        step.movePosition(word ? QTextCursor::NextWord : QTextCursor::NextCharacter);
    // Clamped to the text, so a character or word step never deletes into a mark.
    const int other = std::clamp(step.position(), span.Start, span.End);
    return ReplacementAsSeen(doc, std::min(at, other), std::max(at, other), {});
}

TDocEdit NewParagraphAsSeen(const QTextDocument* doc, int at) {
    const QTextBlock block = doc->findBlock(at);
    if (!block.isValid()) return {at, 0, QStringLiteral("\n"), at + 1};
    const TSplitParagraph split = SplitKeepingMarks(block.text(), at - block.position());
    const int start = block.position();
    return {start, ContentEnd(block) - start, split.First + u'\n' + split.Second,
            start + int(split.First.size()) + 1 + split.Caret};
}
