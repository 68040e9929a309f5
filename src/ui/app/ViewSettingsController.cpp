/*
 * Drives the look of the scene and notes editors from the settings and the open book, and saves
 * the settings after each change it makes to them. Both panels are event-filtered so that the
 * notes toggle button stays pinned to the top-right corner of whichever panel holds it. The first
 * ApplyShowNotes is deferred until the window is laid out. Zoom moves along ZoomSteps and is
 * clamped to its ends; font sizes and the scene indent are derived from that zoom. KeepScroll sets
 * a scroll position now and once more after the next layout.
 */
#include "ViewSettingsController.h"

#include "Actions.h"
#include "PaneCaption.h"
#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "editor/StyledDisplay.h"
#include "model/msProject.h"
#include "settings/msSettings.h"

#include <QEvent>
#include <QToolButton>
#include <algorithm>

using namespace aq;

namespace {

// Without a book the editors show the book defaults.
const char* const DefaultFontName = "Times New Roman";
constexpr int DefaultFontSize = 12;
constexpr int DefaultLineSpacing = 115;
// The scene font never goes below 6 points, however small the zoom.
constexpr int MinimumSceneSize = 6;
constexpr int SceneIndentPoints = 28; // first-line indent at the book's own size

// The toggle is 22 by 18 pixels, 2 pixels below the top edge and 4 pixels in from the right edge
// of its panel.
constexpr QSize ToggleSize(22, 18);
constexpr int ToggleTop = 2, ToggleRight = 4;

} // namespace

TViewSettingsController::TViewSettingsController(const TViewParts& parts, QObject* parent)
    : QObject(parent), P(parts) {
    // Both panels are watched because the toggle moves between them.
    P.ScenePanel.installEventFilter(this);
    P.NotesPanel.installEventFilter(this);
    Toggle = new QToolButton(&P.NotesPanel);
    Toggle->setObjectName("NotesToggle");
    Toggle->setAutoRaise(true);
    Toggle->setFixedSize(ToggleSize);
    Toggle->setFocusPolicy(Qt::NoFocus);
    GuardedConnect(Toggle, &QToolButton::clicked, this, "Could not show or hide the notes:", [this] {
        // The button fires the Show Notes menu action, so a click does exactly what that command
        // does.
        P.Menu[TActionId::ShowNotesItem]->trigger();
    });
    // Once the window has its layout, so that the button finds its corner.
    Later(this, "Could not show or hide the notes:", [this] { ApplyShowNotes(); });
}

bool TViewSettingsController::eventFilter(QObject* watched, QEvent* event) {
    // Only a resize of the toggle's current parent moves it. The base filter's result is returned,
    // so the event is never swallowed.
    if (event->type() == QEvent::Resize && watched == Toggle->parent()) PlaceNotesToggle();
    return QObject::eventFilter(watched, event);
}

// ---- the scroll position -------------------------------------------------------------

void TViewSettingsController::KeepScroll(TManuscriptMemo* memo, int top) {
    // A negative top means there is nothing to keep, and a view already at that place needs no
    // second pass.
    if (top < 0 || GetScrollTop(memo) == top) return;
    SetScrollTop(memo, top);
    // KeepScrollMemo is a QPointer, so if the editor is destroyed before the deferred call runs,
    // KeepScrollLater finds null and does nothing.
    KeepScrollMemo = memo;
    KeepScrollTop = top;
    // The text view may scroll to the caret once more when it lays out.
    Later(this, "Something went wrong:", [this] { KeepScrollLater(); });
}

void TViewSettingsController::KeepScrollLater() {
    TManuscriptMemo* memo = KeepScrollMemo;
    // Cleared before use, so a further deferred call does nothing unless KeepScroll has run again.
    KeepScrollMemo = nullptr;
    if (memo && GetScrollTop(memo) != KeepScrollTop) SetScrollTop(memo, KeepScrollTop);
}

// ---- zoom and appearance -----------------------------------------------------------------

double TViewSettingsController::ScreenPercent() const {
    // Zoom 100 gives 125, and zoom 80 gives 100.
    return P.Settings.Zoom * 125.0 / 100.0;
}

void TViewSettingsController::SetZoom(int percent) {
    // The value is clamped first. The label and the two commands' enabled states are updated even
    // when the zoom is unchanged, so they always agree with the clamped value; at the last step,
    // Zoom In is disabled.
    percent = std::clamp(percent, ZoomSteps.front(), ZoomSteps.back());
    emit ZoomShown(percent);
    P.Menu[TActionId::ZoomOutItem]->setEnabled(percent > ZoomSteps.front());
    P.Menu[TActionId::ZoomInItem]->setEnabled(percent < ZoomSteps.back());
    // An unchanged zoom is neither saved nor restyled.
    if (percent == P.Settings.Zoom) return;
    P.Settings.Zoom = percent;
    P.SaveSettings();
    ApplyAppearance();
}

