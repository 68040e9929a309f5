// Writing progress in the window: the today label against the daily goal with
// its bar, mark and streak; the record written with real saves only; and the
// Progress window's chart (one bar per day of the range, the goal as a line)
// and figures, with goals set there. Days move on the window's clock seam.
#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/Actions.h"
#include "lifecycle/msWordCounts.h"
#include "model/msPaths.h"
#include "model/msSafeFile.h"
#include "model/msText.h"
#include "progress/ProgressUnit.h"
#include "progress/TodayGoal.h"
#include "progress/msProgressTracker.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>

using namespace aq;

namespace {

// The fixed day every fixture's clock starts on; record rows are written as offsets from it, so
// results do not depend on when the tests run.
const QDate Today(2026, 5, 20);

// Opens a fresh book whose one scene holds ten words, drives the word counts from Now instead of
// the real time, and shows that scene so Type appends to it.
struct TFixture {
    TWindowFixture W;
    std::string Path;
    // Read by the clock installed in the constructor; a test moves to another day by assigning
    // this and then calling TodayTimerTick.
    QDateTime Now{Today, QTime(10, 0)};
    TMainForm* Form = nullptr;

    // A book whose scene has ten words, with progress.tsv as given (none when empty).
    TFixture(const TScratchHome& home, const std::string& record = {}) : W(home) {
        // The static counter gives each fixture a book of its own name, so tests sharing one
        // scratch home get separate books and records.
        Path = W.MakeBook("Progress-" + QString::number(++Made) + ".aqproj", [](TMsProject& p) {
            p.GetChapter(0)->GetChild(0)->SetText("one two three four five six seven eight nine ten");
        });
        // Written before the window opens the book, so the goal and past days are in place when it
        // opens.
        if (!record.empty()) WriteAll(Path + "/progress.tsv", record);
        Form = &W.Open();
        Form->show();
        // Installed before OpenBook, so the opened book is counted on Now's day from the start.
        Form->WordCounts().SetClock([this] { return Now; });
        Form->Books().Lifecycle().OpenBook(Path);
        Form->Panes().ShowNode(Form->Project().GetChapter(0)->GetChild(0));
    }
    static inline int Made = 0;
    QLabel* Label() { return Form->findChild<QLabel*>("TodayLabel"); }
    QProgressBar* Bar() { return Form->findChild<QProgressBar*>("TodayGoalBar"); }
    void Type(const QString& keys) {
        TManuscriptMemo& memo = Form->SceneMemo();
        memo.setFocus();
        // Puts the caret after the last code point with nothing selected, so typed keys append: "
        // eleven" makes eleven words, one of them written today.
        memo.SetSelection(CodePointCount(memo.Text()), 0);
        QTest::keyClicks(&memo, keys);
        // Hands the typed text on from the memo, so the counts and saves that follow see it.
        Form->Panes().CommitEdits();
    }
    void Autosave() { Form->Books().Lifecycle().AutosaveTimerTimer(false); }
    std::string File() { return ReadAll(Path + "/progress.tsv"); }
    TProgressForm& Window() { return Form->ProgressWindow(); }
};

// One tab-separated record row: day key, words written that day, book total and goal; Day(Today,
// 2, 12, 0) is two words typed onto the ten-word scene.
std::string Day(const QDate& date, int words, int total, int goal) {
    return DayKeyOf(date) + "\t" + std::to_string(words) + "\t" + std::to_string(total) + "\t" +
           std::to_string(goal) + "\n";
}

} // namespace

