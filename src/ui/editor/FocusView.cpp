#include "FocusView.h"

#include "ManuscriptLayout.h"
#include "ManuscriptMemo.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>

TFocusView::TFocusView(TManuscriptMemo& memo) : QObject(&memo), Memo(memo), Viewport(memo.viewport()) {
    memo.installEventFilter(this);
    Viewport->installEventFilter(this); // its height is the view's
    connect(&memo, &QTextEdit::cursorPositionChanged, this, &TFocusView::CaretMoved);
    connect(&memo, &TManuscriptMemo::KeyHandled, this, &TFocusView::CaretMoved);
}

TManuscriptLayout* TFocusView::Layout() const {
    return qobject_cast<TManuscriptLayout*>(Memo.document()->documentLayout());
}

void TFocusView::SetTypewriter(bool on) {
    if (on == FTypewriter) return;
    FTypewriter = on;
    FitRoom();
    KeepCaretLine();
}

void TFocusView::SetFadeOthers(bool on) {
    FFadeOthers = on;
    if (TManuscriptLayout* layout = Layout()) {
        layout->SetCaretPosition(Memo.textCursor().position());
        layout->SetFadeOthers(on);
    }
}

void TFocusView::SetColumnCharacters(int characters) {
    FColumn = std::max(characters, 0);
    FitColumn();
}

int TFocusView::CaretLineTop() const {
    return Memo.viewport()->height() / 3;
}

void TFocusView::KeepCaretLine() {
    if (!FTypewriter) return;
    const int shift = Memo.cursorRect().top() - CaretLineTop();
    if (shift != 0) Memo.verticalScrollBar()->setValue(Memo.verticalScrollBar()->value() + shift);
}

void TFocusView::CaretMoved() {
    if (FFadeOthers) {
        // Only a move to another paragraph changes what is faded.
        const int block = Memo.textCursor().blockNumber();
        if (TManuscriptLayout* layout = Layout()) layout->SetCaretPosition(Memo.textCursor().position());
        if (block != CaretBlock) Memo.viewport()->update();
        CaretBlock = block;
    }
    // A click or a drag puts the caret where the writer points: the page stays
    // where it is until the next key.
    if (QApplication::mouseButtons() == Qt::NoButton) KeepCaretLine();
}

// Room enough below the last line for it to come up to a third of the view.
void TFocusView::FitRoom() {
    if (TManuscriptLayout* layout = Layout())
        layout->SetRoomBelow(FTypewriter ? Memo.viewport()->height() - CaretLineTop() : 0);
}

void TFocusView::FitColumn() {
    if (TManuscriptLayout* layout = Layout())
        layout->SetColumnWidth(FColumn * QFontMetricsF(Memo.font()).averageCharWidth());
}

// The filter also sees the editor's widgets go while it is being destroyed,
// when calling into the editor is no longer allowed: events are told apart by
// their type and the pointers kept at the start.
bool TFocusView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == Viewport) {
        FitRoom();
        KeepCaretLine();
    } else if (event->type() == QEvent::FontChange && watched == &Memo) {
        FitColumn();
    }
    return QObject::eventFilter(watched, event);
}
