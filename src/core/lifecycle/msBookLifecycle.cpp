/*
 * Drives the open book through its life: OpenBook takes the lock, loads, brings in conflict copies
 * and, where first-line marks are missing, marks them only after a snapshot job, then
 * FinishOpening shows the book and may snapshot again. Edits reach ProjectChanged through the
 * book's observer and start a single-shot autosave countdown whose end calls SaveNow, which first
 * brings in what changed on disk and then saves in up to three tries. DiskChanged brings in the
 * same way when a watcher fires, handing the rest to a snapshot job when LookAtDisk's plan needs
 * one. The snapshot callbacks of OpenBook and DiskChanged check that the book's folder is still
 * the one they started with, since another book may have opened meanwhile. Conflict copies made
 * into items are tracked per opening and removed from disk only once SaveNow has found the book
 * saved.
 */
#include "msBookLifecycle.h"

#include "backup/msBackup.h"
#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msText.h"
#include "settings/msSettings.h"
#include "sync/msDiskSync.h"

#include <cstdio>

namespace aq {

namespace {

// Compared with the lowercased extension, so "Book.MSPROJ" matches as well.
const char* const OldExtension = ".msproj";

// Each line gets a leading newline, so the result follows straight after a heading: {"a", "b"}
// gives "\na\nb", and an empty list gives an empty string.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

// Only down to the second; anything finer in the time is dropped.
TSnapshotTime SnapshotTimeOf(const QDateTime& t) {
    const QDate d = t.date();
    const QTime h = t.time();
    return MakeSnapshotTime(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second());
}

// Renames an older release's "X.msproj" to "X.aqproj" when nothing has that
// name yet; the folder to open and whether it was renamed.
std::pair<std::string, bool> WithCurrentExtension(const std::string& folder) {
    // Anything not ending in .msproj is opened under the name it was given.
    if (LowerAscii(ExtractFileExt(folder)) != OldExtension) return {folder, false};
    const std::string renamed = ChangeFileExt(folder, ".aqproj");
    // An existing .aqproj of that name is never overwritten; a rename that fails also falls back
    // to opening the old folder under its old name.
    if (PathExists(renamed) || std::rename(folder.c_str(), renamed.c_str()) != 0) return {folder, false};
    return {renamed, true};
}

// The item shown after opening: the story's first item's first child, else the
// first item, else none.
const TMsNode* FirstItem(const TMsProject& book) {
    if (book.GetChapterCount() == 0) return nullptr;
    const TMsNode* first = book.GetChapter(0);
    // Only one level down: a first child that has children of its own is still the item shown.
    return first->GetChildCount() > 0 ? first->GetChild(0) : first;
}

} // namespace

TBookLifecycle::TBookLifecycle(TMsProject& book, TAppSettings& settings, IBookPrompter& prompter,
                               IBookView& view, IAutosaveTimer& timer, IJobRunner& jobs)
    : Book(book), Settings(settings), Prompter(prompter), View(view), Timer(timer), Jobs(jobs) {
    // Every change the book reports restarts the autosave countdown through ProjectChanged; the id
    // is kept so the destructor can detach before this object goes away.
    Observer = Book.AddObserver([this](const TMsChange& change) { ProjectChanged(change); });
}

TBookLifecycle::~TBookLifecycle() {
    Book.RemoveObserver(Observer);
}

bool TBookLifecycle::BookIsOpen() const {
    // The book counts as open exactly when it has a folder; every other check here builds on this.
    return !Book.Folder().empty();
}

std::string TBookLifecycle::Caption() const {
    if (!BookIsOpen()) return "Alderquill";
    return "Alderquill - " + BookNameOf(Book.Folder());
}

bool TBookLifecycle::IsOpenBook(const std::string& folder) const {
    // Trailing separators are dropped on both sides, so "Book.aqproj/" and "Book.aqproj" match;
    // otherwise the comparison is exact, case included.
    return BookIsOpen() && ExcludeTrailingSeparator(Book.Folder()) == ExcludeTrailingSeparator(folder);
}

// ---- opening ---------------------------------------------------------------------

bool TBookLifecycle::OpenLastBook(std::string& missingBook) {
    // Stays empty when the last book exists, whether or not it opens, so the caller can tell a
    // missing book from one that could not be read.
    missingBook.clear();
    const std::string& last = Settings.LastBook;
    if (!last.empty() && DirectoryExists(last)) {
        // A book that is there but cannot be read leads to the start window, not an empty window.
        return OpenBook(last);
    }
    // Also reached with no last book at all, which leaves missingBook empty.
    missingBook = last;
    return false;
}

bool TBookLifecycle::OpenBook(const std::string& chosenFolder) {
    // Unsaved edits are never thrown away without asking.
    if (!SaveNow() &&
        !Prompter.AskYesNo("Your latest changes could not be saved.\nOpen the other book anyway?"))
        return false;
    // The rename comes before the lock, so the lock is taken on the folder's new name.
    const auto [folder, renamed] = WithCurrentExtension(ExcludeTrailingSeparator(chosenFolder));
    // For the folder already open the held lock is reused; for any other folder a new lock is
    // taken while the old book keeps its own until the load has succeeded.
    TBookLock lock = Lock.Holds(folder) ? Lock : TBookLock();
    if (!lock.Holds(folder) && !TakeLock(folder, lock)) return false;
    View.ForgetBook();
    try {
        Book.LoadFromFolder(folder);
    } catch (const std::exception& e) {
        // A failed load leaves no book at all, not the one open before, and releases the held
        // lock; the window shows the empty state.
        Book.Clear();
        Lock.Release();
        View.ShowBook(nullptr);
        View.UpdateCaption();
        Prompter.ShowError(std::string("Could not open the book:\n") + e.what());
        return false;
    }
    // A newly loaded book has no failed save to report.
    LastSaveFailed = false;
    if (!Book.Warnings().empty())
        Prompter.Inform("The book opened, but with these problems:" + Lines(Book.Warnings()));
    // Only after a good load does the lock taken above become the book's, and the book is handed
    // it.
    Lock = std::move(lock);
    Book.SetBookLock(Lock);
    RememberBook(Book.Folder());
    // Kept by value so the snapshot callback can tell whether another book was opened before it
    // ran.
    const std::string opened = Book.Folder();
    // Conflict-copy bookkeeping belongs to one opening; a previous book's paths must not skip or
    // remove anything here.
    ForgetDiskWork();
    TDiskReport copies;
    // At opening, copies in the trash are offered too; when any copy is brought in the book is
    // saved at once, which also removes those copies from disk.
    BringConflictCopies(true, copies);
    TellDiskReport(copies, {});
    if (!copies.CopiesBrought.empty()) SaveNow();
    // A book needing no marks finishes at once; otherwise FinishOpening waits for the snapshot
    // job.
    if (!Book.NeedsFirstLineMarks()) {
        FinishOpening(opened, renamed, false);
        return true;
    }
    // The marks change every scene: only with a snapshot of the book as it
    // was. The panes stay empty until then, so nothing is typed into texts
    // about to be marked.
    SilentSnapshot([this, opened, renamed = renamed](const TSnapshotResult& before) {
        // Another book (or none) was opened while the snapshot ran: this opening ends quietly.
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
        // backedUp carries whether the snapshot was made, so FinishOpening does not make a second
        // one straight after.
        FinishOpening(opened, renamed, before.Made);
    });
    return true;
}

bool TBookLifecycle::TakeLock(const std::string& folder, TBookLock& lock) {
    // The first pass does not take over; only after the writer agrees to open a book open
    // elsewhere is it tried again with takeOver set, and each later failure of that kind asks
    // again while any other failure ends the loop.
    for (bool takeOver = false;; takeOver = true) {
        try {
            lock = TBookLock::ForChanges(folder, ProgramAlderquill, takeOver);
            return true;
        } catch (const EBookOpenElsewhere& e) {
            // The other machine may have crashed with the book open; the writer knows.
            if (!Prompter.AskOrCancel("Book Open Elsewhere", std::string(e.what()) + " Open it anyway?",
                                      "Open"))
                return false;
        } catch (const EBookLocked& e) {
            // The holder's program picks the message, aqtool or another Alderquill; neither case
            // offers to take over.
            Prompter.Inform(
                e.Holder().Program == ProgramAqtool
                    ? "\"" + BookNameOf(folder) +
                          "\" is being changed by aqtool.\nTry again when it has finished, or open "
                          "another book."
                    : "\"" + BookNameOf(folder) +
                          "\" is open in another copy of Alderquill.\nClose it there, or open another "
                          "book.");
            return false;
        } catch (const std::exception& e) {
            // Finishing a save that was cut short failed, or the lock file is unusable.
            Prompter.ShowError(std::string("Could not open the book:\n") + e.what());
            return false;
        }
    }
}

void TBookLifecycle::FinishOpening(const std::string& folder, bool renamed, bool backedUp) {
    // The book is shown before any snapshot, while the status line and the rename notice wait for
    // the snapshot's outcome.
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
    // No snapshot here when the settings turn it off or one was made just before the first-line
    // marks.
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
    // An existing file or folder at the final path is refused before anything is saved or
    // released.
    const std::string path = NewBookPath(chosen);
    if (PathExists(path)) {
        Prompter.Inform("Something called \"" + ExtractFileName(path) +
                        "\" is already there. Please choose another name.");
        return false;
    }
    // Unlike OpenBook there is no question: a failed save ends here and the open book stays as it
    // was.
    if (!SaveNow()) return false;
    View.ForgetBook();
    // The old book's lock goes before MakeNewBook replaces that book in the model.
    Lock.Release();
    MakeNewBook(Book, BookNameOf(path));
    try {
        CreateBookFolder(Book, path);
    } catch (const std::exception& e) {
        // If the folder cannot be made, no book is open afterwards, not the previous one.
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
    // The setting changes in memory even when storing it fails; that failure only reaches the
    // status bar.
    Settings.LastBook = folder;
    try {
        Settings.Save();
    } catch (const std::exception& e) {
        View.ShowStatus(std::string("Settings not saved: ") + e.what());
    }
}

// ---- saving ----------------------------------------------------------------------

bool TBookLifecycle::SaveNow() {
    // Typed text not yet in the model is taken in first so it is part of the save, and the
    // countdown stops because this save takes its place.
    View.CommitEdits();
    StopCountdown();
    if (!BookIsOpen()) return true;
    bool deferred = false;
    // With mayDefer false any snapshot the disk changes need is made in place, so the save below
    // works on the book with them brought in.
    BringFromDisk(false, deferred);
    // Nothing left to save still counts as saved, and copies already brought in may then be
    // removed.
    if (!Book.IsModified()) {
        RemoveBroughtCopies();
        return true;
    }
    if (!SaveBook()) return false;
    LastSaveFailed = false;
    RemoveBroughtCopies();
    // Only a real save updates the status line and tells the view.
    View.ShowStatus("Saved at " + Clock().toString("hh:mm:ss").toStdString());
    View.BookSaved();
    return true;
}

// Save, bringing in what another machine wrote meanwhile: a check before the
// renames found it (nothing was replaced), or the renames swapped it out.
bool TBookLifecycle::SaveBook() {
    std::string failure;
    // Up to three tries: EChangedOnDisk brings the disk's version in and tries again, and any
    // other failure stops at once. A save that displaced files keeps them and saves again,
    // clearing failure; so tries that run out after such a save still return true, while three
    // EChangedOnDisk in a row return false.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            Book.Save();
        } catch (const EChangedOnDisk& e) {
            failure = e.what();
            bool deferred = false;
            BringFromDisk(false, deferred);
            continue;
        } catch (const std::exception& e) {
            failure = e.what();
            break;
        }
        const auto displaced = Book.TakeDisplaced();
        if (displaced.empty()) return true;
        TDiskReport report;
        KeepDisplaced(Book, displaced, report);
        // Items kept from both sides change the outline, so it is shown again with the same item
        // selected.
        if (!report.KeptBoth.empty()) View.ShowBook(View.ShownItem());
        TellDiskReport(report, {});
        failure.clear();
    }
    if (failure.empty()) return true;
    LastSaveFailed = true;
    View.ShowStatus("SAVE FAILED");
    Prompter.ShowError("Could not save your book:\n" + failure);
    return false;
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
    // Only a countdown under way restarts; with none running the new interval waits for the next
    // edit.
    if (Counting) StartCountdown();
}

