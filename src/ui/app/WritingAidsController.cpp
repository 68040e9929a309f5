/*
 * Connects the two editors to a spell checker that loads in the background, to the Spelling panel,
 * to a whole-text spelling job and to reading aloud. The speller arrives through RequestSpeller's
 * callback, and only the language asked for last is installed; until then, commands that need it
 * report that the dictionary is still loading. The panel steps through refused words with
 * NextMisspelling and remembers the editor and start of the shown word, so that Change acts only
 * while that word is still in place. Check Document runs on a copy of the text as a job and
 * selects a word only if the text has not changed since. A timer polls the speaker to release the
 * speak button once speech has ended.
 */
#include "WritingAidsController.h"

#include "IconBar.h"
#include "PanesController.h"
#include "Speaker.h"
#include "SpellerCache.h"
#include "SpellingPanel.h"
#include "base/QtEdge.h"
#include "editor/ManuscriptMemo.h"
#include "editor/StyledDisplay.h"
#include "jobs/msJobRunner.h"
#include "markup/msParagraphMarks.h"
#include "model/msText.h"
#include "settings/msSettings.h"
#include "spelling/msSpelling.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>

using namespace aq;

namespace {

const char* const NoEditor = "Select a scene or note first.";
const char* const NoSpeech = "The system's speech isn't available.";
const char* const NoGrammar = "Grammar checking isn't available on this system.";
const char* const NoAutoCorrect = "Automatic correction isn't available on this system.";
const char* const NoMistakes = "No spelling mistakes found.";

} // namespace

// The fields follow TWritingAids' member order, so ApplyWritingAids can compare one whole set with
// another.
TWritingAids WritingAidsOf(const TAppSettings& s) {
    return {s.SpellAsYouType, s.GrammarCheck, s.AutoCorrect,
            s.SmartQuotes,    s.SmartDashes,  s.SpellingLanguage};
}

TWritingAidsController::TWritingAidsController(TWritingAidsParts parts, QWidget* window)
    : QObject(window), P(std::move(parts)), Window(window), FSpeaker(std::move(P.Speaker)) {
    // A speaker passed in through the parts is used; without one, the Qt speaker is made.
    if (!FSpeaker) FSpeaker = std::make_unique<TQtSpeaker>();
    // The saved language is asked for at once; the editors have no speller until the callback
    // runs.
    RequestSpellerFor(P.Settings.SpellingLanguage);
    SpeechTimer.setInterval(SpeechTick);
    GuardedConnect(&SpeechTimer, &QTimer::timeout, this,
                   "Something went wrong:", [this] { SpeechTimerTick(); });
    for (TManuscriptMemo* memo : {&P.SceneMemo, &P.NotesMemo}) {
        GuardedConnect(memo, &TManuscriptMemo::LearnWordRequested, this,
                       "Could not learn the word:", [this](const QString& word) { LearnWord(word); });
        GuardedConnect(memo, &TManuscriptMemo::IgnoreWordRequested, this,
                       "Something went wrong:", [this](const QString& word) { IgnoreWord(word); });
    }
}

TWritingAidsController::~TWritingAidsController() {
    // The editors outlive the speller they point to.
    P.SceneMemo.SetSpeller(nullptr);
    P.NotesMemo.SetSpeller(nullptr);
    // Speech is stopped only while it is running.
    if (Speaking()) FSpeaker->Stop();
}

// ---- the switches ---------------------------------------------------------------------

void TWritingAidsController::RequestSpellerFor(const std::string& language) {
    // Recorded before the request, so that the callback of any older request sees a different
    // language and is dropped.
    SpellerLanguage = language;
    // An empty language means the system locale's name, such as "en_US".
    RequestSpeller(language.empty() ? QLocale::system().name() : QString::fromStdString(language),
                   TMsSpeller::PersonalListName(P.Settings.SettingsFolder()), P.DictionaryFolder, P.Jobs,
                   this, [this, language](std::shared_ptr<TMsSpeller> speller) {
                       // A language asked for since wins over one that loaded late.
                       if (language == SpellerLanguage) UseSpeller(std::move(speller));
                   });
}

void TWritingAidsController::UseSpeller(std::shared_ptr<TMsSpeller> speller) {
    // The editors take the new speller before the old one goes.
    for (TManuscriptMemo* memo : {&P.SceneMemo, &P.NotesMemo})
        memo->SetSpeller(speller.get()); // judges the whole text again when spelling is on
    FSpeller = std::move(speller);
    PanelStart.reset(); // the word the panel showed was judged by the old one
}

