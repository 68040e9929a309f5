/*
 * Builds the Progress dialog and redraws it from the tracker on demand. Refresh draws the chart
 * and then the figures; each asks the tracker for today's record through the TodayWords callback,
 * so unsaved words typed today are counted. The figure labels are made from FigureNames and later
 * found again by the object name "Figure" plus the name, which ties the constructor, ShowFigures
 * and Figure together. Goals edited in the group box reach the tracker only through SetGoalsClick,
 * which then redraws and emits GoalsChanged.
 */
#include "ProgressUnit.h"

#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "lifecycle/msWordCounts.h"
#include "progress/msProgressStats.h"
#include "progress/msProgressTracker.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

using namespace aq;

namespace {

// The range combo's entries in order; each entry carries its day count as item data, which
// RangeDays reads back and SetRangeDays searches for.
const int RangeChoices[] = {30, 90, 365};
// With more days than this the dates under the bars would run into each other;
// the chart's title gives the range instead.
constexpr int MostLabelledDays = 31;

// Each pair is the label's object-name suffix and its caption. ShowFigures looks labels up by the
// same suffixes, so a name it sets must appear here.
const char* const FigureNames[][2] = {
    {"Streak", "Streak:"},          {"Best", "Best streak:"}, {"Week", "This week:"},
    {"Month", "This month:"},       {"Total", "Total:"},      {"Pace", "Present pace:"},
    {"Needed", "By the deadline:"},
};

// Only exactly one takes the singular: 1 gives "1 word", 0 gives "0 words".
QString Words(int64_t words) {
    return Q(GroupedNumber(words)) + (words == 1 ? " word" : " words");
}

QString LongDate(const QDate& date) {
    return QLocale().toString(date, "d MMMM yyyy");
}

} // namespace

