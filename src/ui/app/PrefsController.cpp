/*
 * Runs the Settings dialog and puts into effect only what changed. SettingsItemClick copies the
 * application and book settings, lets the dialog write into them on OK, saves, then compares each
 * group with its copy to choose which parts to refresh and which signals to emit.
 */
#include "PrefsController.h"

#include "OutlineIcons.h"
#include "PrefsForm.h"
#include "ViewSettingsController.h"
#include "WordCountController.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msProject.h"
#include "settings/msSettings.h"

#include <QWidget>
#include <tuple>

using namespace aq;

namespace {

// std::tie makes a tuple of references, so one comparison covers all six writing-aid settings.
auto WritingAids(const TAppSettings& s) {
    return std::tie(s.SpellAsYouType, s.GrammarCheck, s.AutoCorrect, s.SmartQuotes, s.SmartDashes,
                    s.SpellingLanguage);
}

} // namespace

TPrefsController::TPrefsController(const TPrefsParts& parts, QWidget* window)
    : QObject(window), P(parts), Dialog(new TPrefsForm(parts.Prompter, window)) {}

void TPrefsController::SettingsItemClick() {
    // Copies, not references: the dialog writes into P.Settings and the book, and these copies are
    // what the new values are compared with.
    const TAppSettings before = P.Settings;
    const TBookSettings bookBefore = P.Book.BookSettings();
    if (!Dialog->Execute(P.Settings, P.Book)) return;
    P.SaveSettings();

    // Only what changed is put into effect: a new font lays out every
    // paragraph of both editors again, new icons repaint the whole outline.
    const TAppSettings& now = P.Settings;
    const TBookSettings& book = P.Book.BookSettings();
    if (now.AutosaveSeconds != before.AutosaveSeconds) P.Life.AutosaveIntervalChanged();
    if (now.Paper != before.Paper || book.FontName != bookBefore.FontName ||
        book.FontSize != bookBefore.FontSize || book.LineSpacing != bookBefore.LineSpacing)
        P.View.ApplyAppearance();
    if (now.OverviewZoom != before.OverviewZoom) ApplyTreeZoom(P.Tree, now.OverviewZoom);
    if (now.DayStartHour != before.DayStartHour)
        P.Counts.DayStartHourChanged(before.DayStartHour); // and shows today's count
    else
        P.Counts.ShowToday(); // BelowZero may have changed
    if (WritingAids(now) != WritingAids(before)) emit WritingAidsChanged();
    if (now.Theme != before.Theme || now.FocusColumn != before.FocusColumn) emit LookChanged();
}
