/*
 * Keeps status panel 0 and today's label and Reset button in step with the word tally and with
 * whether a book is open. A one-minute timer recounts the whole book, but skips ticks while a
 * command or a modal dialog runs. Reset goes through the command gate and a confirmation before it
 * clears today's count. Today's key is the writing day computed from the replaceable clock and the
 * configured start hour, so changing that hour moves the tally to a new day key.
 */
#include "WordCountController.h"

#include "base/CommandGate.h"
#include "base/Prompter.h"
#include "base/QtEdge.h"
#include "base/StatusPanels.h"
#include "base/UiHelpers.h"
#include "lifecycle/msBookLifecycle.h"
#include "lifecycle/msWordCounts.h"
#include "lifecycle/msWordTally.h"
#include "settings/msSettings.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using namespace aq;

namespace {
// 60,000 ms is one minute.
constexpr int TodayIntervalMs = 60'000;
} // namespace

TWordCountController::TWordCountController(TWordTally& tally, TBookLifecycle& life, TAppSettings& settings,
                                           TStatusPanels& status, TCommandGate& gate, IPrompter& prompter,
                                           QObject* parent)
    : QObject(parent), Tally(tally), Life(life), Settings(settings), Status(status), Gate(gate),
      Prompter(prompter) {
    Label = new QLabel;
    Label->setObjectName("TodayLabel");
    Reset = new QPushButton("Reset");
    Reset->setObjectName("TodayReset");
    Reset->setFocusPolicy(Qt::NoFocus);
    // Hidden until ShowToday finds an open book.
    Reset->hide();
    GuardedConnect(Reset, &QPushButton::clicked, this, "Could not reset today's count:", [this] {
        // Reset runs through Gate.Run, like the menu commands, instead of being called directly.
        Gate.Run("Could not reset today's count:", [this] { TodayResetClick(); });
    });
    TodayTimer.setInterval(TodayIntervalMs);
    GuardedConnect(&TodayTimer, &QTimer::timeout, this,
                   "Could not count today's words:", [this] { TodayTimerTick(); });
    TodayTimer.start();
}

std::string TWordCountController::TodayKey() const {
    return WritingDayKey(Clock(), Settings.DayStartHour);
}

void TWordCountController::ShowWordCounts() {
    Tally.Recount();
    DisplayWordCounts();
}

void TWordCountController::DisplayWordCounts() {
    // Without a book, panel 0 is emptied instead of keeping the last book's counts.
    Status.Show(0, Life.BookIsOpen() ? Q(Tally.StatusText()) : QString());
    ShowToday();
}

void TWordCountController::ShowToday() {
    if (!Life.BookIsOpen()) {
        Label->clear();
        Reset->hide();
        emit TodayShown(false, 0);
        return;
    }
    // TodayWords may start a new writing day on the tally when the key has moved on.
    const int64_t words = TodayWords();
    Label->setText(Q(TodayText(words)));
    Reset->show();
    emit TodayShown(true, words);
}

int64_t TWordCountController::TodayWords() {
    return Tally.Today(TodayKey(), Settings.BelowZero);
}

void TWordCountController::TodayResetClick() {
    if (!Life.BookIsOpen()) return;
    // The book is checked again after the question, because the confirmation's own event loop may
    // have let it close in the meantime.
    if (!Prompter.Confirm("Start today's word count again from zero?") || !Life.BookIsOpen()) return;
    Tally.ResetToday(TodayKey());
    DisplayWordCounts();
    emit ResetDone();
}

void TWordCountController::TodayTimerTick() {
    // Not inside a command or a dialog's own event loop; the next tick catches up.
    if (Gate.Busy() || QApplication::activeModalWidget()) return;
    // A full recount once a minute also settles anything the edits missed.
    ShowWordCounts();
}

void TWordCountController::DayStartHourChanged(int oldHour) {
    // The old key is built from the same clock with the old hour, so the tally can carry today's
    // count from that key to the new one.
    Tally.DayKeyChanged(WritingDayKey(Clock(), oldHour), TodayKey());
    ShowToday();
}
