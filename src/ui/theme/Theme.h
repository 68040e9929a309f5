// The window's colours: light (the system's own style and palette, as the
// window always looked) or dark (Qt's Fusion style with a dark palette for the
// whole window, and the dark page in the editors), chosen in Settings as
// "Light", "Dark" or "Same as the system". The last follows the desktop's
// preference while the window runs.
#pragma once

#include "theme/msPageColours.h"

#include <QObject>
#include <QPalette>
#include <QString>
#include <functional>

class TSystemScheme;

// Fusion's colours for the dark window, around the dark page's paper and ink.
QPalette DarkWindowPalette();

class TThemeController : public QObject {
    Q_OBJECT
public:
    // theme() gives the writer's choice (TTheme) as the settings hold it.
    TThemeController(std::function<int32_t()> theme, QObject* parent = nullptr);
    // A dark window gives the application its light colours back.
    ~TThemeController() override;

    // Puts the choice into effect; PageChanged tells when the page turned.
    void Apply();
    bool DarkPage() const { return Dark; }
    TSystemScheme& System() { return *Scheme; }

signals:
    // The editors' page turned dark or light: their colours are to be set again.
    void PageChanged();

private:
    void Paint(bool dark);

    std::function<int32_t()> Theme;
    TSystemScheme* Scheme;
    QString LightStyle;   // the style the window started with
    QPalette LightWindow; // and its palette
    bool Dark = false;
};
