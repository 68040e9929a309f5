// aqtool goal and stats: the book's writing goals and the figures of its
// record of writing days, as the Progress window shows them.
#include "CliArgs.h"
#include "Commands.h"
#include "lifecycle/msWordCounts.h"
#include "lifecycle/msWordTally.h"
#include "model/msBookLock.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "progress/msProgressStats.h"
#include "progress/msProgressTracker.h"
#include "settings/msSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <charconv>
#include <iostream>

using namespace aq;

namespace {

// The largest --days accepted, which is 100 years of 365 days.
constexpr int64_t MostDays = 36'500;

int64_t WholeOption(const TArgs& args, const std::string& option, int64_t low, int64_t high,
                    const std::string& what) {
    const std::string text = args.Value(option);
    int64_t value = 0;
    // from_chars must use up the whole text. "12x" is refused because it stops at the x, and " 12"
    // and "+12" are refused because it takes no space or plus sign. A value too large for int64_t
    // is refused through its error code, and "-5" falls below a low of 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high)
        throw EUsage(option + " wants " + what + " from " + GroupedNumber(low) + " to " +
                     GroupedNumber(high) + ", not \"" + text + "\"");
    return value;
}

std::string WordsOrNone(int64_t words) {
    // Zero or less is shown as "none".
    return words > 0 ? GroupedNumber(words) + " words" : "none";
}

void PrintGoals(const TProgressGoals& goals) {
    std::cout << "Daily goal: " << WordsOrNone(goals.Daily) << "\n"
              << "Target: " << WordsOrNone(goals.Target) << "\n"
              << "Deadline: " << (goals.Deadline.isValid() ? DayKeyOf(goals.Deadline) : "none") << "\n";
}

void PrintWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings)
        std::cerr << warning << "\n";
}

// The book's record with its goals changed, written while the book is held for changes.
void ChangeGoals(const std::string& book, const TArgs& args) {
    TMsProject project;
    // The lock is held until the function returns, across the read and the write.
    const TBookLock lock = OpenBookForChanges(project, book, args.Has("--force"));
    std::vector<std::string> warnings;
    TProgressRead read = ReadProgressFolder(project.Folder(), warnings);
    // Warnings are printed before any refusal, so the reason the record could not be read is
    // shown.
    PrintWarnings(warnings);
    if (read.Unusable)
        throw EMsProject("The goals were not set: " + std::string(ProgressFileName) + " could not be read");
    TProgressGoals& goals = read.History.Goals;
    // Only the options given change a goal. The others keep their recorded values.
    if (args.Values.count("--daily"))
        goals.Daily = int32_t(WholeOption(args, "--daily", 0, MaxDailyGoal, "a number of words a day"));
    if (args.Values.count("--target"))
        goals.Target = WholeOption(args, "--target", 0, MaxTarget, "a number of words");
    if (args.Values.count("--deadline")) {
        const std::string value = args.Value("--deadline");
        // "none" clears the deadline. A text ParseDayKey cannot read gives a null date and is
        // refused before anything is written.
        goals.Deadline = value == "none" ? QDate() : ParseDayKey(value);
        if (value != "none" && goals.Deadline.isNull())
            throw EUsage("--deadline wants a date as YYYY-MM-DD, or none, not \"" + value + "\"");
    }
    const std::string path = project.Folder() + "/" + ProgressFileName;
    {
        // The Saving section is held only while the files are replaced.
        const TBookLock::TSection saving = lock.Saving();
        // A damaged record is copied to the trash before it is overwritten, so its bytes are not
        // lost.
        if (read.Damaged && FileExists(path))
            CopyIntoTrash(project.Folder(), ProgressFileName, ReadFileBytes(path));
        AtomicWriteString(path, FormatProgress(read.History));
        // Merged files are moved to the trash only after the record holding their days has been
        // written.
        for (const std::string& name : read.Merged)
            MoveIntoTrash(project.Folder(), name);
    }
    PrintGoals(goals);
}

QJsonValue OrNull(bool present, const QJsonValue& value) {
    // An absent value becomes JSON null. The value is still built by the caller, for example from
    // an invalid date.
    return present ? value : QJsonValue(QJsonValue::Null);
}

