// The figures drawn from the record of writing days: the streak, the week and
// the month, the pace and when the target would be reached at it, and the
// words a day the deadline still asks for. Today is given as it stands (its
// words as today's count shows them now), over whatever the record holds for it.
#pragma once

#include "msProgressFile.h"

#include <optional>
#include <vector>

namespace aq {

// Days whose words the pace averages: the days before today, so that a day
// still being written does not pull the pace down each morning.
constexpr int PaceDays = 14;

// Whether a day met its goal: a goal in force and at least that many words.
bool MetGoal(const TProgressDay& day);

// Every day from first to last (both included), oldest first: recorded days as
// recorded, today as given, and days without a line as no words with the total
// and goal of the day recorded before them.
std::vector<TProgressDay> ProgressSeries(const TProgressHistory& history, const TProgressDay& today,
                                         const QDate& first, const QDate& last);

struct TProgressStats {
    int64_t Today = 0;
    int32_t DailyGoal = 0;
    int Streak = 0;     // days in a row that met their goal, up to today (today once met)
    int BestStreak = 0; // the longest such run ever
    int64_t Week = 0;   // words since the week began (weeks start on firstDayOfWeek)
    int64_t Month = 0;  // words since the first of the month
    int64_t Total = 0;
    int64_t Target = 0;
    QDate Deadline;
    double Pace = 0;                          // mean words a day over the PaceDays before today
    std::optional<QDate> ProjectedDate;       // when the target is reached at that pace
    std::optional<int64_t> WordsPerDayNeeded; // to reach the target by the deadline, today included
};

TProgressStats ComputeProgressStats(const TProgressHistory& history, const TProgressDay& today,
                                    Qt::DayOfWeek firstDayOfWeek);

// The today label with a daily goal: "Today: 812 / 750" (the count written as
// today's count writes it), then a check mark once the goal is met. Without a
// goal it is today's count's own text.
std::string TodayGoalText(int64_t words, int32_t goal);
// "3 days", "1 day".
std::string DaysText(int64_t days);

} // namespace aq
