// Where the outline's commands put things: the parent and position of a new
// item for what is selected, its numbered title, and what is selected once
// items are deleted. Pure decisions over the model; the outline controller
// carries them out. Indexes are 0-based positions in the parent's list, -1
// meaning "at the end".
#pragma once

#include <string>
#include <vector>

namespace aq {

class TMsNode;
class TMsProject;

struct TPlace {
    TMsNode* Parent = nullptr;
    int Index = -1;
    std::string Refusal; // why nothing can be added here, in the writer's words
    bool Allowed() const { return Parent && Refusal.empty(); }
};

// A new scene: in a selected chapter (at the end) or Unused Material, or right
// after a selected scene; refused for nothing, the story, the note side and
// parts. A picture's parent is returned as it is, for the model to refuse.
TPlace ScenePlace(const TMsProject& book, const TMsNode* selected);
// A new part: before the selected chapter or part of the story (a scene counts
// as its chapter), otherwise at the end of the story.
TPlace PartPlace(const TMsProject& book, const TMsNode* selected);
// A new note: in Research Notes or a selected folder at the end, right after a
// selected note or picture, otherwise at the end of Research Notes.
TPlace NotePlace(const TMsProject& book, const TMsNode* selected);
// A new folder: beside a selected folder (never inside it), otherwise as a note.
TPlace FolderPlace(const TMsProject& book, const TMsNode* selected);
// New pictures: at the end of a selected chapter, right after a selected scene
// or picture of a chapter, otherwise as a note.
TPlace PicturePlace(const TMsProject& book, const TMsNode* selected);

// "Scene 4" for a parent holding three items, whatever the new one's position.
std::string NewSceneTitle(const TMsNode* parent);
// "Note 3" in the same way.
std::string NewNoteTitle(const TMsNode* parent);
// "Part One" ... "Part Twelve", then "Part 13": one more than the story's parts.
std::string NewPartTitle(const TMsProject& book);

// The item to select once `nodes` (one selection group, in tree order, none
// inside another) are deleted: the sibling after the last, else the sibling
// before the first, or the first's parent when it was the first child; never
// one of the deleted items.
const TMsNode* SelectionAfterDelete(const std::vector<TMsNode*>& nodes);

} // namespace aq
