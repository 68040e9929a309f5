/*
 * Shows today's words against the daily goal. Show sets the label text and a thin progress bar,
 * and keeps the count and whether a goal applies. The event filter then rebuilds the label's
 * tooltip, with the streak, only when the label asks for a tooltip.
 */
#include "TodayGoal.h"

#include "base/UiHelpers.h"
#include "progress/msProgressStats.h"
#include "progress/msProgressTracker.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <algorithm>

using namespace aq;

namespace {

constexpr int BarPixels = 3;

QString BarStyle(bool met) {
    // Blue while under way, green once met: the quiet mark beside the tick.
    return QString("QProgressBar { border: none; background: palette(midlight); }"
                   "QProgressBar::chunk { background: %1; }")
        .arg(met ? "#3a9a4a" : "#4a7bd0");
}

} // namespace

TTodayGoal::TTodayGoal(TProgressTracker& tracker, QLabel& label, QObject* parent)
    : QObject(parent), Tracker(tracker), Label(label), PlainHint(label.toolTip()) {
    Progress = new QProgressBar;
    Progress->setObjectName("TodayGoalBar");
    Progress->setTextVisible(false);
    Progress->setFixedHeight(BarPixels);
    Progress->setStyleSheet(BarStyle(false));
    Progress->hide();
    Label.installEventFilter(this);
}

void TTodayGoal::Show(bool bookOpen, int64_t words) {
    // If the label had no tooltip at construction, one set on it later is taken here instead.
    if (PlainHint.isEmpty()) PlainHint = Label.toolTip();
    const int32_t goal = Tracker.Goals().Daily;
    WithGoal = bookOpen && goal > 0;
    Words = words;
    Progress->setVisible(WithGoal);
    if (!WithGoal) {
        Label.setToolTip(PlainHint);
        return;
    }
    Label.setText(Q(TodayGoalText(words, goal)));
    const bool met = words >= goal;
    Progress->setRange(0, goal);
    // The bar never goes past its range: 1200 words against a goal of 1000 shows 1000, and a
    // negative count shows 0.
    Progress->setValue(int(std::clamp<int64_t>(words, 0, goal)));
    // The stylesheet is set again only when the met state flips, kept as the bar's "met" property.
    // Before that property is set it reads false, which matches the constructor's style.
    if (met != Progress->property("met").toBool()) {
        Progress->setProperty("met", met);
        Progress->setStyleSheet(BarStyle(met));
    }
}

QString TTodayGoal::ToolTip() const {
    if (!WithGoal) return PlainHint;
    const TProgressStats stats =
        ComputeProgressStats(Tracker.History(), Tracker.Today(Words), QLocale().firstDayOfWeek());
    return PlainHint + "\nStreak: " + Q(DaysText(stats.Streak)) + " (best " + Q(DaysText(stats.BestStreak)) +
           ")";
}

bool TTodayGoal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Label && event->type() == QEvent::ToolTip) Label.setToolTip(ToolTip());
    // Returning false lets the label go on to show the tooltip just set.
    return false;
}
