// Bringing into a book the items that only another version of its outline
// has: when project.xml was changed elsewhere while the writer changed the
// outline here, the window keeps its own outline, and whatever was added
// elsewhere joins Unused Material instead of being swept into the trash.
#pragma once

#include <string>
#include <vector>

namespace aq {

class TMsProject;

// Every item of disk (the book as read from its folder now) that book lacks
// goes into book's Unused Material with its title, text, notes and picture,
// under its own id, so that its files stay where they are. An item whose
// parent is brought in too stays under it where the parent may hold it; a
// part, which Unused Material cannot hold, comes as a chapter and its
// chapters after it. The files' fingerprints are taken over from disk, so
// that the next save finds them as expected. Returns the titles brought in.
std::vector<std::string> BringInItemsOnlyOnDisk(TMsProject& book, TMsProject& disk);

} // namespace aq