void TBookLifecycle::StartCountdown() {
    // AutosaveSeconds is in seconds and the timer takes milliseconds: 30 becomes 30000.
    Timer.Start(Settings.AutosaveSeconds * 1000);
    Counting = true;
}

void TBookLifecycle::StopCountdown() {
    Timer.Stop();
    Counting = false;
}

bool TBookLifecycle::MayClose() {
    // The question is asked only when the save failed.
    return SaveNow() || Prompter.AskYesNo("Your latest changes could not be saved.\nClose anyway?");
}

// ---- the folder changed elsewhere ---------------------------------------------------------

void TBookLifecycle::DiskChanged() {
    // Watcher events during a deferred snapshot are dropped, since its callback looks at the disk
    // again once it has finished.
    if (!BookIsOpen() || DiskSnapshotRunning) return;
    View.CommitEdits();
    bool deferred = false;
    // Saved here only when BringFromDisk asks for it and did not hand the rest to a snapshot job,
    // whose callback saves instead.
    if (BringFromDisk(true, deferred) && !deferred) SaveNow();
}

bool TBookLifecycle::BringFromDisk(bool mayDefer, bool& deferred) {
    deferred = false;
    TDiskPlan plan = LookAtDisk(Book);
    // No snapshot needed: the plan is applied at once.
    if (!plan.NeedsSnapshot()) return FinishBringing(plan, false, {});
    if (!mayDefer) {
        // Without deferring, the snapshot is made on this thread before the plan is applied, and
        // its outcome goes with it.
        const TBackupOutcome outcome = SilentBackup(Book.Folder(), Settings, SnapshotTimeOf(Clock()), Lock);
        return FinishBringing(plan, outcome.Made(), outcome.Snapshot);
    }
    // The snapshot is of the folder as it is then; what changed is looked at again after it.
    deferred = true;
    // Set before the job starts so DiskChanged ignores the watcher meanwhile; the plan is made
    // again afterwards because the folder may have changed further.
    DiskSnapshotRunning = true;
    const std::string folder = Book.Folder();
    SilentSnapshot([this, folder](const TSnapshotResult& result) {
        DiskSnapshotRunning = false;
        if (Book.Folder() != folder) return;
        View.CommitEdits();
        TDiskPlan again = LookAtDisk(Book);
        // The callback saves on its own, since DiskChanged skips the save whenever deferred is
        // set.
        if (FinishBringing(again, result.Made, result.Snapshot)) SaveNow();
    });
    return true;
}