QJsonObject StatsJson(const TProgressStats& s, const std::vector<TProgressDay>& days) {
    QJsonArray list;
    for (const TProgressDay& day : days)
        list.append(QJsonObject{{"date", QString::fromStdString(DayKeyOf(day.Date))},
                                {"words", qint64(day.Words)},
                                {"total", qint64(day.Total)},
                                {"goal", day.Goal}});
    // Word counts are written as qint64 so that totals past 32 bits stay whole.
    return {{"today", qint64(s.Today)},
            {"daily_goal", OrNull(s.DailyGoal > 0, s.DailyGoal)},
            {"streak", s.Streak},
            {"best_streak", s.BestStreak},
            {"week", qint64(s.Week)},
            {"month", qint64(s.Month)},
            {"total", qint64(s.Total)},
            {"target", OrNull(s.Target > 0, qint64(s.Target))},
            {"deadline", OrNull(s.Deadline.isValid(), QString::fromStdString(DayKeyOf(s.Deadline)))},
            {"projected_date", OrNull(s.ProjectedDate.has_value(),
                                      QString::fromStdString(DayKeyOf(s.ProjectedDate.value_or(QDate()))))},
            {"words_per_day_needed",
             OrNull(s.WordsPerDayNeeded.has_value(), qint64(s.WordsPerDayNeeded.value_or(0)))},
            {"days", list}};
}

void PrintStats(const TProgressStats& s, const std::vector<TProgressDay>& days) {
    std::cout << TodayText(s.Today);
    if (s.DailyGoal > 0)
        std::cout << " of " << GroupedNumber(s.DailyGoal) << (s.Today >= s.DailyGoal ? ", met" : "");
    std::cout << "\nStreak: " << DaysText(s.Streak) << " (best " << DaysText(s.BestStreak) << ")\n"
              << "This week: " << GroupedNumber(s.Week) << " words\n"
              << "This month: " << GroupedNumber(s.Month) << " words\n"
              << "Total: " << GroupedNumber(s.Total) << " words";
    if (s.Target > 0) std::cout << " of " << GroupedNumber(s.Target);
    std::cout << "\n";
    if (s.ProjectedDate)
        std::cout << "At the present pace the target is reached on " << DayKeyOf(*s.ProjectedDate) << "\n";
    if (s.WordsPerDayNeeded)
        std::cout << "By the deadline: " << GroupedNumber(*s.WordsPerDayNeeded)
                  << " words a day still needed\n";
    std::cout << "\n";
    for (const TProgressDay& day : days) {
        std::cout << DayKeyOf(day.Date) << "  " << GroupedNumber(day.Words) << " words";
        if (day.Goal > 0) std::cout << " (goal " << GroupedNumber(day.Goal) << ")";
        std::cout << "\n";
    }
}

} // namespace

int CmdGoal(const TWords& words) {
    const TArgs args = ParseArgs(words, {"--daily", "--target", "--deadline"}, {"--force"}, 1, 1);
    const std::string book = ExcludeTrailingSeparator(args.Positional[0]);
    // Any of --daily, --target or --deadline makes this a change. --force alone only reads.
    if (!args.Values.empty()) {
        ChangeGoals(book, args);
        return 0;
    }
    TMsProject project;
    ReadBook(project, book);
    std::vector<std::string> warnings;
    const TProgressRead read = ReadProgressFolder(project.Folder(), warnings);
    PrintWarnings(warnings);
    PrintGoals(read.History.Goals);
    return 0;
}

int CmdStats(const TWords& words) {
    const TArgs args = ParseArgs(words, {"--days"}, {"--json"}, 1, 1);
    // 30 days are shown when --days is not given.
    const int days =
        args.Values.count("--days") ? int(WholeOption(args, "--days", 1, MostDays, "a number of days")) : 30;
    TAppSettings settings;
    settings.Load();
    TMsProject project;
    TWordTally tally(project);
    // The BelowZero setting is read through a reference each time it is asked for, so the tracker
    // sees the loaded value.
    TProgressTracker tracker(project, tally, [&] { return settings.BelowZero; });
    ReadBook(project, args.Positional[0]);
    PrintWarnings(project.Warnings());
    // Today as the window would show it now: a book last written on another
    // day starts the new day from its words as they are.
    const int64_t todayWords =
        tally.Today(WritingDayKey(QDateTime::currentDateTime(), settings.DayStartHour), settings.BelowZero);
    const TProgressDay today = tracker.Today(todayWords);
    const TProgressStats stats = ComputeProgressStats(tracker.History(), today, QLocale().firstDayOfWeek());
    // The series ends today and starts days-1 days before. With 30, it starts at today minus 29,
    // which makes 30 days with both ends included.
    const std::vector<TProgressDay> series =
        ProgressSeries(tracker.History(), today, today.Date.addDays(1 - days), today.Date);
    if (args.Has("--json"))
        std::cout << QJsonDocument(StatsJson(stats, series)).toJson(QJsonDocument::Indented).toStdString();
    else
        PrintStats(stats, series);
    return 0;
}
