/*
 * Compares two versions of a book item by item, matching them by id. ItemsOf flattens the story,
 * research and unused trees without the story root. CompareBooks indexes the snapshot's items by
 * id, walks the current ones, and then appends the unmatched snapshot items as removed. ItemsNamed
 * picks from the same flattened list by id or by PathCaption.
 */
#include "msBookCompare.h"

#include "lifecycle/msCaptions.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <unordered_map>

namespace aq {

namespace {

// Every item but the story root, in outline order.
std::vector<const TMsNode*> ItemsOf(const TMsProject& book) {
    std::vector<const TMsNode*> items;
    // The trees are walked in this order, which is the outline order that every result keeps.
    for (TMsNode* root : {book.Root(), book.Research(), book.Unused()})
        ForEachNode(root, [&](TMsNode* n) {
            if (n != book.Root()) items.push_back(n);
        });
    return items;
}

} // namespace

std::vector<TItemComparison> CompareBooks(const TMsProject& then, const TMsProject& now) {
    std::unordered_map<std::string, const TMsNode*> thenById;
    const std::vector<const TMsNode*> thenItems = ItemsOf(then);
    for (const TMsNode* n : thenItems)
        thenById.emplace(n->Id(), n);

    std::vector<TItemComparison> items;
    // Records which ids found a partner, so that the second pass lists only the removed items.
    std::unordered_map<std::string, bool> matched;
    for (const TMsNode* n : ItemsOf(now)) {
        TItemComparison c;
        c.Now = n;
        const auto found = thenById.find(n->Id());
        if (found == thenById.end()) {
            c.Change = icAdded;
        } else {
            c.Then = found->second;
            matched[n->Id()] = true;
            c.TextChanged = c.Then->Text() != n->Text();
            c.NotesChanged = c.Then->Notes() != n->Notes();
            // Moved compares PathCaption, so a new title counts as well as a new place.
            c.Moved = PathCaption(c.Then) != PathCaption(n);
            c.Change = c.TextChanged || c.NotesChanged || c.Moved ? icChanged : icSame;
        }
        items.push_back(c);
    }
    for (const TMsNode* n : thenItems)
        if (!matched.count(n->Id())) items.push_back({nullptr, n, icRemoved});
    return items;
}

std::vector<const TMsNode*> ItemsNamed(const TMsProject& book, const std::string& idOrPath) {
    std::vector<const TMsNode*> named;
    // Ids are compared in lower-case ASCII and paths exactly: "ABC" names the item with id "abc",
    // but a path must match its letter case.
    const std::string id = LowerAscii(idOrPath);
    for (const TMsNode* n : ItemsOf(book))
        if (LowerAscii(n->Id()) == id || PathCaption(n) == idOrPath) named.push_back(n);
    return named;
}

} // namespace aq
