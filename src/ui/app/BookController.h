// The File menu's book commands (New Book, Open Book, Save Now, Back Up Now),
// books and pictures dropped on the window, the start window, the caption and
// the autosave countdown, over the core's book lifecycle. Where the lifecycle
// needs the window (the outline, the panes) it says so through signals that
// the main window connects.
#pragma once

#include "lifecycle/msBookLifecycle.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class IPrompter;
class QWidget;
class TCommandGate;

namespace aq {
class TAppSettings;
class TMsNode;
class TMsProject;
} // namespace aq

class TBookController : public QObject, public aq::IBookView {
    Q_OBJECT
public:
    // timer: the autosave countdown; null for the window's own QTimer.
    TBookController(aq::TMsProject& book, aq::TAppSettings& settings, IPrompter& prompter,
                    aq::IJobRunner& jobs, TCommandGate& gate, QWidget* window,
                    aq::IAutosaveTimer* timer = nullptr);
    ~TBookController() override;

    aq::TBookLifecycle& Lifecycle() { return *Life; }
    bool BookIsOpen() const { return Life->BookIsOpen(); }

    // ---- start-up ----
    // Opens the last book, or shows the start window; once, after start-up.
    void OpenLastBook();
    // The start window until a book is open or the writer closes it.
    void ShowStart(const QString& missingBook);

    // ---- the File menu ----
    void NewItemClick();
    void OpenItemClick();
    void SaveItemClick();
    void BackupNowItemClick();
    // Files dropped on the window or handed over by the desktop.
    void AppDropFiles(const QStringList& paths);
    // The window is asked to close: true when it may.
    bool MayClose();

    // ---- IBookView ----
    void CommitEdits() override { emit CommitRequested(); }
    void ForgetBook() override { emit BookForgotten(); }
    void ShowBook(const aq::TMsNode* select) override;
    void ShowStatus(const std::string& text) override;
    void UpdateCaption() override;
    void BookSaved() override { emit Saved(); }
    void ItemsReloaded() override { emit TextsReloaded(); }
    const aq::TMsNode* ShownItem() override { return ShownSource ? ShownSource() : nullptr; }
    // Where ShownItem looks: the panes.
    void SetShownSource(std::function<const aq::TMsNode*()> source) { ShownSource = std::move(source); }

signals:
    void CommitRequested();
    void BookForgotten();
    void BookShown(const aq::TMsNode* select);
    void Status(const QString& text);
    // Pictures dropped on the window with a book open.
    void PicturesDropped(const QStringList& paths);
    // Status panel 0 while no book is open.
    void StartHint(const QString& text);
    // The start window's "Import a Word document" choice.
    void ImportRequested();
    // The book was saved: the counts are recounted.
    void Saved();
    // Shown texts were taken from disk again.
    void TextsReloaded();

private:
    class TQtAutosaveTimer;

    aq::TMsProject& Book;
    IPrompter& Prompter;
    TCommandGate& Gate;
    QWidget* Window;
    std::unique_ptr<TQtAutosaveTimer> OwnTimer;
    std::unique_ptr<aq::TBookLifecycle> Life;
    bool BookWasDropped = false;
    std::function<const aq::TMsNode*()> ShownSource;
};
