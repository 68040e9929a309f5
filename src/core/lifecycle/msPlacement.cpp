/*
 * Picks the parent and position for items made by the outline's commands, along with their titles
 * and the selection after a delete. Each Place function reads the selected node's kind and often
 * its parent, and falls back to the end of a root. FolderPlace and PicturePlace hand selections
 * they don't match to NotePlace. The helpers build the results: After gives the next index in the
 * same parent, AtEnd gives -1 in the node itself, and Refused gives a null parent with the
 * message.
 */
#include "msPlacement.h"

#include "model/msProject.h"

#include <algorithm>

namespace aq {

namespace {

bool IsNoteSide(const TMsNode* node) {
    return node->Kind() == nkResearch || node->Kind() == nkNote || node->Kind() == nkFolder;
}

TPlace After(const TMsNode* node) {
    return {node->Parent(), node->IndexInParent() + 1, {}};
}

TPlace AtEnd(const TMsNode* node) {
    // TPlace holds a mutable parent while the selection is passed read-only.
    return {const_cast<TMsNode*>(node), -1, {}};
}

TPlace Refused(const char* why) {
    return {nullptr, -1, why};
}

} // namespace

TPlace ScenePlace(const TMsProject& book, const TMsNode* selected) {
    if (!selected || selected == book.Root()) return Refused("Select a chapter first, then add the scene.");
    if (IsNoteSide(selected))
        return Refused(
            "Research Notes holds notes rather than scenes.\nUse Book > Add Research Note instead.");
    if (selected->Kind() == nkPart)
        return Refused(
            "A part holds no scenes: its chapters do.\nSelect a chapter first, then add the scene.");
    if (selected->Kind() == nkScene) return After(selected);
    // Anything not refused above and not a scene becomes the parent itself.
    return AtEnd(selected);
}

TPlace PartPlace(const TMsProject& book, const TMsNode* selected) {
    // A scene is replaced by its parent. For a chapter at index 3 of the story, the new part goes
    // to 3 and that chapter moves to 4.
    if (selected && selected->Kind() == nkScene) selected = selected->Parent();
    if (selected && (selected->Kind() == nkChapter || selected->Kind() == nkPart) &&
        selected->Parent() == book.Root())
        return {book.Root(), selected->IndexInParent(), {}};
    return AtEnd(book.Root());
}

TPlace NotePlace(const TMsProject& book, const TMsNode* selected) {
    if (!selected) return AtEnd(book.Research());
    if (IsNoteShelf(selected->Kind())) return AtEnd(selected);
    if (selected->Kind() == nkNote || selected->Kind() == nkPicture) return After(selected);
    return AtEnd(book.Research());
}

TPlace FolderPlace(const TMsProject& book, const TMsNode* selected) {
    if (selected && selected->Kind() == nkFolder) return After(selected);
    return NotePlace(book, selected);
}

TPlace PicturePlace(const TMsProject& book, const TMsNode* selected) {
    if (selected && selected->Kind() == nkChapter) return AtEnd(selected);
    // Scenes and pictures outside a chapter, in Unused Material for instance, fall through to
    // NotePlace.
    if (selected && (selected->Kind() == nkScene || selected->Kind() == nkPicture) &&
        selected->Parent()->Kind() == nkChapter)
        return After(selected);
    return NotePlace(book, selected);
}

std::string NewSceneTitle(const TMsNode* parent) {
    // The number comes from the child count alone; existing titles are not looked at.
    return "Scene " + std::to_string(parent->GetChildCount() + 1);
}

std::string NewNoteTitle(const TMsNode* parent) {
    return "Note " + std::to_string(parent->GetChildCount() + 1);
}

std::string NewPartTitle(const TMsProject& book) {
    static const char* const words[] = {"One",   "Two",   "Three", "Four", "Five",   "Six",
                                        "Seven", "Eight", "Nine",  "Ten",  "Eleven", "Twelve"};
    int parts = 0;
    // Only the story's top-level list is searched; the Kind test sorts its parts from its
    // chapters.
    for (int i = 0; i < book.GetChapterCount(); ++i)
        if (book.GetChapter(i)->Kind() == nkPart) ++parts;
    const int n = parts + 1;
    return "Part " + (n <= 12 ? std::string(words[n - 1]) : std::to_string(n));
}

const TMsNode* SelectionAfterDelete(const std::vector<TMsNode*>& nodes) {
    if (nodes.empty()) return nullptr;
    const TMsNode* first = nodes.front();
    const TMsNode* last = nodes.back();
    const TMsNode* parent = last->Parent();
    const int lastIndex = last->IndexInParent();
    const int firstIndex = first->IndexInParent();
    // For a parent with five children, deleting 2 and 3 selects 4. Deleting 3 and 4 selects 2.
    // Deleting 0 to 4 selects the parent.
    const TMsNode* next = lastIndex + 1 < parent->GetChildCount() ? parent->GetChild(lastIndex + 1)
                          : firstIndex == 0                       ? first->Parent()
                                                                  : first->Parent()->GetChild(firstIndex - 1);
    // If the pick is itself among the deleted items, the selection climbs to an ancestor.
    while (next && std::find(nodes.begin(), nodes.end(), next) != nodes.end())
        next = next->Parent();
    return next;
}

} // namespace aq