TProgressForm::TProgressForm(TProgressTracker& tracker, std::function<int64_t()> todayWords, QWidget* parent)
    : QDialog(parent), Tracker(tracker), TodayWords(std::move(todayWords)) {
    setObjectName("ProgressForm");
    setWindowTitle("Progress");
    auto* column = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Words written each day over the"));
    Range = new QComboBox(this);
    Range->setObjectName("RangeCombo");
    for (int days : RangeChoices)
        Range->addItem(QString("last %1 days").arg(days), days);
    top->addWidget(Range);
    top->addStretch(1);
    column->addLayout(top);

    Chart = new QChart;
    Chart->legend()->setAlignment(Qt::AlignBottom);
    Chart->setMargins(QMargins(4, 4, 4, 4));
    View = new QChartView(Chart, this);
    View->setObjectName("ProgressChart");
    View->setRenderHint(QPainter::Antialiasing);
    View->setMinimumSize(480, 240);
    column->addWidget(View, 1);

    auto* lower = new QHBoxLayout;
    auto* figures = new QFormLayout;
    for (const auto& [name, caption] : FigureNames) {
        auto* value = new QLabel(this);
        value->setObjectName(QString("Figure") + name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        figures->addRow(caption, value);
    }
    lower->addLayout(figures, 1);

    auto* goals = new QGroupBox("Goals", this);
    auto* goalForm = new QFormLayout(goals);
    Daily = new QSpinBox(goals);
    Daily->setObjectName("DailyGoalBox");
    Daily->setRange(0, MaxDailyGoal);
    Daily->setSingleStep(50);
    Daily->setSpecialValueText("None");
    Daily->setSuffix(" words");
    goalForm->addRow("Words a day:", Daily);
    Target = new QSpinBox(goals);
    Target->setObjectName("TargetBox");
    Target->setRange(0, int(MaxTarget));
    Target->setSingleStep(1000);
    Target->setSpecialValueText("None");
    Target->setSuffix(" words");
    Target->setGroupSeparatorShown(true);
    goalForm->addRow("The book's target:", Target);
    auto* deadlineRow = new QHBoxLayout;
    HasDeadline = new QCheckBox(goals);
    HasDeadline->setObjectName("DeadlineCheck");
    Deadline = new QDateEdit(goals);
    Deadline->setObjectName("DeadlineBox");
    Deadline->setCalendarPopup(true);
    Deadline->setDisplayFormat("yyyy-MM-dd");
    deadlineRow->addWidget(HasDeadline);
    deadlineRow->addWidget(Deadline, 1);
    goalForm->addRow("Deadline:", deadlineRow);
    auto* set = new QPushButton("Set Goals", goals);
    set->setObjectName("SetGoalsButton");
    goalForm->addRow(set);
    lower->addWidget(goals);
    column->addLayout(lower);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    column->addWidget(buttons);

    const char* const failed = "Could not show the progress:";
    // Changing the range redraws everything. The check box only enables the date box; nothing is
    // stored until Set Goals is clicked.
    GuardedConnect(Range, &QComboBox::currentIndexChanged, this, failed, [this] { Refresh(); });
    GuardedConnect(HasDeadline, &QCheckBox::toggled, this, failed,
                   [this](bool on) { Deadline->setEnabled(on); });
    GuardedConnect(set, &QPushButton::clicked, this, "Could not set the goals:", [this] { SetGoalsClick(); });
    // Close hides the dialog rather than destroying it, so Execute can show the same window again.
    GuardedConnect(buttons, &QDialogButtonBox::rejected, this, failed, [this] { hide(); });
    resize(760, 560);
}

int TProgressForm::RangeDays() const {
    return Range->currentData().toInt();
}

void TProgressForm::SetRangeDays(int days) {
    // findData gives -1 for a count that is not offered, which max turns into the first entry:
    // SetRangeDays(60) selects 30 days. A real change of index also fires currentIndexChanged and
    // so a Refresh.
    Range->setCurrentIndex(std::max(0, Range->findData(days)));
}

void TProgressForm::Execute() {
    FillGoals();
    Refresh();
    show();
    raise();
    activateWindow();
}

void TProgressForm::FillGoals() {
    const TProgressGoals& goals = Tracker.Goals();
    Daily->setValue(goals.Daily);
    Target->setValue(int(goals.Target));
    HasDeadline->setChecked(goals.Deadline.isValid());
    // With no deadline the box is still filled, six months from now, but left disabled and
    // unchecked.
    Deadline->setDate(goals.Deadline.isValid() ? goals.Deadline : QDate::currentDate().addMonths(6));
    Deadline->setEnabled(goals.Deadline.isValid());
}

void TProgressForm::SetGoalsClick() {
    Tracker.SetGoals(
        {Daily->value(), Target->value(), HasDeadline->isChecked() ? Deadline->date() : QDate()});
    Refresh();
    emit GoalsChanged();
}

void TProgressForm::Refresh() {
    DrawChart();
    ShowFigures();
}

void TProgressForm::DrawChart() {
    const TProgressDay today = Tracker.Today(TodayWords());
    const int days = RangeDays();
    // The range ends on the tracker's day for today, or the system date if that is invalid. It
    // starts days-1 earlier so both ends count: 30 days ending 31 March start on 2 March.
    const QDate last = today.Date.isValid() ? today.Date : QDate::currentDate();
    const QDate first = last.addDays(1 - days);
    const std::vector<TProgressDay> series = ProgressSeries(Tracker.History(), today, first, last);

    // removeAllSeries deletes the old series, so BarSeries and Goals are replaced on each draw.
    // removeAxis only detaches an axis, so each one is deleted here.
    Chart->removeAllSeries();
    for (QAbstractAxis* axis : Chart->axes()) {
        Chart->removeAxis(axis);
        delete axis;
    }
    auto* words = new QBarSet("Words written");
    words->setColor(QColor(74, 123, 208));
    Goals = new QLineSeries;
    Goals->setName("Daily goal");
    Goals->setPen(QPen(QColor(58, 154, 74), 2));
    QStringList categories;
    QList<qreal> values;
    QList<QPointF> goalPoints;
    values.reserve(qsizetype(series.size()));
    // low starts at 0 and drops only for a day with negative words, so such bars stay inside the
    // axis. Goals are never negative candidates.
    double high = 0, low = 0;
    for (size_t i = 0; i < series.size(); ++i) {
        const TProgressDay& day = series[i];
        values.append(qreal(day.Words));
        // The goal line's x is the bar's index, so its points sit over the category positions of
        // the bars.
        goalPoints.append(QPointF(qreal(i), qreal(day.Goal)));
        categories.append(QLocale().toString(day.Date, "d MMM"));
        high = std::max({high, double(day.Words), double(day.Goal)});
        low = std::min(low, double(day.Words));
    }
    words->append(values);
    Goals->replace(goalPoints);
    BarSeries = new QBarSeries;
    BarSeries->setBarWidth(0.8);
    BarSeries->append(words);
    Chart->addSeries(BarSeries);
    Chart->addSeries(Goals);

    auto* x = new QBarCategoryAxis;
    x->append(categories);
    // Past 31 days the labels are hidden and only the title names the range.
    x->setLabelsVisible(days <= MostLabelledDays);
    x->setGridLineVisible(false);
    if (days <= MostLabelledDays) x->setLabelsAngle(-90);
    auto* y = new QValueAxis;
    // The axis gets 10% headroom over the tallest bar or goal. When every value is zero it shows 0
    // to 100 instead of an empty range.
    y->setRange(low, high > 0 ? high * 1.1 : 100);
    y->applyNiceNumbers();
    y->setLabelFormat("%d");
    Chart->addAxis(x, Qt::AlignBottom);
    Chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s :
         {static_cast<QAbstractSeries*>(BarSeries), static_cast<QAbstractSeries*>(Goals)}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    Chart->setTitle(LongDate(first) + " to " + LongDate(last));
}

QString TProgressForm::Figure(const QString& name) const {
    // An unknown name gives an empty string rather than failing.
    const auto* label = findChild<QLabel*>("Figure" + name);
    return label ? label->text() : QString();
}

void TProgressForm::ShowFigures() {
    const TProgressDay today = Tracker.Today(TodayWords());
    // The week figure starts on the locale's first day of the week.
    const TProgressStats s = ComputeProgressStats(Tracker.History(), today, QLocale().firstDayOfWeek());
    const auto set = [this](const char* name, const QString& text) {
        findChild<QLabel*>(QString("Figure") + name)->setText(text);
    };
    set("Streak", Q(DaysText(s.Streak)));
    set("Best", Q(DaysText(s.BestStreak)));
    set("Week", Words(s.Week));
    set("Month", Words(s.Month));
    set("Total", s.Target > 0 ? Q(GroupedNumber(s.Total)) + " of " + Words(s.Target) : Words(s.Total));
    const QString pace =
        Words(std::llround(s.Pace)) + " a day over the last " + QString::number(PaceDays) + " days";
    // A reached target takes precedence over any projected date.
    if (s.Target > 0 && s.Total >= s.Target)
        set("Pace", pace + "; the target is reached");
    else if (s.ProjectedDate)
        set("Pace", pace + "; the target on " + LongDate(*s.ProjectedDate));
    else
        set("Pace", pace);
    // When no daily figure is given although both a target and a deadline are set, the deadline is
    // reported as passed. Without both, the label asks for them.
    if (s.WordsPerDayNeeded)
        set("Needed", Words(*s.WordsPerDayNeeded) + " a day until " + LongDate(s.Deadline));
    else if (s.Target > 0 && s.Deadline.isValid())
        set("Needed", "The deadline has passed");
    else
        set("Needed", "Set a target and a deadline");
}
