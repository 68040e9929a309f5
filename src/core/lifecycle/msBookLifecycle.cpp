#include "msBookLifecycle.h"

#include "backup/msBackup.h"
#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msText.h"
#include "settings/msSettings.h"

#include <cstdio>

namespace {

const char* const OldExtension = ".msproj";

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

TSnapshotTime SnapshotTimeOf(const QDateTime& t) {
    const QDate d = t.date();
    const QTime h = t.time();
    return MakeSnapshotTime(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second());
}

// Renames an older release's "X.msproj" to "X.aqproj" when nothing has that
// name yet; the folder to open and whether it was renamed.
std::pair<std::string, bool> WithCurrentExtension(const std::string& folder) {
    if (LowerAscii(ExtractFileExt(folder)) != OldExtension) return {folder, false};
    const std::string renamed = ChangeFileExt(folder, ".aqproj");
    if (PathExists(renamed) || std::rename(folder.c_str(), renamed.c_str()) != 0) return {folder, false};
    return {renamed, true};
}

// The item shown after opening: the story's first item's first child, else the
// first item, else none.
const TMsNode* FirstItem(const TMsProject& book) {
    if (book.GetChapterCount() == 0) return nullptr;
    const TMsNode* first = book.GetChapter(0);
    return first->GetChildCount() > 0 ? first->GetChild(0) : first;
}

} // namespace

TBookLifecycle::TBookLifecycle(TMsProject& book, TAppSettings& settings, IBookPrompter& prompter,
                               IBookView& view, IAutosaveTimer& timer, IJobRunner& jobs)
    : Book(book), Settings(settings), Prompter(prompter), View(view), Timer(timer), Jobs(jobs) {
    Observer = Book.AddObserver([this](const TMsChange& change) { ProjectChanged(change); });
}

TBookLifecycle::~TBookLifecycle() {
    Book.RemoveObserver(Observer);
}

bool TBookLifecycle::BookIsOpen() const {
    return !Book.Folder().empty();
}

std::string TBookLifecycle::Caption() const {
    if (!BookIsOpen()) return "Alderquill";
    return "Alderquill - " + BookNameOf(Book.Folder());
}

bool TBookLifecycle::IsOpenBook(const std::string& folder) const {
    return BookIsOpen() && ExcludeTrailingSeparator(Book.Folder()) == ExcludeTrailingSeparator(folder);
}

// ---- opening ---------------------------------------------------------------------

bool TBookLifecycle::OpenLastBook(std::string& missingBook) {
    missingBook.clear();
    const std::string& last = Settings.LastBook;
    if (!last.empty() && DirectoryExists(last)) {
        // A book that is there but cannot be read leads to the start window, not an empty window.
        return OpenBook(last);
    }
    missingBook = last;
    return false;
}

