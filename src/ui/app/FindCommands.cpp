/*
 * Serves as the Find window's host in the main window. The constructor creates the form with this
 * object as host. It forwards outline shape changes and changes of the shown item to the form. The
 * host methods commit pane edits into the model and turn the caret into a book position. They show
 * hits through the navigator, redraw the panes after replacements and hand over the settings and
 * job runner.
 */
#include "FindCommands.h"

#include "OutlineController.h"
#include "PanesController.h"
#include "base/Navigator.h"
#include "base/Prompter.h"
#include "base/QtEdge.h"
#include "editor/ManuscriptMemo.h"
#include "lifecycle/msBookLifecycle.h"
#include "search/FindUnit.h"

#include <QApplication>
#include <QTextCursor>

using namespace aq;

TFindCommands::TFindCommands(const TFindParts& parts, QWidget* window) : QObject(window), P(parts) {
    // Deleted explicitly in the destructor, before this host goes away.
    Window = new TFindForm(*this, P.Prompter, window);
    // The window's list follows the book's shape, and its "current" the item shown.
    GuardedConnect(&P.Outline, &TOutlineController::StructureChanged, this,
                   "Could not refresh Find:", [this] { Window->StructureChanged(); });
    GuardedConnect(&P.Panes, &TPanesController::ShownChanged, this,
                   "Could not refresh Find:", [this] { Window->SetCurrentNode(P.Panes.ShownNode()); });
}

TFindCommands::~TFindCommands() {
    // The window's controller reports to this host until it is gone.
    delete Window;
}

void TFindCommands::MenuFindClick() {
    if (!NeedBook(P.Life, P.Prompter)) return;
    QString selection;
    // Only a focused manuscript editor supplies the Find text; any other focus leaves it empty.
    if (auto* memo = qobject_cast<TManuscriptMemo*>(QApplication::focusWidget()))
        selection = memo->textCursor().selectedText();
    Window->Open(&P.Book, P.Panes.ShownNode(), selection);
}

TFindPosition TFindCommands::GetSearchPosition() {
    // The search reads the model: what the panes hold goes in first.
    P.Panes.CommitEdits();
    TFindPosition at;
    at.Node = P.Panes.ShownNode();
    // With no item shown, the default position goes back unchanged.
    if (!at.Node) return at;
    TManuscriptMemo* memo = P.Panes.ActiveMemo();
    // A disabled active editor gives way to the notes editor.
    if (!memo->isEnabled()) memo = &P.NotesMemo;
    at.Length = memo->SelectedLength();
    // The combined view holds several items in one editor, so the caret offset is mapped to an
    // item and the offset inside it. Start is 1-based: offset 0 gives Start 1.
    if (P.Panes.CombinedIsShown() && memo == &P.SceneMemo) {
        at.Where = swText;
        TMsNode* item = nullptr;
        int offset = 0;
        if (P.Panes.LocateInCombined(memo->SelStart(), item, offset)) {
            at.Node = item;
            at.Start = offset + 1;
        } else {
            // When the caret maps to no item, the search starts at the first combined item's
            // beginning with nothing selected.
            at.Node = P.Panes.FirstCombinedItem();
            at.Start = 1;
            at.Length = 0;
        }
        return at;
    }
    at.Where = memo == &P.NotesMemo ? swNotes : swText;
    // 1-based as well: a caret after four characters gives Start 5.
    at.Start = memo->SelStart() + 1;
    return at;
}

void TFindCommands::ShowHit(TMsNode* node, TMsSearchWhere where, int start, int length) {
    P.Navigator.ShowPlace(node, where, start, length);
}

void TFindCommands::TextsReplaced() {
    P.Panes.ShowAgain();
}

bool TFindCommands::SaveBeforeSnapshot() {
    // Passes on SaveNow's result unchanged.
    return P.Life.SaveNow();
}

const TAppSettings& TFindCommands::FindSettings() {
    return P.Settings;
}

IJobRunner& TFindCommands::FindJobs() {
    return P.Jobs;
}

void TFindCommands::CommitEdits() {
    P.Panes.CommitEdits();
}