class TestProgress : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
    void withoutAGoalTheTodayLabelIsAsBefore() {
        TFixture f(Home);
        f.Type(" eleven");
        QCOMPARE(f.Label()->text(), QString("Today: 1 word"));
        QVERIFY(f.Bar()->isHidden());
        QCOMPARE(
            f.Form->TodayGoal().ToolTip(),
            QString("Words written today in this book: the scenes in Story and Unused Material, not notes"));
    }

    void theGoalFillsAsTheWriterTypesAndIsMarkedWhenMet() {
        // Met on the two days before: the streak shows in the tooltip.
        TFixture f(Home, "# goal=3\n" + Day(Today.addDays(-2), 5, 5, 3) + Day(Today.addDays(-1), 3, 8, 3));
        QCOMPARE(f.Label()->text(), QString("Today: 0 / 3"));
        QVERIFY(f.Bar()->isVisible());
        QCOMPARE(f.Bar()->maximum(), 3);
        QCOMPARE(f.Bar()->value(), 0);
        // Both past rows meet their goal of 3 (5 and 3 words), so the streak is two days before
        // today counts.
        QVERIFY(f.Form->TodayGoal().ToolTip().endsWith("\nStreak: 2 days (best 2 days)"));
        f.Type(" eleven twelve");
        QCOMPARE(f.Label()->text(), QString("Today: 2 / 3"));
        QCOMPARE(f.Bar()->value(), 2);
        f.Type(" thirteen fourteen");
        // Four words against a goal of 3: the label shows the full count with the mark, while the
        // bar stops at its maximum.
        QCOMPARE(f.Label()->text(), QString("Today: 4 / 3 \u2713"));
        QCOMPARE(f.Bar()->value(), 3);
        // Meeting today's goal lengthens the two-day streak to three.
        QVERIFY(f.Form->TodayGoal().ToolTip().endsWith("\nStreak: 3 days (best 3 days)"));
        QVERIFY(!QApplication::activeModalWidget()); // no pop-up
    }

    void theRecordIsWrittenWithRealSavesAndTheDayRollsOver() {
        TFixture f(Home);
        f.Form->WordCounts().TodayTimerTick();
        f.Form->Books().Lifecycle().SaveNow();
        // No words written yet, so neither the tick nor the save creates the record.
        QVERIFY(!FileExists(f.Path + "/progress.tsv"));
        f.Type(" eleven twelve");
        f.Autosave();
        // With no goal set the header is a bare #; the row is 2 words written, a total of 12 and
        // goal 0.
        QCOMPARE(f.File(), "#\n" + Day(Today, 2, 12, 0));
        // After midnight the next tick starts a new day; its first save writes both.
        f.Type(" thirteen");
        // " thirteen" was typed before the clock passed midnight, so it belongs to the old day: 3
        // words, total 13.
        f.Now = QDateTime(Today.addDays(1), QTime(0, 5));
        f.Form->WordCounts().TodayTimerTick();
        QCOMPARE(f.Label()->text(), QString("Today: 0 words"));
        f.Type(" fourteen");
        f.Autosave();
        // One autosave writes both days, the finished one and the new one with the single word of
        // " fourteen".
        QCOMPARE(f.File(), "#\n" + Day(Today, 3, 13, 0) + Day(Today.addDays(1), 1, 14, 0));
    }

    void theWindowChartsEveryDayOfTheRangeWithTheGoalLine() {
        // Ten years of days, the goal changing once.
        std::string record = "# goal=500 target=200000\n";
        // Every seventh day back has no words, the others 400 + back % 300; the goal is 300 until
        // 100 days back and 500 since, so yesterday (back 1) has 401 words, short of 500.
        for (int back = 3650; back >= 1; --back)
            record += Day(Today.addDays(-back), back % 7 == 0 ? 0 : 400 + back % 300, 190000 - back,
                          back > 100 ? 300 : 500);
        TFixture f(Home, record);
        f.Type(" eleven");
        f.Form->Actions()[TActionId::ProgressItem]->trigger();
        TProgressForm& w = f.Window();
        QVERIFY(w.isVisible());
        for (int days : {30, 90, 365}) {
            w.SetRangeDays(days);
            QCOMPARE(w.Bars()->barSets().size(), 1);
            QBarSet* bars = w.Bars()->barSets()[0];
            QCOMPARE(bars->count(), days);
            QCOMPARE(w.GoalLine()->count(), days);
            QCOMPARE(bars->at(days - 1), 1.0); // today as it stands
            QCOMPARE(bars->at(days - 2), qreal(400 + 1 % 300));
            QCOMPARE(w.GoalLine()->at(days - 1).y(), 500.0);
        }
        // After the loop the range is 365 days, so point 0 is 364 days back, when the goal was
        // 300.
        QCOMPARE(w.GoalLine()->at(0).y(), 300.0); // a year ago the goal was lower
        QCOMPARE(w.Figure("Total"), QString("11 of 200,000 words"));
        QCOMPARE(w.Figure("Streak"), QString("0 days")); // yesterday fell short of the new goal
        QVERIFY(w.Figure("Pace").contains(" a day over the last 14 days; the target on "));
        // The header has no deadline, so no daily need can be worked out.
        QCOMPARE(w.Figure("Needed"), QString("Set a target and a deadline"));
        w.hide();
    }

    void goalsSetInTheWindowShowAtOnceAndAreSavedWithTheBook() {
        TFixture f(Home);
        f.Form->Actions()[TActionId::ProgressItem]->trigger();
        TProgressForm& w = f.Window();
        QCOMPARE(w.Figure("Streak"), QString("0 days"));
        w.DailyBox()->setValue(2);
        w.TargetBox()->setValue(1000);
        w.DeadlineCheck()->setChecked(true);
        w.DeadlineBox()->setDate(Today.addDays(9));
        w.SetGoalsClick();
        QCOMPARE(f.Label()->text(), QString("Today: 0 / 2"));
        // Target 1000 less the 10 words already there leaves 990; spread over today and the nine
        // days up to the deadline that is 99 a day.
        QCOMPARE(w.Figure("Needed"),
                 QString("99 words a day until %1").arg(QLocale().toString(Today.addDays(9), "d MMMM yyyy")));
        f.Type(" eleven twelve");
        QCOMPARE(f.Label()->text(), QString("Today: 2 / 2 \u2713"));
        f.Autosave();
        // Goals set in the window go into the header, the deadline as a day key, and today's row
        // carries the goal of 2.
        QCOMPARE(f.File(),
                 "# goal=2 target=1000 deadline=" + DayKeyOf(Today.addDays(9)) + "\n" + Day(Today, 2, 12, 2));
        w.hide();
    }
};

QTEST_MAIN(TestProgress)
#include "TestProgress.moc"
