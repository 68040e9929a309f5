/*
 * Paints and wires the icon bar. TBarButton is a QAbstractButton that draws its own glyph with
 * QPainter and tracks hover, press and arrow-press state. It turns the base class's clicked signal
 * into Activated or ArrowClicked, depending on where the press landed. TIconBar lays the buttons
 * out in one row and ties each button's enabled state to its QAction. On a click it emits Command
 * with an action id instead of triggering the action. The two swatch buttons remember the last
 * chosen colour and highlight index, and their arrows pop up menus built from the colour name
 * tables. The zoom label is a plain QLabel made clickable through an event filter.
 */
#include "IconBar.h"

#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "editor/StyledDisplay.h"
#include "markup/msMarkup.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

using namespace aq;

namespace {

// A 30-pixel bar with 24-pixel buttons leaves 3 pixels above and below, which are the layout's top
// and bottom margins.
constexpr int BarHeight = 30;
constexpr int ButtonHeight = 24;
// The drop-down part's width: the same 12 pixels that ArrowLeft takes off a button's width.
constexpr int ArrowWidth = 12;
constexpr int LetterPixels = 13; // the letters on the buttons
constexpr int SwatchLetterPixels = 12;

// The colour buttons are 42 wide: a 30-pixel glyph area plus the 12-pixel arrow. Their glyph
// centre, ArrowLeft()/2 = (42-12)/2 = 15, is therefore the same as an ordinary 30-wide button's
// 30/2.
int WidthOf(TBarIcon icon) {
    switch (icon) {
    case biTextColour:
    case biHighlight:
        return 42;
    case biSeparator:
        return 11;
    case biZoomOut:
    case biZoomIn:
        return 24;
    default:
        return 30;
    }
}

// The words of a tooltip and its command's shortcut: "Bold  (Ctrl+B)".
QString HintWithKeys(const QString& hint, const QAction* action) {
    // A null action gives an empty sequence, so the hint comes back unchanged.
    const QKeySequence keys = action ? action->shortcut() : QKeySequence();
    return keys.isEmpty() ? hint : hint + "  (" + keys.toString(QKeySequence::NativeText) + ")";
}

// Glyph drawing in the button's coordinates.
struct TGlyphs {
    QPainter& P;
    QColor Ink;

    void Line(double x1, double y1, double x2, double y2, double width = 2) const {
        // Flat caps end each stroke exactly at its end points instead of extending it by half the
        // pen width.
        P.setPen(QPen(Ink, width, Qt::SolidLine, Qt::FlatCap));
        P.drawLine(QLineF(x1, y1, x2, y2));
    }
    // A horizontal line of the 2-pixel pen from x1 to x2 at y.
    void Row(double x1, double x2, double y) const { Line(x1, y, x2, y); }
    // A filled triangle: its base 6 pixels high centred on (x, y), its tip 4 pixels to one side.
    void Triangle(double x, double y, bool right) const {
        // Worked example: Triangle(10, 12, true) fills (10,9), (10,15) and the tip (14,12).
        const double tip = right ? x + 4 : x - 4;
        P.setPen(QPen(Ink, 1));
        P.setBrush(Ink);
        P.drawPolygon(QPolygonF({QPointF(x, y - 3), QPointF(x, y + 3), QPointF(tip, y)}));
        // The brush is reset so shapes drawn afterwards are outlined, not filled.
        P.setBrush(Qt::NoBrush);
    }
    void Letter(const QString& text, double cx, double cy, int pixels, bool bold, bool italic, bool underline,
                const QColor& colour) const {
        QFont font = QApplication::font();
        font.setPixelSize(pixels);
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        P.setFont(font);
        P.setPen(colour);
        // The text is centred in a 40x24 box around (cx, cy), wide enough for the two letters
        // "ab".
        P.drawText(QRectF(cx - 20, cy - 12, 40, 24), Qt::AlignCenter, text);
    }
};

} // namespace

// ---- TBarButton ----------------------------------------------------------------------

TBarButton::TBarButton(TBarIcon icon, QWidget* parent) : QAbstractButton(parent), FIcon(icon) {
    setFixedSize(WidthOf(icon), ButtonHeight);
    // Clicks on the bar leave the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, &TBarButton::Click);
}

void TBarButton::SetSwatch(const QColor& colour) {
    // Setting the same colour again returns without a repaint.
    if (colour == FSwatch) return;
    FSwatch = colour;
    update();
}

