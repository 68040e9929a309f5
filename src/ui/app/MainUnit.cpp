/*
 * Builds the main window, owns the core objects for the whole run, and wires the menus, panes and
 * controllers together. The constructor loads the settings and creates the book, tally, progress
 * tracker, prompter and command gate. BuildPanes then lays out the widgets, BuildControllers hands
 * the controllers references to the core objects and widgets and links their signals, and
 * ConnectCommands binds each menu action, in that order because each step needs what the one
 * before made. Each menu command bound through On runs inside the command gate, after a pending
 * outline rename and pane edits reach the model. The destructor deletes the controllers before Qt
 * deletes the children, and closeEvent refuses to close while a command runs or the book
 * controller says no.
 */
#include "MainUnit.h"

#include "AboutUnit.h"
#include "BookController.h"
#include "DiskWatcher.h"
#include "FindCommands.h"
#include "FormatController.h"
#include "HelpCommands.h"
#include "HistoryCommands.h"
#include "IconBar.h"
#include "IdleClose.h"
#include "ImportCommands.h"
#include "OutlineController.h"
#include "OutlineIcons.h"
#include "OutlineTree.h"
#include "PaneCaption.h"
#include "PaneWidths.h"
#include "PanesController.h"
#include "PlaceNavigator.h"
#include "PrefsController.h"
#include "PrefsForm.h"
#include "Speaker.h"
#include "StartUnit.h"
#include "TextToolsView.h"
#include "ViewSettingsController.h"
#include "WindowPlace.h"
#include "WordCountController.h"
#include "WritingAidsController.h"
#include "base/CommandGate.h"
#include "base/JobRunner.h"
#include "base/Prompter.h"
#include "base/QtEdge.h"
#include "base/StatusPanels.h"
#include "base/UiHelpers.h"
#include "editor/FocusView.h"
#include "editor/ManuscriptMemo.h"
#include "export/ExportController.h"
#include "export/ExportUnit.h"
#include "export/NotesDocUnit.h"
#include "focus/FocusMode.h"
#include "lifecycle/msWordTally.h"
#include "model/msProject.h"
#include "progress/ProgressUnit.h"
#include "progress/TodayGoal.h"
#include "progress/msProgressTracker.h"
#include "search/FindUnit.h"
#include "search/TextToolsController.h"
#include "settings/msSettings.h"
#include "theme/Theme.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace aq;

namespace {

// The same limit sets the window's minimum width and is handed to RestoreWindowPlace.
constexpr int MinimumWidth = 740;

// Makes a captioned column: a bold caption above the content, with the content given stretch 1 so
// it takes the spare height. labelOut is written unconditionally, so it must point at a variable
// that receives the caption for later renaming.
QWidget* Pane(const QString& caption, QWidget* content, QWidget* parent, QLabel** labelOut) {
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* label = new TPaneCaption(caption, panel);
    *labelOut = label;
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    layout->addWidget(content, 1);
    return panel;
}

} // namespace

