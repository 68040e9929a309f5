// Book > History... and the outline's History of This Item...: the History
// window over the open book, and the main window's side of it (a snapshot
// before a restore, a text put back in the editor as one undo step, a copy
// into Unused Material, a restored book opened).
#pragma once

#include "history/HistoryHost.h"

#include <QObject>

class IPrompter;
class THistoryForm;
class TManuscriptMemo;
class TOutlineController;
class TOutlineTree;
class TPanesController;
class TStatusPanels;

namespace aq {
class IJobRunner;
class TAppSettings;
class TBookLifecycle;
class TMsProject;
} // namespace aq

struct THistoryParts {
    aq::TMsProject& Book;
    const aq::TAppSettings& Settings;
    aq::TBookLifecycle& Life;
    TPanesController& Panes;
    TOutlineController& Outline;
    TOutlineTree& Tree;
    TManuscriptMemo& SceneMemo;
    TStatusPanels& Status;
    aq::IJobRunner& Jobs;
    IPrompter& Prompter;
};

class THistoryCommands : public QObject, public THistoryHost {
    Q_OBJECT
public:
    THistoryCommands(const THistoryParts& parts, QWidget* window);
    ~THistoryCommands() override;

    THistoryForm& Form() { return *Window; }
    // Book > History...: every snapshot of the open book.
    void HistoryItemClick();
    // History of This Item...: the item chosen in the outline, followed from snapshot to snapshot.
    void ItemHistoryItemClick();
    // The book is going: the window goes with it.
    void BookForgotten();

    // ---- THistoryHost ----
    aq::TMsProject& HistoryBook() override;
    const aq::TAppSettings& HistorySettings() override;
    QFont EditorFont() override;
    aq::IJobRunner& HistoryJobs() override;
    void CommitEdits() override;
    void BackUpNow(std::function<void(bool made)> then) override;
    void RestoreText(aq::TMsNode* node, const std::string& text) override;
    void AddToUnused(const std::string& title, const std::string& text) override;
    void OpenOtherBook(const std::string& folder) override;
    void ShowStatus(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    void Inform(const QString& text) override;
    void ShowError(const QString& text) override;

private:
    THistoryParts P;
    THistoryForm* Window;
};
