// The Find window's "Search in" list: the node checklist over a list widget,
// with Research Notes and Unused Material listed (unticked) below the story.
#pragma once

#include "FindHost.h"
#include "base/NodeChecklist.h"

class TChecklistScope : public TFindScope {
public:
    explicit TChecklistScope(QListWidget* list) : List(list) {}
    void Fill(aq::TMsProject* book, bool keepTicks) override {
        if (book) List.Fill(*book, false, true, keepTicks);
    }
    void CheckAll(bool flag) override { List.CheckAll(flag); }
    void CheckOnly(aq::TMsNode* node) override { List.CheckOnly(node); }
    std::vector<aq::TMsNode*> GetChecked() const override {
        std::vector<aq::TMsNode*> nodes;
        List.GetChecked(nodes);
        return nodes;
    }

private:
    TNodeChecklist List;
};
