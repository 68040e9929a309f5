// Where the main window goes on screen: the remembered rectangle fitted to the
// work area of the screen it was on, so that it is never off screen or too big.
#pragma once

#include <QRect>

// The rectangle to place a window remembered as `saved` on `workArea`.
QRect FitWindowRect(const QRect& saved, const QRect& workArea, int minWidth);
