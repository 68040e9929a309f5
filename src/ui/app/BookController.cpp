/*
 * Ties the window to the core's book lifecycle. The constructor builds the lifecycle over the
 * book, the settings, the prompter, this controller as its view, an autosave timer and the job
 * runner. The lifecycle's view callbacks become Qt signals or a caption change. The File menu
 * handlers get a choice from the prompter, turn it into a book folder and hand it to the
 * lifecycle. The autosave timeout tells the lifecycle whether a command or a modal dialog is in
 * the way.
 */
#include "BookController.h"

#include "OutlineController.h"
#include "StartUnit.h"
#include "base/CommandGate.h"
#include "base/Prompter.h"
#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

using namespace aq;

// The countdown on a QTimer; when it runs out inside a command or a dialog the
// save waits for the next round.
class TBookController::TQtAutosaveTimer : public IAutosaveTimer {
public:
    TQtAutosaveTimer(TBookController& owner, TCommandGate& gate) {
        Timer.setSingleShot(true);
        GuardedConnect(&Timer, &QTimer::timeout, &owner, "Could not save your book:", [&owner, &gate] {
            // The flag is true while a command holds the gate or any modal widget is active. The
            // lifecycle learns of the clash at the moment the countdown ends.
            owner.Lifecycle().AutosaveTimerTimer(gate.Busy() || QApplication::activeModalWidget());
        });
    }
    void Start(int milliseconds) override { Timer.start(milliseconds); }
    void Stop() override { Timer.stop(); }

private:
    QTimer Timer;
};

TBookController::TBookController(TMsProject& book, TAppSettings& settings, IPrompter& prompter,
                                 IJobRunner& jobs, TCommandGate& gate, QWidget* window, IAutosaveTimer* timer)
    : QObject(window), Book(book), Prompter(prompter), Gate(gate), Window(window) {
    // Only when no timer is passed does the controller build its own. OwnTimer must be set before
    // Life is made, since the lifecycle keeps *timer. OwnTimer is declared before Life, so Life is
    // destroyed first and never outlives that timer.
    if (!timer) {
        OwnTimer = std::make_unique<TQtAutosaveTimer>(*this, gate);
        timer = OwnTimer.get();
    }
    Life = std::make_unique<TBookLifecycle>(book, settings, prompter, *this, *timer, jobs);
}

// Defined here, where TQtAutosaveTimer is complete, as std::unique_ptr needs for its destructor.
TBookController::~TBookController() = default;

// ---- the window's part of the lifecycle ----------------------------------------------

void TBookController::ShowBook(const TMsNode* select) {
    emit BookShown(select);
}

void TBookController::ShowStatus(const std::string& text) {
    emit Status(Q(text));
}

void TBookController::UpdateCaption() {
    // The caption is ours alone: Qt would add the application's name again.
    Window->setWindowTitle(Q(Life->Caption()));
}

// ---- start-up --------------------------------------------------------------------

void TBookController::OpenLastBook() {
    // A book dropped during start-up wins, and an open book is kept. When opening fails, the text
    // the lifecycle put in missing goes to the start window.
    if (BookWasDropped || BookIsOpen()) return;
    std::string missing;
    if (!Life->OpenLastBook(missing)) ShowStart(Q(missing));
}

void TBookController::ShowStart(const QString& missingBook) {
    // Cancelling the New or Open dialog brings the start window back. Only a choice other than the
    // three named ones leaves the loop without a book.
    while (!BookIsOpen()) {
        const TStartChoice choice = Prompter.ShowStart(missingBook);
        if (choice == scNewBook)
            NewItemClick();
        else if (choice == scOpenBook)
            OpenItemClick();
        else if (choice == scImport)
            emit ImportRequested();
        else
            break;
    }
    if (!BookIsOpen()) emit StartHint("   To begin, use the File menu.");
}

// ---- the File menu -----------------------------------------------------------------

void TBookController::NewItemClick() {
    const QString chosen = Prompter.ChooseNewBook("Name your new book", "My Book");
    if (!chosen.isEmpty()) Life->CreateNewBook(U(chosen));
}

void TBookController::OpenItemClick() {
    // absolutePath of a folder path is its parent, so the dialog starts beside the open book, or
    // at the prompter's default with no book.
    const QString start = BookIsOpen() ? QFileInfo(Q(Book.Folder())).absolutePath() : QString();
    const QString chosen = Prompter.ChooseBookFolder("Choose a book to open", start);
    if (chosen.isEmpty()) return;
    // An empty result means the chosen path is not a book folder.
    const std::string folder = BookFolderOf(U(chosen));
    if (folder.empty()) {
        Prompter.Info("That is not a book.\nChoose a book whose name ends in .aqproj.");
        return;
    }
    Life->OpenBook(folder);
}

void TBookController::SaveItemClick() {
    if (NeedBook(*Life, Prompter)) Life->SaveNow();
}

void TBookController::BackupNowItemClick() {
    if (NeedBook(*Life, Prompter)) Life->DoBackup(true);
}

bool TBookController::MayClose() {
    return Life->MayClose();
}

void TBookController::AppDropFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    Window->raise();
    Window->activateWindow();
    // Only the first path decides the kind of drop. A picture sends the whole list on, but only
    // with a book open.
    if (TOutlineController::IsPictureFile(paths.first())) {
        if (BookIsOpen())
            emit PicturesDropped(paths);
        else
            Prompter.Info("Open a book first, then drop pictures on it.");
        return;
    }
    const std::string folder = BookFolderOf(U(paths.first()));
    if (folder.empty()) {
        Prompter.Info("\"" + Q(ExtractFileName(ExcludeTrailingSeparator(U(paths.first())))) +
                      "\" is not an Alderquill book.");
        return;
    }
    // Set before opening, so a later OpenLastBook does nothing. The start window is closed, since
    // the drop replaces it.
    BookWasDropped = true;
    CloseStartWindow();
    // Dropping the book that is already open only raises the window.
    if (!Life->IsOpenBook(folder)) Life->OpenBook(folder);
}
