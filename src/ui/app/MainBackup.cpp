// The main window's snapshots: Back Up Now, and the backups made on opening.
#include "MainUnit.h"

#include "UiHelpers.h"
#include "backup/msBackup.h"
#include "model/msSafeFile.h"

#include <QTime>

bool TMainForm::DoBackup(bool showMessage) {
    if (!BookIsOpen() || !SaveNow()) return false;
    const std::string folder = Book->Folder();
    const std::string backups = AppSettings->BackupFolderInUse();
    TBackupOutcome outcome;
    try {
        outcome = BackupBook(folder, backups, AppSettings->Keep, LocalNow());
    } catch (const std::exception& e) {
        ShowError(this, "The backup could not be made:\n" + QString::fromUtf8(e.what()));
        return false;
    }
    SetStatus(1, "Backed up at " + QTime::currentTime().toString("hh:mm") + " to " + Q(backups));
    if (showMessage)
        ShowInfo(this, "The book has been backed up.\n\nBackup file:\n" +
                           Q(ExtractFileName(outcome.Snapshot)) + "\n\nIn the folder:\n" + Q(backups));
    // The snapshot is good; a problem with clearing out old ones is a separate matter.
    if (!outcome.PruneProblem.empty())
        ShowInfo(this, "The backup was made, but older backups could not all be cleared away:\n" +
                           Q(outcome.PruneProblem));
    return true;
}

void TMainForm::BackupNowItemClick() {
    if (NeedBook()) DoBackup(true);
}
