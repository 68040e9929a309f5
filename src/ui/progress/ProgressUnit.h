// Book > Progress...: words written per day over the last 30, 90 or 365 days
// as a bar chart with each day's goal as a line, the streaks, the week and the
// month, the book's total against its target with the date it would be reached
// at the present pace, and the words a day a deadline still asks for. The
// goals are set here. Only the days shown are charted, so ten years of record
// open as quickly as a month.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QBarSeries;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineSeries;
class QSpinBox;

namespace aq {
class TProgressTracker;
} // namespace aq

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    // todayWords: today's count as the today label shows it now.
    TProgressForm(aq::TProgressTracker& tracker, std::function<int64_t()> todayWords,
                  QWidget* parent = nullptr);

    // Fills the goals from the book and shows the window (raised when shown already).
    void Execute();
    // Draws the chart and the figures afresh.
    void Refresh();
    // Days charted: 30, 90 or 365.
    int RangeDays() const;
    void SetRangeDays(int days);
    // The goals as entered, kept in the book (saved with its next save).
    void SetGoalsClick();

    // For tests: the chart's series, and a figure's label by its name
    // ("Streak", "Best", "Week", "Month", "Total", "Pace", "Needed").
    QBarSeries* Bars() const { return BarSeries; }
    QLineSeries* GoalLine() const { return Goals; }
    QString Figure(const QString& name) const;
    QSpinBox* DailyBox() const { return Daily; }
    QSpinBox* TargetBox() const { return Target; }
    QCheckBox* DeadlineCheck() const { return HasDeadline; }
    QDateEdit* DeadlineBox() const { return Deadline; }

signals:
    // New goals were set (the today label shows them).
    void GoalsChanged();

private:
    void FillGoals();
    void DrawChart();
    void ShowFigures();

    aq::TProgressTracker& Tracker;
    std::function<int64_t()> TodayWords;
    QComboBox* Range;
    QChart* Chart;
    QChartView* View;
    QBarSeries* BarSeries = nullptr;
    QLineSeries* Goals = nullptr;
    QSpinBox* Daily;
    QSpinBox* Target;
    QCheckBox* HasDeadline;
    QDateEdit* Deadline;
};
