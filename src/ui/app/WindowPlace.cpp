#include "WindowPlace.h"

#include "base/QtEdge.h"
#include "settings/msSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>

using namespace aq;

QRect FitWindowRect(const TSavedPlace& saved, const QRect& workArea, int minWidth) {
    // 64-bit arithmetic: remembered values come from a file anyone can edit.
    int64_t left = saved.Left, top = saved.Top;
    int64_t width = std::max<int64_t>(std::min<int64_t>(saved.Width, workArea.width()), minWidth);
    int64_t height = std::min<int64_t>(saved.Height, int64_t(workArea.height()) - 40);
    height = std::max<int64_t>(height, 1);
    const int64_t right = int64_t(workArea.left()) + workArea.width();
    const int64_t bottom = int64_t(workArea.top()) + workArea.height();
    if (left + width > right) left = right - width;
    if (top + height + 40 > bottom) top = bottom - 40 - height;
    left = std::max<int64_t>(left, workArea.left());
    top = std::max<int64_t>(top, workArea.top());
    return QRect(int(left), int(top), int(width), int(height));
}

void RestoreWindowPlace(QWidget& window, const TAppSettings& s, int minWidth) {
    if (s.WindowWidth <= 0 || s.WindowHeight <= 0) {
        // No remembered place: the designed size, centred on the main screen.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(), window.size().boundedTo(screen->availableGeometry().size()));
            r.moveCenter(screen->availableGeometry().center());
            window.setGeometry(r);
        }
        return;
    }
    const TSavedPlace saved{s.WindowLeft, s.WindowTop, s.WindowWidth, s.WindowHeight};
    const auto middle = [](int32_t start, int32_t length) {
        return int(std::clamp<int64_t>(int64_t(start) + length / 2, INT32_MIN, INT32_MAX));
    };
    QScreen* screen =
        QGuiApplication::screenAt(QPoint(middle(saved.Left, saved.Width), middle(saved.Top, saved.Height)));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // Left and top are the frame's corner (see RememberWindowPlace): move()
    // places the frame, where setGeometry() would place the inside and leave
    // the title bar above a window that FitWindowRect put at the top.
    const QRect place = FitWindowRect(saved, screen->availableGeometry(), minWidth);
    window.resize(place.size());
    window.move(place.topLeft());
    if (s.WindowMaximized)
        Later(&window, "Could not place the window:", [&window] { window.showMaximized(); });
}

void RememberWindowPlace(const QWidget& window, TAppSettings& s) {
    const bool normal =
        !(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect r = normal ? window.geometry() : window.normalGeometry();
    // The frame's corner, so that the 40 pixels FitWindowRect keeps free are
    // the frame's room below the window and the title bar stays on the screen.
    const QPoint frame = r.topLeft() - (window.geometry().topLeft() - window.frameGeometry().topLeft());
    if (normal || r.width() > 0) {
        s.WindowLeft = frame.x();
        s.WindowTop = frame.y();
        s.WindowWidth = r.width();
        s.WindowHeight = r.height();
    }
    s.WindowMaximized = window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}