bool TBookLifecycle::OpenBook(const std::string& chosenFolder) {
    // Unsaved edits are never thrown away without asking.
    if (!SaveNow() &&
        !Prompter.AskYesNo("Your latest changes could not be saved.\nOpen the other book anyway?"))
        return false;
    const auto [folder, renamed] = WithCurrentExtension(ExcludeTrailingSeparator(chosenFolder));
    TBookLock lock = Lock.Holds(folder) ? Lock : TBookLock();
    try {
        if (!lock.Holds(folder)) lock = TBookLock::ForChanges(folder, ProgramAlderquill);
    } catch (const EBookLocked& e) {
        Prompter.Inform(
            e.Holder().Program == ProgramAqtool
                ? "\"" + BookNameOf(folder) +
                      "\" is being changed by aqtool.\nTry again when it has finished, or open "
                      "another book."
                : "\"" + BookNameOf(folder) +
                      "\" is open in another copy of Alderquill.\nClose it there, or open another book.");
        return false;
    } catch (const std::exception& e) {
        // Finishing a save that was cut short failed, or the lock file is unusable.
        Prompter.ShowError(std::string("Could not open the book:\n") + e.what());
        return false;
    }
    View.ForgetBook();
    try {
        Book.LoadFromFolder(folder);
    } catch (const std::exception& e) {
        Book.Clear();
        Lock.Release();
        View.ShowBook(nullptr);
        View.UpdateCaption();
        Prompter.ShowError(std::string("Could not open the book:\n") + e.what());
        return false;
    }
    LastSaveFailed = false;
    if (!Book.Warnings().empty())
        Prompter.Inform("The book opened, but with these problems:" + Lines(Book.Warnings()));
    Lock = std::move(lock);
    Book.SetBookLock(Lock);
    RememberBook(Book.Folder());
    const std::string opened = Book.Folder();
    if (!Book.NeedsFirstLineMarks()) {
        FinishOpening(opened, renamed, false);
        return true;
    }
    // The marks change every scene: only with a snapshot of the book as it
    // was. The panes stay empty until then, so nothing is typed into texts
    // about to be marked.
    SilentSnapshot([this, opened, renamed = renamed](const TSnapshotResult& before) {
        if (Book.Folder() != opened) return;
        if (before.Made) {
            Book.MarkFirstLines();
            SaveNow();
        } else {
            Prompter.Inform(
                "This book was written before first lines were marked, and they could not be marked "
                "now: no backup of it could be made first.\n" +
                before.Failure + "\n\nThe book is open as it was.");
        }
        FinishOpening(opened, renamed, before.Made);
    });
    return true;
}

void TBookLifecycle::FinishOpening(const std::string& folder, bool renamed, bool backedUp) {
    View.ShowBook(FirstItem(Book));
    View.UpdateCaption();
    const auto report = [this, folder, renamed] {
        View.ShowStatus("Opened " + folder);
        if (renamed) {
            Prompter.Inform(
                "This book's folder now ends in .aqproj (Alderquill's name for a book) instead of "
                ".msproj:\n\n" +
                ExtractFileName(folder) +
                "\n\nNothing inside it has changed, and its backups are still found as before.");
        }
    };
    if (!Settings.BackupOnOpen || backedUp) {
        report();
        return;
    }
    SilentSnapshot([this, report](const TSnapshotResult& opened) {
        // Days of work without a backup must never go unnoticed.
        if (!opened.Made) Prompter.ShowError("The backup could not be made:\n" + opened.Failure);
        report();
    });
}

bool TBookLifecycle::CreateNewBook(const std::string& chosen) {
    const std::string path = NewBookPath(chosen);
    if (PathExists(path)) {
        Prompter.Inform("Something called \"" + ExtractFileName(path) +
                        "\" is already there. Please choose another name.");
        return false;
    }
    if (!SaveNow()) return false;
    View.ForgetBook();
    Lock.Release();
    MakeNewBook(Book, BookNameOf(path));
    try {
        CreateBookFolder(Book, path);
    } catch (const std::exception& e) {
        Book.Clear();
        View.ShowBook(nullptr);
        View.UpdateCaption();
        Prompter.ShowError(std::string("Could not create the book:\n") + e.what());
        return false;
    }
    LastSaveFailed = false;
    try {
        Lock = TBookLock::ForChanges(Book.Folder(), ProgramAlderquill);
        Book.SetBookLock(Lock);
    } catch (const std::exception&) {
        // Nobody else can have a book made a moment ago; a lock file that
        // cannot be made leaves the book unlocked, as on a disk without locks.
    }
    RememberBook(Book.Folder());
    View.ShowBook(FirstItem(Book));
    View.UpdateCaption();
    View.ShowStatus("Created " + Book.Folder());
    return true;
}

void TBookLifecycle::RememberBook(const std::string& folder) {
    Settings.LastBook = folder;
    try {
        Settings.Save();
    } catch (const std::exception& e) {
        View.ShowStatus(std::string("Settings not saved: ") + e.what());
    }
}

// ---- saving ----------------------------------------------------------------------

