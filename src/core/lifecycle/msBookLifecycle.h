// The open book's lifecycle: opening (with the older ".msproj" rename, the lock
// against a second copy, the snapshot before first-line marks and on opening),
// new books, saving, the autosave countdown, backups, and whether the window
// may close. It decides and reports; it shows nothing. Questions go through
// IBookPrompter, the window's part through IBookView, and long work through
// IJobRunner, so all of it runs headless in tests and in aqtool alike.
#pragma once

#include "jobs/msJobRunner.h"
#include "model/msBookLock.h"

#include <QDateTime>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace aq {

class TMsProject;
class TAppSettings;
struct TMsChange;

// Messages and questions, in the writer's words.
class IBookPrompter {
public:
    virtual ~IBookPrompter() = default;
    virtual void Inform(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    // A warning with Yes and No, No the default; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // A warning titled caption with a button of its own and Cancel, Cancel the
    // default; true for the button.
    virtual bool AskOrCancel(const std::string& caption, const std::string& text,
                             const std::string& button) = 0;
};

// What the window does around the lifecycle's steps.
class IBookView {
public:
    virtual ~IBookView() = default;
    // Puts what the writer has typed but the model has not yet taken (a pane's
    // pending text, a name being typed in the outline) into the model.
    virtual void CommitEdits() = 0;
    // The model is about to be emptied or replaced: nothing may point into it.
    virtual void ForgetBook() = 0;
    // The book (or none) is in the model: show it with `select` selected.
    virtual void ShowBook(const class TMsNode* select) = 0;
    // Status panel 1.
    virtual void ShowStatus(const std::string& text) = 0;
    // The caption may have changed.
    virtual void UpdateCaption() = 0;
    // The book was just saved (the counts are settled then).
    virtual void BookSaved() {}
    // Texts of items were taken from disk: the panes show them again, keeping
    // their carets and scroll where they can.
    virtual void ItemsReloaded() {}
    // The item the panes show, to show again after the outline is reloaded.
    virtual const class TMsNode* ShownItem() { return nullptr; }
};

// The autosave countdown, so that tests can fire it themselves.
class IAutosaveTimer {
public:
    virtual ~IAutosaveTimer() = default;
    virtual void Start(int milliseconds) = 0; // from its full interval again
    virtual void Stop() = 0;
};

class TBookLifecycle {
public:
    TBookLifecycle(TMsProject& book, TAppSettings& settings, IBookPrompter& prompter, IBookView& view,
                   IAutosaveTimer& timer, IJobRunner& jobs);
    ~TBookLifecycle();
    TBookLifecycle(const TBookLifecycle&) = delete;
    TBookLifecycle& operator=(const TBookLifecycle&) = delete;

    // Where "now" comes from (the snapshot names, "Saved at").
    void SetClock(std::function<QDateTime()> clock) { Clock = std::move(clock); }

    bool BookIsOpen() const;
    // "Alderquill - " and the book's name, or "Alderquill" without a book.
    std::string Caption() const;

    // At start-up: opens the last book. False when the start window is wanted
    // instead; missingBook then names a last book that is gone (else empty).
    bool OpenLastBook(std::string& missingBook);
    // Opens the book in folder (a ".msproj" folder is renamed first when it can
    // be). False when it did not open; the writer has been told why.
    bool OpenBook(const std::string& folder);
    // New Book with the path the writer chose (".aqproj" added when missing).
    bool CreateNewBook(const std::string& chosen);
    // Saves what changed; false (and the writer told) when the save failed.
    bool SaveNow();
    // A change not yet in the model (typing) counts as one for the countdown.
    void EditPending();
    // The countdown ran out; `blocked` while a command or a dialog is running,
    // which puts the save off until the countdown runs out again.
    void AutosaveTimerTimer(bool blocked);
    // AutosaveSeconds was changed: a countdown under way runs again from the
    // new interval; with nothing waiting to be saved nothing starts.
    void AutosaveIntervalChanged();
    // A checked snapshot of the saved book, made as a job; the message when
    // showMessage. then (when given) hears whether the snapshot was made.
    void DoBackup(bool showMessage, std::function<void(bool made)> then = {});
    // Saves before the window closes; on a failed save the writer decides.
    bool MayClose();
    // A dropped or chosen path that is the open book already (".../project.xml" too).
    bool IsOpenBook(const std::string& folder) const;
    // The save before this failed and nothing has been saved since.
    bool SaveFailed() const { return LastSaveFailed; }
    // The book's folder changed (a watcher saw it): what changed elsewhere is
    // brought in, and saved when it must not wait.
    void DiskChanged();
    // The open book's lock, for work on the book that runs beside the window
    // (snapshots, jobs on a worker); it holds nothing without a book.
    const TBookLock& BookLock() const { return Lock; }

private:
    void ProjectChanged(const TMsChange& change);
    void RememberBook(const std::string& folder);
    // What follows loading: the panes, the snapshot on opening, the report.
    void FinishOpening(const std::string& folder, bool renamed, bool backedUp);
    // A snapshot through the job runner, the book held meanwhile; then hears
    // whether it was made and, if not, why.
    struct TSnapshotResult {
        bool Made = false;
        std::string Failure;
        std::string Snapshot; // its path, when made
    };
    void SilentSnapshot(std::function<void(const TSnapshotResult&)> then);
    void StartCountdown();
    void StopCountdown();
    // The lock for changes; asks before taking a book over from another host.
    bool TakeLock(const std::string& folder, TBookLock& lock);
    bool SaveBook();
    // Brings what changed on disk into the book; a snapshot first where the
    // outline changed on both sides, as a job when mayDefer (false then: the
    // rest follows the snapshot). True when something must be saved.
    bool BringFromDisk(bool mayDefer, bool& deferred);
    bool FinishBringing(struct TDiskPlan& plan, bool snapshotMade, const std::string& snapshot);
    // Conflict copies beside the item files (and, at opening, in the trash).
    void BringConflictCopies(bool atOpening, struct TDiskReport& report);
    void RemoveBroughtCopies();
    void TellDiskReport(const struct TDiskReport& report, const std::string& snapshot);
    void ForgetDiskWork();

    TMsProject& Book;
    TAppSettings& Settings;
    IBookPrompter& Prompter;
    IBookView& View;
    IAutosaveTimer& Timer;
    IJobRunner& Jobs;
    TBookLock Lock;
    int Observer = 0;
    bool LastSaveFailed = false;
    bool Counting = false; // the autosave countdown is under way
    bool DiskSnapshotRunning = false;
    std::set<std::string> CopiesBrought;     // conflict copies made items (relative paths), this opening
    std::vector<std::string> CopiesToRemove; // of those, the ones whose items are not saved yet
    std::set<std::string> StructureCopiesTold;
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
};

} // namespace aq