bool TBookLifecycle::FinishBringing(TDiskPlan& plan, bool snapshotMade, const std::string& snapshot) {
    std::string shownId;
    // A plan that replaces the whole book must leave nothing in the panes pointing into it, so the
    // shown item is remembered by id and the view forgets the book first.
    if (plan.ReplacesBook()) {
        if (const TMsNode* shown = View.ShownItem()) shownId = shown->Id();
        View.ForgetBook();
    }
    TDiskReport report = BringInDiskChanges(Book, plan, snapshotMade);
    BringConflictCopies(false, report);
    if (plan.ReplacesBook()) {
        // The item is found again by id; when it is gone, the first item is shown.
        const TMsNode* again = shownId.empty() ? nullptr : Book.FindById(shownId);
        View.ShowBook(again ? again : FirstItem(Book));
    } else if (report.Any() || report.Outline != ocNone) {
        // Items were added to the outline: it is shown again, the shown item with it.
        View.ShowBook(View.ShownItem());
    } else if (!report.Reloaded.empty()) {
        // Only texts changed: the panes reload them without the outline being shown again.
        View.ItemsReloaded();
    }
    // The snapshot's path goes into the report only when one was made.
    TellDiskReport(report, snapshotMade ? snapshot : std::string());
    // Another version kept only in memory is saved at once; the rest waits
    // for the countdown its changes started.
    return Book.IsModified() && report.Any();
}

