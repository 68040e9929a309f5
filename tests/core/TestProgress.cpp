// The record of writing days: progress.tsv read and written (damaged lines,
// duplicates, conflict copies), the streak and pace figures over day sequences,
// and the record kept in step with today's count through saves, Reset, the day
// rolling over and clocks that move.
#include "TestHelpers.h"
#include "backup/msBackup.h"
#include "lifecycle/msWordCounts.h"
#include "lifecycle/msWordTally.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "progress/msProgressFile.h"
#include "progress/msProgressStats.h"
#include "progress/msProgressTracker.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

QDate D(const char* key) {
    return ParseDayKey(key);
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// ---- the file ------------------------------------------------------------------

TEST(ProgressFile, ReadsWhatItCanAndSaysWhatItSkipped) {
    const struct {
        const char* Name;
        std::string Bytes;
        TProgressGoals Goals;
        std::string Days; // the days as FormatProgress writes them, header left out
        size_t Warnings;
    } cases[] = {
        {"every goal",
         "# goal=750 target=150000 deadline=2027-06-30\n2026-05-04\t800\t1000\t750\n",
         {750, 150000, D("2027-06-30")},
         "2026-05-04\t800\t1000\t750\n",
         0},
        {"goals optional", "# target=90000\n", {0, 90000, {}}, "", 0},
        {"no header at all", "2026-05-04\t-40\t1000\t0\n", {}, "2026-05-04\t-40\t1000\t0\n", 0},
        {"CR LF and blank lines", "#\r\n\r\n2026-05-04\t5\t10\t0\r\n", {}, "2026-05-04\t5\t10\t0\n", 0},
        {"out of order, sorted",
         "#\n2026-05-05\t2\t3\t0\n2026-05-04\t1\t1\t0\n",
         {},
         "2026-05-04\t1\t1\t0\n2026-05-05\t2\t3\t0\n",
         0},
        {"a repeated date keeps the larger count",
         "#\n2026-05-04\t300\t9\t0\n2026-05-04\t500\t8\t0\n",
         {},
         "2026-05-04\t500\t8\t0\n",
         0},
        {"damaged lines skipped",
         Lines({"# goal=500", "2026-02-30\t1\t1\t0", "2026-05-04\tmany\t1\t0", "2026-05-05\t1\t1",
                "2026-05-06\t1\t-5\t0", "2026-5-07\t1\t1\t0", "2026-05-08\t7\t9\t500"}),
         {500, 0, {}},
         "2026-05-08\t7\t9\t500\n",
         5},
        {"damaged goals left unset", "# goal=lots target=-3 deadline=someday\n", {}, "", 3},
        {"words beyond any book", "#\n2026-05-04\t99999999999999999999\t1\t0\n", {}, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> warnings;
        const TProgressHistory h = ParseProgress(c.Bytes, "progress.tsv", warnings);
        EXPECT_EQ(h.Goals, c.Goals);
        const std::string written = FormatProgress(h);
        EXPECT_EQ(written.substr(written.find('\n') + 1), c.Days);
        EXPECT_EQ(warnings.size(), c.Warnings);
        // What is written reads back the same.
        std::vector<std::string> again;
        const TProgressHistory back = ParseProgress(written, "progress.tsv", again);
        EXPECT_TRUE(again.empty());
        EXPECT_EQ(FormatProgress(back), written);
    }
}

TEST(ProgressFile, WarningsNameTheLineAndStopListingAfterAFew) {
    std::string bytes = "# goal=100\n";
    for (int i = 0; i < 40; ++i)
        bytes += "not a day\n";
    std::vector<std::string> warnings;
    ParseProgress(bytes, "progress.tsv", warnings);
    ASSERT_EQ(warnings.size(), 6u);
    EXPECT_EQ(warnings[0],
              "Skipped line 2 of progress.tsv: it is not a date, words, total and goal separated by tabs");
    EXPECT_EQ(warnings[5], "Skipped 35 more damaged lines of progress.tsv");
}

TEST(ProgressFile, TheHeaderHoldsTheGoalsInForce) {
    TProgressHistory h;
    EXPECT_EQ(FormatProgress(h), "#\n");
    h.Goals = {750, 150000, D("2027-06-30")};
    EXPECT_EQ(FormatProgress(h), "# goal=750 target=150000 deadline=2027-06-30\n");
    h.Goals = {0, 0, D("2027-06-30")};
    EXPECT_EQ(FormatProgress(h), "# deadline=2027-06-30\n");
}

TEST(ProgressFile, ConflictCopiesMergeByDateKeepingTheLargerCount) {
    TScratchDir dir;
    WriteAll(dir / "progress.tsv",
             Lines({"# goal=500", "2026-05-01\t100\t100\t500", "2026-05-02\t400\t500\t500"}));
    WriteAll(dir / "progress (Anne's conflicted copy 2026-05-03).tsv",
             Lines({"# goal=900 target=80000", "2026-05-02\t650\t750\t500", "2026-05-03\t50\t800\t500"}));
    WriteAll(dir / "progress.sync-conflict-20260503-101010-ABCDEF.tsv", Lines({"2026-05-01\t90\t90\t500"}));
    WriteAll(dir / "progress-notes.txt", "not a copy");
    std::vector<std::string> warnings;
    const TProgressRead read = ReadProgressFolder(dir.Path(), warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(read.Unusable);
    EXPECT_EQ(read.Merged.size(), 2u);
    // The book's own goal stays; a goal only the copy has is taken.
    EXPECT_EQ(FormatProgress(read.History), Lines({"# goal=500 target=80000", "2026-05-01\t100\t100\t500",
                                                   "2026-05-02\t650\t750\t500", "2026-05-03\t50\t800\t500"}));
}

TEST(ProgressFile, SomethingOtherThanAPlainFileIsNeitherReadNorWritten) {
    TScratchDir dir;
    WriteAll(dir / "secret", "2026-05-01\t1\t1\t0\n");
    ASSERT_EQ(::symlink((dir / "secret").c_str(), (dir / "progress.tsv").c_str()), 0);
    std::vector<std::string> warnings;
    const TProgressRead read = ReadProgressFolder(dir.Path(), warnings);
    EXPECT_TRUE(read.Unusable);
    EXPECT_TRUE(read.History.Days.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "The writing progress was not read: progress.tsv it is not a plain file; it is "
                           "left as it is");
}

// ---- the figures ---------------------------------------------------------------

// Days from a compact form: one word per day ending on the day before today,
// "" for a day with no line; each "words/goal".
TProgressHistory DaysBefore(const QDate& today, const std::vector<std::string>& days, int32_t goal = 0) {
    TProgressHistory h;
    h.Goals.Daily = goal;
    QDate date = today.addDays(-int(days.size()));
    for (const std::string& day : days) {
        if (!day.empty()) {
            const auto slash = day.find('/');
            h.Days[date] = {date, std::stoll(day.substr(0, slash)), 0, std::stoi(day.substr(slash + 1))};
        }
        date = date.addDays(1);
    }
    return h;
}

TEST(ProgressStats, StreaksCountDaysThatMetTheirOwnGoal) {
    const QDate today = D("2026-05-20");
    const struct {
        const char* Name;
        std::vector<std::string> Before; // oldest first, ending yesterday
        int64_t Today;
        int32_t TodayGoal;
        int Streak, Best;
    } cases[] = {
        {"nothing yet", {}, 0, 500, 0, 0},
        {"today met counts once met", {}, 500, 500, 1, 1},
        {"unmet today keeps the streak while the day lasts", {"500/500", "600/500"}, 10, 500, 2, 2},
        {"met today extends it", {"500/500", "600/500"}, 700, 500, 3, 3},
        {"a missing day breaks it", {"500/500", "", "600/500"}, 0, 500, 1, 1},
        {"a short day breaks it", {"500/500", "500/500", "499/500", "500/500"}, 0, 500, 1, 2},
        {"no goal that day breaks it", {"900/500", "900/0", "900/500"}, 0, 500, 1, 1},
        {"each day's own goal", {"300/250", "300/300", "300/400"}, 0, 500, 0, 2},
        {"a day of cutting never counts", {"-200/0", "-50/100"}, -10, 100, 0, 0},
        {"the best run lies in the past", {"1/1", "1/1", "1/1", "1/1", "", "1/1"}, 1, 1, 2, 4},
        {"no goal today: today cannot extend it", {"500/500"}, 800, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgressHistory h = DaysBefore(today, c.Before);
        const TProgressStats s = ComputeProgressStats(h, {today, c.Today, 0, c.TodayGoal}, Qt::Monday);
        EXPECT_EQ(s.Streak, c.Streak);
        EXPECT_EQ(s.BestStreak, c.Best);
    }
}

TEST(ProgressStats, WeekMonthPaceAndTheTarget) {
    // Wednesday 20 May 2026; 14 days of 1000 words before it, then today's 300.
    const QDate today = D("2026-05-20");
    TProgressHistory h = DaysBefore(today, std::vector<std::string>(14, "1000/0"));
    h.Days[D("2026-04-30")] = {D("2026-04-30"), 5000, 0, 0}; // outside the pace's fortnight and the month
    h.Goals.Target = 60'000;
    const TProgressDay now{today, 300, 50'000, 0};

    TProgressStats s = ComputeProgressStats(h, now, Qt::Monday);
    EXPECT_EQ(s.Week, 2300);   // Monday, Tuesday and today
    EXPECT_EQ(s.Month, 14300); // 6 to 19 May and today
    EXPECT_DOUBLE_EQ(s.Pace, 1000);
    ASSERT_TRUE(s.ProjectedDate);
    EXPECT_EQ(*s.ProjectedDate, D("2026-05-30")); // 10,000 words at 1,000 a day
    EXPECT_FALSE(s.WordsPerDayNeeded);            // no deadline

    // Weeks that start on Sunday hold one more day.
    EXPECT_EQ(ComputeProgressStats(h, now, Qt::Sunday).Week, 3300);
    // A deadline ten days away, today included: 1,000 a day.
    h.Goals.Deadline = D("2026-05-29");
    s = ComputeProgressStats(h, now, Qt::Monday);
    ASSERT_TRUE(s.WordsPerDayNeeded);
    EXPECT_EQ(*s.WordsPerDayNeeded, 1000);
    // A deadline passed leaves nothing to say; a target reached needs nothing more.
    h.Goals.Deadline = D("2026-05-19");
    EXPECT_FALSE(ComputeProgressStats(h, now, Qt::Monday).WordsPerDayNeeded);
    h.Goals.Target = 50'000;
    s = ComputeProgressStats(h, now, Qt::Monday);
    EXPECT_FALSE(s.ProjectedDate);
    EXPECT_EQ(s.WordsPerDayNeeded.value_or(-1), 0);
}

TEST(ProgressStats, NoPaceNoProjection) {
    const QDate today = D("2026-05-20");
    // A fortnight of cutting: the pace is below zero, no date can be named.
    TProgressHistory h = DaysBefore(today, std::vector<std::string>(14, "-100/0"));
    h.Goals.Target = 100'000;
    const TProgressStats s = ComputeProgressStats(h, {today, 0, 20'000, 0}, Qt::Monday);
    EXPECT_LT(s.Pace, 0);
    EXPECT_FALSE(s.ProjectedDate);
}

TEST(ProgressStats, TheSeriesHasEveryDayOfTheRange) {
    TProgressHistory h;
    h.Days[D("2026-05-01")] = {D("2026-05-01"), 10, 110, 500};
    h.Days[D("2026-05-04")] = {D("2026-05-04"), 40, 150, 600};
    h.Days[D("2026-05-06")] = {D("2026-05-06"), 99, 999, 999}; // today's line, replaced by today as it stands
    const auto series = ProgressSeries(h, {D("2026-05-06"), 60, 210, 600}, D("2026-05-02"), D("2026-05-06"));
    ASSERT_EQ(series.size(), 5u);
    const TProgressDay expected[] = {{D("2026-05-02"), 0, 110, 500},
                                     {D("2026-05-03"), 0, 110, 500},
                                     {D("2026-05-04"), 40, 150, 600},
                                     {D("2026-05-05"), 0, 150, 600},
                                     {D("2026-05-06"), 60, 210, 600}};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(series[i], expected[i]) << i;
}

// ---- the record kept with the book ---------------------------------------------

// A book of one scene on disk, opened with a tally and a tracker as the window
// has them, and today's count taken on a clock the test sets.
struct TTrackedBook {
    TScratchDir Dir;
    std::string Path = Dir / "Novel.aqproj";
    TMsProject P;
    TWordTally Tally{P};
    bool BelowZero = true;
    TProgressTracker Tracker{P, Tally, [this] { return BelowZero; }};
    QDateTime Now{QDate(2026, 5, 4), QTime(10, 0)};
    int StartHour = 0;

    TTrackedBook() {
        P.AddChapter("One", -1)->AddScene("a", -1)->SetText("one two three four five");
        P.SaveAs(Path);
        P.LoadFromFolder(Path);
    }
    TMsNode* Scene() { return P.GetChapter(0)->GetChild(0); }
    // The window's refresh of today's count.
    int64_t Today() { return Tally.Today(WritingDayKey(Now, StartHour), BelowZero); }
    void Write(int words) {
        std::string text = Scene()->Text();
        for (int i = 0; i < words; ++i)
            text += " word";
        Scene()->SetText(text);
        Today();
    }
    void Cut(int words) {
        std::string text = Scene()->Text();
        for (int i = 0; i < words; ++i)
            text.erase(text.rfind(' '));
        Scene()->SetText(text);
        Today();
    }
    void Save() { P.Save(); }
    std::string File() { return ReadAll(Path + "/progress.tsv"); }
    void Reopen() {
        P.LoadFromFolder(Path);
        Today();
    }
};

TEST(ProgressTracker, EachSaveWritesTheDayAsTodaysCountShowsIt) {
    TTrackedBook b;
    b.Today();
    EXPECT_FALSE(FileExists(b.Path + "/progress.tsv")) << "looking writes nothing";
    b.Write(7);
    b.Save();
    EXPECT_EQ(b.File(), "#\n2026-05-04\t7\t12\t0\n");
    b.Write(3);
    b.Save();
    EXPECT_EQ(b.File(), "#\n2026-05-04\t10\t15\t0\n");
    // The sweep of the book's folders leaves it alone.
    EXPECT_TRUE(FileExists(b.Path + "/progress.tsv"));
    EXPECT_FALSE(DirectoryExists(b.Path + "/trash"));
    // Closing and opening again the same day carries on from the line.
    b.Reopen();
    b.Write(2);
    b.Save();
    EXPECT_EQ(b.File(), "#\n2026-05-04\t12\t17\t0\n");
}

TEST(ProgressTracker, OpeningNeverWritesAndABookWithoutTheFileWorksAsBefore) {
    TTrackedBook b;
    b.Now = b.Now.addDays(3);
    b.Reopen();
    b.Today();
    EXPECT_FALSE(FileExists(b.Path + "/progress.tsv"));
    EXPECT_TRUE(b.Tracker.History().Empty());
}

TEST(ProgressTracker, ResetIsHonouredAndDaysRollOver) {
    TTrackedBook b;
    b.Today();
    b.Write(40); // a paste the writer leaves out
    b.Save();
    b.Tally.ResetToday(WritingDayKey(b.Now, 0));
    b.Write(6);
    b.Save();
    EXPECT_EQ(b.File(), "#\n2026-05-04\t6\t51\t0\n");
    // Words typed before midnight and not yet saved go to their own day when it ends.
    b.Write(4);
    b.Now = QDateTime(QDate(2026, 5, 5), QTime(0, 1));
    b.Today();
    b.Write(1);
    b.Save();
    EXPECT_EQ(b.File(), "#\n2026-05-04\t10\t55\t0\n2026-05-05\t1\t56\t0\n");
}

TEST(ProgressTracker, ADayOfCuttingIsRecordedAsTodaysCountShowsIt) {
    for (bool belowZero : {true, false}) {
        SCOPED_TRACE(belowZero);
        TTrackedBook b;
        b.BelowZero = belowZero;
        b.Today();
        b.Cut(3);
        b.Save();
        EXPECT_EQ(b.File(), belowZero ? "#\n2026-05-04\t-3\t2\t0\n" : "#\n2026-05-04\t0\t2\t0\n");
    }
}

TEST(ProgressTracker, ClocksAndStartHoursThatMoveNeverRewritePastDays) {
    TTrackedBook b;
    b.Today();
    b.Write(100);
    b.Save();
    b.Now = QDateTime(QDate(2026, 5, 5), QTime(9, 0));
    b.Today(); // the minute's tick turns the day over
    b.Write(50);
    b.Save();
    const std::string settled = "#\n2026-05-04\t100\t105\t0\n2026-05-05\t50\t155\t0\n";
    ASSERT_EQ(b.File(), settled);

    // The clock is put back a day (or the time zone moves across midnight):
    // the 4th keeps its count while words are written "on" it.
    b.Now = QDateTime(QDate(2026, 5, 4), QTime(23, 0));
    b.Today();
    b.Write(20);
    b.Save();
    EXPECT_EQ(b.File(), settled);
    // Put right again: the 5th carries on from its line, the words in between included.
    b.Now = QDateTime(QDate(2026, 5, 5), QTime(9, 30));
    b.Today();
    b.Write(5);
    b.Save();
    EXPECT_EQ(b.File(), "#\n2026-05-04\t100\t105\t0\n2026-05-05\t55\t180\t0\n");

    // The day's start hour moves to 3 at 02:30 on the 6th: the baseline goes
    // back to the 5th, which already has a line and is the newest: it carries on.
    b.Now = QDateTime(QDate(2026, 5, 6), QTime(2, 30));
    b.Today();
    b.Write(10);
    b.Save();
    b.Tally.DayKeyChanged(WritingDayKey(b.Now, 0), WritingDayKey(b.Now, 3));
    b.StartHour = 3;
    b.Write(7);
    b.Save();
    EXPECT_EQ(b.File(), "#\n2026-05-04\t100\t105\t0\n2026-05-05\t55\t180\t0\n2026-05-06\t17\t197\t0\n")
        << "the 6th had its line before the change; the 5th is past and stays";
}

TEST(ProgressTracker, ChangingTheGoalNeverRewritesPastDays) {
    TTrackedBook b;
    b.Tracker.SetGoals({300, 0, {}});
    b.Today();
    b.Write(400);
    b.Save();
    b.Now = b.Now.addDays(1);
    b.Today();
    b.Tracker.SetGoals({1000, 90000, D("2027-01-31")});
    EXPECT_TRUE(b.P.IsModified()) << "a new goal is a change the next save keeps";
    b.Write(10);
    b.Save();
    EXPECT_EQ(b.File(), "# goal=1000 target=90000 deadline=2027-01-31\n2026-05-04\t400\t405\t300\n"
                        "2026-05-05\t10\t415\t1000\n");
}

TEST(ProgressTracker, AnotherMachinesDaysAndConflictCopiesAreMergedNeverDuplicated) {
    TTrackedBook b;
    b.Today();
    b.Write(20);
    b.Save();
    // Meanwhile the synced folder brings another machine's day and a conflict copy.
    WriteAll(b.Path + "/progress.tsv", "#\n2026-05-03\t700\t0\t0\n2026-05-04\t5\t10\t0\n");
    WriteAll(b.Path + "/progress (conflicted copy).tsv", "#\n2026-05-02\t300\t0\t0\n2026-05-03\t900\t0\t0\n");
    b.Write(1);
    b.Save();
    EXPECT_EQ(b.File(), "#\n2026-05-03\t700\t0\t0\n2026-05-04\t21\t26\t0\n") << "today is this machine's";
    // Opened again, the copy joins; once written it goes to the trash, kept.
    b.Reopen();
    b.Write(1);
    b.Save();
    EXPECT_EQ(b.File(), "#\n2026-05-02\t300\t0\t0\n2026-05-03\t900\t0\t0\n2026-05-04\t22\t27\t0\n");
    EXPECT_FALSE(FileExists(b.Path + "/progress (conflicted copy).tsv"));
    EXPECT_TRUE(FileExists(b.Path + "/trash/progress (conflicted copy).tsv"));
}

TEST(ProgressTracker, ADamagedFileWarnsOnOpeningAndItsOldBytesAreKept) {
    TTrackedBook b;
    const std::string damaged = "# goal=500\n2026-05-01\t300\t300\t500\ngarbage\n";
    WriteAll(b.Path + "/progress.tsv", damaged);
    b.Reopen();
    ASSERT_EQ(b.P.Warnings().size(), 1u);
    EXPECT_EQ(b.P.Warnings()[0],
              "Skipped line 3 of progress.tsv: it is not a date, words, total and goal separated by tabs");
    b.Write(2);
    b.Save();
    EXPECT_EQ(b.File(), "# goal=500\n2026-05-01\t300\t300\t500\n2026-05-04\t2\t7\t500\n");
    EXPECT_EQ(ReadAll(b.Path + "/trash/progress.tsv"), damaged);
}

TEST(ProgressTracker, TheFileGoesIntoTheSaveAndItsSnapshots) {
    TTrackedBook b;
    b.Today();
    b.Write(3);
    // A save that fails at its first rename leaves the record as it was, like project.xml.
    InjectFileFault(ffRename, EIO, 1, 0, "/content/");
    EXPECT_THROW(b.Save(), std::exception);
    ClearFileFaults();
    EXPECT_FALSE(FileExists(b.Path + "/progress.tsv"));
    b.Save();
    bool found = false;
    for (const TBookFile& f : CollectBookFiles(b.Path))
        found = found || f.EntryName == "Novel.aqproj/progress.tsv";
    EXPECT_TRUE(found);
}

} // namespace
