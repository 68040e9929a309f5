// The writing aids of the two pane editors: spelling as the writer types (one
// speller for the run, its personal list in the settings folder), the
// spelling panel and Check Document Now, curly quotes and dashes while typing,
// clearing the editors' undo, and reading aloud with its button on the icon bar.
//
// Grammar checking and automatic correction have no service on this system:
// their settings are kept, and the commands say so.
#pragma once

#include "Speaker.h"
#include "spelling/msSpelling.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

class QWidget;
class TBarButton;
class TManuscriptMemo;
class TPanesController;
class TSpellingPanel;

namespace aq {
class IJobRunner;
class TAppSettings;
} // namespace aq

// The five switches of the settings and the spelling language, as one value.
struct TWritingAids {
    bool SpellAsYouType = true;
    bool GrammarCheck = false;
    bool AutoCorrect = false;
    bool SmartQuotes = false;
    bool SmartDashes = false;
    std::string SpellingLanguage; // empty: the system's
    bool operator==(const TWritingAids&) const = default;
};
TWritingAids WritingAidsOf(const aq::TAppSettings& settings);

struct TWritingAidsParts {
    aq::TAppSettings& Settings;
    aq::IJobRunner& Jobs; // loads the dictionary and runs Check Document Now
    TPanesController& Panes;
    TManuscriptMemo& SceneMemo;
    TManuscriptMemo& NotesMemo;
    TBarButton* SpeakButton = nullptr; // the icon bar's read-aloud button, if any
    std::unique_ptr<ISpeaker> Speaker; // null: Qt TextToSpeech
    std::string DictionaryFolder = aq::TMsSpeller::DefaultDictionaryFolder();
};

class TWritingAidsController : public QObject {
    Q_OBJECT
public:
    static constexpr int SpeechTick = 400; // ms between looks at the speaker
    static constexpr int QuietTicks = 5;   // ticks before the speaker is asked at all

    TWritingAidsController(TWritingAidsParts parts, QWidget* window);
    ~TWritingAidsController() override;

    // The platform has these services here (spelling, smart typing, speech).
    static bool WritingAidsAvailable() { return true; }
    static bool GrammarAvailable() { return false; }
    static bool AutoCorrectAvailable() { return false; }

    // Gives both editors the switches of the settings, each only when its value
    // differs from what was applied last (a changed spelling switch restyles the
    // whole text once; the same values again cost nothing), and a speller of the
    // new language when that changed, which judges both editors afresh. The
    // Settings dialog calls it after OK, once it has set the fields.
    void ApplyWritingAids();
    // Both editors forget their undo history.
    void ForgetUndo();

    // The editor the spelling and speech commands use; null when neither is enabled.
    TManuscriptMemo* SpellingMemo() const;
    void SpellingItemClick();
    void CheckDocItemClick();

    // Reading aloud. From the menu it starts once the menu has closed; the
    // bar's button starts it at once.
    void StartSpeakingItemClick();
    void StartSpeakingLater();
    void StopSpeakingItemClick();
    void ShowSpeaking(bool speaking);
    void SpeechTimerTick();
    bool Speaking() const { return SpeechTimer.isActive(); }

    // The speller, once the dictionary has loaded (a job started by the
    // constructor, or by ApplyWritingAids for another language); until then
    // the editors mark no word and the spelling commands say it is loading.
    bool SpellerReady() const { return FSpeller != nullptr; }
    aq::TMsSpeller& Speller() { return *FSpeller; }
    TSpellingPanel* SpellingPanel() const { return Panel; }
    // Learn Spelling and Ignore Spelling, from the context menu or the panel;
    // both editors are judged again.
    void LearnWord(const QString& word);
    void IgnoreWord(const QString& word);

signals:
    // A short report for status panel 1.
    void Status(const QString& text);

private:
    // Asks for the speller of a language setting (empty: the system's); both
    // editors take it once it is there.
    void RequestSpellerFor(const std::string& language);
    void UseSpeller(std::shared_ptr<aq::TMsSpeller> speller);
    // False, after saying so, while the dictionary is loading.
    bool HaveSpeller();
    // Check Document Now's ending: the first refused word from the caret on.
    void ShowDocumentMisspellings(TManuscriptMemo* memo, const aq::TWordSpans& wrong);
    void Recheck();
    std::optional<aq::TWordSpan> NextMisspelling(TManuscriptMemo* memo, int from16) const;
    void SelectWord(TManuscriptMemo* memo, const aq::TWordSpan& word);
    void PanelFindNext();
    void PanelChange();
    void ShowInPanel(const std::optional<aq::TWordSpan>& word);

    TWritingAidsParts P;
    QWidget* Window;
    std::unique_ptr<ISpeaker> FSpeaker;
    std::shared_ptr<aq::TMsSpeller> FSpeller; // null while the dictionary loads
    std::string SpellerLanguage;              // the setting last asked for
    bool Checking = false;                    // a Check Document Now is running
    std::optional<TWritingAids> Applied;
    QTimer SpeechTimer;
    int Ticks = 0;
    TSpellingPanel* Panel = nullptr;
    QPointer<TManuscriptMemo> PanelMemo;
    std::optional<int> PanelStart; // the word the panel shows (UTF-16 in PanelMemo)
};
