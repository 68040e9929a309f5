// aqtool goal and aqtool stats as a writer or a script calls them: the goals
// set and cleared in progress.tsv, the refusals, and the figures in words and
// as JSON over a record of days around the real today.
#include "TestHelpers.h"

#include "lifecycle/msWordCounts.h"
#include "model/msBookLock.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "progress/msProgressFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace aq;

namespace {

// XDG_RUNTIME_DIR gets its own folder in the scratch folder; the result of mkdir is not checked,
// so a folder that already exists is accepted.
std::vector<std::string> ScratchUser(const TScratchDir& scratch) {
    const std::string run = scratch / "run";
    mkdir(run.c_str(), 0700);
    return {"HOME=" + scratch / "home", "XDG_CONFIG_HOME=" + scratch / "config", "XDG_RUNTIME_DIR=" + run};
}

// A book of one scene of `words` words whose writing day is today with a
// baseline `written` words below it.
std::string MakeBook(const TScratchDir& scratch, int words, int written) {
    TMsProject p;
    // The stats tests expect a total equal to `words`, so the leading "<-" adds no word to the
    // count.
    std::string text = "<-";
    for (int i = 0; i < words; ++i)
        text += " word";
    p.AddChapter("One", -1)->AddScene("a", -1)->SetText(text);
    // The day starts with a baseline of words - written, so today's count is `written`; for
    // example 1200 and 1000 give a baseline of 200 and 1,000 words today.
    p.StartDay(WritingDayKey(QDateTime::currentDateTime(), 0), words - written);
    const std::string path = scratch / "Novel.aqproj";
    p.SaveAs(path);
    return path;
}

TEST(AqtoolGoal, SetsWhatIsGivenAndPrintsTheGoalsInForce) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch, 10, 0);
    const auto user = ScratchUser(scratch);

    TRun run = RunAqtool({"goal", book}, "/dev/null", user);
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, "Daily goal: none\nTarget: none\nDeadline: none\n");
    // Only reading the goals must not create progress.tsv.
    EXPECT_FALSE(FileExists(book + "/progress.tsv")) << "looking writes nothing";

    run = RunAqtool({"goal", book, "--daily", "750", "--target", "150000", "--deadline", "2027-06-30"},
                    "/dev/null", user);
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, "Daily goal: 750 words\nTarget: 150,000 words\nDeadline: 2027-06-30\n");
    // Only the goals that are set appear in the header line.
    EXPECT_EQ(ReadAll(book + "/progress.tsv"), "# goal=750 target=150000 deadline=2027-06-30\n");

    // Only what is given changes; 0 and none clear; the days stay as they were.
    WriteAll(book + "/progress.tsv",
             "# goal=750 target=150000 deadline=2027-06-30\n2026-01-02\t800\t800\t750\n");
    // --target is not given, so it keeps 150,000; the cleared goal and deadline disappear from the
    // header.
    run = RunAqtool({"goal", book, "--daily", "0", "--deadline", "none"}, "/dev/null", user);
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, "Daily goal: none\nTarget: 150,000 words\nDeadline: none\n");
    EXPECT_EQ(ReadAll(book + "/progress.tsv"), "# target=150000\n2026-01-02\t800\t800\t750\n");
}

TEST(AqtoolGoal, RefusesWrongValuesAndABookTheWindowHas) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch, 10, 0);
    const auto user = ScratchUser(scratch);
    const struct {
        std::vector<std::string> Words;
        std::string Err;
    } wrong[] = {
        {{"--daily", "lots"},
         "aqtool goal: --daily wants a number of words a day from 0 to 1,000,000, not \"lots\"\n"},
        {{"--daily", "-5"},
         "aqtool goal: --daily wants a number of words a day from 0 to 1,000,000, not \"-5\"\n"},
        {{"--target", "2000000000"},
         "aqtool goal: --target wants a number of words from 0 to 1,000,000,000, not \"2000000000\"\n"},
        {{"--deadline", "2027-02-30"},
         "aqtool goal: --deadline wants a date as YYYY-MM-DD, or none, not \"2027-02-30\"\n"},
    };
    // Each value is refused with exit code 2 before anything is written, so progress.tsv never
    // appears.
    for (const auto& w : wrong) {
        std::vector<std::string> words = {"goal", book};
        words.insert(words.end(), w.Words.begin(), w.Words.end());
        const TRun run = RunAqtool(words, "/dev/null", user);
        EXPECT_EQ(run.Code, 2);
        // Only the message before the usage text is compared.
        EXPECT_EQ(run.Err.substr(0, run.Err.find("usage:")), w.Err);
    }
    EXPECT_FALSE(FileExists(book + "/progress.tsv"));

    // While Alderquill holds the lock for changes, setting a goal fails with exit code 1 and
    // writes nothing.
    const TBookLock window = TBookLock::ForChanges(book, ProgramAlderquill);
    const TRun refused = RunAqtool({"goal", book, "--daily", "500"}, "/dev/null", user);
    EXPECT_EQ(refused.Code, 1);
    EXPECT_NE(refused.Err.find("The book is open in Alderquill."), std::string::npos) << refused.Err;
    EXPECT_FALSE(FileExists(book + "/progress.tsv"));
    // Reading the goals is no change.
    EXPECT_EQ(RunAqtool({"goal", book}, "/dev/null", user).Code, 0);
}