// AppSettings is loaded first because the lambdas and widgets made below read it. Progress reads
// BelowZero through a lambda on each call, so a changed setting takes effect without rebuilding
// the tracker.
TMainForm::TMainForm(const TMainFormSetup& setup, QWidget* parent) : QMainWindow(parent) {
    InitUiResources();
    // An empty SettingsFolder uses TAppSettings' default constructor; otherwise the given folder
    // is used.
    AppSettings = setup.SettingsFolder.empty() ? std::make_unique<TAppSettings>()
                                               : std::make_unique<TAppSettings>(setup.SettingsFolder);
    AppSettings->Load();
    Book = std::make_unique<TMsProject>();
    Tally = std::make_unique<TWordTally>(*Book);
    Progress = std::make_unique<TProgressTracker>(*Book, *Tally, [this] { return AppSettings->BelowZero; });
    // A prompter from the setup is only borrowed. Without one, OwnPrompter owns a dialog prompter,
    // Asker points into it, and a missing book is shown through the start window.
    if (setup.Prompter) {
        Asker = setup.Prompter;
    } else {
        OwnPrompter = std::make_unique<TDialogPrompter>(this, [this](const QString& missingBook) {
            return ShowStartWindow(missingBook, QIcon(":/org.alderquill.Alderquill.svg").pixmap(96, 96),
                                   this);
        });
        Asker = OwnPrompter.get();
    }
    // Errors raised anywhere go to the prompter; the destructor clears this sink before the
    // controllers go.
    SetErrorSink([this](const QString& text) { Asker->Error(text); });
    Commands = std::make_unique<TCommandGate>();

    setWindowIcon(QIcon(":/org.alderquill.Alderquill.svg"));
    resize(1100, 720);
    setMinimumWidth(MinimumWidth);
    setAcceptDrops(true);
    // The actions must exist before BuildPanes, whose icon bar is built from Menu.
    Menu = BuildMainMenus(menuBar(), this);
    BuildPanes();
    BuildControllers(setup);
    ConnectCommands();

    About = new TAboutForm(this);
    // The saved place is restored only after the panes and controllers exist.
    RestoreWindowPlace(*this, *AppSettings, MinimumWidth);
    Idle = new TIdleClose(
        this, [this] { return AppSettings->IdleCloseMinutes; }, this);
    // The idle close is held off while a command runs in the gate or a job is running.
    Idle->SetHeld([this] { return Commands->Busy() || Jobs->Running(); });

    // The panes start with no item shown.
    PaneDisplay->ShowNode(nullptr);
    BookCommands->UpdateCaption();
    if (setup.OpenLastBook)
        Later(this, "Could not open the last book:", [this] {
            Commands->Run("Could not open the last book:", [this] { BookCommands->OpenLastBook(); });
            raise();
            activateWindow();
            if (OutlineTree->isEnabled()) OutlineTree->setFocus();
        });
}

TMainForm::~TMainForm() {
    // Clearing the sink first keeps errors raised during teardown from reaching the prompter.
    SetErrorSink({});
    // Jobs still running end first (stopped where they may): no continuation
    // runs once the controllers it would report to are going.
    Jobs.reset();
    // The controllers point into the book and the settings, which go before Qt
    // deletes the window's children: they go first, the last made first.
    delete HistoryWindow;
    delete ProgressView;
    delete Goal;
    delete PrefsCommands;
    delete Aids;
    delete Format;
    delete View;
    delete TextToolsCommands;
    delete FindWindow;
    delete NotesWindow;
    delete ExportWindow;
    delete Exporter;
    delete Counts;
    delete OutlineCommands;
    delete PaneDisplay;
    delete BookCommands;
}

// Only forwards the build stamp to the About window.
void TMainForm::SetBuild(const QString& date, const QString& time) {
    About->SetBuild(date, time);
}

