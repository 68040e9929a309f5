/*
 * Connects the History window to the main window. THistoryCommands builds its THistoryForm at
 * construction and answers the form's host calls by forwarding them to the parts bundled in
 * THistoryParts. The two menu handlers first check through NeedBook that a book is open, then open
 * the form over the whole book or over one outline item's id. Every text-changing call commits
 * pending edits before it touches the book. A restored text goes into the editor as one undoable
 * step when the node can be shown there alone, and into the book directly otherwise.
 */
#include "HistoryCommands.h"

#include "OutlineController.h"
#include "OutlineTree.h"
#include "PanesController.h"
#include "base/Prompter.h"
#include "base/StatusPanels.h"
#include "editor/ManuscriptMemo.h"
#include "history/HistoryUnit.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msProject.h"

using namespace aq;

// P holds only references, so every part it names must outlive this object; the form gets this
// host and the main window as its parent.
THistoryCommands::THistoryCommands(const THistoryParts& parts, QWidget* window) : QObject(window), P(parts) {
    Window = new THistoryForm(*this, window);
}

THistoryCommands::~THistoryCommands() {
    // The window asks this host until it is gone.
    delete Window;
}

void THistoryCommands::HistoryItemClick() {
    if (!NeedBook(P.Life, P.Prompter)) return;
    Window->Execute();
}

void THistoryCommands::ItemHistoryItemClick() {
    if (!NeedBook(P.Life, P.Prompter)) return;
    const TMsNode* node = P.Outline.SelectedNode();
    // A null selection and the book's root both get the same hint, so only a real item opens its
    // history.
    if (!node || node == P.Book.Root()) {
        P.Prompter.Info("Choose an item in the outline first, then its history.");
        return;
    }
    Window->Execute(node->Id());
}

void THistoryCommands::BookForgotten() {
    Window->BookGone();
}

TMsProject& THistoryCommands::HistoryBook() {
    return P.Book;
}

const TAppSettings& THistoryCommands::HistorySettings() {
    return P.Settings;
}

QFont THistoryCommands::EditorFont() {
    return P.SceneMemo.font();
}

void THistoryCommands::CommitEdits() {
    P.Panes.CommitEdits();
}

IJobRunner& THistoryCommands::HistoryJobs() {
    return P.Jobs;
}

void THistoryCommands::BackUpNow(std::function<void(bool made)> then) {
    P.Life.DoBackup(false, std::move(then));
}

void THistoryCommands::RestoreText(TMsNode* node, const std::string& text) {
    P.Panes.CommitEdits();
    // Shown on its own, as a found match is, never inside its combined chapter.
    if (QTreeWidgetItem* item = P.Tree.TreeNodeOf(node)) {
        P.Tree.setCurrentItem(item);
        P.Tree.scrollToItem(item);
    }
    if (P.Panes.ShownNode() != node) P.Panes.ShowNode(node);
    // The editor path is taken only when the node is now shown on its own and the memo is enabled;
    // a combined chapter view or a disabled memo falls through to setting the text in the book.
    if (P.Panes.ShownNode() == node && !P.Panes.CombinedIsShown() && P.SceneMemo.isEnabled()) {
        // One step of the editor's history: Undo gives the writer's text back.
        P.SceneMemo.ReplaceText(text, true);
        // Committing after the replacement writes the restored editor text back into the book as
        // well.
        P.Panes.CommitEdits();
        return;
    }
    // A chapter or folder shows its items' texts, not its own: set in the book.
    node->SetText(text);
    // Showing the node again after SetText makes the panes read the new text from the book.
    P.Panes.ShowNode(node);
}

void THistoryCommands::AddToUnused(const std::string& title, const std::string& text) {
    P.Panes.CommitEdits();
    // The copy becomes a new scene in Unused Material, and the outline is rebuilt with that scene
    // passed to it.
    TMsNode* scene = P.Book.Unused()->AddScene(title, -1);
    scene->SetText(text);
    P.Outline.RebuildTree(scene);
}

void THistoryCommands::OpenOtherBook(const std::string& folder) {
    P.Life.OpenBook(folder);
}

void THistoryCommands::ShowStatus(const QString& text) {
    P.Status.Show(1, text);
}

bool THistoryCommands::AskYesNo(const QString& text) {
    return P.Prompter.YesNo(text);
}

void THistoryCommands::Inform(const QString& text) {
    P.Prompter.Info(text);
}

void THistoryCommands::ShowError(const QString& text) {
    P.Prompter.Error(text);
}
