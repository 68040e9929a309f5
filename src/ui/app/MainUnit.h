// The main window: it builds the widgets, owns the open book and the settings
// for the whole run, and connects the menus and panes to the controllers that
// do the work. Other windows talk to a controller, never to this header.
#pragma once

#include "Actions.h"

#include <QMainWindow>
#include <memory>
#include <string>

class ISpeaker;
class ITextToolsView;
class IPrompter;
class TAboutForm;
class TBookController;
class TCommandGate;
class TDiskWatcher;
class TExportController;
class TFindCommands;
class THistoryCommands;
class TImportCommands;
class TFormatController;
class TFocusMode;
class TFocusView;
class TThemeController;
class TExportForm;
class TNotesDocForm;
class TIconBar;
class TIdleClose;
class TJobRunner;
class TManuscriptMemo;
class TOutlineController;
class TOutlineTree;
class TPlaceNavigator;
class TPaneWidths;
class TPanesController;
class TPrefsController;
class TProgressForm;
class TStatusPanels;
class TTextToolsController;
class TViewSettingsController;
class TTodayGoal;
class TWordCountController;
class TWritingAidsController;

namespace aq {
class IAutosaveTimer;
class TAppSettings;
class TMsProject;
class TProgressTracker;
class TWordTally;
} // namespace aq

struct TMainFormSetup {
    std::string SettingsFolder;                  // empty: the user's own
    bool OpenLastBook = true;                    // once the event loop runs
    IPrompter* Prompter = nullptr;               // null: Qt's dialogs
    aq::IAutosaveTimer* AutosaveTimer = nullptr; // null: a timer of the window's own
    ISpeaker* Speaker = nullptr;                 // null: Qt TextToSpeech; the window takes it over
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const TMainFormSetup& setup = {}, QWidget* parent = nullptr);
    ~TMainForm() override;
    void SetBuild(const QString& date, const QString& time);

    // The parts, for the other windows' controllers and for tests.
    aq::TMsProject& Project() { return *Book; }
    aq::TAppSettings& Settings() { return *AppSettings; }
    IPrompter& Prompter() { return *Asker; }
    TCommandGate& Gate() { return *Commands; }
    TJobRunner& JobRunner() { return *Jobs; }
    const TActions& Actions() const { return Menu; }
    TBookController& Books() { return *BookCommands; }
    TDiskWatcher& DiskWatcher() { return *Watcher; }
    TOutlineController& Outline() { return *OutlineCommands; }
    TPanesController& Panes() { return *PaneDisplay; }
    TWordCountController& WordCounts() { return *Counts; }
    aq::TWordTally& WordTally() { return *Tally; }
    TStatusPanels& Status() { return *StatusBar; }
    TIdleClose& IdleClose() { return *Idle; }
    TAboutForm& AboutForm() { return *About; }
    TOutlineTree& Tree() { return *OutlineTree; }
    TManuscriptMemo& SceneMemo() { return *Scene; }
    TManuscriptMemo& NotesMemo() { return *Notes; }
    TPaneWidths& PaneWidths() { return *Widths; }
    TExportController& Exports() { return *Exporter; }
    TExportForm& ExportDialog() { return *ExportWindow; }
    // The Export Notes window; null until the command first shows it.
    TNotesDocForm* NotesDocWindow() { return NotesWindow; }
    TFindCommands& Find() { return *FindWindow; }
    TImportCommands& Imports() { return *Importer; }
    TTextToolsController& TextTools() { return *TextToolsCommands; }
    TFormatController& Formatting() { return *Format; }
    TViewSettingsController& ViewSettings() { return *View; }
    TIconBar& IconBar() { return *Bar; }
    TPrefsController& Prefs() { return *PrefsCommands; }
    TWritingAidsController& WritingAids() { return *Aids; }
    aq::TProgressTracker& ProgressRecord() { return *Progress; }
    TTodayGoal& TodayGoal() { return *Goal; }
    TProgressForm& ProgressWindow() { return *ProgressView; }
    THistoryCommands& History() { return *HistoryWindow; }
    TFocusMode& FocusMode() { return *Focus; }
    TFocusView& SceneView() { return *SceneFocus; }
    TThemeController& Theme() { return *Themes; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildPanes();
    void BuildControllers(const TMainFormSetup& setup);
    void ConnectCommands();
    void On(TActionId id, const char* context, std::function<void()> command);
    void SaveSettings();
    // Runs a modal export window with the Find window hidden, showing it again
    // afterwards when it was shown, also after an error.
    void WithFindAside(const std::function<void()>& work);
    void NotesDocItemClick();

    // The core's objects, for the whole run.
    std::unique_ptr<aq::TAppSettings> AppSettings;
    std::unique_ptr<aq::TMsProject> Book;
    std::unique_ptr<aq::TWordTally> Tally;
    std::unique_ptr<aq::TProgressTracker> Progress; // before the book and the tally go
    std::unique_ptr<IPrompter> OwnPrompter;
    IPrompter* Asker = nullptr;
    std::unique_ptr<TCommandGate> Commands;

    // Widgets.
    TActions Menu;
    TOutlineTree* OutlineTree = nullptr;
    TManuscriptMemo* Scene = nullptr;
    TManuscriptMemo* Notes = nullptr;
    class QLabel* SceneLabel = nullptr;
    class QLabel* NotesLabel = nullptr;
    class QLabel* PictureImage = nullptr;
    class QWidget* ScenePanel = nullptr;
    class QWidget* NotesPanel = nullptr;
    class QSplitter* Splitter = nullptr;
    TIconBar* Bar = nullptr;
    TAboutForm* About = nullptr;

    // Controllers.
    std::unique_ptr<TStatusPanels> StatusBar;
    std::unique_ptr<TJobRunner> Jobs;
    std::unique_ptr<TPlaceNavigator> Navigator;
    TBookController* BookCommands = nullptr;
    TDiskWatcher* Watcher = nullptr;
    TPanesController* PaneDisplay = nullptr;
    TOutlineController* OutlineCommands = nullptr;
    TWordCountController* Counts = nullptr;
    TPaneWidths* Widths = nullptr;
    TExportController* Exporter = nullptr;
    TExportForm* ExportWindow = nullptr;
    TNotesDocForm* NotesWindow = nullptr;
    TFindCommands* FindWindow = nullptr;
    TImportCommands* Importer = nullptr;
    TIdleClose* Idle = nullptr;
    std::unique_ptr<ITextToolsView> TextToolsView;
    TTextToolsController* TextToolsCommands = nullptr;
    TFormatController* Format = nullptr;
    TViewSettingsController* View = nullptr;
    TPrefsController* PrefsCommands = nullptr;
    TWritingAidsController* Aids = nullptr;
    TTodayGoal* Goal = nullptr;
    TProgressForm* ProgressView = nullptr;
    THistoryCommands* HistoryWindow = nullptr;
    TThemeController* Themes = nullptr;
    TFocusView* SceneFocus = nullptr;
    TFocusMode* Focus = nullptr;
};
