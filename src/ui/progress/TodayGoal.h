// Today's words against the daily goal on the icon bar: "Today: N / goal" in
// the today label, a thin bar under it that fills as the writer types, and a
// check mark once the goal is met. The streak is in the label's tooltip, worked
// out when the tooltip is asked for, so typing costs no more than before.
// Without a goal the label is left as today's count has it.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class QLabel;
class QProgressBar;

namespace aq {
class TProgressTracker;
} // namespace aq

class TTodayGoal : public QObject {
    Q_OBJECT
public:
    TTodayGoal(aq::TProgressTracker& tracker, QLabel& label, QObject* parent = nullptr);

    // The thin bar (the window places it under the label).
    QProgressBar* Bar() const { return Progress; }
    // Today's count was just shown: words as it shows them, or no book open.
    void Show(bool bookOpen, int64_t words);
    // The label's tooltip as it stands.
    QString ToolTip() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    aq::TProgressTracker& Tracker;
    QLabel& Label;
    QProgressBar* Progress;
    QString PlainHint;
    bool WithGoal = false;
    int64_t Words = 0;
};
