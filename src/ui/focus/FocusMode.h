// Focus mode (View > Focus Mode, F11; Escape leaves it): the window goes full
// screen and shows the scene editor alone, its text in a centred column on the
// plain page, optionally with the paragraphs around the caret's faded. The
// outline, the notes, the icon bar, the menus and the status bar go; the
// pointer at the top or bottom edge of the screen brings the menus or the
// status bar back until it leaves them. Today's words stay in a corner, faint
// until the pointer comes near. Leaving puts the window, its panes, their
// widths and the scroll position back as they were.
#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>
#include <vector>

class QLabel;
class QMainWindow;
class QProgressBar;
class QShortcut;
class QSplitter;
class QGraphicsOpacityEffect;
class TFocusView;
class TManuscriptMemo;

struct TFocusParts {
    QMainWindow& Window;
    QSplitter& Splitter; // every pane but the scene's goes
    QWidget& ScenePanel;
    TManuscriptMemo& SceneMemo;
    TFocusView& View;
    std::vector<QWidget*> Hidden; // more to hide: the icon bar, the scene's caption...
    QLabel& TodayLabel;           // what the corner shows
    QProgressBar* GoalBar = nullptr;
    // The column's width in characters, and whether to fade, as the settings hold them.
    std::function<int()> ColumnCharacters;
    std::function<bool()> FadeOthers;
};

class TFocusMode : public QObject {
    Q_OBJECT
public:
    static constexpr int EdgeZone = 4;          // pixels at the screen's edge that call the bars
    static constexpr int NearCorner = 120;      // pixels from the corner's count that show it fully
    static constexpr double FaintCorner = 0.25; // the count's opacity otherwise

    TFocusMode(const TFocusParts& parts, QObject* parent);

    bool Active() const { return On; }
    void Enter();
    void Leave();
    void Toggle() { On ? Leave() : Enter(); }
    // Fading or the column's width changed in the settings.
    void ApplySettings();
    // Today's count was shown again: the corner follows.
    void ShowToday();
    // The pointer is at this place of the screen (the window watches it while focused).
    void PointerAt(const QPoint& global);
    QWidget* Corner() const { return CornerBox; }
    double CornerOpacity() const;

signals:
    void ActiveChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchPointer();
    // Once the panes have their widths back: the widths exactly, and the scroll position.
    void SettleBack();
    void PlaceCorner();
    // The scroll position as the paragraph at the top of the view and how far into it.
    void RememberScroll();
    void RestoreScroll();

    TFocusParts P;
    bool On = false;
    QTimer PointerWatch;
    QShortcut* Escape;
    QWidget* Central = nullptr; // the window's central widget, which the filter watches
    QWidget* CornerBox;
    QLabel* CornerLabel;
    QProgressBar* CornerBar;
    QGraphicsOpacityEffect* CornerFade;

    // What leaving puts back.
    struct TSaved {
        Qt::WindowStates State;
        QRect Geometry;
        QList<int> Sizes;
        std::vector<bool> PaneShown, HiddenShown;
        bool MenuShown = true, StatusShown = true;
        QMargins SceneMargins;
        int Frame = 0;
        int TopBlock = 0;
        double IntoBlock = 0;
    } Saved;
};
