/*
 * Closes the window once no input has been seen for the set number of minutes. An application-wide
 * event filter refreshes the activity time on keys, clicks, wheel and input-method events. The
 * 15-second timer also counts a moved cursor as activity. A close is asked for only when no modal
 * dialog is open and Held is false.
 */
#include "IdleClose.h"

#include "base/QtEdge.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

TIdleClose::TIdleClose(QWidget* window, std::function<int()> minutes, QObject* parent)
    : QObject(parent), Window(window), Minutes(std::move(minutes)) {
    MousePos = [] { return QCursor::pos(); };
    LastActivity = Clock();
    LastMouse = MousePos();
    IdleTimer.setInterval(15000);
    GuardedConnect(&IdleTimer, &QTimer::timeout, this, "Could not close:", [this] { IdleTimerTick(); });
    IdleTimer.start();
    qApp->installEventFilter(this);
}

bool TIdleClose::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        Touch();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TIdleClose::IdleTimerTick() {
    const QPoint mouse = MousePos();
    if (mouse != LastMouse) {
        LastMouse = mouse;
        Touch();
    }
    const int minutes = Minutes();
    // A value below 1, such as 0, turns the close off.
    if (minutes < 1) return;
    // For 10 minutes, 600 seconds must have passed; the widening keeps a large setting from
    // overflowing.
    if (LastActivity.secsTo(Clock()) < int64_t(minutes) * 60) return;
    if (QApplication::activeModalWidget() || Held()) return;
    IdleTimer.stop();
    Window->close();
    // A refused close (the writer chose to stay) waits another full period.
    IdleTimer.start();
    Touch();
}