TEST(AqtoolStats, TheFiguresInWordsAndAsJson) {
    TScratchDir scratch;
    // 1,000 words written today against a goal of 500; the three days before met theirs.
    const std::string book = MakeBook(scratch, 1200, 1000);
    const QDate today = QDate::currentDate();
    std::string record = "# goal=500 target=10000\n";
    // Days 3, 2 and 1 back each have 600 words against a goal of 500, with totals of 700, 800 and
    // 900.
    for (int back = 3; back >= 1; --back)
        record += DayKeyOf(today.addDays(-back)) + "\t600\t" + std::to_string(1000 - 100 * back) + "\t500\n";
    // A day 40 back lies outside the five days shown.
    record += DayKeyOf(today.addDays(-40)) + "\t9000\t100\t0\n";
    record += "damaged line\n";
    WriteAll(book + "/progress.tsv", record);
    const auto user = ScratchUser(scratch);

    const TRun json = RunAqtool({"stats", book, "--json", "--days", "5"}, "/dev/null", user);
    ASSERT_EQ(json.Code, 0) << json.Err;
    EXPECT_EQ(json.Err,
              "Skipped line 6 of progress.tsv: it is not a date, words, total and goal separated by tabs\n");
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object();
    EXPECT_EQ(o["today"].toInteger(), 1000);
    EXPECT_EQ(o["daily_goal"].toInteger(), 500);
    // The streak counts the three days before today and today itself.
    EXPECT_EQ(o["streak"].toInteger(), 4);
    EXPECT_EQ(o["best_streak"].toInteger(), 4);
    EXPECT_EQ(o["total"].toInteger(), 1200);
    EXPECT_EQ(o["target"].toInteger(), 10000);
    EXPECT_TRUE(o["deadline"].isNull());
    EXPECT_TRUE(o["words_per_day_needed"].isNull());
    // 1,800 words over the last fortnight: 8,800 to go at 128.57 a day.
    EXPECT_EQ(o["projected_date"].toString().toStdString(), DayKeyOf(today.addDays(69)));
    // The week and month figures depend on where today falls in them, so only a lower bound is
    // checked.
    EXPECT_GE(o["week"].toInteger(), 1000);
    EXPECT_GE(o["month"].toInteger(), 1000);
    const QJsonArray days = o["days"].toArray();
    // --days 5 gives five days, oldest first and ending today; the day 4 back has no line, so it
    // shows 0 words.
    ASSERT_EQ(days.size(), 5);
    EXPECT_EQ(days[0].toObject()["date"].toString().toStdString(), DayKeyOf(today.addDays(-4)));
    EXPECT_EQ(days[0].toObject()["words"].toInteger(), 0);
    EXPECT_EQ(days[3].toObject(), (QJsonObject{{"date", QString::fromStdString(DayKeyOf(today.addDays(-1)))},
                                               {"words", 600},
                                               {"total", 900},
                                               {"goal", 500}}));
    // Today's entry holds the words written today and the book's current total.
    EXPECT_EQ(days[4].toObject()["words"].toInteger(), 1000);
    EXPECT_EQ(days[4].toObject()["total"].toInteger(), 1200);
    // Reading the figures leaves progress.tsv exactly as written, the malformed line included.
    EXPECT_EQ(ReadAll(book + "/progress.tsv"), record) << "reading changes nothing";

    const TRun text = RunAqtool({"stats", book, "--days", "2"}, "/dev/null", user);
    ASSERT_EQ(text.Code, 0) << text.Err;
    EXPECT_EQ(text.Out.substr(0, text.Out.find("This week")),
              "Today: 1,000 words of 500, met\nStreak: 4 days (best 4 days)\n");
    EXPECT_NE(text.Out.find("Total: 1,200 words of 10,000\n"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find(DayKeyOf(today.addDays(-1)) + "  600 words (goal 500)\n" + DayKeyOf(today) +
                            "  1,000 words (goal 500)\n"),
              std::string::npos)
        << text.Out;

    // --days 0 is refused as a wrong call with exit code 2.
    const TRun wrong = RunAqtool({"stats", book, "--days", "0"}, "/dev/null", user);
    EXPECT_EQ(wrong.Code, 2);
}

TEST(AqtoolStats, ABookWithoutARecordHasPlainFigures) {
    TScratchDir scratch;
    // 50 words with a baseline of 30 make 20 words today.
    const std::string book = MakeBook(scratch, 50, 20);
    const TRun json = RunAqtool({"stats", book, "--json"}, "/dev/null", ScratchUser(scratch));
    ASSERT_EQ(json.Code, 0) << json.Err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object();
    EXPECT_EQ(o["today"].toInteger(), 20);
    for (const char* key : {"daily_goal", "target", "deadline", "projected_date", "words_per_day_needed"})
        EXPECT_TRUE(o[key].isNull()) << key;
    EXPECT_EQ(o["streak"].toInteger(), 0);
    // Without --days, 30 days are listed.
    EXPECT_EQ(o["days"].toArray().size(), 30);
    // Computing the figures creates no progress.tsv.
    EXPECT_FALSE(FileExists(book + "/progress.tsv"));
}

} // namespace