void TMainForm::BuildPanes() {
    OutlineTree = new TOutlineTree(this);
    OutlineTree->setObjectName("Tree");
    ApplyTreeZoom(*OutlineTree, AppSettings->OverviewZoom);
    Scene = new TManuscriptMemo(this);
    Scene->setObjectName("SceneMemo");
    Notes = new TManuscriptMemo(this);
    Notes->setObjectName("NotesMemo");
    // Only the notes editor drops the first-line indent; the scene editor keeps its own.
    Notes->SetFirstLineIndent(0);
    for (TManuscriptMemo* memo : {Scene, Notes})
        memo->SetShowMarks(AppSettings->ShowMarks);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName("Splitter");
    Splitter->setHandleWidth(5);
    QLabel* overviewLabel = nullptr;
    QWidget* treePanel = Pane("Overview", OutlineTree, Splitter, &overviewLabel);
    treePanel->setObjectName("TreePanel");
    ScenePanel = Pane("Scene", Scene, Splitter, &SceneLabel);
    ScenePanel->setObjectName("ScenePanel");
    SceneLabel->setObjectName("SceneLabel");
    // The picture view takes the pane's room below the caption when a picture is shown.
    PictureImage = new QLabel(ScenePanel);
    PictureImage->setObjectName("PictureImage");
    // The cast holds because Pane gave the panel a QVBoxLayout. The picture label comes after the
    // scene editor in that column with the same stretch.
    static_cast<QVBoxLayout*>(ScenePanel->layout())->addWidget(PictureImage, 1);
    NotesPanel = Pane("Notes", Notes, Splitter, &NotesLabel);
    NotesPanel->setObjectName("NotesPanel");
    NotesLabel->setObjectName("NotesLabel");
    // The panels were already created as the splitter's children, and these calls fix their order:
    // tree, scene, notes.
    Splitter->addWidget(treePanel);
    Splitter->addWidget(ScenePanel);
    Splitter->addWidget(NotesPanel);
    // The icon bar above the panes.
    Bar = new TIconBar(Menu, this);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Bar);
    column->addWidget(Splitter, 1);
    setCentralWidget(central);
    NotesPanel->setVisible(AppSettings->ShowNotes);
    // Each width report stores the tree and notes widths and saves the settings at once; the scene
    // pane takes the rest, so its width is not stored.
    Widths = new TPaneWidths(
        Splitter,
        [this](int tree, int notes) {
            AppSettings->OverviewWidth = tree;
            AppSettings->NotesWidth = notes;
            SaveSettings();
        },
        this);
    Widths->SetStartWidths(AppSettings->OverviewWidth, AppSettings->NotesWidth);
    // The status panels are made here because BuildControllers hands them to the job runner first.
    StatusBar = std::make_unique<TStatusPanels>(statusBar());
}

