// A chapter, folder or root shown as one text: its scenes, notes and pictures
// joined with divider lines, split back into one text per item after an edit,
// and a caret in the joined text mapped to an item. Holds no item it owns.
#pragma once

#include <string>
#include <vector>

namespace aq {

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

    // What each item showed at the last Build or AcceptSlice. An item whose text no
    // longer equals it was changed elsewhere: the view must be rebuilt, not written from.
    const TStringArray& ShownParts() const { return Shown; }
    bool IsStale() const;
    // The indexes of the non-picture parts that differ from what was shown; parts[0]
    // is item first's.
    std::vector<int> ChangedParts(const TStringArray& parts, int first = 0) const;
    // The joined text of what was shown (the last good text).
    std::string ShownText() const;

    // ---- an edit at the cost of the items it touched ----
    // Positions here are UTF-16 units (what the editor counts in) of the joined text
    // of what was shown. They are kept item by item, so that finding and accepting
    // the edited items costs those items, not the book.
    //
    // False while a part is not valid UTF-8: the editor shows it with replacement
    // characters, so its positions are not these, and edits must be split whole.
    bool FollowsEdits() const { return BadParts == 0; }
    int TextLength16() const;
    // Where item index's part begins and ends.
    int ItemStart16(int index) const;
    int ItemEnd16(int index) const;
    // The first and last items whose parts, with the separators between them, hold
    // the span [from, to): a change there left every other part and separator as it
    // was. An insertion at either edge of a part belongs to that part.
    void ItemsCovering16(int from, int to, int& first, int& last) const;
    // Split for the edited text of items first..last alone (from the start of first's
    // part to the end of last's), by the same rules and the same code; parts[0] is
    // item first's. Whenever the rest of the text is as shown, this succeeds exactly
    // when Split of the whole text would, with the same parts.
    bool SplitSlice(const std::string& slice, int first, int last, TStringArray& parts) const;
    // Items first, first + 1, ... now show parts.
    void AcceptSlice(int first, const TStringArray& parts);

    static std::string ItemText(const TMsNode* node);

private:
    std::string Join(const TStringArray& parts, size_t first) const;
    bool SplitItems(const std::string& edited, size_t first, size_t last, TStringArray& parts) const;
    int SeparatorLength16(size_t index) const;
    int ItemAtOrBefore16(int position) const;
    void SetShown(size_t index, std::string part);
    void RebuildSpans();
    void AddSpan(size_t index, int delta);

    std::vector<TMsNode*> Items;
    std::vector<bool> ParentChanges;
    TStringArray Shown;
    // Each shown part's length in UTF-16 units (-1: not valid UTF-8), and a Fenwick
    // tree over every item's span (its part and the separator after it), so that
    // an item's start is found, and moved by an edit, in logarithmic time.
    std::vector<int> Lengths16;
    std::vector<int> Spans;
    int BadParts = 0;
};

} // namespace aq
