// The main window: the outline, the scene and notes panes, the menus and the
// status bar; it owns the open book and the settings for the whole run.
#pragma once

#include "MainMenus.h"
#include "model/msProject.h"
#include "search/msCombined.h"
#include "settings/msSettings.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <memory>
#include <vector>

class QLabel;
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
    explicit TMainForm(const std::string& settingsFolder = {}, bool openLastBook = true, QWidget* parent = nullptr);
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

    void HelpItemClick();
    void AboutItemClick();

    // Snapshots of the open book.
    bool DoBackup(bool showMessage);
    void BackupNowItemClick();

    // Where the guide is looked for, in order.
    static QStringList HelpCandidates(const QString& exeFolder);

protected:
    void closeEvent(QCloseEvent* event) override;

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
    std::string CombinedText; // the last combined text that split correctly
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
    QPointer<QWidget> FocusAfterStart;
};
