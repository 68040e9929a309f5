#include "MainUnit.h"

#include "AboutUnit.h"
#include "IdleClose.h"
#include "OutlineTree.h"
#include "StartUnit.h"
#include "UiHelpers.h"
#include "WindowPlace.h"
#include "backup/msBackup.h"
#include "editor/ManuscriptMemo.h"
#include "model/msBookPaths.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QTime>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int MinimumWidth = 740;
constexpr int SplitterMinimum = 120;
constexpr int WritingMinimum = 320;
const char* const NeedBookMessage = "Please create or open a book first (File menu).";
const char* const GuideName = "Read Me First.pdf";

QWidget* Pane(const QString& caption, QWidget* content, QWidget* parent, QLabel** labelOut) {
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(caption, panel);
    *labelOut = label;
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    layout->addWidget(content, 1);
    return panel;
}

} // namespace

TMainForm::TMainForm(const std::string& settingsFolder, bool openLastBook, QWidget* parent)
    : QMainWindow(parent) {
    InitUiResources();
    AppSettings = settingsFolder.empty() ? std::make_unique<TAppSettings>()
                                         : std::make_unique<TAppSettings>(settingsFolder);
    AppSettings->Load();
    AutosaveTimer.setSingleShot(true);
    AutosaveTimer.setInterval(AppSettings->AutosaveSeconds * 1000);
    connect(&AutosaveTimer, &QTimer::timeout, this, [this] { AutosaveTimerTimer(); });

    Book = std::make_unique<TMsProject>();
    Book->OnChange = [this](TMsProject&) { ProjectChanged(); };

    setWindowIcon(QIcon(":/alderquill.svg"));
    resize(1100, 720);
    setMinimumWidth(MinimumWidth);
    setAcceptDrops(true);
    Actions = BuildMainMenus(menuBar(), this);
    BuildPanes();
    BuildTodayControls();
    ConnectCommands();

    About = new TAboutForm(this);
    RestoreWindow();
    Idle = new TIdleClose(
        this, [this] { return AppSettings->IdleCloseMinutes; }, this);

    SplitterSaveTimer.setSingleShot(true);
    SplitterSaveTimer.setInterval(600);
    connect(&SplitterSaveTimer, &QTimer::timeout, this, [this] {
        const QList<int> sizes = Splitter->sizes();
        AppSettings->OverviewWidth = sizes.value(0);
        AppSettings->NotesWidth = sizes.value(2);
        SaveSettings();
    });

    ShowNode(nullptr);
    UpdateCaption();
    if (openLastBook) QTimer::singleShot(0, this, [this] { OpenLastBook(); });
}

TMainForm::~TMainForm() {
    // The editors and the tree go before the book they point into.
    Book->OnChange = nullptr;
}

void TMainForm::SetBuild(const QString& date, const QString& time) {
    About->SetBuild(date, time);
}

