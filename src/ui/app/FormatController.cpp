#include "FormatController.h"

#include "Actions.h"
#include "PaneCaption.h"
#include "PanesController.h"
#include "QtEdge.h"
#include "UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "editor/StyledDisplay.h"
#include "markup/msSelectionEdits.h"
#include "model/msProject.h"
#include "settings/msSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

const char* const SelectFirst = "Select some words first.";
const char* const WithinOneScene = "Select words within one scene.";
const char* const CopiedPlain = "Copied as plain text.";

// Without a book the editors show the book defaults.
const char* const DefaultFontName = "Times New Roman";
constexpr int DefaultFontSize = 12;
constexpr int DefaultLineSpacing = 115;
constexpr int MinimumSceneSize = 6;
constexpr int SceneIndentPoints = 28; // first-line indent at the book's own size

constexpr QSize ToggleSize(22, 18);
constexpr int ToggleTop = 2, ToggleRight = 4;

// Pixel and point values round to nearest, halves to even.
int RoundEven(double value) {
    return int(std::nearbyint(value));
}

bool IsDecimalDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

TFormatController::TFormatController(const TFormatParts& parts, QWidget* window)
    : QObject(window), P(parts), Window(window) {
    for (TManuscriptMemo* memo : {&P.SceneMemo, &P.NotesMemo})
        memo->installEventFilter(this);
    Window->installEventFilter(this);
    P.ScenePanel.installEventFilter(this);
    P.NotesPanel.installEventFilter(this);

    Toggle = new QToolButton(&P.NotesPanel);
    Toggle->setObjectName("NotesToggle");
    Toggle->setAutoRaise(true);
    Toggle->setFixedSize(ToggleSize);
    Toggle->setFocusPolicy(Qt::NoFocus);
    GuardedConnect(Toggle, &QToolButton::clicked, this, "Could not show or hide the notes:", [this] {
        P.Menu[TActionId::ShowNotesItem]->trigger();
    });
    // Once the window has its layout, so that the button finds its corner.
    Later(this, "Could not show or hide the notes:", [this] { ApplyShowNotes(); });
}

