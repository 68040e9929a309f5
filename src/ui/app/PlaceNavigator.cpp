#include "PlaceNavigator.h"

#include "OutlineTree.h"
#include "PanesController.h"
#include "editor/ManuscriptMemo.h"

using namespace aq;

void TPlaceNavigator::ShowPlace(TMsNode* node, TMsSearchWhere where, int start, int length) {
    Scene.ClearFound(false);
    Notes.ClearFound(false);
    // Selecting the item shows it, through the outline's own selection handling.
    if (QTreeWidgetItem* item = Tree.TreeNodeOf(node)) {
        Tree.setCurrentItem(item);
        Tree.scrollToItem(item);
    }
    if (Panes.ShownNode() != node) Panes.ShowNode(node);
    TManuscriptMemo& memo = where == swNotes ? Notes : Scene;
    // A combined view holds the scenes, not the chapter's or folder's own text
    // the position counts in.
    if (!memo.isEnabled() || (&memo == &Scene && Panes.CombinedIsShown())) return;
    Panes.SetActiveMemo(&memo);
    memo.setFocus();
    memo.ShowFound(start - 1, length);
}
