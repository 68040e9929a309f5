// Where the main window goes on screen: the remembered rectangle fitted to the
// work area of the screen it was on, so that it is never off screen or too big.
#pragma once

#include <QRect>
#include <cstdint>

// A remembered place as the settings file gives it. Its numbers come from a
// file anyone can edit, so they need not make a QRect: a right edge beyond
// INT_MAX would overflow building one.
struct TSavedPlace {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// The rectangle to place a window remembered as `saved` on `workArea`.
QRect FitWindowRect(const TSavedPlace& saved, const QRect& workArea, int minWidth);

class QWidget;

namespace aq {
class TAppSettings;
} // namespace aq

// Puts the window where it was (when a place was remembered), fitted to the
// screen it was on; a remembered maximised window is maximised once shown.
void RestoreWindowPlace(QWidget& window, const aq::TAppSettings& settings, int minWidth);
// Remembers the window's place (its normal bounds when maximised) in the
// settings: the corner of its frame, title bar included, and the size inside.
void RememberWindowPlace(const QWidget& window, aq::TAppSettings& settings);
