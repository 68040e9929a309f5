#include "FormatController.h"

#include "Actions.h"
#include "PanesController.h"
#include "ViewSettingsController.h"
#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "editor/StyledDisplay.h"
#include "markup/msSelectionEdits.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <algorithm>

using namespace aq;

namespace {

const char* const SelectFirst = "Select some words first.";
const char* const WithinOneScene = "Select words within one scene.";
const char* const CopiedPlain = "Copied as plain text.";

bool IsDecimalDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

TFormatController::TFormatController(const TFormatParts& parts, QWidget* window)
    : QObject(window), P(parts), Window(window) {
    for (TManuscriptMemo* memo : {&P.SceneMemo, &P.NotesMemo})
        memo->installEventFilter(this);
    Window->installEventFilter(this);
}

bool TFormatController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && (watched == &P.SceneMemo || watched == &P.NotesMemo)) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        Guarded("Something went wrong:",
                [&] { MemoUTF8KeyPress(static_cast<TManuscriptMemo*>(watched), typed); });
    } else if (type == QEvent::WindowActivate && watched == Window) {
        Guarded("Something went wrong:", [this] { MainActivate(); });
    }
    return QObject::eventFilter(watched, event);
}

// ---- which editor ---------------------------------------------------------------

bool TFormatController::IsEditor(const QWidget* widget) const {
    return widget && (widget == &P.SceneMemo || widget == &P.NotesMemo);
}

// The window's own focus, kept while another window is active.
QWidget* TFormatController::Focused() const {
    return Window->focusWidget();
}

TManuscriptMemo* TFormatController::FormatTarget() const {
    if (FromBar) return P.Panes.ActiveMemo();
    QWidget* focus = Focused();
    return IsEditor(focus) ? static_cast<TManuscriptMemo*>(focus) : nullptr;
}

void TFormatController::RunFromBar(const std::function<void()>& command) {
    {
        const QScopedValueRollback fromBar(FromBar, true);
        command();
    }
    // AfterBarCommand: the writer goes on typing where they were.
    TManuscriptMemo* memo = P.Panes.ActiveMemo();
    if (memo && memo->isEnabled() && memo->isVisible()) memo->setFocus();
}

// ---- rewriting the text ----------------------------------------------------------

// The rewritten text goes back as one undo step; the selection is the one the
// rewrite gives, and the view stays where it was.
void TFormatController::PutBack(TManuscriptMemo* memo, const TSelectionEdit& edit, bool focus) {
    const int top = GetScrollTop(memo);
    memo->ReplaceText(edit.Text, true);
    if (focus)
        memo->setFocus();
    else
        P.View.ApplySceneIndent();
    memo->SetSelection(edit.SelStart, edit.SelLength);
    P.View.KeepScroll(memo, top);
}

void TFormatController::ToggleSelection(TFmt bit) {
    FormatSelection(fkToggle, bit);
}

void TFormatController::FormatSelection(TFormatKind kind, int value) {
    TManuscriptMemo* memo = FormatTarget();
    if (!memo) return;
    if (!memo->isEnabled() || memo->SelLength() <= 0) {
        emit Status(SelectFirst);
        return;
    }
    const std::string text = memo->Text();
    const int start = memo->SelStart(), length = memo->SelLength();
    // Markers written into a divider or picture line would break the split
    // back into items: any touch of one is refused, not only a crossing.
    if (memo == &P.SceneMemo && P.Panes.CombinedIsShown() &&
        SelectionTouchesSpecialLine(text, start, length)) {
        emit Status(WithinOneScene);
        return;
    }
    const TSelectionEdit edit = FormatEdit(text, start, length, kind, value);
    if (edit.Changed)
        PutBack(memo, edit, false);
    else if (!edit.Message.empty())
        emit Status(Q(edit.Message));
}

void TFormatController::MarkParagraphs(TParaMark mark, bool toggle, bool keepCentred) {
    TManuscriptMemo* memo = FormatTarget();
    if (!memo || !memo->isEnabled()) return;
    const TSelectionEdit edit =
        ApplyParagraphMark(memo->Text(), memo->SelStart(), memo->SelLength(), mark, toggle, keepCentred);
    if (edit.Changed) PutBack(memo, edit, false);
}

void TFormatController::IndentSelection(int direction) {
    QWidget* focus = Focused();
    TManuscriptMemo* memo = IsEditor(focus) ? static_cast<TManuscriptMemo*>(focus) : P.Panes.ActiveMemo();
    if (!memo || !memo->isEnabled()) return;
    const TSelectionEdit edit =
        IndentParagraphs(memo->Text(), memo->SelStart(), memo->SelLength(), direction);
    if (edit.Changed) PutBack(memo, edit, true);
}

void TFormatController::MenuCopyPlainClick() {
    QWidget* focus = Focused();
    if (IsEditor(focus)) {
        auto* memo = static_cast<TManuscriptMemo*>(focus);
        if (memo->SelLength() <= 0) {
            emit Status(SelectFirst);
            return;
        }
        QApplication::clipboard()->setText(Q(PlainTextOf(memo->Text(), memo->SelStart(), memo->SelLength())));
        emit Status(CopiedPlain);
    } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        line->copy();
    } else if (auto* edit = qobject_cast<QTextEdit*>(focus)) {
        edit->copy();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        plain->copy();
    }
}

// ---- list numbers ------------------------------------------------------------------

void TFormatController::MemoUTF8KeyPress(TManuscriptMemo* memo, const QString& typed) {
    if (typed != QLatin1String(" ") || memo->textCursor().hasSelection()) return;
    NumberMemo = memo;
    // After the space is in the text.
    Later(this, "Could not indent the list item:", [this] { NumberIndentLater(); });
}

// "1. " to "999. " typed at the start of a paragraph makes it a list item: one
// tab more, under which the display hangs the lines after the number.
void TFormatController::NumberIndentLater() {
    TManuscriptMemo* memo = NumberMemo;
    NumberMemo = nullptr;
    if (!memo || !memo->isEnabled() || Focused() != memo || memo->textCursor().hasSelection()) return;
    const QString text = QString::fromStdString(memo->Text());
    const int caret = memo->textCursor().position(); // UTF-16 units before the caret
    if (caret < 2 || caret > text.size() || text[caret - 2] != u'.' || text[caret - 1] != u' ') return;
    int digits = 0, at = caret - 3;
    while (at >= 0 && IsDecimalDigit(text[at])) {
        ++digits;
        --at;
    }
    if (digits < 1 || digits > 3 || (at >= 0 && text[at] != u'\n')) return;
    IndentSelection(+1);
}

// ---- the found hit ---------------------------------------------------------------------------

void TFormatController::MainActivate() {
    SelectFound();
    // SelectFoundLater: once more after the activation has settled the focus.
    Later(this, "Something went wrong:", [this] { SelectFound(); });
}

// A hit shown while the Find window was in front becomes a real selection
// once the writer is back, so that typing replaces it and Copy copies it.
void TFormatController::SelectFound() {
    for (TManuscriptMemo* memo : {&P.SceneMemo, &P.NotesMemo})
        if (InKeyWindow(memo)) memo->ClearFound(true);
}
