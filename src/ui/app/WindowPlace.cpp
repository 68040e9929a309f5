#include "WindowPlace.h"

#include <algorithm>
#include <cstdint>

QRect FitWindowRect(const QRect& saved, const QRect& workArea, int minWidth) {
    // 64-bit arithmetic: remembered values come from a file anyone can edit.
    int64_t left = saved.left(), top = saved.top();
    int64_t width = std::max<int64_t>(std::min<int64_t>(saved.width(), workArea.width()), minWidth);
    int64_t height = std::min<int64_t>(saved.height(), int64_t(workArea.height()) - 40);
    height = std::max<int64_t>(height, 1);
    const int64_t right = int64_t(workArea.left()) + workArea.width();
    const int64_t bottom = int64_t(workArea.top()) + workArea.height();
    if (left + width > right) left = right - width;
    if (top + height + 40 > bottom) top = bottom - 40 - height;
    left = std::max<int64_t>(left, workArea.left());
    top = std::max<int64_t>(top, workArea.top());
    return QRect(int(left), int(top), int(width), int(height));
}
