// How the outline speaks of items: captions, the selection groups that may be
// selected together, the three fixed roots, and the words for a set of kinds.
// Rules over the model only, shared by the outline, the panes, the commands'
// messages and the drop planning.
#pragma once

#include <string>
#include <vector>

namespace aq {

class TMsNode;
class TMsProject;

// "Story" for the story root, else the title, or "(untitled)" for a blank one.
std::string NodeCaption(const TMsNode* node);
// The caption after its ancestors' below the story root, joined by "  /  ".
std::string PathCaption(const TMsNode* node);
// Items of one group may be selected together: 1 chapters and parts; 2 scenes,
// notes and pictures; 3 folders; 0 the roots (and none), which stand alone.
int SelectionGroup(const TMsNode* node);
// The three roots: they keep their names and can be neither deleted nor moved.
bool IsFixed(const TMsProject& project, const TMsNode* node);
// "chapters", "scenes", "chapters and parts", ... for messages about a selection.
std::string KindsName(const std::vector<TMsNode*>& nodes);

} // namespace aq
