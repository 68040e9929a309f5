// The Text Tools windows: the results of a speech-mark check, from which each
// place can be opened in the editor, and the Tidy Spaces question. Rows keep
// item ids, never items, so the list stays safe while the book changes; Go To
// and Check Again look the items up again.
#pragma once

#include "search/msTextTools.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class IPrompter;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace aq {
class IJobRunner;
class TMsNode;
class TMsProject;
} // namespace aq

// Opens a place: the item, and its 1-based character start and length in the item's text.
using TGotoEvent = std::function<void(aq::TMsNode* item, int start, int length)>;
// Runs a command of the window as the main window runs its own (one at a time,
// the writer's typing in the model first); the default just guards it.
using TCommandRunner = std::function<void(const QString& context, const std::function<void()>& command)>;

class TTextResultsForm : public QDialog {
    Q_OBJECT
public:
    TTextResultsForm(IPrompter& prompter, QWidget* owner);

    void SetCommandRunner(TCommandRunner runner) { Runner = std::move(runner); }
    // Where the check itself runs: as a job, on a worker with the window's
    // status bar showing it; without a runner it runs at once.
    void SetJobRunner(aq::IJobRunner* jobs) { Jobs = jobs; }
    // Checks the scope of item (null or the story: the whole book) and, once
    // the check has run, shows the window. When nothing is found the window is
    // hidden and the writer told so.
    void Run(aq::TMsProject& book, aq::TMsNode* item, aq::TTextCheckKind kind, TGotoEvent onGoto);
    // Checks again into the list, with the same scope and kind; then (when
    // given) follows once the list is filled. A check asked for while one is
    // running is not started.
    void Fill(std::function<void()> then = {});
    bool Checking() const { return Busy; }

    void GoClick();
    void AgainClick();
    void CloseClick();

    int RowCount() const { return int(RowIds.size()); }

    QLabel* InfoLabel;
    QListWidget* ResultsList;
    QPushButton* GoButton;
    QPushButton* AgainButton;
    QPushButton* CloseButton;

protected:
    // Return in the list opens the place and goes no further (the window's
    // default button would otherwise act on it as well).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Command(const QString& context, const std::function<void()>& command);
    void PlaceOnOwner();
    void ShowRows(const aq::TTextCheckRows& rows, bool scopeGone);

    IPrompter& Prompter;
    TCommandRunner Runner;
    aq::IJobRunner* Jobs = nullptr;
    aq::TMsProject* Project = nullptr;
    std::string ScopeId; // empty: the whole book
    aq::TTextCheckKind Kind = aq::tcDouble;
    TGotoEvent OnGoto;
    bool Busy = false; // a check is running
    std::vector<std::string> RowIds;
    std::vector<int32_t> RowStarts, RowLengths;
};

// "Tidy Spaces": which spaces to tidy in the named scope.
class TTidySpacesDialog : public QDialog {
    Q_OBJECT
public:
    TTidySpacesDialog(const QString& scopeName, const aq::TTidyOptions& options, QWidget* parent = nullptr);
    aq::TTidyOptions Options() const;

    QCheckBox* DoubleBox;
    QCheckBox* TrailingBox;
    QCheckBox* LeadingBox;
    QPushButton* CancelButton;
    QPushButton* TidyButton;
};

// Asks with the dialog. On "Tidy" the ticks are kept in options and the result
// is true when at least one is ticked; on "Cancel" options stay as they were.
bool TidySpacesDialog(QWidget* parent, const QString& scopeName, aq::TTidyOptions& options);