void TBookLifecycle::BringConflictCopies(bool atOpening, TDiskReport& report) {
    // Copies already brought in this opening are skipped, so a copy still on disk before its item
    // is saved is not brought in twice.
    std::vector<TFoundCopy> copies;
    for (const TFoundCopy& copy : FindItemConflictCopies(Book.Folder()))
        if (!CopiesBrought.count(copy.Relative)) copies.push_back(copy);
    if (atOpening) {
        // Earlier versions swept conflict copies into the trash: offered once.
        const std::vector<TFoundCopy> trashed = TrashCopiesNotOffered(Book.Folder());
        if (!trashed.empty()) {
            // Singular or plural wording: one copy gives "1 conflict copy was ... bring it in?",
            // three give "3 conflict copies were ... bring them in?".
            const bool one = trashed.size() == 1;
            const bool bring = Prompter.AskYesNo(
                std::to_string(trashed.size()) + (one ? " conflict copy was" : " conflict copies were") +
                " found in the trash: bring " + (one ? "it" : "them") + " in?");
            // Recorded as offered whatever the writer answers.
            RecordOffered(Book.Folder(), trashed);
            if (bring) copies.insert(copies.end(), trashed.begin(), trashed.end());
        }
    }
    // Only the copies BringInConflictCopies returns are recorded, both as brought for the rest of
    // this opening and as waiting for removal after the next save.
    for (const TFoundCopy& copy : BringInConflictCopies(Book, copies, report)) {
        CopiesBrought.insert(copy.Relative);
        CopiesToRemove.push_back(copy.Relative);
    }
    // Structure copies are only reported, never brought in, and each name only once per opening.
    for (const std::string& name : FindStructureConflictCopies(Book.Folder()))
        if (StructureCopiesTold.insert(name).second)
            report.StructureCopies.push_back(Book.Folder() + "/" + name);
}

