// The word counts in status panel 0 and today's words: what each kind of item
// shows, how typing moves the counts, the writing day turning over at the start
// hour (on an injected clock), and the day's baseline kept in the book.
#include "app/MainUnit.h"
#include "app/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QDateTime At(int day, int hour, int minute) {
    return QDateTime(QDate(2026, 5, day), QTime(hour, minute));
}

// Story: chapter One (scene a: 3 words, scene b: 2 words); Research Notes: a
// note of 2 words; Unused Material: a scene of 4 words.
struct TFixture {
    QTemporaryDir Home;
    std::string Path;
    std::string SettingsFolder;
    QDateTime Now = At(5, 2, 30);
    std::unique_ptr<TMainForm> Form;
    TMsNode *One = nullptr, *A = nullptr, *B = nullptr, *Note = nullptr, *Spare = nullptr;

    explicit TFixture(int startHour = 0, bool belowZero = true) {
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/.config").toUtf8());
        Path = U(Home.path() + "/Book.aqproj");
        SettingsFolder = U(Home.path() + "/settings");
        {
            TMsProject p;
            TMsNode* one = p.AddChapter("One", -1);
            one->AddScene("a", -1)->SetText("one two three");
            one->AddScene("b", -1)->SetText("four five");
            p.AddNote("Bath", -1, nullptr)->SetText("spa town");
            TMsNode* spare = p.AddChapter("Spare", -1)->AddScene("c", -1);
            spare->SetText("not in the book");
            p.MoveNode(spare, p.Unused(), -1);
            p.DeleteNode(p.GetChapter(1));
            p.SaveAs(Path);
        }
        TAppSettings settings(SettingsFolder);
        settings.BackupOnOpen = false;
        settings.DayStartHour = startHour;
        settings.BelowZero = belowZero;
        settings.Save();
        Reopen();
    }
    void Reopen() {
        Form.reset();
        Form = std::make_unique<TMainForm>(SettingsFolder, false);
        Form->SetClock([this] { return Now; });
        Form->OpenBook(Q(Path));
        TMsProject& p = Form->Project();
        One = p.GetChapter(0);
        A = One->GetChild(0);
        B = One->GetChild(1);
        Note = p.Research()->GetChild(0);
        Spare = p.Unused()->GetChild(0);
    }
    TManuscriptMemo* Scene() { return Form->findChild<TManuscriptMemo*>("SceneMemo"); }
    QString Today() { return Form->findChild<QLabel*>("TodayLabel")->text(); }
    // Types at the end of the shown text, as a writer carrying on would.
    void TypeAtEnd(const QString& keys) {
        Scene()->SetSelection(CodePointCount(Scene()->Text()), 0);
        QTest::keyClicks(Scene(), keys);
    }
    void Backspace(int times) {
        Scene()->SetSelection(CodePointCount(Scene()->Text()), 0);
        for (int i = 0; i < times; ++i)
            QTest::keyClick(Scene(), Qt::Key_Backspace);
    }
};

} // namespace

class TestWordCounts : public QObject {
    Q_OBJECT

private slots:
    void statusPanelShowsTheItemAndTheBook() {
        TFixture f;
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
            f.Form->ShowNode(c.Node);
            QCOMPARE(f.Form->StatusText(0), c.Status);
        }
    }

    void typingMovesTheCountsByTheEditedItem() {
        struct TCase {
            const char* Name;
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
            TFixture f;
            f.Form->ShowNode(f.*c.Node);
            QCOMPARE(f.Today(), QString("Today: 0 words"));
            f.TypeAtEnd(c.Keys);
            QVERIFY2(f.Form->StatusText(0) == c.Status, qPrintable(c.Name + (": " + f.Form->StatusText(0))));
            QVERIFY2(f.Today() == c.Today, qPrintable(c.Name + (": " + f.Today())));
            // The kept counts agree with a full recount.
            const int64_t item = f.Form->ItemWords(), book = f.Form->BookWords();
            f.Form->ShowWordCounts();
            QCOMPARE(f.Form->ItemWords(), item);
            QCOMPARE(f.Form->BookWords(), book);
        }
    }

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
            TFixture f(0, c.BelowZero);
            f.Form->ShowNode(f.A);
            f.Backspace(c.Backspaces);
            QCOMPARE(f.Today(), c.Today);
        }
    }

    void theWritingDayTurnsOverAtTheStartHour() {
        TFixture f(3);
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
        f.Form->ShowNode(f.A);
        for (const TStep& s : steps) {
            f.Now = s.Now;
            f.Form->TodayTimerTick();
            f.TypeAtEnd(s.Keys);
            QCOMPARE(f.Form->Project().Day(), std::string(s.Day));
            QCOMPARE(f.Today(), s.Today);
        }
        QCOMPARE(f.Form->Project().DayWords(), 10); // the Unused scene counts too
    }

    void changingTheStartHourKeepsTodaysCount() {
        TFixture f(0);
        f.Now = At(5, 2, 30);
        f.Form->ShowNode(f.A);
        f.TypeAtEnd(" six");
        QCOMPARE(f.Form->Project().Day(), std::string("2026-05-05"));
        f.Form->Settings().DayStartHour = 3;
        f.Form->DayStartHourChanged(0);
        QCOMPARE(f.Form->Project().Day(), std::string("2026-05-04"));
        QCOMPARE(f.Today(), QString("Today: 1 word"));
    }

    void theBaselineIsKeptInTheBook() {
        TFixture f;
        f.Form->ShowNode(f.A);
        f.TypeAtEnd(" six seven");
        QVERIFY(f.Form->SaveNow());
        f.Reopen();
        QCOMPARE(f.Today(), QString("Today: 2 words"));
        TMsProject stored;
        stored.LoadFromFolder(f.Path);
        QCOMPARE(stored.Day(), std::string("2026-05-05"));
        QCOMPARE(stored.DayWords(), 9);
        // A hostile stored baseline shows a huge count, not a wrapped one.
        f.Form->Project().StartDay("2026-05-05", std::numeric_limits<int32_t>::min());
        f.Form->ShowToday();
        QCOMPARE(f.Today(), QString("Today: 2,147,483,659 words"));
    }

    void resetStartsTodayFromZero() {
        TFixture f;
        f.Form->ShowNode(f.A);
        f.TypeAtEnd(" six seven");
        QString asked;
        QTimer::singleShot(0, [&asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            asked = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        f.Form->findChild<QPushButton*>("TodayReset")->click();
        QCOMPARE(asked, QString("Start today's word count again from zero?"));
        QCOMPARE(f.Today(), QString("Today: 0 words"));
        QCOMPARE(f.Form->Project().DayWords(), 11);
    }

    void withNoBookTodayIsEmpty() {
        TFixture f;
        QVERIFY(!f.Today().isEmpty());
        f.Form->Project().Clear();
        f.Form->ShowNode(nullptr);
        QVERIFY(f.Today().isEmpty());
        QVERIFY(f.Form->findChild<QPushButton*>("TodayReset")->isHidden());
    }
};

QTEST_MAIN(TestWordCounts)
#include "TestWordCounts.moc"