// The controllers are created in dependency order: each takes references to those made before it,
// so moving a line up can pass a null pointer.
void TMainForm::BuildControllers(const TMainFormSetup& setup) {
    // The job runner reports on the status bar and works with the command gate.
    Jobs = std::make_unique<TJobRunner>(StatusBar.get(), *Commands);
    BookCommands =
        new TBookController(*Book, *AppSettings, *Asker, *Jobs, *Commands, this, setup.AutosaveTimer);
    PaneDisplay = new TPanesController(
        *Book, *Tally, {Scene, Notes, SceneLabel, NotesLabel, PictureImage, ScenePanel}, this);
    OutlineCommands = new TOutlineController(*Book, *OutlineTree, *PaneDisplay, BookCommands->Lifecycle(),
                                             *Asker, Menu, this);
    Counts = new TWordCountController(*Tally, BookCommands->Lifecycle(), *AppSettings, *StatusBar, *Commands,
                                      *Asker, this);
    Exporter = new TExportController(*Book, *Asker, *Jobs, this);
    Exporter->SetSpellingLanguage([this] { return AppSettings->SpellingLanguage; });
    Navigator = std::make_unique<TPlaceNavigator>(*OutlineTree, *PaneDisplay, *Scene, *Notes);
    ExportWindow = new TExportForm(*Exporter, this);
    FindWindow = new TFindCommands({*Book, *AppSettings, BookCommands->Lifecycle(), *PaneDisplay,
                                    *OutlineCommands, *Navigator, *Scene, *Notes, *Jobs, *Asker},
                                   this);
    TextToolsView = std::make_unique<TOutlineTextToolsView>(*OutlineCommands, *PaneDisplay);
    TextToolsCommands = new TTextToolsController(*Book, BookCommands->Lifecycle(), *Asker, *Commands, *Jobs,
                                                 *TextToolsView, *Navigator, this);
    Themes = new TThemeController([this] { return AppSettings->Theme; }, this);
    View = new TViewSettingsController({*Book, *AppSettings, Menu, *Scene, *Notes, *ScenePanel, *NotesPanel,
                                        [this] { SaveSettings(); }, [this] { return Themes->DarkPage(); }},
                                       this);
    Format = new TFormatController({*PaneDisplay, Menu, *Scene, *Notes, *View}, this);
    // The goal reuses the word-count controller's today label, so Counts must exist first.
    Goal = new TTodayGoal(*Progress, *Counts->TodayLabel(), this);
    Bar->PlaceToday(Counts->TodayLabel(), Counts->ResetButton(), Goal->Bar());
    SceneFocus = new TFocusView(*Scene);
    SceneFocus->SetTypewriter(AppSettings->Typewriter);
    // Focus mode gets the bar, the scene caption and the notes toggle as the widgets it works on,
    // plus live readers of the column and fade settings.
    Focus = new TFocusMode({*this, *Splitter, *ScenePanel, *Scene, *SceneFocus,
                            std::vector<QWidget*>{Bar, SceneLabel, View->NotesToggle()},
                            *Counts->TodayLabel(), Goal->Bar(), [this] { return AppSettings->FocusColumn; },
                            [this] { return AppSettings->FadeOthers; }},
                           this);
    ProgressView = new TProgressForm(
        *Progress, [this] { return Counts->TodayWords(); }, this);
    // The speak button is passed only when writing aids are available, otherwise null. The setup's
    // speaker is wrapped in a unique_ptr here, so the controller owns it from now on.
    Aids = new TWritingAidsController(
        {*AppSettings, *Jobs, *PaneDisplay, *Scene, *Notes,
         TWritingAidsController::WritingAidsAvailable() ? Bar->Button(biSpeak) : nullptr,
         std::unique_ptr<ISpeaker>(setup.Speaker)},
        this);
    PrefsCommands = new TPrefsController({*AppSettings, *Book, BookCommands->Lifecycle(), *View, *OutlineTree,
                                          *Counts, *Asker, [this] { SaveSettings(); }},
                                         this);
    PrefsCommands->Form().SetWritingAidsAvailable(TWritingAidsController::WritingAidsAvailable());
    // Each GuardedConnect carries the context text that precedes an error raised in the handler.
    GuardedConnect(PrefsCommands, &TPrefsController::WritingAidsChanged, this,
                   "Could not apply the writing aids:", [this] { Aids->ApplyWritingAids(); });
    GuardedConnect(PrefsCommands, &TPrefsController::LookChanged, this,
                   "Could not change the colours:", [this] {
                       Themes->Apply();
                       Focus->ApplySettings();
                   });
    GuardedConnect(Themes, &TThemeController::PageChanged, this,
                   "Could not change the colours:", [this] { View->ApplyAppearance(); });
    GuardedConnect(Focus, &TFocusMode::ActiveChanged, this, "Could not change the view:",
                   [this](bool active) { Menu[TActionId::FocusModeItem]->setChecked(active); });

    const char* const keep = "Could not keep your change:";
    // The lifecycle's part of the window.
    // Saves come while the writer types (the autosave among them): a name being
    // typed in the outline is taken as it stands and its editor stays open.
    GuardedConnect(BookCommands, &TBookController::CommitRequested, this, keep, [this] {
        // The outline name being typed goes in before the pane edits are committed, so a save sees
        // both.
        OutlineCommands->TakeNameBeingTyped();
        PaneDisplay->CommitEdits();
    });
    GuardedConnect(BookCommands, &TBookController::BookForgotten, this, keep, [this] {
        PaneDisplay->ForgetBook();
        OutlineTree->ClearItems();
    });
    // BookShown has three handlers here, and Qt calls them in the order connected: appearance and
    // tree first, then the disk watcher, then the progress refresh.
    GuardedConnect(BookCommands, &TBookController::BookShown, this,
                   "Could not show the book:", [this](const TMsNode* select) {
                       View->ApplyAppearance(); // the book's own font
                       OutlineCommands->RebuildTree(select);
                   });
    GuardedConnect(BookCommands, &TBookController::Saved, this, keep, [this] { Counts->ShowWordCounts(); });
    // Changes made to the book elsewhere (another machine through a synced folder).
    Watcher = new TDiskWatcher(BookCommands->Lifecycle(), *Commands, this);
    // The book controller asks for the shown item through this reader, not a stored pointer, so it
    // always gets the current one.
    BookCommands->SetShownSource([this] { return PaneDisplay->ShownNode(); });
    // The watcher is pointed at the folder again each time a book is shown.
    GuardedConnect(BookCommands, &TBookController::BookShown, this, keep,
                   [this] { Watcher->Watch(Book->Folder()); });
    GuardedConnect(BookCommands, &TBookController::TextsReloaded, this, keep, [this] {
        PaneDisplay->ShowAgain();
        Counts->ShowWordCounts();
    });
    GuardedConnect(BookCommands, &TBookController::PicturesDropped, this, "Could not add the pictures:",
                   [this](const QStringList& paths) { OutlineCommands->AddPictures(paths); });
    HistoryWindow = new THistoryCommands({*Book, *AppSettings, BookCommands->Lifecycle(), *PaneDisplay,
                                          *OutlineCommands, *OutlineTree, *Scene, *StatusBar, *Jobs, *Asker},
                                         this);
    // A second BookForgotten handler: the history window is told after the panes and the tree have
    // been cleared.
    GuardedConnect(BookCommands, &TBookController::BookForgotten, this, keep,
                   [this] { HistoryWindow->BookForgotten(); });
    Importer = new TImportCommands(*Book, BookCommands->Lifecycle(), *Jobs, *Asker, this);
    GuardedConnect(BookCommands, &TBookController::ImportRequested, this,
                   "Could not import:", [this] { Importer->ImportItemClick(); });
    // Short reports of every controller go to status panel 1.
    const auto status = [this](const QString& text) { StatusBar->Show(1, text); };
    GuardedConnect(BookCommands, &TBookController::Status, this, keep, status);
    // Start hints use panel 0; all other reports share panel 1.
    GuardedConnect(BookCommands, &TBookController::StartHint, this, keep,
                   [this](const QString& text) { StatusBar->Show(0, text); });
    GuardedConnect(OutlineCommands, &TOutlineController::Status, this, keep, status);
    GuardedConnect(PaneDisplay, &TPanesController::Status, this, keep, status);
    GuardedConnect(Format, &TFormatController::Status, this, keep, status);
    GuardedConnect(Aids, &TWritingAidsController::Status, this, keep, status);
    GuardedConnect(Exporter, &TExportController::Status, this, keep, status);
    GuardedConnect(Importer, &TImportCommands::Status, this, keep, status);
    GuardedConnect(TextToolsCommands, &TTextToolsController::Status, this, keep, status);
    // The icon bar's buttons run their menu commands as commands from the bar.
    GuardedConnect(Bar, &TIconBar::Command, this, keep,
                   [this](TActionId id) { Format->RunFromBar([this, id] { Menu[id]->trigger(); }); });
    GuardedConnect(View, &TViewSettingsController::ZoomShown, this, keep,
                   [this](int percent) { Bar->ShowZoom(percent); });
    // Typing restarts the countdown; edits and another item move the counts.
    GuardedConnect(PaneDisplay, &TPanesController::EditPending, this, keep, [this] {
        BookCommands->Lifecycle().EditPending();
        Idle->Touch();
    });
    GuardedConnect(PaneDisplay, &TPanesController::WordsChanged, this, keep,
                   [this] { Counts->DisplayWordCounts(); });
    GuardedConnect(PaneDisplay, &TPanesController::ShownChanged, this, keep,
                   [this] { Counts->ShowWordCounts(); });
    GuardedConnect(Counts, &TWordCountController::TodayShown, this, keep, [this](bool open, qint64 words) {
        Goal->Show(open, words);
        Focus->ShowToday();
    });
    GuardedConnect(ProgressView, &TProgressForm::GoalsChanged, this, keep, [this] { Counts->ShowToday(); });
    // The progress window is refreshed only while it is open; otherwise it shows current data when
    // next opened.
    GuardedConnect(BookCommands, &TBookController::BookShown, this, "Could not show the progress:", [this] {
        if (ProgressView->isVisible()) ProgressView->Refresh();
    });
    // After a reset, the focus returns to whichever editor is active.
    GuardedConnect(Counts, &TWordCountController::ResetDone, this, keep,
                   [this] { PaneDisplay->ActiveMemo()->setFocus(); });
}

