#include "PaneCaption.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

constexpr int CornerGap = 4; // pixels between the caption's end and the corner button

} // namespace

TPaneCaption::TPaneCaption(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TPaneCaption::KeepClearOf(QWidget* corner) {
    Corner = corner;
    update();
}

// The width the text may take: up to the corner button when it stands beside the caption.
int TPaneCaption::Room() const {
    const QRect box = contentsRect();
    int right = box.right() + 1;
    if (Corner && Corner->isVisible() && Corner->parentWidget() == parentWidget()) {
        const QRect corner(mapFromParent(Corner->geometry().topLeft()), Corner->size());
        if (corner.top() < height() && corner.bottom() >= 0)
            right = std::min(right, corner.left() - CornerGap);
    }
    return std::max(0, right - box.left());
}

QString TPaneCaption::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, Room());
}

QSize TPaneCaption::minimumSizeHint() const {
    // Narrow panes cut the caption rather than grow for it.
    return {0, QLabel::minimumSizeHint().height()};
}

void TPaneCaption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect box = contentsRect();
    box.setWidth(Room());
    style()->drawItemText(&painter, box, int(Qt::AlignLeft | Qt::AlignVCenter), palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

bool TPaneCaption::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (ShownText() != text())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