void TMainForm::BuildPanes() {
    Tree = new TOutlineTree(this);
    Tree->setObjectName("Tree");
    SceneMemo = new TManuscriptMemo(this);
    SceneMemo->setObjectName("SceneMemo");
    NotesMemo = new TManuscriptMemo(this);
    NotesMemo->setObjectName("NotesMemo");
    NotesMemo->SetFirstLineIndent(0);
    for (TManuscriptMemo* memo : {SceneMemo, NotesMemo}) {
        memo->SetShowMarks(AppSettings->ShowMarks);
        connect(memo, &QTextEdit::textChanged, this, [this, memo] {
            Guarded(this, "Could not keep your change:", [&] {
                if (memo == SceneMemo)
                    SceneMemoChange();
                else
                    NotesMemoChange();
            });
        });
    }

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName("Splitter");
    Splitter->setHandleWidth(5);
    QLabel* overviewLabel = nullptr;
    TreePanel = Pane("Overview", Tree, Splitter, &overviewLabel);
    TreePanel->setObjectName("TreePanel");
    ScenePanel = Pane("Scene", SceneMemo, Splitter, &SceneLabel);
    ScenePanel->setObjectName("ScenePanel");
    SceneLabel->setObjectName("SceneLabel");
    PictureImage = new QLabel(ScenePanel);
    PictureImage->setObjectName("PictureImage");
    PictureImage->setAlignment(Qt::AlignCenter);
    PictureImage->setContentsMargins(6, 6, 6, 6);
    PictureImage->setMinimumSize(1, 1);
    PictureImage->hide();
    ScenePanel->layout()->addWidget(PictureImage);
    NotesPanel = Pane("Notes", NotesMemo, Splitter, &NotesLabel);
    NotesPanel->setObjectName("NotesPanel");
    NotesLabel->setObjectName("NotesLabel");
    for (QWidget* panel : {TreePanel, NotesPanel})
        panel->setMinimumWidth(SplitterMinimum);
    // The writing pane keeps room for a line of text; the side panes give way first.
    ScenePanel->setMinimumWidth(WritingMinimum);
    Splitter->addWidget(TreePanel);
    Splitter->addWidget(ScenePanel);
    Splitter->addWidget(NotesPanel);
    Splitter->setStretchFactor(1, 1);
    const int treeWidth = AppSettings->OverviewWidth > 119 ? AppSettings->OverviewWidth : 260;
    const int notesWidth = AppSettings->NotesWidth > 119 ? AppSettings->NotesWidth : 300;
    Splitter->setSizes({treeWidth, std::max(200, 1100 - treeWidth - notesWidth), notesWidth});
    // A drag sends many moves; the settings file is written once it has ended.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { SplitterSaveTimer.start(); });
    setCentralWidget(Splitter);
    NotesPanel->setVisible(AppSettings->ShowNotes);

    connect(Tree, &TOutlineTree::NodeSelectionChanged, this, [this] { TreeSelectionChanged(); });

    for (int i = 0; i < 2; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    }
    StatusPanels[0]->setMinimumWidth(420);
    statusBar()->addWidget(StatusPanels[0]);
    statusBar()->addWidget(StatusPanels[1], 1);
}

void TMainForm::ConnectCommands() {
    const auto on = [this](const char* name, auto handler) {
        QAction* action = Actions.value(name);
        action->setEnabled(true);
        BuiltCommands.insert(name);
        connect(action, &QAction::triggered, this, [this, handler] {
            // Dialogs run their own event loops: no command starts inside another.
            if (Busy) return;
            Busy = true;
            Guarded(this, "Something went wrong:", [this, handler] { (this->*handler)(); });
            Busy = false;
        });
    };
    on("NewItem", &TMainForm::NewItemClick);
    on("OpenItem", &TMainForm::OpenItemClick);
    on("SaveItem", &TMainForm::SaveItemClick);
    on("BackupNowItem", &TMainForm::BackupNowItemClick);
    on("ExpandAllItem", &TMainForm::ExpandAllClick);
    on("CollapseAllItem", &TMainForm::CollapseAllClick);
    on("HelpItem", &TMainForm::HelpItemClick);
    on("AboutItem", &TMainForm::AboutItemClick);
    on("AddChapterItem", &TMainForm::AddChapterClick);
    on("AddSceneItem", &TMainForm::AddSceneClick);
    on("AddPartItem", &TMainForm::AddPartClick);
    on("AddNoteItem", &TMainForm::AddNoteClick);
    on("AddFolderItem", &TMainForm::AddFolderClick);
    on("AddPictureItem", &TMainForm::AddPictureClick);
    on("DuplicateItem", &TMainForm::DuplicateClick);
    on("RenameItem", &TMainForm::RenameClick);
    on("DeleteItem", &TMainForm::DeleteClick);
    // The tree's pop-up menu and its in-place renaming.
    ConnectOutlineEditing();
    Actions.value("QuitItem")->setEnabled(true);
    connect(Actions.value("QuitItem"), &QAction::triggered, this, &QWidget::close);

    // The clipboard and undo commands act on whichever text box has the focus;
    // the manuscript editors keep their own undo history.
    const struct {
        const char* Name;
        void (QTextEdit::*Slot)();
        void (TManuscriptMemo::*MemoSlot)();
    } editing[] = {{"MenuCut", &QTextEdit::cut, nullptr},
                   {"MenuCopy", &QTextEdit::copy, nullptr},
                   {"MenuPaste", &QTextEdit::paste, nullptr},
                   {"UndoItem", &QTextEdit::undo, &TManuscriptMemo::Undo},
                   {"RedoItem", &QTextEdit::redo, &TManuscriptMemo::Redo}};
    for (const auto& e : editing) {
        QAction* action = Actions.value(e.Name);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [slot = e.Slot, memoSlot = e.MemoSlot] {
            QWidget* focus = QApplication::focusWidget();
            if (auto* memo = qobject_cast<TManuscriptMemo*>(focus); memo && memoSlot)
                (memo->*memoSlot)();
            else if (auto* edit = qobject_cast<QTextEdit*>(focus))
                (edit->*slot)();
        });
    }
    Actions.value("ShowNotesItem")->setChecked(AppSettings->ShowNotes);
    Actions.value("ShowMarksItem")->setChecked(AppSettings->ShowMarks);
}

