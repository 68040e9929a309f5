// The writing aids as the writer meets them in the window: refused words
// underlined in the editor and kept through restyles, with no pass over the
// whole text per key; Learn and Ignore, and the personal list after a
// restart; the switches applied only when they change; curly quotes and dashes
// while typing (never on paste) with Undo giving the straight character back;
// the spelling panel and Check Document Now; reading aloud with a fake speaker.
#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/IconBar.h"
#include "app/Speaker.h"
#include "app/SpellerCache.h"
#include "app/SpellingPanel.h"
#include "app/WritingAidsController.h"
#include "markup/msParagraphMarks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>

using namespace aq;

namespace {

using enum TActionId;

// Says what it is asked to and keeps speaking until the test ends it.
class TFakeSpeaker : public ISpeaker {
public:
    bool Speak(const QString& text) override {
        Calls << "speak:" + text;
        if (!Works) return false;
        Busy = true;
        return true;
    }
    void Stop() override {
        Calls << "stop";
        Busy = false;
    }
    bool IsSpeaking() override {
        ++Asked;
        return Busy;
    }
    QStringList Calls;
    bool Works = true;
    bool Busy = false;
    int Asked = 0;
};

struct TFixture {
    TWindowFixture W;
    TMainForm* Form = nullptr;
    TFakeSpeaker* Speaker = new TFakeSpeaker; // the window owns it
    TMsNode* Scene1 = nullptr;
    std::string Path;

    explicit TFixture(const TScratchHome& home, const std::string& text,
                      const std::function<void(TAppSettings&)>& settings = {})
        : W(home) {
        if (settings) settings(W.Settings());
        W.Speaker = Speaker;
        Path = W.MakeBook("Book-" + QString::number(++Made) + ".aqproj",
                          [&](TMsProject& p) { p.GetChapter(0)->GetChild(0)->SetText(text); });
        Start();
    }
    // Opens the window on the book (again: a restart with the same settings folder).
    void Start() {
        Form = &W.Open(Path);
        Form->show();
        QApplication::setActiveWindow(Form);
        Settle();
        Scene1 = Form->Project().GetChapter(0)->GetChild(0);
        Form->Panes().ShowNode(Scene1);
        Focus(&Scene());
    }
    TManuscriptMemo& Scene() { return Form->SceneMemo(); }
    TWritingAidsController& Aids() { return Form->WritingAids(); }
    QString Status() { return Form->Status().Text(1); }
    void Run(TActionId id) {
        Form->Actions()[id]->trigger();
        WaitForJobs(*Form);
    }
    // The settings put into effect, a dictionary of another language loaded.
    void Apply() {
        Aids().ApplyWritingAids();
        WaitForJobs(*Form);
    }
    void Focus(QWidget* widget) {
        widget->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }
    void CaretTo(int position16) {
        QTextCursor c = Scene().textCursor();
        c.setPosition(position16);
        Scene().setTextCursor(c);
    }
    static inline int Made = 0;
};

bool Underlined(const TManuscriptMemo& memo, int position16) {
    const QTextCharFormat f = memo.FormatAt(position16);
    return f.underlineStyle() == QTextCharFormat::WaveUnderline && f.underlineColor() == QColor(Qt::red);
}

// The words of the text (by their text) that carry the wavy underline.
QStringList UnderlinedWords(const TManuscriptMemo& memo) {
    QStringList words;
    const QString text = QString::fromStdString(memo.Text());
    QString word;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && Underlined(memo, i)) {
            word += text[i];
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    return words;
}

} // namespace

