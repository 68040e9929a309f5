// The main window: the outline, the scene and notes panes, the menus and the
// status bar; it owns the open book and the settings for the whole run.
#pragma once

#include "BookLock.h"
#include "MainMenus.h"
#include "model/msProject.h"
#include "model/msCombined.h"
#include "settings/msSettings.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QLabel;
class QPushButton;
class QSplitter;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TAboutForm;
class TOutlineTree;
class TManuscriptMemo;
class TIdleClose;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The settings come from settingsFolder (empty: the user's own). Unless told
    // otherwise the window opens the last book (or the start window) once it runs.
    explicit TMainForm(const std::string& settingsFolder = {}, bool openLastBook = true,
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    TMsProject& Project() { return *Book; }
    TAppSettings& Settings() { return *AppSettings; }
    TAboutForm* AboutForm() { return About; }
    void SetBuild(const QString& date, const QString& time);
    QAction* Action(const QString& name) const { return Actions.value(name); }
    const TActions& AllActions() const { return Actions; }
    TIdleClose& IdleClose() { return *Idle; }
    QString StatusText(int panel) const;

    // Routines other windows call.
    TMsNode* SelectedNode() const;
    static QString NodeCaption(const TMsNode* node);
    static QString PathCaption(const TMsNode* node);
    bool NeedBook();
    static void SetBoxEnabled(QTextEdit* editor, bool enabled);

    // The book's lifecycle.
    void OpenLastBook();
    void ShowStart(const QString& missingBook);
    void NewItemClick();
    // New Book with the path already chosen (the dialog's answer).
    void CreateNewBook(const QString& chosen);
    // Files dropped on the window or the application.
    void AppDropFiles(const QStringList& paths);
    void OpenItemClick();
    bool OpenBook(const QString& folder);
    bool SaveNow();
    void SaveItemClick();
    void UpdateCaption();
    bool BookIsOpen() const { return !Book->Folder().empty(); }

    // The outline and the panes.
    void RebuildTree(const TMsNode* select);
    void ShowNode(TMsNode* node);
    void ShowCombined(TMsNode* node);
    TMsNode* Shown() const { return ShownNode; }
    bool CombinedIsShown() const { return CombinedShown; }
    void UpdateBookCommands();
    void ExpandAllClick();
    void CollapseAllClick();
    std::vector<TMsNode*> GetSelectedNodes() const;

    // The window's place on screen.
    void RestoreWindow();
    void SaveWindow();

    // ---- word counts and today's words (MainWordCounts.cpp) ----
    // Recounts the shown item and the book from the model, then shows them.
    void ShowWordCounts();
    // Writes status panel 0 from the kept counts, then refreshes today's words.
    void DisplayWordCounts();
    void ShowToday();
    void TodayResetClick();
    void TodayTimerTick();
    // The Settings dialog calls this once the start hour changed from oldHour.
    void DayStartHourChanged(int oldHour);
    // Where "now" comes from; tests put a clock of their own here.
    void SetClock(std::function<QDateTime()> clock) { Clock = std::move(clock); }
    int64_t ItemWords() const { return ItemWordCount; }
    int64_t BookWords() const { return BookWordCount; }

    void HelpItemClick();
    void AboutItemClick();

    // Snapshots of the open book.
    bool DoBackup(bool showMessage);
    void BackupNowItemClick();

    // Where the guide is looked for, in order.
    static QStringList HelpCandidates(const QString& exeFolder);

    // Outline editing (the Book menu and the tree's pop-up): each command places
    // the item by the selection, rebuilds the tree and selects the result.
    void AddChapterClick();
    void AddSceneClick();
    void AddPartClick();
    void AddNoteClick();
    void AddFolderClick();
    void AddPictureClick();
    // Adds picture files (also dropped ones) where the selection says; lists the rest.
    void AddPictures(const QStringList& paths);
    static bool IsPictureFile(const QString& path);
    // Where a new note goes for a selected item: the parent and the index (-1: at the end).
    std::pair<TMsNode*, int> NotePlace(const TMsNode* selected) const;
    void DuplicateClick();
    void RenameClick();
    void DeleteClick();
    void DeleteSeveral(const std::vector<TMsNode*>& nodes);
    // Renaming in place: started by Rename..., a double click or a new item;
    // the tree's edited event stores the name.
    void StartRename(TMsNode* node);
    void TreeDblClick(QTreeWidgetItem* item);
    void TreeEdited(QTreeWidgetItem* item);
    void TellIfCut(const QString& typed);
    void RefreshAfterRename();
    void ConnectOutlineEditing();
    QTreeWidgetItem* RenamingItem = nullptr; // the item whose editor is open

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildPanes();
    void ConnectCommands();
    void ProjectChanged();
    void AutosaveTimerTimer();
    void SetStatus(int panel, const QString& text);
    void RememberBook(const std::string& folder);
    void SaveSettings();
    void TreeSelectionChanged();
    void SceneMemoChange();
    void NotesMemoChange();
    void CombinedChanged();
    void ShowPicture(TMsNode* node);
    void SetPane(TManuscriptMemo* memo, QLabel* label, const QString& caption, const std::string* text);

    std::unique_ptr<TAppSettings> AppSettings;
    std::unique_ptr<TMsProject> Book;
    TActions Actions;
    TAboutForm* About = nullptr;
    TIdleClose* Idle = nullptr;

    TOutlineTree* Tree = nullptr;
    QLabel* SceneLabel = nullptr;
    QLabel* NotesLabel = nullptr;
    QLabel* PictureImage = nullptr;
    TCombinedView Combined;
    bool CombinedShown = false;
    std::string CombinedText;    // the last combined text that split correctly
    QSet<QString> BuiltCommands; // commands whose handlers exist
    TManuscriptMemo* SceneMemo = nullptr;
    TManuscriptMemo* NotesMemo = nullptr;
    QWidget* TreePanel = nullptr;
    QWidget* ScenePanel = nullptr;
    QWidget* NotesPanel = nullptr;
    QSplitter* Splitter = nullptr;
    QLabel* StatusPanels[2] = {};
    QTimer AutosaveTimer;
    QTimer SplitterSaveTimer;

    TMsNode* ShownNode = nullptr;
    bool Loading = false;
    bool Busy = false; // a save, an open or a dialog of the lifecycle is running
    bool BookWasDropped = false;
    TBookLock OpenBookLock; // held while a book is open in this copy
    QPointer<QWidget> FocusAfterStart;

    // ---- word counts and today's words (MainWordCounts.cpp) ----
    void BuildTodayControls();
    // Adjusts the kept counts by the change in this item's own words, so a
    // keystroke costs the size of the item, not of the book.
    void TextEdited(const TMsNode* node);
    std::string TodayKey() const;
    int64_t ItemWordCount = 0;
    int64_t BookWordCount = 0;
    int64_t ManuscriptWordCount = 0;
    std::unordered_map<const TMsNode*, int32_t> CountedWords; // each item's own words at the last recount
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    QTimer TodayTimer;
    QLabel* TodayLabel = nullptr;
    QPushButton* TodayReset = nullptr;
};
