/*
 * Switches the main window into and out of focus mode. Enter first records everything it is about
 * to change in Saved: the window state and normal geometry, the splitter widths, which panes and
 * extra widgets were showing, both bars, the scene panel's margins, the memo's frame and its
 * scroll position. Only then does it hide things and go full screen; Leave puts each of them back
 * from Saved. While the mode is on, a timer polls the pointer, and PointerAt uses it to call the
 * bars back and to fade the corner count. The corner box is a child of the central widget, whose
 * resizes an event filter watches so the box can be placed again.
 */
#include "FocusMode.h"

#include "editor/FocusView.h"
#include "editor/ManuscriptLayout.h"
#include "editor/ManuscriptMemo.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int PointerInterval = 100; // ms between looks at the pointer
constexpr int CornerGap = 16;        // the count's distance from the corner
constexpr int LeaveSlack = 8;        // how far past a bar the pointer may go before it hides

// Distance from a point to a rectangle, zero inside it: on each axis, how far the point lies
// beyond the nearer edge, or 0 between the edges. For a rect spanning x 100..200 and y 50..80, the
// point (230, 60) gives dx = max(-130, 0, 30) = 30 and dy = max(-10, 0, -20) = 0, so the distance
// is 30.
double Distance(const QRect& rect, const QPoint& p) {
    const int dx = std::max({rect.left() - p.x(), 0, p.x() - rect.right()});
    const int dy = std::max({rect.top() - p.y(), 0, p.y() - rect.bottom()});
    return std::hypot(dx, dy);
}

} // namespace

