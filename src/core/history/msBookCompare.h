// A book now beside the same book in a snapshot, item by item: items are
// matched by id, so a renamed or moved item is still the same item, and an item
// is added (only in the book now) or removed (only in the snapshot).
#pragma once

#include <string>
#include <vector>

namespace aq {

class TMsNode;
class TMsProject;

enum TItemChange { icSame, icChanged, icAdded, icRemoved };

struct TItemComparison {
    const TMsNode* Now = nullptr;  // null for a removed item
    const TMsNode* Then = nullptr; // null for an added item
    TItemChange Change = icSame;
    bool TextChanged = false;
    bool NotesChanged = false;
    bool Moved = false; // its title or place differs (PathCaption)
};

// Every item of both books but the story root: those of the book now in its
// outline's order (each with its match in the snapshot), then those only in
// the snapshot, in its order. Changed means text, notes, title or place.
std::vector<TItemComparison> CompareBooks(const TMsProject& then, const TMsProject& now);

// The items named by an id (any letter case) or by their PathCaption, in
// outline order; the story root is never named.
std::vector<const TMsNode*> ItemsNamed(const TMsProject& book, const std::string& idOrPath);

} // namespace aq
