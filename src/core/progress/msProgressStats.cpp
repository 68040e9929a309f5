#include "msProgressStats.h"

#include "lifecycle/msWordCounts.h"

#include <cmath>

namespace aq {

namespace {

// Words of the recorded days from first to last (both included); today is never
// among them, as the caller gives it as it stands.
int64_t WordsBetween(const TProgressHistory& history, const QDate& first, const QDate& last) {
    int64_t words = 0;
    for (auto at = history.Days.lower_bound(first); at != history.Days.end() && at->first <= last; ++at)
        words += at->second.Words;
    return words;
}

int64_t CeilDiv(int64_t words, double perDay) {
    return int64_t(std::ceil(double(words) / perDay));
}

} // namespace

bool MetGoal(const TProgressDay& day) {
    return day.Goal > 0 && day.Words >= day.Goal;
}

std::vector<TProgressDay> ProgressSeries(const TProgressHistory& history, const TProgressDay& today,
                                         const QDate& first, const QDate& last) {
    std::vector<TProgressDay> series;
    if (!first.isValid() || !last.isValid() || first > last) return series;
    series.reserve(size_t(first.daysTo(last) + 1));
    // What an unrecorded day carries over: the day recorded before the range.
    TProgressDay carried;
    if (auto before = history.Days.lower_bound(first); before != history.Days.begin())
        carried = (--before)->second;
    auto next = history.Days.lower_bound(first);
    for (QDate date = first; date <= last; date = date.addDays(1)) {
        while (next != history.Days.end() && next->first < date)
            ++next;
        if (date == today.Date) {
            carried = today;
        } else if (next != history.Days.end() && next->first == date) {
            carried = next->second;
        } else {
            carried.Date = date;
            carried.Words = 0;
        }
        series.push_back(carried);
    }
    return series;
}

TProgressStats ComputeProgressStats(const TProgressHistory& history, const TProgressDay& today,
                                    Qt::DayOfWeek firstDayOfWeek) {
    TProgressStats stats;
    stats.Today = today.Words;
    stats.DailyGoal = history.Goals.Daily;
    stats.Total = today.Total;
    stats.Target = history.Goals.Target;
    stats.Deadline = history.Goals.Deadline;
    if (!today.Date.isValid()) return stats;
    const QDate yesterday = today.Date.addDays(-1);

    // Runs of met goals over the recorded days before today, then today.
    int run = 0;
    QDate previous;
    for (auto at = history.Days.begin(); at != history.Days.end() && at->first <= yesterday; ++at) {
        const bool follows = previous.isValid() && previous.addDays(1) == at->first;
        run = MetGoal(at->second) ? (follows ? run + 1 : 1) : 0;
        previous = at->first;
        stats.BestStreak = std::max(stats.BestStreak, run);
    }
    // The run reaches today only when it ended yesterday; an unmet today does
    // not break it while the day lasts.
    stats.Streak = previous == yesterday ? run : 0;
    if (MetGoal(today)) ++stats.Streak;
    stats.BestStreak = std::max(stats.BestStreak, stats.Streak);

    const int intoWeek = (int(today.Date.dayOfWeek()) - int(firstDayOfWeek) + 7) % 7;
    stats.Week = WordsBetween(history, today.Date.addDays(-intoWeek), yesterday) + today.Words;
    stats.Month =
        WordsBetween(history, QDate(today.Date.year(), today.Date.month(), 1), yesterday) + today.Words;

    stats.Pace = double(WordsBetween(history, today.Date.addDays(-PaceDays), yesterday)) / PaceDays;
    const int64_t remaining = stats.Target - stats.Total;
    if (stats.Target > 0 && remaining > 0 && stats.Pace > 0) {
        const int64_t days = CeilDiv(remaining, stats.Pace);
        // A pace of a word a fortnight would name a date beyond any calendar.
        if (days <= 3'650'000) stats.ProjectedDate = today.Date.addDays(days);
    }
    if (stats.Target > 0 && stats.Deadline.isValid()) {
        const int64_t daysLeft = today.Date.daysTo(stats.Deadline) + 1;
        if (remaining <= 0)
            stats.WordsPerDayNeeded = 0;
        else if (daysLeft > 0)
            stats.WordsPerDayNeeded = CeilDiv(remaining, double(daysLeft));
    }
    return stats;
}

std::string TodayGoalText(int64_t words, int32_t goal) {
    if (goal <= 0) return TodayText(words);
    const std::string count = words < 0 ? "\u2212" + GroupedNumber(words).substr(1) : GroupedNumber(words);
    return "Today: " + count + " / " + GroupedNumber(goal) + (words >= goal ? " \u2713" : "");
}

std::string DaysText(int64_t days) {
    return std::to_string(days) + (days == 1 ? " day" : " days");
}

} // namespace aq
