// A chapter, folder or root shown as one text: its scenes, notes and pictures
// joined with divider lines, split back into one text per item after an edit,
// and a caret in the joined text mapped to an item. Holds no item it owns.
#pragma once

#include <string>
#include <vector>

class TMsNode;

using TStringArray = std::vector<std::string>;

class TCombinedView {
public:
    void Clear();
    // Refills from the root's scenes, notes and pictures (depth first); false when there are none.
    bool Build(TMsNode* root);
    int GetCount() const { return static_cast<int>(Items.size()); }
    TMsNode* GetItem(int index) const { return Items[static_cast<size_t>(index)]; }
    bool IsPicture(int index) const;
    // The first non-picture item whose text holds the divider line; nullptr when none does.
    TMsNode* ItemWithDivider() const;

    // The joined text.
    std::string Text() const;
    // One text per item, when the divider structure of the edited text is intact and
    // joining the parts again gives back exactly the edited text, no item's part holds
    // a divider line and every picture line is as it was. Otherwise false: nothing may
    // then be written back, or text would move between items.
    bool Split(const std::string& text, TStringArray& parts) const;
    // The item a caret (0-based code points in the joined text) falls in, and the offset
    // inside the item's text in code points; false on a divider, a picture line or when
    // the text does not split.
    bool Locate(const std::string& text, int caret, int& index, int& offset) const;

    // What each item showed at the last Build or AcceptParts. An item whose text no
    // longer equals it was changed elsewhere: the view must be rebuilt, not written from.
    const TStringArray& ShownParts() const { return Shown; }
    void AcceptParts(const TStringArray& parts) { Shown = parts; }
    bool IsStale() const;
    // The indexes of the non-picture parts that differ from what was shown.
    std::vector<int> ChangedParts(const TStringArray& parts) const;

    static std::string ItemText(const TMsNode* node);

private:
    std::string Join(const TStringArray& parts) const;

    std::vector<TMsNode*> Items;
    std::vector<bool> ParentChanges;
    TStringArray Shown;
};