void TBarButton::SetDown(bool down) {
    if (down == FDown) return;
    FDown = down;
    update();
}

void TBarButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    FHot = true;
    update();
}

void TBarButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    // Leaving also clears both pressed flags, so a press dragged off the button is not left
    // painted sunk.
    FHot = FPressed = FArrowPressed = false;
    update();
}

void TBarButton::mousePressEvent(QMouseEvent* event) {
    // Which part was pressed is known before the click is, which reads it.
    if (event->button() == Qt::LeftButton && FIcon != biSeparator) {
        // On a 42-wide colour button, ArrowLeft is 30, so a press at x 30 or more is on the
        // drop-down part.
        if (HasArrow() && event->position().x() >= ArrowLeft())
            FArrowPressed = true;
        else
            FPressed = true;
        update();
    }
    // The flags are set before the base class handles the press, so Click, which runs during the
    // release, can read them.
    QAbstractButton::mousePressEvent(event);
}

void TBarButton::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractButton::mouseReleaseEvent(event); // the click, if any, runs in here
    // The flags are cleared only after the base class returns, because Click reads them inside
    // that call.
    FPressed = FArrowPressed = false;
    update();
}

void TBarButton::Click() {
    if (FIcon == biSeparator) return;
    if (!FArrowPressed) {
        emit Activated();
        return;
    }
    // The arrow flag is cleared and the button repainted raised before ArrowClicked pops the menu
    // up.
    FArrowPressed = false;
    update();
    emit ArrowClicked();
    // The pop-up took the mouse: the button is no longer under it.
    FHot = false;
    update();
}

void TBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
}

