/*
 * Turns outline nodes into the words the interface shows, and sorts them into groups a selection
 * may mix. NodeCaption is the base that PathCaption and the messages build on; SelectionGroup and
 * IsFixed classify one node against the project's roots.
 */
#include "msCaptions.h"

#include "model/msProject.h"
#include "model/msText.h"

#include <set>

namespace aq {

std::string NodeCaption(const TMsNode* node) {
    if (!node) return {};
    if (node->Kind() == nkRoot) return "Story";
    // A title made only of whitespace counts as blank, but a title that is not blank is returned
    // untrimmed.
    return Trim(node->Title()).empty() ? "(untitled)" : node->Title();
}

std::string PathCaption(const TMsNode* node) {
    if (!node) return {};
    std::string caption = NodeCaption(node);
    // The walk stops at the story root but not at the other roots, so an item under Research Notes
    // is prefixed with that root's caption.
    for (const TMsNode* up = node->Parent(); up && up->Kind() != nkRoot; up = up->Parent())
        caption = NodeCaption(up) + "  /  " + caption;
    return caption;
}

int SelectionGroup(const TMsNode* node) {
    if (!node) return 0;
    switch (node->Kind()) {
    case nkChapter:
    case nkPart:
        return 1;
    case nkScene:
    case nkNote:
    case nkPicture:
        return 2;
    case nkFolder:
        return 3;
    default:
        return 0;
    }
}

bool IsFixed(const TMsProject& project, const TMsNode* node) {
    return node && (node == project.Root() || project.IsFixedRoot(node));
}

std::string KindsName(const std::vector<TMsNode*>& nodes) {
    std::set<TMsNodeKind> kinds;
    for (const TMsNode* n : nodes)
        kinds.insert(n->Kind());
    // An empty list and a mix of only chapters and parts share one wording.
    if (kinds.empty() || kinds == std::set<TMsNodeKind>{nkChapter, nkPart}) return "chapters and parts";
    if (kinds.size() > 1) return "items";
    switch (*kinds.begin()) {
    case nkChapter:
        return "chapters";
    case nkPart:
        return "parts";
    case nkScene:
        return "scenes";
    case nkNote:
        return "notes";
    case nkPicture:
        return "pictures";
    case nkFolder:
        return "folders";
    default:
        return "items";
    }
}

} // namespace aq
