/*
 * Switches the whole application between the style and palette it started with and Qt's Fusion
 * style with a dark palette. TThemeController records the starting style name and palette when it
 * is built, so it has to be built before anything paints the application dark. Apply asks the
 * Theme callback for the writer's choice each time, lets DarkWanted weigh it against the desktop
 * preference, and repaints and emits PageChanged only when darkness flips. The system scheme's
 * Changed signal runs Apply again.
 */
#include "Theme.h"

#include "SystemScheme.h"
#include "editor/StyledDisplay.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

using namespace aq;

// Base takes the dark page's paper and the text roles its ink, so plain widgets match the editors;
// Light, Midlight, Mid and Dark are shaded from the two fixed greys.
QPalette DarkWindowPalette() {
    const TPageColours page = DarkPage();
    const QColor paper = RGBColour(page.Paper), ink = RGBColour(page.Ink);
    const QColor window(0x2B, 0x2D, 0x30), button(0x35, 0x37, 0x3B), dim(0x80, 0x80, 0x80);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Base, paper);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, ink);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, ink);
    p.setColor(QPalette::BrightText, RGBColour(page.Text[1]));
    p.setColor(QPalette::Link, RGBColour(page.Text[2]));
    p.setColor(QPalette::Highlight, RGBColour(page.FoundBack));
    p.setColor(QPalette::HighlightedText, RGBColour(page.FoundInk));
    p.setColor(QPalette::Light, button.lighter(130));
    p.setColor(QPalette::Midlight, button.lighter(115));
    p.setColor(QPalette::Mid, window.darker(120));
    p.setColor(QPalette::Dark, window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    // Disabled text in every group role turns the same dim grey as placeholders, so greyed widgets
    // stand apart from the ink.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    return p;
}

TThemeController::TThemeController(std::function<int32_t()> theme, QObject* parent)
    : QObject(parent), Theme(std::move(theme)), Scheme(new TSystemScheme(this)),
      LightStyle(QApplication::style()->name()), LightWindow(QApplication::palette()) {
    connect(Scheme, &TSystemScheme::Changed, this, [this] { Apply(); });
}

TThemeController::~TThemeController() {
    if (Dark) Paint(false);
}

void TThemeController::Apply() {
    // Start returns at once after its first call, so calling Apply often still connects to the bus
    // only once.
    if (Theme() == thSystem) Scheme->Start(); // asked only of writers who follow the desktop
    const bool dark = DarkWanted(Theme(), Scheme->Preference());
    // Same darkness as now: no repaint and no PageChanged, even when the desktop preference itself
    // changed.
    if (dark == Dark) return;
    Dark = dark;
    Paint(dark);
    emit PageChanged();
}

void TThemeController::Paint(bool dark) {
    if (dark) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(DarkWindowPalette());
    } else {
        QApplication::setStyle(QStyleFactory::create(LightStyle));
        QApplication::setPalette(LightWindow);
    }
}
