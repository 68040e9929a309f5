// The word counts in status panel 0 and today's words with their Reset
// button, shown from the core's word tally; refreshed after edits, saves,
// another item shown, and once a minute (so the day rolls over by itself).
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

class IPrompter;
class QLabel;
class QPushButton;
class TCommandGate;
class TStatusPanels;

namespace aq {
class TAppSettings;
class TBookLifecycle;
class TWordTally;
} // namespace aq

class TWordCountController : public QObject {
    Q_OBJECT
public:
    TWordCountController(aq::TWordTally& tally, aq::TBookLifecycle& life, aq::TAppSettings& settings,
                         TStatusPanels& status, TCommandGate& gate, IPrompter& prompter,
                         QObject* parent = nullptr);

    // The label and button that show today's words (the window places them).
    QLabel* TodayLabel() const { return Label; }
    QPushButton* ResetButton() const { return Reset; }

    // Counts the whole book afresh, then shows.
    void ShowWordCounts();
    // Shows the kept counts in panel 0 and today's words.
    void DisplayWordCounts();
    void ShowToday();
    // Today's count as the label shows it (starting a new writing day when one has begun).
    int64_t TodayWords();
    void TodayResetClick();
    void TodayTimerTick();
    // The Settings dialog calls this once the day's start hour changed from oldHour.
    void DayStartHourChanged(int oldHour);
    // Where "now" comes from; tests put a clock of their own here.
    void SetClock(std::function<QDateTime()> clock) { Clock = std::move(clock); }

signals:
    // After Reset the writer goes back to the text.
    void ResetDone();
    // Today's count was just shown (words as shown), or emptied without a book.
    void TodayShown(bool bookOpen, qint64 words);

private:
    std::string TodayKey() const;

    aq::TWordTally& Tally;
    aq::TBookLifecycle& Life;
    aq::TAppSettings& Settings;
    TStatusPanels& Status;
    TCommandGate& Gate;
    IPrompter& Prompter;
    QLabel* Label;
    QPushButton* Reset;
    QTimer TodayTimer;
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
};