bool TWritingAidsController::HaveSpeller() {
    if (FSpeller) return true;
    emit Status("The dictionary is still loading.");
    return false;
}

void TWritingAidsController::ApplyWritingAids() {
    const TWritingAids aids = WritingAidsOf(P.Settings);
    // The first call always applies, because Applied is still empty. Later calls do nothing unless
    // some setting changed.
    if (Applied && *Applied == aids) return;
    if (aids.SpellingLanguage != SpellerLanguage) RequestSpellerFor(aids.SpellingLanguage);
    // Switched on here for the first time: say plainly that there is no such service.
    const bool grammarNow = aids.GrammarCheck && (!Applied || !Applied->GrammarCheck);
    const bool correctNow = aids.AutoCorrect && (!Applied || !Applied->AutoCorrect);
    for (TManuscriptMemo* memo : {&P.SceneMemo, &P.NotesMemo}) {
        memo->SetCheckSpelling(aids.SpellAsYouType); // restyles only when it changed
        memo->SetSmartQuotes(aids.SmartQuotes);
        memo->SetSmartDashes(aids.SmartDashes);
    }
    // Applied is updated before the messages, so the "not available" message appears only once per
    // switch-on.
    Applied = aids;
    if (grammarNow && correctNow)
        emit Status("Grammar checking and automatic correction aren't available on this system.");
    else if (grammarNow)
        emit Status(NoGrammar);
    else if (correctNow)
        emit Status(NoAutoCorrect);
}

void TWritingAidsController::ForgetUndo() {
    P.SceneMemo.ForgetUndo();
    P.NotesMemo.ForgetUndo();
}

// ---- which editor -----------------------------------------------------------------------

TManuscriptMemo* TWritingAidsController::SpellingMemo() const {
    TManuscriptMemo* memo = nullptr;
    // The focused editor wins; otherwise the panes' active editor; then the scene editor, then the
    // notes editor, whichever is enabled first. The result is null when neither is enabled.
    QWidget* focus = QApplication::focusWidget();
    if (focus == &P.SceneMemo || focus == &P.NotesMemo)
        memo = static_cast<TManuscriptMemo*>(focus);
    else
        memo = P.Panes.ActiveMemo();
    if (!memo || !memo->isEnabled()) memo = &P.SceneMemo;
    if (!memo->isEnabled()) memo = &P.NotesMemo;
    return memo->isEnabled() ? memo : nullptr;
}

// ---- spelling ---------------------------------------------------------------------------

void TWritingAidsController::Recheck() {
    for (TManuscriptMemo* memo : {&P.SceneMemo, &P.NotesMemo})
        if (memo->CheckSpelling()) memo->Restyle();
}

void TWritingAidsController::LearnWord(const QString& word) {
    if (!HaveSpeller()) return;
    try {
        FSpeller->Learn(word);
    } catch (const std::exception& e) {
        // Accepted for this run all the same; only the list on disk is behind.
        emit Status("Could not keep the word in your word list: " + QString::fromUtf8(e.what()));
    }
    Recheck();
}

void TWritingAidsController::IgnoreWord(const QString& word) {
    if (!HaveSpeller()) return;
    FSpeller->Ignore(word);
    // Ignore reports no failure; the word is simply accepted, and the editors are restyled.
    Recheck();
}

// The first refused word at or after from16, going round to the start once.
std::optional<TWordSpan> TWritingAidsController::NextMisspelling(TManuscriptMemo* memo, int from16) const {
    // Positions are document positions. For example, with three paragraphs and from16 in the
    // second: pass 0 looks at the second paragraph from from16 on, pass 1 at the third, pass 2 at
    // the first, and pass 3 (= count) at the second again, but only at words before from16.
    QTextDocument* doc = memo->document();
    const auto judge = [this](const QString& word) { return FSpeller->IsCorrect(word); };
    const int count = doc->blockCount();
    // A negative start counts as 0. A start past the end gives an invalid block, and the search
    // begins at the first paragraph.
    QTextBlock block = doc->findBlock(std::max(from16, 0));
    if (!block.isValid()) block = doc->begin();
    // The caret's paragraph is seen twice: from the caret on first, before it last.
    for (int seen = 0; seen <= count; ++seen) {
        for (TWordSpan w : Misspellings(block.text(), judge)) {
            // Misspellings gives offsets within the paragraph; adding the paragraph's position
            // turns them into document positions.
            w.Start += block.position();
            if (seen == 0 && w.Start < from16) continue;
            if (seen == count && w.Start >= from16) break;
            return w;
        }
        // After the last paragraph, the search wraps to the first.
        block = block.next().isValid() ? block.next() : doc->begin();
    }
    return std::nullopt;
}

