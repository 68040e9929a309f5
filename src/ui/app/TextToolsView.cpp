/*
 * Adapts the outline and pane controllers to the Text Tools' view interface, passing each call
 * straight on to one or both of them.
 */
#include "TextToolsView.h"

#include "OutlineController.h"
#include "PanesController.h"

using namespace aq;

TMsNode* TOutlineTextToolsView::SelectedNode() const {
    return Outline.SelectedNode();
}

void TOutlineTextToolsView::CommitEdits() {
    Outline.CommitRename();
    Panes.CommitEdits();
}

void TOutlineTextToolsView::ShowShownAgain() {
    Panes.ShowAgain();
}