QImage TBarButton::Render(qreal pixelRatio) const {
    // The image is the logical size times the ratio, for example 30x24 at 2.0 becomes 60x48. With
    // the device pixel ratio set, Paint keeps drawing in logical pixels.
    QImage image(QSize(RoundEven(width() * pixelRatio), RoundEven(height() * pixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    // The image starts transparent, so only the frame and glyph show.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Paint(painter);
    return image;
}

void TBarButton::Paint(QPainter& painter) const {
    // Only the ink follows the enabled state; the frame and separator colour is always the active
    // Mid colour.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor ink = palette().color(group, QPalette::ButtonText);
    const QColor shadow = palette().color(QPalette::Active, QPalette::Mid);
    const int w = width(), h = height();
    painter.setRenderHint(QPainter::Antialiasing);
    if (FIcon == biSeparator) {
        painter.setPen(QPen(shadow, 1));
        // The half-pixel offset puts the 1-pixel line on a pixel centre, so antialiasing keeps it
        // sharp. For the 11-wide separator, w/2 is 5 and the line falls at 5.5.
        painter.drawLine(QLineF(w / 2 + 0.5, 4, w / 2 + 0.5, h - 4));
        return;
    }
    const bool sunk = FPressed || FArrowPressed || FDown;
    // The frame shows only on an enabled button: outlined while hovered, filled while pressed or
    // held down.
    if (isEnabled() && (FHot || sunk)) {
        painter.setPen(QPen(shadow, 1));
        painter.setBrush(sunk ? QBrush(shadow) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
        painter.setBrush(Qt::NoBrush);
        // While hovered, a divider marks where the drop-down part starts.
        if (FHot && HasArrow()) painter.drawLine(QLineF(ArrowLeft() + 0.5, 3, ArrowLeft() + 0.5, h - 3));
    }

    // cx is the centre of the glyph area without the arrow: 15 for a 30-wide button, 12 for the
    // 24-wide zoom buttons. cy is 12 for every 24-high button.
    const double cx = (HasArrow() ? ArrowLeft() : w) / 2, cy = h / 2;
    const TGlyphs g{painter, ink};
    switch (FIcon) {
    case biBold:
        g.Letter("B", cx, cy, LetterPixels, true, false, false, ink);
        break;
    case biItalic:
        g.Letter("I", cx, cy, LetterPixels, false, true, false, ink);
        break;
    case biUnderline:
        g.Letter("U", cx, cy, LetterPixels, false, false, true, ink);
        break;
    case biCentre:
        g.Row(cx - 7, cx + 7, cy - 6);
        g.Row(cx - 4, cx + 4, cy - 2);
        g.Row(cx - 7, cx + 7, cy + 2);
        g.Row(cx - 4, cx + 4, cy + 6);
        break;
    case biOutdent:
    case biIndent:
        g.Row(cx - 8, cx + 8, cy - 6);
        g.Row(cx - 1, cx + 8, cy - 2);
        g.Row(cx - 1, cx + 8, cy + 2);
        g.Row(cx - 8, cx + 8, cy + 6);
        // Indent's triangle sits at the left edge pointing right; Outdent's points left, its tip
        // reaching cx - 8.
        if (FIcon == biIndent)
            g.Triangle(cx - 8, cy, true);
        else
            g.Triangle(cx - 4, cy, false);
        break;
    case biNoIndent:
    case biIndentFirst:
        if (FIcon == biIndentFirst) {
            g.Triangle(cx - 9, cy - 7, true);
            g.Row(cx - 1, cx + 9, cy - 7);
        } else {
            g.Row(cx - 9, cx + 1, cy - 7);
            g.Triangle(cx + 8, cy - 7, false);
        }
        g.Row(cx - 9, cx + 9, cy - 2);
        g.Row(cx - 9, cx + 9, cy + 3);
        g.Row(cx - 9, cx + 3, cy + 8);
        break;
    case biTextColour:
        g.Letter("A", cx, cy - 3, LetterPixels, false, false, false, ink);
        painter.setPen(QPen(FSwatch, 1));
        painter.setBrush(FSwatch);
        // The swatch is a 16x4 bar under the A, from cx - 8 and starting 6 pixels below the
        // centre.
        painter.drawRect(QRectF(cx - 8 + 0.5, cy + 6 + 0.5, 16 - 1, 4 - 1));
        painter.setBrush(Qt::NoBrush);
        break;
    case biHighlight:
        painter.setPen(QPen(FSwatch, 1));
        painter.setBrush(FSwatch);
        painter.drawRect(QRectF(cx - 10 + 0.5, cy - 8 + 0.5, 20 - 1, 16 - 1));
        painter.setBrush(Qt::NoBrush);
        // The letters are black while enabled, to read on the coloured swatch, and the disabled
        // ink otherwise.
        g.Letter("ab", cx, cy, SwatchLetterPixels, false, false, false, isEnabled() ? Qt::black : ink);
        break;
    case biZoomOut:
    case biZoomIn:
        g.Row(cx - 5, cx + 5, cy);
        if (FIcon == biZoomIn) g.Line(cx, cy - 5, cx, cy + 5);
        break;
    case biSpeak: {
        painter.setPen(QPen(ink, 1));
        painter.setBrush(ink);
        painter.drawPolygon(
            QPolygonF({QPointF(cx - 9, cy - 3), QPointF(cx - 5, cy - 3), QPointF(cx, cy - 8),
                       QPointF(cx, cy + 8), QPointF(cx - 5, cy + 3), QPointF(cx - 9, cy + 3)}));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::FlatCap));
        // The right-hand sides of two ellipses: the sound waves.
        painter.drawArc(QRectF(cx - 2, cy - 5, 8, 10), -45 * 16, 90 * 16);
        painter.drawArc(QRectF(cx - 4, cy - 9, 14, 18), -45 * 16, 90 * 16);
        break;
    }
    case biSeparator:
        break;
    }
    if (HasArrow()) {
        const double left = ArrowLeft();
        painter.setPen(QPen(ink, 1));
        painter.setBrush(ink);
        // For a 42-wide button, left is 30, so the arrow spans x 33 to 39 with its tip at 36, one
        // pixel below the centre.
        painter.drawPolygon(
            QPolygonF({QPointF(left + 3, cy - 1), QPointF(left + 9, cy - 1), QPointF(left + 6, cy + 2)}));
        painter.setBrush(Qt::NoBrush);
    }
}

// ---- TIconBar ------------------------------------------------------------------------

TIconBar::TIconBar(const TActions& actions, QWidget* parent) : QWidget(parent) {
    using enum TActionId;
    setObjectName("IconBar");
    setFixedHeight(BarHeight);
    setFocusPolicy(Qt::NoFocus);
    Row = new QHBoxLayout(this);
    // 8 pixels at the sides, 3 above and below, matching BarHeight minus ButtonHeight.
    Row->setContentsMargins(8, 3, 8, 3);
    Row->setSpacing(2);

    Add(biBold, actions[BoldItem], "Bold");
    Add(biItalic, actions[ItalicItem], "Italic");
    Add(biUnderline, actions[UnderlineItem], "Underline");
    AddSeparator();
    Add(biCentre, actions[CentreItem], "Centre");
    AddSeparator();
    Add(biOutdent, actions[OutdentItem], "Outdent");
    Add(biIndent, actions[IndentItem], "Indent");
    AddSeparator();
    Add(biNoIndent, actions[NoIndentItem], "Unindent First Line");
    Add(biIndentFirst, actions[IndentFirstItem], "Indent First Line");
    AddSeparator();
    // The colour button takes its enabled state and shortcut from ColourRedItem, but
    // BarButtonClick emits the command for the stored Colour, not always red.
    TBarButton* colour = Add(biTextColour, actions[ColourRedItem], "Text colour");
    colour->setToolTip("Text colour: click for the colour shown, or the arrow for another");
    // Colour and Highlight start at 1, so each swatch first shows entry 1 of its table.
    colour->SetSwatch(RGBColour(TextColourRGB[Colour]));
    TBarButton* highlight = Add(biHighlight, actions[HighlightYellowItem], "Highlight");
    highlight->setToolTip("Highlight: click for the colour shown, or the arrow for another");
    highlight->SetSwatch(RGBColour(HighlightRGB[Highlight]));
    // Index 0 is the colour menu and index 1 the highlight menu; BarArrowClick relies on this
    // order.
    Menus[0] = MakeColourMenu(false);
    Menus[1] = MakeColourMenu(true);
    AddSeparator();
    // Enabled by the writing aids when speech is there.
    Add(biSpeak, actions[StartSpeakingItem],
        "Read aloud: the selected words, or the whole scene. Click again to stop.");
    // The stretch pushes the zoom controls, and anything PlaceToday adds later, to the right end.
    Row->addStretch(1);

    Add(biZoomOut, actions[ZoomOutItem], "Zoom Out");
    Zoom = new QLabel(this);
    Zoom->setObjectName("ZoomLabel");
    Zoom->setFixedSize(48, ButtonHeight);
    Zoom->setAlignment(Qt::AlignCenter);
    Zoom->setCursor(Qt::PointingHandCursor);
    // The tooltip shows the Actual Size command's shortcut, because a click on the label runs that
    // command.
    Zoom->setToolTip(
        HintWithKeys("How large the text shows on screen (not in the manuscript). Click for Actual Size",
                     actions[ActualSizeItem]));
    Zoom->setAccessibleName("Zoom");
    // A QLabel has no click signal; eventFilter turns a left-button release on it into the Actual
    // Size command.
    Zoom->installEventFilter(this);
    Row->addWidget(Zoom);
    Add(biZoomIn, actions[ZoomInItem], "Zoom In");
}

TBarButton* TIconBar::Add(TBarIcon icon, QAction* action, const QString& hint) {
    auto* button = new TBarButton(icon, this);
    button->setToolTip(HintWithKeys(hint, action));
    // The accessible name is the hint up to its first colon: "Read aloud: the selected..." becomes
    // "Read aloud". A hint without a colon stays whole.
    button->setAccessibleName(hint.section(':', 0, 0));
    button->setEnabled(action->isEnabled());
    // A button is there exactly while its command is.
    connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    GuardedConnect(button, &TBarButton::Activated, this,
                   "Something went wrong:", [this, button] { BarButtonClick(button); });
    GuardedConnect(button, &TBarButton::ArrowClicked, this,
                   "Something went wrong:", [this, button] { BarArrowClick(button); });
    Row->addWidget(button);
    // Only real buttons go into All, so Button and Buttons never give back a separator.
    All.push_back(button);
    return button;
}

void TIconBar::AddSeparator() {
    auto* separator = new TBarButton(biSeparator, this);
    Row->addWidget(separator);
}

QMenu* TIconBar::MakeColourMenu(bool highlight) {
    auto* menu = new QMenu(this);
    menu->setObjectName(highlight ? "BarHighlightMenu" : "BarColourMenu");
    const auto add = [&](const QString& caption, int tag) {
        QAction* item = menu->addAction(caption);
        item->setData(tag);
        GuardedConnect(item, &QAction::triggered, this,
                       "Something went wrong:", [this, highlight, tag] { BarColourChosen(highlight, tag); });
    };
    // Entries 1 to ColourCount come from the name tables, with the first letter capitalised. Tag 0
    // is kept for the "No" entry below the separator.
    for (int i = 1; i <= ColourCount; ++i) {
        QString word = QString::fromLatin1(highlight ? HighlightNames[i] : TextColourNames[i]);
        word[0] = word[0].toUpper();
        add(word, i);
    }
    menu->addSeparator();
    add(highlight ? "No Highlight" : "No Colour", 0);
    return menu;
}

TBarButton* TIconBar::Button(TBarIcon icon) const {
    // A linear search that returns the first match, or null for an icon that has no button.
    for (TBarButton* b : All)
        if (b->Icon() == icon) return b;
    return nullptr;
}

void TIconBar::ShowZoom(int percent) {
    Zoom->setText(QString::number(percent) + "%");
}

// The label and Reset button are reparented onto the bar after the zoom controls, behind a
// 24-pixel gap. With `under`, a column with stretches above and below centres the label and
// `under` vertically.
void TIconBar::PlaceToday(QLabel* label, QPushButton* reset, QWidget* under) {
    label->setParent(this);
    label->setToolTip("Words written today in this book: the scenes in Story and Unused Material, not notes");
    label->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    reset->setParent(this);
    reset->setFixedSize(64, ButtonHeight);
    reset->setToolTip("Start today's count again from zero");
    reset->setFocusPolicy(Qt::NoFocus);
    Row->addSpacing(24);
    if (under) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        column->addStretch(1);
        column->addWidget(label);
        column->addWidget(under);
        column->addStretch(1);
        under->setParent(this);
        Row->addLayout(column);
    } else {
        Row->addWidget(label);
    }
    Row->addSpacing(8);
    Row->addWidget(reset);
}

void TIconBar::BarButtonClick(const TBarButton* button) {
    using enum TActionId;
    // Indexed by TBarIcon: the first eight enumerators, biBold to biIndentFirst, have the values 0
    // to 7 in the same order as this table. For example, biCentre (3) maps to CentreItem. Only
    // those eight reach the default case, since every other icon has its own case.
    static const TActionId plain[] = {BoldItem,    ItalicItem, UnderlineItem, CentreItem,
                                      OutdentItem, IndentItem, NoIndentItem,  IndentFirstItem};
    switch (const TBarIcon icon = button->Icon()) {
    case biTextColour:
        emit Command(ColourAction(Colour));
        break;
    case biHighlight:
        emit Command(HighlightAction(Highlight));
        break;
    case biZoomOut:
        emit Command(ZoomOutItem);
        break;
    case biZoomIn:
        emit Command(ZoomInItem);
        break;
    case biSpeak:
        // The held-down look decides the command, so a second click while speaking stops the
        // reading.
        emit Command(button->Down() ? StopSpeakingItem : StartSpeakingItem);
        break;
    case biSeparator:
        break;
    default:
        emit Command(plain[icon]);
    }
}

void TIconBar::BarArrowClick(const TBarButton* button) {
    // Only the two swatch buttons raise ArrowClicked; any button but highlight gets the colour
    // menu.
    QMenu* menu = button->Icon() == biHighlight ? Menus[1] : Menus[0];
    // The menu opens 2 pixels below the button's bottom-left corner, in global coordinates.
    menu->popup(button->mapToGlobal(QPoint(0, button->height() + 2)));
}

void TIconBar::BarColourChosen(bool highlight, int tag) {
    // Worked example: choosing highlight 3 stores Highlight = 3 and shows HighlightRGB[3], and
    // later plain clicks emit HighlightAction(3). Tag 0 changes neither the stored index nor the
    // swatch, but its command is still emitted.
    if (tag > 0) {
        (highlight ? Highlight : Colour) = tag;
        Button(highlight ? biHighlight : biTextColour)
            ->SetSwatch(RGBColour(highlight ? HighlightRGB[tag] : TextColourRGB[tag]));
    }
    emit Command(highlight ? HighlightAction(tag) : ColourAction(tag));
}

bool TIconBar::eventFilter(QObject* watched, QEvent* event) {
    // ZoomLabelClick: back to the actual size.
    if (watched == Zoom && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        Zoom->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        Guarded("Something went wrong:", [this] { emit Command(TActionId::ActualSizeItem); });
        // Returning true keeps the handled release from reaching the label.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