bool TBookLifecycle::SaveNow() {
    View.CommitEdits();
    StopCountdown();
    if (!BookIsOpen() || !Book.IsModified()) return true;
    try {
        Book.Save();
    } catch (const std::exception& e) {
        LastSaveFailed = true;
        View.ShowStatus("SAVE FAILED");
        Prompter.ShowError(std::string("Could not save your book:\n") + e.what());
        return false;
    }
    LastSaveFailed = false;
    View.ShowStatus("Saved at " + Clock().toString("hh:mm:ss").toStdString());
    View.BookSaved();
    return true;
}

void TBookLifecycle::ProjectChanged(const TMsChange&) {
    EditPending();
}

void TBookLifecycle::EditPending() {
    if (!BookIsOpen()) return;
    StartCountdown();
    View.ShowStatus("Not saved yet...");
}

void TBookLifecycle::AutosaveTimerTimer(bool blocked) {
    Counting = false; // the countdown is a single shot
    if (blocked) {
        // Not inside a command or a dialog's own event loop: try again later.
        StartCountdown();
        return;
    }
    SaveNow();
}

void TBookLifecycle::AutosaveIntervalChanged() {
    if (Counting) StartCountdown();
}

void TBookLifecycle::StartCountdown() {
    Timer.Start(Settings.AutosaveSeconds * 1000);
    Counting = true;
}

void TBookLifecycle::StopCountdown() {
    Timer.Stop();
    Counting = false;
}

bool TBookLifecycle::MayClose() {
    return SaveNow() || Prompter.AskYesNo("Your latest changes could not be saved.\nClose anyway?");
}

// ---- backups ---------------------------------------------------------------------

void TBookLifecycle::SilentSnapshot(std::function<void(const TSnapshotResult&)> then) {
    // The worker gets copies: the window may change its settings meanwhile.
    const std::string folder = Book.Folder();
    const TAppSettings settings = Settings;
    const TSnapshotTime now = SnapshotTimeOf(Clock());
    const TBookLock lock = Lock;
    auto outcome = std::make_shared<TBackupOutcome>();
    Jobs.Start(
        {"Backing up...", true, false},
        [=](TJobToken&) { *outcome = SilentBackup(folder, settings, now, lock); },
        [outcome, then = std::move(then)](std::exception_ptr failure) {
            TSnapshotResult result{outcome->Made(), outcome->Failure};
            try {
                RethrowFailure(failure);
            } catch (const std::exception& e) {
                result = {false, e.what()};
            }
            then(result);
        });
}

void TBookLifecycle::DoBackup(bool showMessage, std::function<void(bool made)> then) {
    const auto tell = [then](bool made) {
        if (then) then(made);
    };
    if (!BookIsOpen() || !SaveNow()) {
        tell(false);
        return;
    }
    const std::string folder = Book.Folder();
    const std::string backups = Settings.BackupFolderInUse();
    const int keep = Settings.Keep;
    const TSnapshotTime now = SnapshotTimeOf(Clock());
    const TBookLock lock = Lock;
    auto outcome = std::make_shared<TBackupOutcome>();
    Jobs.Start(
        {"Backing up...", true, false},
        [=](TJobToken&) { *outcome = BackupBook(folder, backups, keep, now, SleepBeforeRetry, lock); },
        [this, outcome, backups, showMessage, tell](std::exception_ptr failure) {
            try {
                RethrowFailure(failure);
            } catch (const std::exception& e) {
                Prompter.ShowError(std::string("The backup could not be made:\n") + e.what());
                tell(false);
                return;
            }
            View.ShowStatus("Backed up at " + Clock().toString("hh:mm").toStdString() + " to " + backups);
            if (showMessage)
                Prompter.Inform("The book has been backed up.\n\nBackup file:\n" +
                                ExtractFileName(outcome->Snapshot) + "\n\nIn the folder:\n" + backups);
            // The snapshot is good; a problem with clearing out old ones is a separate matter.
            if (!outcome->PruneProblem.empty())
                Prompter.Inform("The backup was made, but older backups could not all be cleared away:\n" +
                                outcome->PruneProblem);
            tell(true);
        });
}