void TMainForm::SaveItemClick() {
    if (NeedBook()) SaveNow();
}

QString TMainForm::StatusText(int panel) const {
    return StatusPanels[panel]->text();
}

void TMainForm::SetStatus(int panel, const QString& text) {
    StatusPanels[panel]->setText(text);
}

// ---- routines other windows call ------------------------------------------------

TMsNode* TMainForm::SelectedNode() const {
    return Tree->SelectedNode();
}

QString TMainForm::NodeCaption(const TMsNode* node) {
    return ::NodeCaption(node);
}

QString TMainForm::PathCaption(const TMsNode* node) {
    return ::PathCaption(node);
}

bool TMainForm::NeedBook() {
    if (BookIsOpen()) return true;
    ShowInfo(this, NeedBookMessage);
    return false;
}

void TMainForm::SetBoxEnabled(QTextEdit* editor, bool enabled) {
    editor->setEnabled(enabled);
    editor->setReadOnly(!enabled);
}

// ---- the book's lifecycle ---------------------------------------------------------

void TMainForm::OpenLastBook() {
    if (BookWasDropped || BookIsOpen()) return;
    const QString last = Q(AppSettings->LastBook);
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        // A book that is there but cannot be read leads to the start window, not an empty window.
        if (!OpenBook(last)) ShowStart({});
    } else {
        ShowStart(last);
    }
    QTimer::singleShot(0, this, [this] {
        raise();
        activateWindow();
        if (Tree->isEnabled()) Tree->setFocus();
    });
}

void TMainForm::ShowStart(const QString& missingBook) {
    const QPixmap icon = QIcon(":/alderquill.svg").pixmap(96, 96);
    while (!BookIsOpen()) {
        const TStartChoice choice = ShowStartWindow(missingBook, icon, this);
        if (choice == scNewBook)
            NewItemClick();
        else if (choice == scOpenBook)
            OpenItemClick();
        else if (choice == scImport)
            ShowInfo(this, "Importing a Word document is not available in this version yet.");
        else
            break;
    }
    if (!BookIsOpen()) SetStatus(0, "   To begin, use the File menu.");
}

void TMainForm::NewItemClick() {
    const QString chosen =
        QFileDialog::getSaveFileName(this, "Name your new book", QDir::home().filePath("My Book"));
    if (!chosen.isEmpty()) CreateNewBook(chosen);
}

void TMainForm::CreateNewBook(const QString& chosen) {
    const std::string path = NewBookPath(U(chosen));
    if (PathExists(path)) {
        ShowInfo(this, "Something called \"" + Q(ExtractFileName(path)) +
                           "\" is already there. Please choose "
                           "another name.");
        return;
    }
    if (!SaveNow()) return;
    ShownNode = nullptr;
    Book->Clear();
    MakeNewBook(*Book, BookNameOf(path));
    try {
        Book->SaveAs(path);
    } catch (const std::exception& e) {
        ShowError(this, "Could not create the book:\n" + QString::fromUtf8(e.what()));
        Book->Clear();
        RebuildTree(nullptr);
        UpdateCaption();
        return;
    }
    OpenBookLock.Acquire(Q(Book->Folder()));
    RememberBook(Book->Folder());
    const TMsNode* scene = Book->GetChapter(0)->GetChild(0);
    RebuildTree(scene);
    UpdateCaption();
    SetStatus(1, "Created " + Q(Book->Folder()));
    SceneMemo->setFocus();
}

void TMainForm::OpenItemClick() {
    const QString start = BookIsOpen() ? QFileInfo(Q(Book->Folder())).absolutePath() : QString();
    QString chosen;
    if (!ChooseBook(this, "Choose a book to open", start, chosen)) return;
    const std::string folder = BookFolderOf(U(chosen));
    if (folder.empty()) {
        ShowInfo(this, "That is not a book.\nChoose a book whose name ends in .aqproj.");
        return;
    }
    OpenBook(Q(folder));
}

