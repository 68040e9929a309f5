// The icon bar above the panes and the outline's icons, all painted in code
// (the program carries no image files for them) at the screen's pixel ratio.
//
// The bar's buttons run the menu commands: each stands for one command, shows
// its shortcut in its tooltip and is enabled exactly while the command is. The
// bar only says which command was clicked (Command); the window runs it as a
// command from the bar.
#pragma once

#include "Actions.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

enum TBarIcon {
    biBold,
    biItalic,
    biUnderline,
    biCentre,
    biOutdent,
    biIndent,
    biNoIndent,
    biIndentFirst,
    biTextColour,
    biHighlight,
    biSeparator,
    biZoomOut,
    biZoomIn,
    biSpeak
};

// One painted button of the bar, 24 pixels high. The two colour buttons have a
// drop-down part at their right (the last 12 pixels): a click there runs
// ArrowClicked instead of the ordinary click. It never takes the focus, and a
// double click counts as two clicks (quick clicks on Zoom In each count).
class TBarButton : public QAbstractButton {
    Q_OBJECT
public:
    TBarButton(TBarIcon icon, QWidget* parent = nullptr); // CreateIcon

    TBarIcon Icon() const { return FIcon; }
    QColor Swatch() const { return FSwatch; }
    void SetSwatch(const QColor& colour);
    bool HasArrow() const { return FIcon == biTextColour || FIcon == biHighlight; }
    bool Hot() const { return FHot; }
    bool Pressed() const { return FPressed; }
    bool ArrowPressed() const { return FArrowPressed; }
    // Shown pressed whatever the mouse does (the read-aloud button while speaking).
    bool Down() const { return FDown; }
    void SetDown(bool down);
    int ArrowLeft() const { return width() - 12; }

    // The button's picture in its own logical pixels.
    void Paint(QPainter& painter) const;
    // The picture at a pixel ratio, as a screen of that ratio shows it.
    QImage Render(qreal pixelRatio) const;

signals:
    // The ordinary click (never for a separator, nor for the drop-down part).
    void Activated();
    // OnArrowClick: the drop-down part was clicked.
    void ArrowClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Click();

    TBarIcon FIcon;
    QColor FSwatch = Qt::red;
    bool FHot = false;
    bool FPressed = false;
    bool FArrowPressed = false;
    bool FDown = false;
};

class TIconBar : public QWidget {
    Q_OBJECT
public:
    // MakeIconBar: the buttons for the commands of actions.
    explicit TIconBar(const TActions& actions, QWidget* parent = nullptr);

    // The button with icon (not a separator).
    TBarButton* Button(TBarIcon icon) const;
    const std::vector<TBarButton*>& Buttons() const { return All; }
    // The colour (1..5) and highlight (1..5) the two swatch buttons apply.
    int BarColour() const { return Colour; }
    int BarHighlight() const { return Highlight; }
    QMenu* ColourMenu() const { return Menus[0]; }
    QMenu* HighlightMenu() const { return Menus[1]; }
    QLabel* ZoomLabel() const { return Zoom; }

    // The zoom as the label shows it ("125%").
    void ShowZoom(int percent);
    // Today's words and their Reset button move onto the bar, at its right;
    // `under`, when given, goes just below the label (the daily goal's bar).
    void PlaceToday(QLabel* label, QPushButton* reset, QWidget* under = nullptr);

    void BarButtonClick(const TBarButton* button);
    // Pops the colour or highlight menu up just below the button.
    void BarArrowClick(const TBarButton* button);
    // A colour (1..5) becomes the button's swatch; 0 ("No Colour") leaves it.
    void BarColourChosen(bool highlight, int tag);

signals:
    // Run this command, as started from the bar.
    void Command(TActionId id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBarButton* Add(TBarIcon icon, QAction* command, const QString& hint);
    void AddSeparator();
    QMenu* MakeColourMenu(bool highlight);

    class QHBoxLayout* Row;
    std::vector<TBarButton*> All;
    QMenu* Menus[2] = {};
    QLabel* Zoom = nullptr;
    int Colour = 1;
    int Highlight = 1;
};
