/*
 * Read-only view of a word comparison. ShowPieces joins the pieces into one plain text and
 * records, in Shown, the start, length and kind of each piece that is added or removed. Style then
 * lays out the paragraphs of that text and passes those marks to the shared paragraph styling.
 * ShowText and ShowNote reuse the view for a text without changes or for a greyed message.
 */
#include "ComparisonView.h"

#include "editor/StyledDisplay.h"
#include "markup/msParagraphMarks.h"
#include "model/msUtf8.h"

#include <QTextCursor>
#include <QTextDocument>

using namespace aq;

TComparisonView::TComparisonView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
}

void TComparisonView::ShowPieces(const TDiffPieces& pieces) {
    QString text;
    Shown.clear();
    for (const TDiffPiece& piece : pieces) {
        const QString part = ToQString(piece.Text);
        // Starts and lengths are counted in QString UTF-16 units of the joined text, taken before
        // the piece is appended. With a same piece "ab" followed by an added "c", the mark is {2,
        // 1, true}.
        if (piece.Kind != dkSame)
            Shown.push_back({static_cast<int32_t>(text.size()), static_cast<int32_t>(part.size()),
                             piece.Kind == dkAdded});
        text += part;
    }
    setPlainText(text);
    // A note shown before leaves its grey behind in the document's format.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.setCharFormat(QTextCharFormat());
    Style(text);
    if (!Shown.empty()) {
        QTextCursor at(document());
        at.setPosition(Shown.front().Start);
        setTextCursor(at);
        ensureCursorVisible();
    }
}

void TComparisonView::ShowText(const std::string& text) {
    ShowPieces({{dkSame, text}});
}

void TComparisonView::ShowNote(const QString& note) {
    Shown.clear();
    setPlainText(note);
    // A note has no paragraph kinds, so any paragraph styling left from an earlier text is cleared
    // first.
    ClearParagraphStyles(document());
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat grey;
    grey.setForeground(MarkColour());
    all.mergeCharFormat(grey);
}

void TComparisonView::Style(const QString& text) {
    const TParaInfos layout = ParagraphLayout(QStringView(text));
    TDisplayOptions options;
    options.FirstIndent = 28;
    options.BlockIndent = 36;
    options.Changes = Shown;
    const QFont base = font();
    // Every paragraph, 0 to size−1, is styled. The view's current font is the base, so callers set
    // the font before showing pieces.
    StyleParagraphs(document(), layout, 0, static_cast<int>(layout.size()) - 1, options, &base);
}