bool TFormatController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && (watched == &P.SceneMemo || watched == &P.NotesMemo)) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        Guarded("Something went wrong:",
                [&] { MemoUTF8KeyPress(static_cast<TManuscriptMemo*>(watched), typed); });
    } else if (type == QEvent::WindowActivate && watched == Window) {
        Guarded("Something went wrong:", [this] { MainActivate(); });
    } else if (type == QEvent::Resize && watched == Toggle->parent()) {
        PlaceNotesToggle();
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
        ApplySceneIndent();
    memo->SetSelection(edit.SelStart, edit.SelLength);
    KeepScroll(memo, top);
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

// ---- the scroll position -------------------------------------------------------------

void TFormatController::KeepScroll(TManuscriptMemo* memo, int top) {
    if (top < 0 || GetScrollTop(memo) == top) return;
    SetScrollTop(memo, top);
    KeepScrollMemo = memo;
    KeepScrollTop = top;
    // The text view may scroll to the caret once more when it lays out.
    Later(this, "Something went wrong:", [this] { KeepScrollLater(); });
}

void TFormatController::KeepScrollLater() {
    TManuscriptMemo* memo = KeepScrollMemo;
    KeepScrollMemo = nullptr;
    if (memo && GetScrollTop(memo) != KeepScrollTop) SetScrollTop(memo, KeepScrollTop);
}

// ---- zoom and appearance -----------------------------------------------------------------

double TFormatController::ScreenPercent() const {
    return P.Settings.Zoom * 125.0 / 100.0;
}

void TFormatController::SetZoom(int percent) {
    percent = std::clamp(percent, ZoomSteps.front(), ZoomSteps.back());
    emit ZoomShown(percent);
    P.Menu[TActionId::ZoomOutItem]->setEnabled(percent > ZoomSteps.front());
    P.Menu[TActionId::ZoomInItem]->setEnabled(percent < ZoomSteps.back());
    if (percent == P.Settings.Zoom) return;
    P.Settings.Zoom = percent;
    P.SaveSettings();
    ApplyAppearance();
}

void TFormatController::ZoomInItemClick() {
    const auto next =
        std::find_if(ZoomSteps.begin(), ZoomSteps.end(), [&](int s) { return s > P.Settings.Zoom; });
    if (next != ZoomSteps.end()) SetZoom(*next);
}

void TFormatController::ZoomOutItemClick() {
    const auto before =
        std::find_if(ZoomSteps.rbegin(), ZoomSteps.rend(), [&](int s) { return s < P.Settings.Zoom; });
    if (before != ZoomSteps.rend()) SetZoom(*before);
}

void TFormatController::ApplyAppearance() {
    const bool open = !P.Book.Folder().empty();
    const QString name = open ? Q(P.Book.FontName()) : QString(DefaultFontName);
    const int size = open ? P.Book.FontSize() : DefaultFontSize;
    const int spacing = open ? P.Book.LineSpacing() : DefaultLineSpacing;
    const int sceneSize = std::max(MinimumSceneSize, RoundEven(size * ScreenPercent() / 100));
    const int notesSize = sceneSize > 8 ? sceneSize - 2 : sceneSize;
    const TPageColours page = PageColours(P.DarkPage && P.DarkPage(), P.Settings.Paper);
    for (TManuscriptMemo* memo : {&P.SceneMemo, &P.NotesMemo}) {
        memo->SetLineSpacing(spacing);
        QFont font = memo->font();
        font.setFamily(name);
        font.setStyleHint(QFont::Serif);
        font.setPointSize(memo == &P.SceneMemo ? sceneSize : notesSize);
        memo->setFont(font);
        memo->SetPageColours(page);
    }
    ApplySceneIndent();
}

void TFormatController::ApplySceneIndent() {
    P.SceneMemo.SetFirstLineIndent(RoundEven(SceneIndentPoints * ScreenPercent() / 100));
}

// ---- marks and notes ------------------------------------------------------------------------

void TFormatController::ShowMarksItemClick() {
    P.Settings.ShowMarks = !P.Settings.ShowMarks;
    P.SaveSettings();
    P.Menu[TActionId::ShowMarksItem]->setChecked(P.Settings.ShowMarks);
    P.SceneMemo.SetShowMarks(P.Settings.ShowMarks);
    P.NotesMemo.SetShowMarks(P.Settings.ShowMarks);
}

void TFormatController::ShowNotesItemClick() {
    P.Settings.ShowNotes = !P.Settings.ShowNotes;
    P.SaveSettings();
    ApplyShowNotes();
}

void TFormatController::ApplyShowNotes() {
    const bool shown = P.Settings.ShowNotes;
    // The splitter shows its handle beside the notes pane exactly while the pane shows.
    P.NotesPanel.setVisible(shown);
    QWidget* home = shown ? &P.NotesPanel : &P.ScenePanel;
    if (Toggle->parentWidget() != home) Toggle->setParent(home);
    // The caption of the pane that holds the button stops short of it.
    for (QWidget* panel : {&P.NotesPanel, &P.ScenePanel})
        if (auto* caption = panel->findChild<TPaneCaption*>(QString(), Qt::FindDirectChildrenOnly))
            caption->KeepClearOf(panel == home ? Toggle : nullptr);
    Toggle->setText(shown ? QStringLiteral("\u00bb") : QStringLiteral("\u00ab"));
    Toggle->setToolTip(shown ? "Hide the notes" : "Show the notes");
    Toggle->setAccessibleName(Toggle->toolTip());
    PlaceNotesToggle();
    Toggle->show();
    Toggle->raise();
    P.Menu[TActionId::ShowNotesItem]->setChecked(shown);
}

void TFormatController::PlaceNotesToggle() {
    const QWidget* home = Toggle->parentWidget();
    Toggle->move(home->width() - Toggle->width() - ToggleRight, ToggleTop);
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
