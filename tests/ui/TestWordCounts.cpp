// The word counts in status panel 0 and today's words: what each kind of item
// shows, how typing moves the counts, the writing day turning over at the start
// hour (on an injected clock), and the day's baseline kept in the book.
#include "WindowFixture.h"
#include "base/UiHelpers.h"
#include "lifecycle/msWordTally.h"
#include "model/msText.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace aq;

namespace {

// Builds a local date and time in one fixed month, so each case names only the day of the month,
// the hour and the minute.
QDateTime At(int day, int hour, int minute) {
    return QDateTime(QDate(2026, 5, day), QTime(hour, minute));
}

// Story: chapter One (scene a: 3 words, scene b: 2 words); Research Notes: a
// note of 2 words; Unused Material: a scene of 4 words.
struct TFixture {
    TWindowFixture W;
    std::string Path;
    // The clock the window reads through SetClock; a test moves it by assigning here and then
    // ticking or typing.
    QDateTime Now = At(5, 2, 30);
    TMainForm* Form = nullptr;
    TMsNode *One = nullptr, *A = nullptr, *B = nullptr, *Note = nullptr, *Spare = nullptr;

    // With the defaults, the writing day turns at midnight and deletions may take today's count
    // below zero; both settings are written before Reopen so the window opens with them.
    TFixture(const TScratchHome& home, int startHour = 0, bool belowZero = true) : W(home) {
        Path = W.MakeBook("Book-" + QString::number(++Made) + ".aqproj", [](TMsProject& p) {
            p.Clear();
            TMsNode* one = p.AddChapter("One", -1);
            one->AddScene("a", -1)->SetText("one two three");
            one->AddScene("b", -1)->SetText("four five");
            p.AddNote("Bath", -1, nullptr)->SetText("spa town");
            TMsNode* spare = p.AddChapter("Spare", -1)->AddScene("c", -1);
            spare->SetText("not in the book");
            p.MoveNode(spare, p.Unused(), -1);
            p.DeleteNode(p.GetChapter(1));
        });
        // Settings go in before the window opens, because Reopen is what brings them into effect.
        W.Settings().DayStartHour = startHour;
        W.Settings().BelowZero = belowZero;
        Reopen();
    }
    void Reopen() {
        Form = &W.Open();
        Form->show();
        // The clock is injected before the book is opened, so the writing day the book gets is
        // judged by Now and not by the real time.
        Form->WordCounts().SetClock([this] { return Now; });
        Form->Books().Lifecycle().OpenBook(Path);
        TMsProject& p = Form->Project();
        // Node pointers are fetched again after every open because the book is loaded anew each
        // time.
        One = p.GetChapter(0);
        A = One->GetChild(0);
        B = One->GetChild(1);
        Note = p.Research()->GetChild(0);
        Spare = p.Unused()->GetChild(0);
    }
    void Show(TMsNode* node) { Form->Panes().ShowNode(node); }
    QString Status() { return Form->Status().Text(0); }
    // Each fixture gets its own book file name, so one test's saved baseline never carries into
    // the next.
    static inline int Made = 0;
    TManuscriptMemo* Scene() { return &Form->SceneMemo(); }
    QString Today() { return Form->findChild<QLabel*>("TodayLabel")->text(); }
    // Types at the end of the shown text, as a writer carrying on would.
    void TypeAtEnd(const QString& keys) {
        Scene()->setFocus();
        // The caret goes to the end, counted in code points to match Text(), with nothing
        // selected.
        Scene()->SetSelection(CodePointCount(Scene()->Text()), 0);
        QTest::keyClicks(Scene(), keys);
        // The counts follow once the text reaches the model (a pause in typing).
        Form->Panes().CommitEdits();
    }
    // Each key press removes one character before the caret, which starts at the end of the text;
    // the edit is committed as in TypeAtEnd so the counts follow.
    void Backspace(int times) {
        Scene()->SetSelection(CodePointCount(Scene()->Text()), 0);
        for (int i = 0; i < times; ++i)
            QTest::keyClick(Scene(), Qt::Key_Backspace);
        Form->Panes().CommitEdits();
    }
};

} // namespace