// Enables the action and connects it. The command is moved into the handler, which runs it inside
// the gate under the given context.
void TMainForm::On(TActionId id, const char* context, std::function<void()> command) {
    QAction* action = Menu[id];
    action->setEnabled(true);
    GuardedConnect(action, &QAction::triggered, this, context, [this, context, command = std::move(command)] {
        // What the writer typed reaches the model before any command looks at it.
        Commands->Run(context, [this, &command] {
            OutlineCommands->CommitRename();
            PaneDisplay->CommitEdits();
            command();
        });
    });
}

// Each command goes through On, except Quit and the clipboard and undo items, which need neither
// the gate nor the commit.
void TMainForm::ConnectCommands() {
    using enum TActionId;
    const char* const failed = "Something went wrong:";
    TBookController* b = BookCommands;
    TOutlineController* o = OutlineCommands;
    On(NewItem, failed, [b] { b->NewItemClick(); });
    On(OpenItem, failed, [b] { b->OpenItemClick(); });
    On(SaveItem, failed, [b] { b->SaveItemClick(); });
    On(BackupNowItem, failed, [b] { b->BackupNowItemClick(); });
    On(ExpandAllItem, failed, [o] { o->ExpandAllClick(); });
    On(CollapseAllItem, failed, [o] { o->CollapseAllClick(); });
    On(AddChapterItem, failed, [o] { o->AddChapterClick(); });
    On(AddSceneItem, failed, [o] { o->AddSceneClick(); });
    On(AddPartItem, failed, [o] { o->AddPartClick(); });
    On(AddNoteItem, failed, [o] { o->AddNoteClick(); });
    On(AddFolderItem, failed, [o] { o->AddFolderClick(); });
    On(AddPictureItem, failed, [o] { o->AddPictureClick(); });
    On(DuplicateItem, failed, [o] { o->DuplicateClick(); });
    On(RenameItem, failed, [o] { o->RenameClick(); });
    On(DeleteItem, failed, [o] { o->DeleteClick(); });
    // With no book, NeedBook stops the export before anything is saved.
    On(MenuExport, failed, [this] {
        TBookLifecycle& life = BookCommands->Lifecycle();
        if (!NeedBook(life, *Asker)) return;
        life.SaveNow(); // the export reads the book as the writer sees it
        WithFindAside([&] { ExportWindow->Execute(); });
        BookCommands->UpdateCaption(); // the title may have changed
    });
    On(NotesDocItem, failed, [this] { NotesDocItemClick(); });
    On(ProgressItem, failed, [this] {
        if (NeedBook(BookCommands->Lifecycle(), *Asker)) ProgressView->Execute();
    });
    On(HistoryItem, failed, [this] { HistoryWindow->HistoryItemClick(); });
    On(ItemHistoryItem, failed, [this] { HistoryWindow->ItemHistoryItemClick(); });
    On(MenuFind, failed, [this] { FindWindow->MenuFindClick(); });
    On(ImportItem, failed, [this] { Importer->ImportItemClick(); });
    On(CheckDoubleItem, failed, [this] { TextToolsCommands->CheckDoubleItemClick(); });
    On(CheckSingleItem, failed, [this] { TextToolsCommands->CheckSingleItemClick(); });
    On(TidyItem, failed, [this] { TextToolsCommands->TidyItemClick(); });
    On(HelpItem, failed, [this] { HelpItemClick(*Asker, QCoreApplication::applicationDirPath()); });
    TFormatController* t = Format;
    On(ItalicItem, failed, [t] { t->ToggleSelection(fmtItalic); });
    On(BoldItem, failed, [t] { t->ToggleSelection(fmtBold); });
    On(UnderlineItem, failed, [t] { t->ToggleSelection(fmtUnderline); });
    // The bound is inclusive, so ColourCount + 1 actions are bound for each of text colour and
    // highlight; with ColourCount 8, indexes 0 to 8 give 9 of each.
    for (int i = 0; i <= ColourCount; ++i) {
        On(ColourAction(i), failed, [t, i] { t->FormatSelection(fkTextColour, i); });
        On(HighlightAction(i), failed, [t, i] { t->FormatSelection(fkHighlight, i); });
    }
    On(CentreItem, failed, [t] { t->MarkParagraphs(pmCentred, true, false); });
    On(IndentFirstItem, failed, [t] { t->MarkParagraphs(pmNone, false, true); });
    On(NoIndentItem, failed, [t] { t->MarkParagraphs(pmFlush, false, true); });
    On(IndentItem, failed, [t] { t->IndentSelection(+1); });
    On(OutdentItem, failed, [t] { t->IndentSelection(-1); });
    On(MenuCopyPlain, failed, [t] { t->MenuCopyPlainClick(); });
    TViewSettingsController* v = View;
    On(ShowMarksItem, failed, [v] { v->ShowMarksItemClick(); });
    On(ShowNotesItem, failed, [v] { v->ShowNotesItemClick(); });
    On(ZoomInItem, failed, [v] { v->ZoomInItemClick(); });
    On(ZoomOutItem, failed, [v] { v->ZoomOutItemClick(); });
    On(ActualSizeItem, failed, [v] { v->ActualSizeItemClick(); });
    On(FocusModeItem, failed, [this] { Focus->Toggle(); });
    // Toggles, saves, updates the check mark, then applies to the scene view, so the menu and the
    // view follow the stored value.
    On(TypewriterItem, failed, [this] {
        AppSettings->Typewriter = !AppSettings->Typewriter;
        SaveSettings();
        Menu[TypewriterItem]->setChecked(AppSettings->Typewriter);
        SceneFocus->SetTypewriter(AppSettings->Typewriter);
    });
    On(FadeOthersItem, failed, [this] {
        AppSettings->FadeOthers = !AppSettings->FadeOthers;
        SaveSettings();
        Menu[FadeOthersItem]->setChecked(AppSettings->FadeOthers);
        Focus->ApplySettings();
    });
    On(AboutItem, failed, [this] { AboutItemClick(*About); });
    On(SettingsItem, failed, [this] { PrefsCommands->SettingsItemClick(); });
    TWritingAidsController* w = Aids;
    On(SpellingItem, failed, [w] { w->SpellingItemClick(); });
    On(CheckDocItem, failed, [w] { w->CheckDocItemClick(); });
    // The bar's button reads at once; the menu waits until it has closed.
    On(StartSpeakingItem, failed,
       [w, t] { t->BarCommand() ? w->StartSpeakingLater() : w->StartSpeakingItemClick(); });
    On(StopSpeakingItem, failed, [w] { w->StopSpeakingItemClick(); });
    // Quit skips On: close() passes through closeEvent, which does its own checks.
    Menu[QuitItem]->setEnabled(true);
    GuardedConnect(Menu[QuitItem], &QAction::triggered, this, failed, [this] { close(); });

    // The clipboard and undo commands act on whichever text box has the focus;
    // the manuscript editors keep their own undo history.
    const struct {
        TActionId Id;
        void (QTextEdit::*Slot)();
        void (TManuscriptMemo::*MemoSlot)();
    } editing[] = {{MenuCut, &QTextEdit::cut, nullptr},
                   {MenuCopy, &QTextEdit::copy, nullptr},
                   {MenuPaste, &QTextEdit::paste, nullptr},
                   {UndoItem, &QTextEdit::undo, &TManuscriptMemo::Undo},
                   {RedoItem, &QTextEdit::redo, &TManuscriptMemo::Redo}};
    for (const auto& e : editing) {
        Menu[e.Id]->setEnabled(true);
        // The focus is read when the action fires. A focused widget that is neither kind gets
        // nothing.
        GuardedConnect(Menu[e.Id], &QAction::triggered, this, failed, [slot = e.Slot, memoSlot = e.MemoSlot] {
            QWidget* focus = QApplication::focusWidget();
            if (auto* memo = qobject_cast<TManuscriptMemo*>(focus); memo && memoSlot)
                (memo->*memoSlot)();
            else if (auto* edit = qobject_cast<QTextEdit*>(focus))
                (edit->*slot)();
        });
    }
    // The check marks start from the settings, as the toggles above keep them.
    Menu[ShowNotesItem]->setChecked(AppSettings->ShowNotes);
    Menu[ShowMarksItem]->setChecked(AppSettings->ShowMarks);
    Menu[TypewriterItem]->setChecked(AppSettings->Typewriter);
    Menu[FadeOthersItem]->setChecked(AppSettings->FadeOthers);
    // The theme, zoom, fonts and writing aids are applied once, after every controller and action
    // exists.
    Themes->Apply();
    // The zoom label and the zoom commands' limits, and the editors' fonts.
    View->SetZoom(AppSettings->Zoom);
    View->ApplyAppearance();
    Aids->ApplyWritingAids();
}