bool TMainForm::OpenBook(const QString& chosenFolder) {
    // Unsaved edits are never thrown away without asking.
    if (!SaveNow() && !AskYesNo(this, "Your latest changes could not be saved.\nOpen the other book anyway?"))
        return false;
    std::string folder = ExcludeTrailingSeparator(U(chosenFolder));
    bool renamed = false;
    if (LowerAscii(ExtractFileExt(folder)) == ".msproj") {
        const std::string newName = ChangeFileExt(folder, ".aqproj");
        if (!PathExists(newName) && ::rename(folder.c_str(), newName.c_str()) == 0) {
            folder = newName;
            renamed = true;
        }
    }
    TBookLock lock;
    if (!OpenBookLock.Holds(Q(folder)) && !lock.Acquire(Q(folder))) {
        ShowInfo(this,
                 "\"" + Q(BookNameOf(folder)) +
                     "\" is open in another copy of Alderquill.\nClose it there, or open another book.");
        return false;
    }
    ShownNode = nullptr;
    Tree->ClearItems();
    try {
        Book->LoadFromFolder(folder);
    } catch (const std::exception& e) {
        ShowError(this, "Could not open the book:\n" + QString::fromUtf8(e.what()));
        Book->Clear();
        OpenBookLock.Release();
        RebuildTree(nullptr);
        UpdateCaption();
        return false;
    }
    if (!Book->Warnings().empty()) {
        QString list;
        for (const std::string& w : Book->Warnings())
            list += "\n" + Q(w);
        ShowInfo(this, "The book opened, but with these problems:" + list);
    }
    if (!OpenBookLock.Holds(Q(folder))) OpenBookLock = std::move(lock);
    RememberBook(Book->Folder());
    bool backedUp = false;
    if (Book->NeedsFirstLineMarks()) {
        // The marks change every scene: only with a snapshot of the book as it was.
        const TBackupOutcome before = SilentBackup(Book->Folder(), *AppSettings, LocalNow());
        if (before.Made()) {
            backedUp = true;
            Book->MarkFirstLines();
            SaveNow();
        } else {
            ShowInfo(
                this,
                "This book was written before first lines were marked, and they could not be marked now: "
                "no backup of it could be made first.\n" +
                    Q(before.Failure) + "\n\nThe book is open as it was.");
        }
    }
    const TMsNode* first = Book->GetChapterCount() > 0 ? Book->GetChapter(0) : nullptr;
    if (first && first->GetChildCount() > 0) first = first->GetChild(0);
    RebuildTree(first);
    UpdateCaption();
    SetStatus(1, "Opened " + Q(Book->Folder()));
    if (AppSettings->BackupOnOpen && !backedUp) {
        const TBackupOutcome opened = SilentBackup(Book->Folder(), *AppSettings, LocalNow());
        if (!opened.Made())
            SetStatus(1, "Opened " + Q(Book->Folder()) + " (no backup: " + Q(opened.Failure) + ")");
    }
    if (renamed) {
        ShowInfo(
            this,
            "This book's folder now ends in .aqproj (Alderquill's name for a book) instead of .msproj:\n\n" +
                Q(ExtractFileName(folder)) +
                "\n\nNothing inside it has changed, and its backups are still found as before.");
    }
    return true;
}

bool TMainForm::SaveNow() {
    AutosaveTimer.stop();
    if (!BookIsOpen() || !Book->IsModified()) return true;
    try {
        Book->Save();
    } catch (const std::exception& e) {
        SetStatus(1, "SAVE FAILED");
        ShowError(this, "Could not save your book:\n" + QString::fromUtf8(e.what()));
        return false;
    }
    SetStatus(1, "Saved at " + QTime::currentTime().toString("hh:mm:ss"));
    ShowWordCounts();
    return true;
}

void TMainForm::UpdateCaption() {
    if (!BookIsOpen()) {
        setWindowTitle("Alderquill");
        return;
    }
    setWindowTitle("Alderquill - " + Q(BookNameOf(Book->Folder())));
}

void TMainForm::ProjectChanged() {
    AutosaveTimer.setInterval(AppSettings->AutosaveSeconds * 1000);
    AutosaveTimer.start();
    SetStatus(1, "Not saved yet...");
}