// The items made from conflict copies are saved: the copies have done their part.
void TBookLifecycle::RemoveBroughtCopies() {
    // Each path is relative to the book folder; the list is emptied afterwards, while
    // CopiesBrought still keeps those copies from being brought in again this opening.
    for (const std::string& relative : CopiesToRemove)
        std::remove((Book.Folder() + "/" + relative).c_str());
    CopiesToRemove.clear();
}

// Called when a book opens, so nothing from an earlier book or opening carries over.
void TBookLifecycle::ForgetDiskWork() {
    CopiesBrought.clear();
    CopiesToRemove.clear();
    StructureCopiesTold.clear();
}

void TBookLifecycle::TellDiskReport(const TDiskReport& report, const std::string& snapshot) {
    if (report.Outline == ocReload)
        View.ShowStatus("The outline was changed elsewhere and has been reloaded.");
    // One reloaded item is named, and two or more are counted.
    if (report.Reloaded.size() == 1)
        View.ShowStatus("\"" + report.Reloaded.front() + "\" was changed elsewhere and has been reloaded.");
    else if (report.Reloaded.size() > 1)
        View.ShowStatus(std::to_string(report.Reloaded.size()) +
                        " items were changed elsewhere and have been reloaded.");
    for (const std::string& title : report.WrittenBack)
        View.ShowStatus("The file of \"" + title +
                        "\" was removed elsewhere; its text is written again with the next save.");
    // An empty text means nothing needs telling, and no box appears.
    const std::string message = DiskReportText(report, snapshot);
    if (!message.empty()) Prompter.Inform(message);
}

// ---- backups ---------------------------------------------------------------------

void TBookLifecycle::SilentSnapshot(std::function<void(const TSnapshotResult&)> then) {
    // The worker gets copies: the window may change its settings meanwhile.
    const std::string folder = Book.Folder();
    const TAppSettings settings = Settings;
    const TSnapshotTime now = SnapshotTimeOf(Clock());
    const TBookLock lock = Lock;
    // Shared so the work can fill it in and done can read it afterwards; the job holds the book
    // and offers no Cancel.
    auto outcome = std::make_shared<TBackupOutcome>();
    Jobs.Start(
        {"Backing up...", true, false},
        [=](TJobToken&) { *outcome = SilentBackup(folder, settings, now, lock); },
        [outcome, then = std::move(then)](std::exception_ptr failure) {
            // A failure raised by the work replaces the outcome: Made false with its message and
            // no snapshot path.
            TSnapshotResult result{outcome->Made(), outcome->Failure, outcome->Snapshot};
            try {
                RethrowFailure(failure);
            } catch (const std::exception& e) {
                result = {false, e.what()};
            }
            then(result);
        });
}

void TBookLifecycle::DoBackup(bool showMessage, std::function<void(bool made)> then) {
    // then is optional; an empty function is skipped.
    const auto tell = [then](bool made) {
        if (then) then(made);
    };
    // No book, or a failed save (the writer was already told), means nothing is backed up, and
    // then hears false.
    if (!BookIsOpen() || !SaveNow()) {
        tell(false);
        return;
    }
    const std::string folder = Book.Folder();
    // The backup folder and the keep count are read now, so settings changed during the job do not
    // reach it; backups is also used in the messages.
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
            // The status line names the backup folder even when no message box is shown.
            View.ShowStatus("Backed up at " + Clock().toString("hh:mm").toStdString() + " to " + backups);
            if (showMessage)
                Prompter.Inform("The book has been backed up.\n\nBackup file:\n" +
                                ExtractFileName(outcome->Snapshot) + "\n\nIn the folder:\n" + backups);
            // The snapshot is good; a problem with clearing out old ones is a separate matter.
            if (!outcome->PruneProblem.empty())
                Prompter.Inform("The backup was made, but older backups could not all be cleared away:\n" +
                                outcome->PruneProblem);
            // then hears true even when old backups could not be cleared, because the snapshot
            // itself was made.
            tell(true);
        });
}

} // namespace aq