void TWritingAidsController::SelectWord(TManuscriptMemo* memo, const TWordSpan& word) {
    QTextCursor c = memo->textCursor();
    c.setPosition(word.Start);
    // The anchor stays at the word's start and the caret goes to its end, so selectionEnd falls
    // just after the word and the next Find Next searches past it.
    c.setPosition(word.Start + word.Len, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
    RevealRange(memo, word.Start, word.Len);
}

void TWritingAidsController::ShowInPanel(const std::optional<TWordSpan>& word) {
    if (!Panel) return;
    // Cleared first, so when no word is found, Change has no target.
    PanelStart.reset();
    if (!word) {
        Panel->ShowWord({}, {});
        Panel->SetNote(NoMistakes);
        return;
    }
    PanelStart = word->Start;
    // A word with marks runs through it gets no suggestions, because Change refuses to replace
    // such a word anyway.
    Panel->ShowWord(word->Word, word->HasMarks ? QStringList() : FSpeller->Suggestions(word->Word));
    Panel->SetNote({});
}

void TWritingAidsController::PanelFindNext() {
    if (!HaveSpeller()) return;
    // The panel stays with the editor it was opened on while that editor exists; otherwise the
    // current spelling editor is used.
    TManuscriptMemo* memo = PanelMemo ? PanelMemo.data() : SpellingMemo();
    if (!memo || !memo->isEnabled()) {
        ShowInPanel(std::nullopt);
        return;
    }
    // Searching from selectionEnd skips the word that is shown and selected.
    const std::optional<TWordSpan> word = NextMisspelling(memo, memo->textCursor().selectionEnd());
    if (word) SelectWord(memo, *word);
    ShowInPanel(word);
}

void TWritingAidsController::PanelChange() {
    TManuscriptMemo* memo = PanelMemo.data();
    if (!memo || !PanelStart) return;
    // The word must still be where the panel found it.
    const std::optional<TWordSpan> word = memo->MisspeltWordAt(*PanelStart);
    const QString replacement = Panel->Replacement();
    // Every condition must hold: the word is still misspelt at the same start, has the same text
    // the panel shows, and the replacement is non-empty and contains no line break. Otherwise
    // nothing is replaced, and the panel moves on all the same.
    if (word && word->Start == *PanelStart && word->Word == Panel->Word() && !replacement.isEmpty() &&
        !replacement.contains(u'\n')) {
        if (word->HasMarks) {
            emit Status("Markup runs through this word: change it in the text.");
            return;
        }
        memo->ReplaceWord(word->Start, word->Len, replacement);
    }
    // After a change, or after none, the panel goes on to the next word.
    PanelFindNext();
}

void TWritingAidsController::SpellingItemClick() {
    TManuscriptMemo* memo = SpellingMemo();
    if (!memo) {
        emit Status(NoEditor);
        return;
    }
    if (!HaveSpeller()) return;
    // The editor takes the focus so that the selected word can be seen.
    memo->setFocus();
    // The panel is made once and then reused, so its four signals are connected only once.
    if (!Panel) {
        Panel = new TSpellingPanel(Window);
        const char* const failed = "Something went wrong:";
        GuardedConnect(Panel, &TSpellingPanel::FindNextClicked, this, failed, [this] { PanelFindNext(); });
        GuardedConnect(Panel, &TSpellingPanel::ChangeClicked, this, failed, [this] { PanelChange(); });
        GuardedConnect(Panel, &TSpellingPanel::IgnoreClicked, this, failed, [this] {
            // Ignore and Learn act on the panel's word, then move on to the next one.
            IgnoreWord(Panel->Word());
            PanelFindNext();
        });
        GuardedConnect(Panel, &TSpellingPanel::LearnClicked, this, failed, [this] {
            LearnWord(Panel->Word());
            PanelFindNext();
        });
    }
    PanelMemo = memo;
    // Unlike Find Next, this search starts at selectionStart, so a misspelt word that is already
    // selected is shown first.
    const std::optional<TWordSpan> word = NextMisspelling(memo, memo->textCursor().selectionStart());
    if (word) SelectWord(memo, *word);
    ShowInPanel(word);
    Panel->show();
    Panel->raise();
}

// One pass over the whole text, as a job on a copy of it: how many words to
// look at, and the first of them from the caret on selected.
void TWritingAidsController::CheckDocItemClick() {
    TManuscriptMemo* memo = SpellingMemo();
    if (!memo) {
        emit Status(NoEditor);
        return;
    }
    // Only one check runs at a time; a second click while one runs does nothing.
    if (!HaveSpeller() || Checking) return;
    memo->setFocus();
    // The job works on copies: the text by value, and a shared_ptr to the speller that keeps this
    // speller alive even if a new language replaces FSpeller during the job.
    const std::string text = memo->Text();
    auto wrong = std::make_shared<TWordSpans>();
    std::shared_ptr<TMsSpeller> speller = FSpeller;
    QPointer<TManuscriptMemo> checked = memo;
    Checking = true;
    P.Jobs.Start(
        {"Checking the spelling...", false, true},
        [text, wrong, speller](TJobToken& token) {
            *wrong = DocumentMisspellings(QString::fromStdString(text), [&](const QString& w) {
                // Checked before each word is judged, so a cancelled job stops between words.
                token.CheckCancel();
                return speller->IsCorrect(w);
            });
        },
        [this, text, wrong, checked](std::exception_ptr failure) {
            // Cleared first, so a cancelled or failed job never blocks the next check. A failure
            // other than cancellation is rethrown out of this callback.
            Checking = false;
            try {
                RethrowFailure(failure);
            } catch (const EJobCancelled&) {
                return;
            }
            // The places are those of the text as it was: typed on since, the
            // writer checks again.
            if (!checked || checked->Text() != text) {
                emit Status("The text changed while it was checked: check it again.");
                return;
            }
            ShowDocumentMisspellings(checked, *wrong);
        });
}

void TWritingAidsController::ShowDocumentMisspellings(TManuscriptMemo* memo, const TWordSpans& wrong) {
    if (wrong.empty()) {
        emit Status(NoMistakes);
        return;
    }
    // Selects the first refused word at or after the caret, or wraps to the first one in the text.
    // With words at 5, 40 and 90: a caret at 50 selects 90, and a caret at 95 selects 5.
    const int caret = memo->textCursor().selectionEnd();
    const auto at =
        std::find_if(wrong.begin(), wrong.end(), [&](const TWordSpan& w) { return w.Start >= caret; });
    SelectWord(memo, at == wrong.end() ? wrong.front() : *at);
    emit Status(wrong.size() == 1 ? QString("One word to look at.")
                                  : QString("%1 words to look at.").arg(wrong.size()));
}

// ---- reading aloud ------------------------------------------------------------------------

void TWritingAidsController::StartSpeakingItemClick() {
    // The reading starts from the event loop, not inside the menu command itself.
    Later(this, "Could not read aloud:", [this] { StartSpeakingLater(); });
}

void TWritingAidsController::StartSpeakingLater() {
    TManuscriptMemo* memo = SpellingMemo();
    if (!memo) {
        emit Status(NoEditor);
        return;
    }
    const std::string text = memo->Text();
    int start = memo->SelStart(), length = memo->SelLength();
    // With no selection, the whole text is read: from 0, over its full count of code points.
    if (length <= 0) {
        // The editor counts in code points, and so does PlainTextOf.
        start = 0;
        length = CodePointCount(text);
    }
    const QString words = QString::fromStdString(PlainTextOf(text, start, length));
    // A selection of blank text is silently ignored, with no status message.
    if (words.trimmed().isEmpty()) return;
    // When the speaker refuses, only a status message is shown and the button stays up.
    if (FSpeaker->Speak(words))
        ShowSpeaking(true);
    else
        emit Status(NoSpeech);
}

void TWritingAidsController::StopSpeakingItemClick() {
    FSpeaker->Stop();
    ShowSpeaking(false);
}

void TWritingAidsController::ShowSpeaking(bool speaking) {
    if (!P.SpeakButton) return;
    P.SpeakButton->SetDown(speaking);
    // Starting or stopping restarts the quiet period.
    Ticks = 0;
    if (speaking)
        SpeechTimer.start();
    else
        SpeechTimer.stop();
}

void TWritingAidsController::SpeechTimerTick() {
    ++Ticks;
    if (Ticks <= QuietTicks) return; // the engine needs a moment before it says it is speaking
    // The first false from IsSpeaking after the quiet ticks releases the button and stops the
    // timer.
    if (!FSpeaker->IsSpeaking()) ShowSpeaking(false);
}