class TestWordCounts : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
    // Book words are the manuscript only (3 + 2 = 5). A scene shows its own count against the
    // book, and a chapter shows its total. The root and no selection show just the book. Notes and
    // unused items stand outside the book, so the book's total is added after them.
    void statusPanelShowsTheItemAndTheBook() {
        TFixture f(Home);
        struct TCase {
            TMsNode* Node;
            QString Status;
        } const cases[] = {
            {f.A, "   3 / 5 words"},
            {f.One, "   Chapter: 5 / 5 words"},
            {f.Form->Project().Root(), "   5 words"},
            {nullptr, "   5 words"},
            {f.Note, "   Note: 2 words     Book: 5 words"},
            {f.Spare, "   Unused scene: 4 words     Book: 5 words"},
            {f.Form->Project().Research(), "   Research Notes: 2 words     Book: 5 words"},
            {f.Form->Project().Unused(), "   Unused Material: 4 words     Book: 5 words"},
        };
        for (const TCase& c : cases) {
            f.Show(c.Node);
            QCOMPARE(f.Status(), c.Status);
        }
    }

    void typingMovesTheCountsByTheEditedItem() {
        struct TCase {
            const char* Name;
            // A pointer to a member, because each case builds its own fixture and the node exists
            // only once that fixture has opened.
            TMsNode* TFixture::*Node;
            QString Keys;
            QString Status;
            QString Today;
        } const cases[] = {
            {"scene", &TFixture::A, " six seven", "   5 / 7 words", "Today: 2 words"},
            {"chapter, into its last scene", &TFixture::One, " six", "   Chapter: 6 / 6 words",
             "Today: 1 word"},
            {"research note", &TFixture::Note, " and baths", "   Note: 4 words     Book: 5 words",
             "Today: 0 words"},
            {"unused scene", &TFixture::Spare, " really", "   Unused scene: 5 words     Book: 5 words",
             "Today: 1 word"},
        };
        for (const TCase& c : cases) {
            // A fresh fixture for each case, so Today starts at zero and earlier typing cannot
            // leak in.
            TFixture f(Home);
            f.Show(f.*c.Node);
            QCOMPARE(f.Today(), QString("Today: 0 words"));
            f.TypeAtEnd(c.Keys);
            QVERIFY2(f.Status() == c.Status, qPrintable(c.Name + (": " + f.Status())));
            QVERIFY2(f.Today() == c.Today, qPrintable(c.Name + (": " + f.Today())));
            // The kept counts agree with a full recount.
            TWordTally& tally = f.Form->WordTally();
            const int64_t item = tally.ItemWords(), book = tally.BookWords();
            // Recount rebuilds both totals from the text, so a mismatch shows the running counts
            // drifted while typing.
            tally.Recount();
            QCOMPARE(tally.ItemWords(), item);
            QCOMPARE(tally.BookWords(), book);
        }
    }

    // Scene a is "one two three", 13 characters. Six backspaces remove " three" (-1). Fourteen
    // empty it (-3), the extra key doing nothing. Without BelowZero the loss shows as zero.
    void deletionsTodayFollowBelowZero() {
        struct TCase {
            bool BelowZero;
            int Backspaces;
            QString Today;
        } const cases[] = {
            {true, 6, "Today: -1 word"}, // "three" and its space
            {true, 14, "Today: \u22123 words"},
            {false, 14, "Today: 0 words"},
        };
        for (const TCase& c : cases) {
            TFixture f(Home, 0, c.BelowZero);
            f.Show(f.A);
            f.Backspace(c.Backspaces);
            QCOMPARE(f.Today(), c.Today);
        }
    }

    // With a start hour of 3, 02:30 on the 5th still belongs to the 4th. The tick at 03:00 starts
    // a new day whose baseline is the words then held, 6 in the book plus 4 unused, so Today drops
    // to 0. DayWords ends at 10.
    void theWritingDayTurnsOverAtTheStartHour() {
        TFixture f(Home, 3);
        struct TStep {
            QDateTime Now;
            QString Keys;
            const char* Day;
            QString Today;
        } const steps[] = {
            {At(5, 2, 30), " six", "2026-05-04", "Today: 1 word"},
            {At(5, 2, 59), "", "2026-05-04", "Today: 1 word"},
            {At(5, 3, 0), "", "2026-05-05", "Today: 0 words"},
            {At(5, 3, 1), " seven eight", "2026-05-05", "Today: 2 words"},
        };
        f.Show(f.A);
        for (const TStep& s : steps) {
            f.Now = s.Now;
            // Ticking by hand stands in for the timer, so the turnover is checked at exactly the
            // chosen minute.
            f.Form->WordCounts().TodayTimerTick();
            f.TypeAtEnd(s.Keys);
            QCOMPARE(f.Form->Project().Day(), std::string(s.Day));
            QCOMPARE(f.Today(), s.Today);
        }
        QCOMPARE(f.Form->Project().DayWords(), 10); // the Unused scene counts too
    }

    void changingTheStartHourKeepsTodaysCount() {
        TFixture f(Home, 0);
        f.Now = At(5, 2, 30);
        f.Show(f.A);
        f.TypeAtEnd(" six");
        QCOMPARE(f.Form->Project().Day(), std::string("2026-05-05"));
        f.Form->Settings().DayStartHour = 3;
        // Moving the hour from 0 to 3 at 02:30 puts the same moment back into the previous day,
        // yet the one word typed stays counted.
        f.Form->WordCounts().DayStartHourChanged(0);
        QCOMPARE(f.Form->Project().Day(), std::string("2026-05-04"));
        QCOMPARE(f.Today(), QString("Today: 1 word"));
    }

    void theBaselineIsKeptInTheBook() {
        TFixture f(Home);
        f.Show(f.A);
        f.TypeAtEnd(" six seven");
        // The baseline saved is 5 book + 4 unused = 9 words. After reopening, 11 words held gives
        // Today 2.
        QVERIFY(f.Form->Books().Lifecycle().SaveNow());
        f.Reopen();
        QCOMPARE(f.Today(), QString("Today: 2 words"));
        TMsProject stored;
        stored.LoadFromFolder(f.Path);
        QCOMPARE(stored.Day(), std::string("2026-05-05"));
        QCOMPARE(stored.DayWords(), 9);
        // A hostile stored baseline shows a huge count, not a wrapped one.
        f.Form->Project().StartDay("2026-05-05", std::numeric_limits<int32_t>::min());
        f.Form->WordCounts().ShowToday();
        QCOMPARE(f.Today(), QString("Today: 2,147,483,659 words"));
    }

    void resetStartsTodayFromZero() {
        TFixture f(Home);
        f.Show(f.A);
        f.TypeAtEnd(" six seven");
        // The prompt's single answer is yes. The reset then makes the baseline the current 11
        // words (5 + 2 + 4), so Today reads 0.
        f.W.Prompter.Answers = {true};
        f.Form->findChild<QPushButton*>("TodayReset")->click();
        QCOMPARE(f.W.Prompter.Seen, QStringList{"Confirm: Start today's word count again from zero?"});
        QCOMPARE(f.Today(), QString("Today: 0 words"));
        QCOMPARE(f.Form->Project().DayWords(), 11);
    }

    void withNoBookTodayIsEmpty() {
        TFixture f(Home);
        QVERIFY(!f.Today().isEmpty());
        f.Form->Books().Lifecycle().SaveNow();
        // The book is forgotten by the panes before the project is cleared, leaving no book open
        // and nothing shown.
        f.Form->Panes().ForgetBook();
        f.Form->Project().Clear();
        f.Show(nullptr);
        QVERIFY(f.Today().isEmpty());
        QVERIFY(f.Form->findChild<QPushButton*>("TodayReset")->isHidden());
    }
};

QTEST_MAIN(TestWordCounts)
#include "TestWordCounts.moc"
