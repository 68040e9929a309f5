#include "OutlineIcons.h"

#include "OutlineTree.h"
#include "base/UiHelpers.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>

namespace {

// Draws on the 16 by 16 design grid scaled to the icon's size: a design
// coordinate v is pixel round(v x size / 16), and outlines are one pen of
// round(size / 16) pixels (at least 1) laid inside the shape's pixels.
class TIconPainter {
public:
    TIconPainter(QPainter& painter, int size)
        : P(painter), Size(size), Pen(std::max(1, RoundEven(size / 16.0))) {}

    double Map(int v) const { return RoundEven(v * Size / 16.0); }

    // rect (left, top, right, bottom): the outline covers the pixels from left
    // to right - 1, as a pen rectangle does.
    void Rect(int l, int t, int r, int b, QRgb pen, QRgb fill) const {
        Use(pen, fill);
        P.drawRect(Inner(l, t, r, b));
    }
    void Ellipse(int l, int t, int r, int b, QRgb pen, QRgb fill) const {
        Use(pen, fill);
        P.drawEllipse(Inner(l, t, r, b));
    }
    // A line of the pen from (x1, y1) towards (x2, y2), along a row or a column.
    void Line(int x1, int y1, int x2, int y2, QRgb colour) const {
        P.setPen(QPen(QColor(colour), Pen, Qt::SolidLine, Qt::FlatCap));
        const double half = Pen / 2.0;
        if (y1 == y2)
            P.drawLine(QLineF(Map(x1), Map(y1) + half, Map(x2), Map(y2) + half));
        else
            P.drawLine(QLineF(Map(x1) + half, Map(y1), Map(x2) + half, Map(y2)));
    }
    void Polygon(std::initializer_list<QPoint> points, QRgb pen, QRgb fill) const {
        Use(pen, fill);
        QPolygonF shape;
        const double half = Pen / 2.0;
        for (const QPoint& p : points)
            shape << QPointF(Map(p.x()) + half, Map(p.y()) + half);
        P.drawPolygon(shape);
    }
    void Folder(QRgb back, QRgb front, QRgb outline) const {
        Polygon({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}, outline, back);
        Rect(1, 6, 15, 14, outline, front);
    }

private:
    void Use(QRgb pen, QRgb fill) const {
        P.setPen(QPen(QColor(pen), Pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        P.setBrush(QColor(fill));
    }
    QRectF Inner(int l, int t, int r, int b) const {
        const double half = Pen / 2.0;
        return QRectF(QPointF(Map(l) + half, Map(t) + half), QPointF(Map(r) - half, Map(b) - half));
    }

    QPainter& P;
    int Size;
    int Pen;
};

constexpr QRgb White = 0xFFFFFF;

} // namespace

int OutlineIconSize(int treePercent) {
    return std::max(1, RoundEven(treePercent * 16 / 100.0));
}

QPixmap DrawOutlineIcon(int index, int size, qreal pixelRatio) {
    QPixmap pixmap(QSize(RoundEven(size * pixelRatio), RoundEven(size * pixelRatio)));
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const TIconPainter d(painter, size);
    switch (index) {
    case 0: // chapter: a book
        d.Rect(2, 1, 14, 15, 0x1E3C78, 0x3C6EBE);
        d.Line(4, 1, 4, 15, 0x1E3C78);
        d.Line(6, 4, 12, 4, White);
        break;
    case 1: // scene: a page
        d.Rect(3, 1, 14, 15, 0x787878, White);
        for (int y : {4, 7, 10})
            d.Line(5, y, 12, y, 0x969696);
        break;
    case 2: // Research Notes
        d.Folder(0x288250, 0x46AA6E, 0x195A37);
        break;
    case 3: // research note
        d.Rect(2, 2, 14, 14, 0xBE9600, 0xFFD73C);
        for (int y : {5, 8, 11})
            d.Line(4, y, 11, y, 0xA07800);
        break;
    case 4: // Unused Material
        d.Folder(0x828282, 0xAAAAAA, 0x5A5A5A);
        break;
    case 5: // Story
        d.Folder(0x2850A0, 0x4678C8, 0x19326E);
        break;
    case 6: // research folder
        d.Folder(0xD7AA1E, 0xFAD246, 0xA07800);
        break;
    case 7: // part: a bookmark
        d.Polygon({{4, 1}, {12, 1}, {12, 15}, {8, 11}, {4, 15}}, 0x6E141E, 0xAF2332);
        d.Line(6, 3, 6, 11, 0xE17882);
        break;
    default: // picture: a frame with a sun over hills
        d.Rect(1, 2, 15, 14, 0x5A5A5A, 0x96C8F0);
        d.Ellipse(9, 4, 13, 8, 0xF0BE28, 0xFAD23C);
        d.Polygon({{2, 13}, {6, 7}, {9, 10}, {11, 9}, {14, 13}}, 0x32823C, 0x46A050);
        break;
    }
    return pixmap;
}

std::vector<QIcon> MakeIcons(int treePercent, qreal screenRatio) {
    const int size = OutlineIconSize(treePercent);
    std::vector<QIcon> icons;
    for (int index = 0; index <= 8; ++index) {
        QIcon icon;
        for (qreal ratio : {1.0, 2.0})
            icon.addPixmap(DrawOutlineIcon(index, size, ratio));
        if (screenRatio != 1.0 && screenRatio != 2.0)
            icon.addPixmap(DrawOutlineIcon(index, size, screenRatio));
        icons.push_back(icon);
    }
    return icons;
}

void ApplyTreeZoom(TOutlineTree& tree, int treePercent) {
    // At 100 % the platform's own outline font; otherwise that size scaled.
    QFont font = QApplication::font(&tree);
    if (treePercent != 100)
        font.setPointSize(std::max(1, RoundEven(font.pointSizeF() * treePercent / 100.0)));
    tree.setFont(font);
    // The expand signs sit in the indentation: they grow with it.
    const int indent = tree.style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, &tree);
    tree.setIndentation(RoundEven(indent * treePercent / 100.0));
    const int size = OutlineIconSize(treePercent);
    tree.setIconSize(QSize(size, size));
    tree.SetIcons(MakeIcons(treePercent, tree.devicePixelRatioF()));
    tree.viewport()->update();
}