// The scope guard shows Find again even when work throws, and only if it was visible before.
void TMainForm::WithFindAside(const std::function<void()>& work) {
    QWidget& find = FindWindow->Form();
    const bool shown = find.isVisible();
    find.hide();
    const auto back = qScopeGuard([&] {
        if (shown) find.show();
    });
    work();
}

// Saves first so the preview matches the editors. The window is made on first use and kept, which
// is why NotesDocWindow may return null.
void TMainForm::NotesDocItemClick() {
    TBookLifecycle& life = BookCommands->Lifecycle();
    if (!NeedBook(life, *Asker)) return;
    life.SaveNow(); // the preview reads the book as the writer sees it
    if (!NotesWindow)
        NotesWindow = new TNotesDocForm(
            *Exporter, [this] { return ExportWindow->NotesOptions(); }, this);
    // The preview looks like the scene editor.
    WithFindAside([this] { NotesWindow->Execute(Scene->font().pointSize(), Scene->PageColours()); });
}

// A failed save is reported on status panel 1 and goes no further, so callers such as closeEvent
// carry on.
void TMainForm::SaveSettings() {
    try {
        AppSettings->Save();
    } catch (const std::exception& e) {
        StatusBar->Show(1, "Settings not saved: " + QString::fromUtf8(e.what()));
    }
}

// The close is refused while a command runs or the book controller declines, for example when the
// book could not be saved.
void TMainForm::closeEvent(QCloseEvent* event) {
    if (Commands->Busy() || !BookCommands->MayClose()) {
        event->ignore();
        return;
    }
    Focus->Leave(); // the window's place and panes as the writer left them outside
    // What is left (an export, a check, an import not yet written) stops and
    // loses nothing; the window waits for it as it goes.
    Jobs->CancelAll();
    // Place and settings are saved after focus mode is left and the jobs are cancelled.
    RememberWindowPlace(*this, *AppSettings);
    SaveSettings();
    event->accept();
}

// Only drags that carry URLs are accepted; anything else is refused here.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Non-local URLs are silently skipped, and an empty list still reaches the book controller.
void TMainForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    // Handled after the drop has finished, so that no dialog runs inside the drag.
    Later(this, "Something went wrong:", [this, paths] {
        // The paths are captured by value because the drop event is gone when this runs; the inner
        // lambda then reads them from that copy.
        Commands->Run("Something went wrong:", [this, &paths] { BookCommands->AppDropFiles(paths); });
    });
}