void TViewSettingsController::ZoomInItemClick() {
    // Takes the first step strictly above the current zoom, so a zoom between two steps (for
    // example, one from an edited settings file) goes to the upper one. At the top step there is
    // none, and nothing happens.
    const auto next =
        std::find_if(ZoomSteps.begin(), ZoomSteps.end(), [&](int s) { return s > P.Settings.Zoom; });
    if (next != ZoomSteps.end()) SetZoom(*next);
}

void TViewSettingsController::ZoomOutItemClick() {
    const auto before =
        std::find_if(ZoomSteps.rbegin(), ZoomSteps.rend(), [&](int s) { return s < P.Settings.Zoom; });
    if (before != ZoomSteps.rend()) SetZoom(*before);
}

void TViewSettingsController::ApplyAppearance() {
    // An empty folder is taken to mean that no book is open, so the defaults apply.
    const bool open = !P.Book.Folder().empty();
    const QString name = open ? Q(P.Book.FontName()) : QString(DefaultFontName);
    const int size = open ? P.Book.FontSize() : DefaultFontSize;
    const int spacing = open ? P.Book.LineSpacing() : DefaultLineSpacing;
    // Size 12 at zoom 100 gives 12 × 125 / 100 = 15 before RoundEven. Any result below 6 is raised
    // to 6.
    const int sceneSize = std::max(MinimumSceneSize, RoundEven(size * ScreenPercent() / 100));
    // The notes are two points smaller than the scene, except at 8 points or below: a 9-point
    // scene gives 7-point notes, an 8-point scene gives 8-point notes. The notes therefore never
    // fall below 6 either.
    const int notesSize = sceneSize > 8 ? sceneSize - 2 : sceneSize;
    // An empty DarkPage function fails the && test, so the page stays light.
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
    // The indent also depends on the zoom, so it is recomputed with the fonts.
    ApplySceneIndent();
}

void TViewSettingsController::ApplySceneIndent() {
    // At zoom 100, 28 points becomes 28 × 125 / 100 = 35 before RoundEven.
    P.SceneMemo.SetFirstLineIndent(RoundEven(SceneIndentPoints * ScreenPercent() / 100));
}

// ---- marks and notes ------------------------------------------------------------------------

void TViewSettingsController::ShowMarksItemClick() {
    // The setting is flipped and saved, then the menu check and both editors are brought into line
    // with it.
    P.Settings.ShowMarks = !P.Settings.ShowMarks;
    P.SaveSettings();
    P.Menu[TActionId::ShowMarksItem]->setChecked(P.Settings.ShowMarks);
    P.SceneMemo.SetShowMarks(P.Settings.ShowMarks);
    P.NotesMemo.SetShowMarks(P.Settings.ShowMarks);
}

void TViewSettingsController::ShowNotesItemClick() {
    P.Settings.ShowNotes = !P.Settings.ShowNotes;
    P.SaveSettings();
    ApplyShowNotes();
}

void TViewSettingsController::ApplyShowNotes() {
    const bool shown = P.Settings.ShowNotes;
    // The splitter shows its handle beside the notes pane exactly while the pane shows.
    P.NotesPanel.setVisible(shown);
    QWidget* home = shown ? &P.NotesPanel : &P.ScenePanel;
    // The button is reparented only when its home panel changes. In Qt a reparented widget is
    // hidden, which is why show() follows below.
    if (Toggle->parentWidget() != home) Toggle->setParent(home);
    // The caption of the pane that holds the button stops short of it.
    for (QWidget* panel : {&P.NotesPanel, &P.ScenePanel})
        if (auto* caption = panel->findChild<TPaneCaption*>(QString(), Qt::FindDirectChildrenOnly))
            caption->KeepClearOf(panel == home ? Toggle : nullptr);
    // » is shown while the notes are visible, « while they are hidden.
    Toggle->setText(shown ? QStringLiteral("\u00bb") : QStringLiteral("\u00ab"));
    Toggle->setToolTip(shown ? "Hide the notes" : "Show the notes");
    // The accessible name follows the tooltip, so it always names the action the next click takes.
    Toggle->setAccessibleName(Toggle->toolTip());
    // The button is placed in its panel's corner after any reparenting, and raised so that it
    // stays above the caption.
    PlaceNotesToggle();
    Toggle->show();
    Toggle->raise();
    P.Menu[TActionId::ShowNotesItem]->setChecked(shown);
}

void TViewSettingsController::PlaceNotesToggle() {
    const QWidget* home = Toggle->parentWidget();
    // For a 300-pixel-wide panel, the button goes to x = 300 − 22 − 4 = 274, y = 2.
    Toggle->move(home->width() - Toggle->width() - ToggleRight, ToggleTop);
}