class TestWritingAids : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
    void refusedWordsAreUnderlinedAndKeptThroughRestyles() {
        TFixture f(Home,
                   "A wrold of *tryth* and {red}colr{/red}.\n\U0001F600 Emoji befor \u2018don\u2019t\u2019.");
        TManuscriptMemo& memo = f.Scene();
        const QStringList want{"wrold", "tryth", "colr", "befor"};
        QCOMPARE(UnderlinedWords(memo), want);
        memo.SetShowMarks(true); // a full restyle with other formats
        QCOMPARE(UnderlinedWords(memo), want);
        memo.SetShowMarks(false);
        f.CaretTo(0);
        QTest::keyClicks(&memo, "The ");
        QCOMPARE(UnderlinedWords(memo), want);
        QTest::qWait(600); // the delayed restyle
        QCOMPARE(UnderlinedWords(memo), want);
    }

    // A word is judged once it is left; the key costs one paragraph, never the text.
    void typingJudgesOnlyTheParagraphTyped() {
        std::string text;
        for (int i = 0; i < 300; ++i)
            text += "A plain paragraph of good words, the number " + std::to_string(i) + ".\n";
        TFixture f(Home, text + "Last");
        TManuscriptMemo& memo = f.Scene();
        memo.moveCursor(QTextCursor::End);
        const auto before = memo.RestyleCounts();
        const int cached = f.Aids().Speller().CachedWords();
        QTest::keyClicks(&memo, " wrold");
        QVERIFY(UnderlinedWords(memo).isEmpty()); // still being typed
        QTest::keyClick(&memo, Qt::Key_Space);
        QCOMPARE(UnderlinedWords(memo), QStringList{"wrold"});
        QCOMPARE(memo.RestyleCounts().FullRestyles, before.FullRestyles);
        QCOMPARE(memo.RestyleCounts().Immediate - before.Immediate, 7); // one paragraph per key
        QVERIFY(f.Aids().Speller().CachedWords() - cached <= 2);
    }

    void switchesAreAppliedOnlyWhenTheyChange() {
        TFixture f(Home, "A wrold apart.");
        TManuscriptMemo& memo = f.Scene();
        const int full = memo.RestyleCounts().FullRestyles;
        f.Apply();
        f.Focus(&f.Form->NotesMemo());
        f.Focus(&memo);
        QCOMPARE(memo.RestyleCounts().FullRestyles, full);
        f.Form->Settings().SmartQuotes = true;
        f.Apply();
        QCOMPARE(memo.RestyleCounts().FullRestyles, full); // quotes need no restyle
        QVERIFY(memo.SmartQuotes() && f.Form->NotesMemo().SmartQuotes());
        f.Form->Settings().SpellAsYouType = false;
        f.Apply();
        QCOMPARE(memo.RestyleCounts().FullRestyles, full + 1);
        QVERIFY(UnderlinedWords(memo).isEmpty());
        f.Form->Settings().GrammarCheck = true;
        f.Apply();
        QCOMPARE(f.Status(), QString("Grammar checking isn't available on this system."));
        f.Form->Status().Show(1, "");
        f.Apply(); // said once, when switched on
        QCOMPARE(f.Status(), QString());
        f.Form->Settings().AutoCorrect = true;
        f.Apply();
        QCOMPARE(f.Status(), QString("Automatic correction isn't available on this system."));
        QCOMPARE(memo.RestyleCounts().FullRestyles, full + 1);
    }

    // A British novel on a machine whose language is not British: the writer
    // names the dictionary, and a new one judges the open editors at once.
    void theSpellingLanguageIsTheWritersChoice() {
        TFixture f(Home, "The harbour was grey; its colour faded.",
                   [](TAppSettings& s) { s.SpellingLanguage = "en_GB"; });
        QCOMPARE(f.Aids().Speller().Language(), QString("en_GB"));
        QVERIFY(UnderlinedWords(f.Scene()).isEmpty());
        f.Form->NotesMemo().SetText("A grey harbour");
        QVERIFY(UnderlinedWords(f.Form->NotesMemo()).isEmpty());

        f.Form->Settings().SpellingLanguage = "en_US"; // as the Settings dialog's OK leaves it
        f.Apply();
        QCOMPARE(f.Aids().Speller().Language(), QString("en_US"));
        QCOMPARE(UnderlinedWords(f.Scene()), (QStringList{"harbour", "grey", "colour"}));
        QCOMPARE(UnderlinedWords(f.Form->NotesMemo()), (QStringList{"grey", "harbour"}));

        // A hand-edited value that names no dictionary file falls back, and reaches no other folder.
        f.Form->Settings().SpellingLanguage = "../hunspell/en_GB";
        f.Apply();
        QCOMPARE(f.Aids().Speller().Language(), QString("en_US"));
    }

    void learnedWordsAreKeptAcrossARestartAndIgnoredOnesForTheRun() {
        TFixture f(Home, "Wickhamish and Lydiaish walked.");
        const std::string list = TMsSpeller::PersonalListName(f.Form->Settings().SettingsFolder());
        f.Form->NotesMemo().SetText("Wickhamish notes");
        QCOMPARE(UnderlinedWords(f.Scene()), (QStringList{"Wickhamish", "Lydiaish"}));
        emit f.Scene().LearnWordRequested("Wickhamish"); // as the context menu does
        emit f.Scene().IgnoreWordRequested("Lydiaish");
        QVERIFY(UnderlinedWords(f.Scene()).isEmpty());
        QVERIFY(UnderlinedWords(f.Form->NotesMemo()).isEmpty());
        QCOMPARE(ReadAll(list), std::string("Wickhamish\n"));
        ForgetLoadedSpellers(); // a restart is a new process, which loads its dictionary afresh
        f.Start();
        QCOMPARE(UnderlinedWords(f.Scene()), QStringList{"Lydiaish"});
    }

    void suggestionsFromTheContextMenuReplaceTheWordAsOneStep() {
        TFixture f(Home, "She would recieve them.");
        TManuscriptMemo& memo = f.Scene();
        const std::optional<TWordSpan> word = memo.MisspeltWordAt(12);
        QVERIFY(word);
        QCOMPARE(word->Word, QString("recieve"));
        memo.ReplaceWord(word->Start, word->Len, "receive");
        QCOMPARE(memo.Text(), std::string("She would receive them."));
        QVERIFY(UnderlinedWords(memo).isEmpty());
        memo.Undo();
        QCOMPARE(memo.Text(), std::string("She would recieve them."));
    }

    void smartQuotesAndDashesWhileTypingAndNeverOnPaste() {
        TFixture f(Home, "", [](TAppSettings& s) {
            s.SmartQuotes = true;
            s.SmartDashes = true;
        });
        TManuscriptMemo& memo = f.Scene();
        QTest::keyClicks(&memo, "\"It's *mine*,\" she said--or 'thought' - once.");
        QCOMPARE(QString::fromStdString(memo.Text()),
                 QString("\u201CIt\u2019s *mine*,\u201D she said\u2014or \u2018thought\u2019 \u2013 once."));
        QApplication::clipboard()->setText("\"Pasted\" -- 'as is'");
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(QString::fromStdString(memo.Text()).endsWith("once.\"Pasted\" -- 'as is'"));
    }

    void undoGivesTheStraightCharacterBack() {
        TFixture f(Home, "", [](TAppSettings& s) {
            s.SmartQuotes = true;
            s.SmartDashes = true;
        });
        TManuscriptMemo& memo = f.Scene();
        QTest::keyClicks(&memo, "Hi \"");
        QCOMPARE(QString::fromStdString(memo.Text()), QString("Hi \u201C"));
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.Text(), std::string("Hi \""));
        QVERIFY(!memo.textCursor().hasSelection()); // typing on keeps the straight one
        QTest::keyClicks(&memo, "x--");
        QCOMPARE(QString::fromStdString(memo.Text()), QString("Hi \"x\u2014"));
        f.Run(UndoItem);
        QCOMPARE(memo.Text(), std::string("Hi \"x--"));
        f.Run(RedoItem);
        QCOMPARE(QString::fromStdString(memo.Text()), QString("Hi \"x\u2014"));
    }

    void checkDocumentNowAndThePanel() {
        TFixture f(Home, "Frist line.\nAll good here.\nA secnd wrold.");
        TManuscriptMemo& memo = f.Scene();
        f.CaretTo(13); // in the second paragraph
        f.Run(CheckDocItem);
        QCOMPARE(f.Status(), QString("3 words to look at."));
        QCOMPARE(memo.textCursor().selectedText(), QString("secnd"));
        memo.moveCursor(QTextCursor::End);
        f.Run(CheckDocItem); // round to the start
        QCOMPARE(memo.textCursor().selectedText(), QString("Frist"));

        f.CaretTo(0);
        f.Form->Settings().SpellAsYouType = false; // the panel finds words all the same
        f.Apply();
        f.Run(SpellingItem);
        TSpellingPanel* panel = f.Aids().SpellingPanel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->Word(), QString("Frist"));
        QVERIFY(panel->SuggestionList()->count() > 0);
        panel->WordEdit()->setText("First");
        emit panel->ChangeClicked();
        QCOMPARE(memo.Text(), std::string("First line.\nAll good here.\nA secnd wrold."));
        QCOMPARE(panel->Word(), QString("secnd"));
        emit panel->IgnoreClicked();
        QCOMPARE(panel->Word(), QString("wrold"));
        emit panel->LearnClicked();
        QVERIFY(panel->Word().isEmpty());
        QCOMPARE(panel->NoteLabel()->text(), QString("No spelling mistakes found."));
        f.Run(CheckDocItem);
        QCOMPARE(f.Status(), QString("No spelling mistakes found."));
    }

    void withNoEditorTheCommandsOnlySaySo() {
        TFixture f(Home, "Text");
        f.Form->Panes().ShowNode(nullptr);
        for (TActionId id : {SpellingItem, CheckDocItem, StartSpeakingItem}) {
            f.Form->Status().Show(1, "");
            f.Run(id);
            Settle();
            QCOMPARE(f.Status(), QString("Select a scene or note first."));
        }
        QVERIFY(f.Speaker->Calls.isEmpty());
    }

    // Without a selection the whole text is read (counted in code points: an
    // emoji is two UTF-16 units), without its markup.
    void readingAloudReadsWhatTheReaderSees() {
        TFixture f(Home, "\U0001F600 She was *very* tired.\n-> The {red}End{/red} <-");
        f.Run(StartSpeakingItem);
        QVERIFY(f.Speaker->Calls.isEmpty()); // from the menu it waits until the menu has closed
        Settle();
        QCOMPARE(f.Speaker->Calls, QStringList{"speak:\U0001F600 She was very tired.\nThe End"});
        f.Scene().SetSelection(6, 10); // "was *very*" in code points
        f.Run(StartSpeakingItem);
        Settle();
        QCOMPARE(f.Speaker->Calls.last(), QString("speak:was very"));
    }

    void theButtonShowsSpeechUntilItEnds() {
        TFixture f(Home, "Words to read.");
        TBarButton* button = f.Form->IconBar().Button(biSpeak);
        QVERIFY(button->isEnabled());
        button->click(); // at once from the bar
        QCOMPARE(f.Speaker->Calls.size(), 1);
        QVERIFY(button->Down());
        f.Speaker->Busy = false; // ended by itself at once
        for (int tick = 1; tick <= TWritingAidsController::QuietTicks; ++tick) {
            f.Aids().SpeechTimerTick();
            QVERIFY(button->Down());
        }
        QCOMPARE(f.Speaker->Asked, 0);
        f.Aids().SpeechTimerTick();
        QVERIFY(!button->Down());
        QVERIFY(!f.Aids().Speaking());

        button->click();
        QVERIFY(button->Down());
        button->click(); // down: stops
        QCOMPARE(f.Speaker->Calls.last(), QString("stop"));
        QVERIFY(!button->Down());

        f.Speaker->Works = false;
        button->click();
        QVERIFY(!button->Down());
        QCOMPARE(f.Status(), QString("The system's speech isn't available."));
    }
};

QTEST_MAIN(TestWritingAids)
#include "TestWritingAids.moc"
