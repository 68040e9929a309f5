// The Text Tools' part of the main window: the Overview's selection as the
// scope, the typing taken into the model, the shown item shown again.
#pragma once

#include "search/TextToolsController.h"

class TOutlineController;
class TPanesController;

class TOutlineTextToolsView : public ITextToolsView {
public:
    TOutlineTextToolsView(TOutlineController& outline, TPanesController& panes)
        : Outline(outline), Panes(panes) {}
    aq::TMsNode* SelectedNode() const override;
    void CommitEdits() override;
    void ShowShownAgain() override;

private:
    TOutlineController& Outline;
    TPanesController& Panes;
};