TFocusMode::TFocusMode(const TFocusParts& parts, QObject* parent) : QObject(parent), P(parts) {
    PointerWatch.setInterval(PointerInterval);
    connect(&PointerWatch, &QTimer::timeout, this, &TFocusMode::WatchPointer);
    // The shortcut belongs to the window but stays disabled outside focus mode, so Escape reaches
    // the window's other uses until Enter turns it on.
    Escape = new QShortcut(QKeySequence(Qt::Key_Escape), &P.Window);
    Escape->setEnabled(false);
    connect(Escape, &QShortcut::activated, this, &TFocusMode::Leave);

    // The corner's count: a copy of the icon bar's, which goes with the bar.
    QWidget* central = P.Window.centralWidget();
    Central = central;
    CornerBox = new QWidget(central);
    CornerBox->setObjectName("FocusToday");
    // The count lies over the editor's corner; clicks pass through it to the text beneath.
    CornerBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(CornerBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    CornerLabel = new QLabel(CornerBox);
    CornerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CornerBar = new QProgressBar(CornerBox);
    CornerBar->setTextVisible(false);
    CornerBar->setFixedHeight(4);
    column->addWidget(CornerLabel);
    column->addWidget(CornerBar);
    CornerFade = new QGraphicsOpacityEffect(CornerBox);
    CornerFade->setOpacity(FaintCorner);
    CornerBox->setGraphicsEffect(CornerFade);
    CornerBox->hide();
    // The filter places the corner again whenever the central widget changes size, as it does on
    // going full screen.
    central->installEventFilter(this);
}

void TFocusMode::Enter() {
    if (On) return;
    QWidget& w = P.Window;
    Saved.State = w.windowState();
    // When the window is full screen or maximized, geometry() is the screen's size;
    // normalGeometry() is what Leave needs after showNormal.
    Saved.Geometry = w.isFullScreen() || w.isMaximized() ? w.normalGeometry() : w.geometry();
    Saved.Sizes = P.Splitter.sizes();
    Saved.PaneShown.clear();
    for (int i = 0; i < P.Splitter.count(); ++i)
        Saved.PaneShown.push_back(!P.Splitter.widget(i)->isHidden());
    Saved.HiddenShown.clear();
    // One entry per slot of P.Hidden, null slots included as not shown, so Leave can index both
    // lists with the same i.
    for (QWidget* widget : P.Hidden)
        Saved.HiddenShown.push_back(widget && !widget->isHidden());
    Saved.MenuShown = !P.Window.menuBar()->isHidden();
    Saved.StatusShown = !P.Window.statusBar()->isHidden();
    Saved.SceneMargins = P.ScenePanel.layout()->contentsMargins();
    Saved.Frame = P.SceneMemo.frameStyle();
    // Taken before anything hides, while the editor still has its old width, so the paragraph
    // recorded is the one the writer was looking at.
    RememberScroll();

    // Set before ApplySettings and PointerAt, which do nothing while On is false.
    On = true;
    for (int i = 0; i < P.Splitter.count(); ++i)
        if (P.Splitter.widget(i) != &P.ScenePanel) P.Splitter.widget(i)->hide();
    for (QWidget* widget : P.Hidden)
        if (widget) widget->hide();
    P.Window.menuBar()->hide();
    P.Window.statusBar()->hide();
    // The page from edge to edge: no frame, no margin of window colour around it.
    P.ScenePanel.layout()->setContentsMargins(0, 0, 0, 0);
    P.SceneMemo.setFrameStyle(QFrame::NoFrame);
    ApplySettings();
    ShowToday();
    CornerBox->show();
    CornerBox->raise();
    Escape->setEnabled(true);
    P.Window.showFullScreen();
    PlaceCorner();
    PointerWatch.start();
    P.SceneMemo.setFocus();
    emit ActiveChanged(true);
}

void TFocusMode::Leave() {
    if (!On) return;
    On = false;
    PointerWatch.stop();
    Escape->setEnabled(false);
    CornerBox->hide();
    P.View.SetColumnCharacters(0);
    P.View.SetFadeOthers(false);
    P.SceneMemo.setFrameStyle(Saved.Frame);
    P.ScenePanel.layout()->setContentsMargins(Saved.SceneMargins);
    // Stops at the shorter of the splitter's panes and the saved flags, so a different pane count
    // cannot index past the list.
    for (int i = 0; i < P.Splitter.count() && i < int(Saved.PaneShown.size()); ++i)
        P.Splitter.widget(i)->setVisible(Saved.PaneShown[size_t(i)]);
    for (size_t i = 0; i < P.Hidden.size(); ++i)
        if (P.Hidden[i]) P.Hidden[i]->setVisible(Saved.HiddenShown[i]);
    P.Window.menuBar()->setVisible(Saved.MenuShown);
    P.Window.statusBar()->setVisible(Saved.StatusShown);
    // A saved full-screen state wins over maximized. Only a normal window gets its old geometry
    // back, and it is set after showNormal so the change of state does not override it.
    if (Saved.State & Qt::WindowFullScreen)
        P.Window.showFullScreen();
    else if (Saved.State & Qt::WindowMaximized)
        P.Window.showMaximized();
    else {
        P.Window.showNormal();
        P.Window.setGeometry(Saved.Geometry);
    }
    // Set now and again in SettleBack, because the splitter can change the widths while the window
    // lays itself out after the change of state.
    P.Splitter.setSizes(Saved.Sizes);
    RestoreScroll();
    // The window lays its panes out once the event loop is back.
    QTimer::singleShot(0, this, &TFocusMode::SettleBack);
    emit ActiveChanged(false);
}

void TFocusMode::SettleBack() {
    // Focus mode may have been entered again before this deferred call ran; its layout is then
    // left alone.
    if (On) return;
    P.Splitter.setSizes(Saved.Sizes);
    RestoreScroll();
}

void TFocusMode::WatchPointer() {
    PointerAt(QCursor::pos());
}

void TFocusMode::ApplySettings() {
    if (!On) return;
    // Reads the settings through P's callbacks each time, so a change in the settings takes effect
    // when this is called again.
    P.View.SetColumnCharacters(P.ColumnCharacters());
    P.View.SetFadeOthers(P.FadeOthers());
}

void TFocusMode::ShowToday() {
    CornerLabel->setText(P.TodayLabel.text());
    CornerLabel->setToolTip(P.TodayLabel.toolTip());
    // The bar shows only when there is a goal bar and it is visible. Its range, value and style
    // sheet are copied so that it looks the same as the original.
    const bool goal = P.GoalBar && !P.GoalBar->isHidden();
    CornerBar->setVisible(goal);
    if (goal) {
        CornerBar->setRange(P.GoalBar->minimum(), P.GoalBar->maximum());
        CornerBar->setValue(P.GoalBar->value());
        CornerBar->setStyleSheet(P.GoalBar->styleSheet());
    }
    // A new text can change the box's size, so it is placed again.
    PlaceCorner();
}

double TFocusMode::CornerOpacity() const {
    return CornerFade->opacity();
}

void TFocusMode::PointerAt(const QPoint& global) {
    if (!On) return;
    const QPoint at = P.Window.mapFromGlobal(global);
    const int height = P.Window.height();
    // An open menu keeps its bar, wherever the pointer goes in it.
    QMenuBar* menu = P.Window.menuBar();
    // The menu bar shows once the pointer is within EdgeZone (4) pixels of the top. It hides once
    // the pointer is more than LeaveSlack (8) pixels below it and no menu is open: with the bar's
    // bottom at 21, that is at y > 29.
    if (at.y() < EdgeZone)
        menu->show();
    else if (!menu->isHidden() && !QApplication::activePopupWidget() &&
             at.y() > menu->geometry().bottom() + LeaveSlack)
        menu->hide();
    QStatusBar* status = P.Window.statusBar();
    // The same for the status bar at the bottom: it shows within 4 pixels of the bottom edge and
    // hides once the pointer is more than 8 pixels above its top.
    if (at.y() >= height - EdgeZone)
        status->show();
    else if (!status->isHidden() && at.y() < status->geometry().top() - LeaveSlack)
        status->hide();
    // The corner's rectangle is taken in window coordinates, like the pointer. The count is fully
    // opaque within NearCorner (120) pixels of it and at FaintCorner (0.25) elsewhere.
    const QRect corner(CornerBox->mapTo(&P.Window, QPoint()), CornerBox->size());
    CornerFade->setOpacity(Distance(corner, at) <= NearCorner ? 1.0 : FaintCorner);
}

bool TFocusMode::eventFilter(QObject* watched, QEvent* event) {
    // Compared with the pointer kept at the start: the filter also sees the
    // central widget's children go while the window is being destroyed, when
    // asking the window itself is no longer allowed.
    if (event->type() == QEvent::Resize && watched == Central) PlaceCorner();
    return QObject::eventFilter(watched, event);
}

void TFocusMode::PlaceCorner() {
    if (!CornerBox->parentWidget()) return;
    // The size is fitted to the current text and bar first, because the position is worked out
    // from it.
    CornerBox->adjustSize();
    const QWidget* area = CornerBox->parentWidget();
    // Clear of the scroll bar at the right edge.
    const int right = area->width() - P.SceneMemo.verticalScrollBar()->width() - CornerGap;
    // For a 1920×1080 area, a 15-pixel scroll bar and a 90×40 box: right = 1920 − 15 − 16 = 1889,
    // so the box goes to x = 1799 and y = 1080 − 16 − 40 = 1024.
    CornerBox->move(right - CornerBox->width(), area->height() - CornerGap - CornerBox->height());
}

void TFocusMode::RememberScroll() {
    QTextEdit& memo = P.SceneMemo;
    // The paragraph at the top-left of the viewport is the one the writer sees first.
    const QTextCursor top = memo.cursorForPosition(QPoint(0, 0));
    const QTextBlock block = top.block();
    const int scroll = memo.verticalScrollBar()->value();
    Saved.TopBlock = block.blockNumber();
    // The offset is taken in document coordinates: with the scroll bar at 1500 and that
    // paragraph's top at 1420, IntoBlock is 80.
    Saved.IntoBlock = scroll - memo.document()->documentLayout()->blockBoundingRect(block).top();
}

void TFocusMode::RestoreScroll() {
    QTextEdit& memo = P.SceneMemo;
    const QTextBlock block = memo.document()->findBlockByNumber(Saved.TopBlock);
    auto* layout = qobject_cast<TManuscriptLayout*>(memo.document()->documentLayout());
    // The position is left as it is when that paragraph no longer exists or the layout is not a
    // TManuscriptLayout.
    if (!block.isValid() || !layout) return;
    // Laid out down to that paragraph, with the scroll bar's range to match.
    layout->LayoutThrough(block.blockNumber());
    const double top = layout->blockBoundingRect(block).top();
    memo.verticalScrollBar()->setValue(int(std::lround(top + Saved.IntoBlock)));
}
