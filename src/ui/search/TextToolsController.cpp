#include "TextToolsController.h"

#include "TextToolsUnit.h"
#include "app/CommandGate.h"
#include "app/OutlineController.h"
#include "app/OutlineTree.h"
#include "app/PanesController.h"
#include "app/Prompter.h"
#include "app/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msProject.h"

// ---- the main window's part --------------------------------------------------------------

TMsNode* TOutlineTextToolsView::SelectedNode() const {
    return Outline.SelectedNode();
}

void TOutlineTextToolsView::CommitEdits() {
    Outline.CommitRename();
    Panes.CommitEdits();
}

void TOutlineTextToolsView::ShowItem(TMsNode* node) {
    Scene.ClearFound(false);
    Notes.ClearFound(false);
    // Selecting the item shows it, through the outline's own selection handling.
    if (QTreeWidgetItem* item = Tree.TreeNodeOf(node)) {
        Tree.setCurrentItem(item);
        Tree.scrollToItem(item);
    }
    if (Panes.ShownNode() != node) Panes.ShowNode(node);
}

void TOutlineTextToolsView::SelectInScene(int start, int length) {
    // A chapter's or folder's own text is not what a combined view shows.
    if (!Scene.isEnabled() || Panes.CombinedIsShown()) return;
    Scene.setFocus();
    Scene.ShowFound(start - 1, length);
}

void TOutlineTextToolsView::ShowShownAgain() {
    Panes.ShowNode(Panes.ShownNode());
}

// ---- the commands ------------------------------------------------------------------------

TTextToolsController::TTextToolsController(TMsProject& book, TBookLifecycle& life, IPrompter& prompter,
                                           TCommandGate& gate, IJobRunner& jobs, ITextToolsView& view,
                                           QWidget* window)
    : QObject(window), Book(book), Life(life), Prompter(prompter), Gate(gate), Jobs(jobs), View(view),
      Window(window) {
    AskTidy = [this](const QString& name, TTidyOptions& options) {
        return TidySpacesDialog(Window, name, options);
    };
}

TTextToolsController::~TTextToolsController() = default;

TTextResultsForm* TTextToolsController::ResultsForm() const {
    return TextResultsForm;
}

void TTextToolsController::RunSpeechCheck(TTextCheckKind kind) {
    if (!NeedBook(Life, Prompter)) return;
    Life.SaveNow(); // a failed save has been told; the check reads the book as it stands
    if (!TextResultsForm) {
        TextResultsForm = new TTextResultsForm(Prompter, Window);
        TextResultsForm->SetJobRunner(&Jobs);
        // Go To and Check Again come from a window of their own: they wait
        // their turn like menu commands and see what the writer just typed.
        TextResultsForm->SetCommandRunner(
            [this](const QString& context, const std::function<void()>& command) {
                Gate.Run(context, [&] {
                    View.CommitEdits();
                    command();
                });
            });
    }
    TextResultsForm->Run(Book, View.SelectedNode(), kind, [this](TMsNode* node, int start, int length) {
        View.ShowItem(node);
        View.SelectInScene(start, length);
    });
}

void TTextToolsController::TidyItemClick() {
    if (!NeedBook(Life, Prompter)) return;
    TMsNode* item = View.SelectedNode();
    const std::string name = ScopeName(Book, item);
    if (!AskTidy(Q(name), Tidy)) return;
    // The backup runs on a worker while the window waits; the item is looked
    // up again afterwards rather than trusted across that wait.
    const std::string scopeId = item ? item->Id() : std::string();
    if (!Life.DoBackup(false)) return;
    item = scopeId.empty() ? nullptr : Book.FindById(scopeId);
    if (!scopeId.empty() && !item) return;

    const int total = TidyScope(Book, item, Tidy);
    if (total == 0) {
        Prompter.Info(Q(TidySummary(total, name)));
        return;
    }
    View.ShowShownAgain();
    Life.SaveNow();
    Prompter.Info(
        Q(TidySummary(total, name)) +
        "\n\nA backup was made just before, in the book's backup folder, if you need the text as it was.");
}
