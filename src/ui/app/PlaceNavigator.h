// INavigator over the main window's outline and panes.
#pragma once

#include "base/Navigator.h"

class TManuscriptMemo;
class TOutlineTree;
class TPanesController;

class TPlaceNavigator : public INavigator {
public:
    // Holds references only, so the outline, the panes controller and both pane editors must
    // outlive the navigator; ShowPlace picks Scene or Notes by where a place lies.
    TPlaceNavigator(TOutlineTree& tree, TPanesController& panes, TManuscriptMemo& scene,
                    TManuscriptMemo& notes)
        : Tree(tree), Panes(panes), Scene(scene), Notes(notes) {}
    void ShowPlace(aq::TMsNode* node, aq::TMsSearchWhere where, int start, int length) override;

private:
    TOutlineTree& Tree;
    TPanesController& Panes;
    TManuscriptMemo& Scene;
    TManuscriptMemo& Notes;
};