void TMainForm::AutosaveTimerTimer() {
    if (Busy || QApplication::activeModalWidget()) {
        // Not inside a dialog's own event loop: try again once it is closed.
        AutosaveTimer.start();
        return;
    }
    SaveNow();
}

void TMainForm::RememberBook(const std::string& folder) {
    AppSettings->LastBook = folder;
    SaveSettings();
}

void TMainForm::SaveSettings() {
    try {
        AppSettings->Save();
    } catch (const std::exception& e) {
        SetStatus(1, "Settings not saved: " + QString::fromUtf8(e.what()));
    }
}

// ---- the window's place ------------------------------------------------------------

void TMainForm::RestoreWindow() {
    const TAppSettings& s = *AppSettings;
    if (s.WindowWidth <= 0 || s.WindowHeight <= 0) {
        // No remembered place: the designed size, centred on the main screen.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(), size().boundedTo(screen->availableGeometry().size()));
            r.moveCenter(screen->availableGeometry().center());
            setGeometry(r);
        }
        return;
    }
    const QRect saved(s.WindowLeft, s.WindowTop, s.WindowWidth, s.WindowHeight);
    QScreen* screen = QGuiApplication::screenAt(saved.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    setGeometry(FitWindowRect(saved, screen->availableGeometry(), MinimumWidth));
    if (s.WindowMaximized) QTimer::singleShot(0, this, [this] { showMaximized(); });
}

void TMainForm::SaveWindow() {
    TAppSettings& s = *AppSettings;
    const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect r = normal ? geometry() : normalGeometry();
    if (normal || r.width() > 0) {
        s.WindowLeft = r.left();
        s.WindowTop = r.top();
        s.WindowWidth = r.width();
        s.WindowHeight = r.height();
    }
    s.WindowMaximized = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    SaveSettings();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (Busy) {
        event->ignore();
        return;
    }
    if (!SaveNow() && !AskYesNo(this, "Your latest changes could not be saved.\nClose anyway?")) {
        event->ignore();
        return;
    }
    SaveWindow();
    event->accept();
}

// ---- help and about --------------------------------------------------------------

QStringList TMainForm::HelpCandidates(const QString& exeFolder) {
    const QDir d(exeFolder);
    return {QDir::cleanPath(d.absoluteFilePath(QString("../Resources/") + GuideName)),
            QDir::cleanPath(d.absoluteFilePath(GuideName)),
            QDir::cleanPath(d.absoluteFilePath(QString("../../../") + GuideName)),
            QDir::cleanPath(QDir(AQ_DOC_DIR).absoluteFilePath(GuideName))};
}

void TMainForm::HelpItemClick() {
    for (const QString& path : HelpCandidates(QCoreApplication::applicationDirPath())) {
        if (!QFileInfo::exists(path)) continue;
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            ShowInfo(this, "The guide could not be opened:\n" + path);
        return;
    }
    ShowInfo(
        this,
        "The guide (Read Me First.pdf) isn't inside this copy of Alderquill. It came with Alderquill, in "
        "its download.");
}

void TMainForm::AboutItemClick() {
    About->exec();
}

// ---- dropped files -------------------------------------------------------------------

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    // Handled after the drop has finished, so that no dialog runs inside the drag.
    QTimer::singleShot(0, this, [this, paths] {
        if (Busy) return;
        Busy = true;
        Guarded(this, "Something went wrong:", [&] { AppDropFiles(paths); });
        Busy = false;
    });
}

void TMainForm::AppDropFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    raise();
    activateWindow();
    if (IsPictureFile(paths.first())) {
        if (BookIsOpen())
            AddPictures(paths);
        else
            ShowInfo(this, "Open a book first, then drop pictures on it.");
        return;
    }
    const std::string folder = BookFolderOf(U(paths.first()));
    if (folder.empty()) {
        ShowInfo(this, "\"" + Q(ExtractFileName(ExcludeTrailingSeparator(U(paths.first())))) +
                           "\" is not an Alderquill book.");
        return;
    }
    BookWasDropped = true;
    CloseStartWindow();
    if (ExcludeTrailingSeparator(Book->Folder()) != ExcludeTrailingSeparator(folder)) {
        OpenBook(Q(folder));
        UpdateCaption();
    }
}
