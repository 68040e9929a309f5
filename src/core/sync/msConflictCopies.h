// Conflict copies: when two machines change the same file of a synced folder
// before they have seen each other's change, the sync tool keeps both and
// names one of them after the original with words of its own. One table here
// knows each tool's names, for every file of a book.
#pragma once

#include <string>
#include <vector>

namespace aq {

struct TConflictName {
    std::string Original; // the name the copy was made of, e.g. "<id>.txt"
    std::string Tool;     // "Dropbox", "Syncthing", ...
    std::string Date;     // "yyyy-mm-dd" when the name carries one, else empty
};

// One row per tool: its name, its pattern over a file name, and a real name it made.
struct TConflictPattern {
    const char* Tool;
    const char* Pattern; // anchored; groups "stem", "ext" and, where the tool writes one, "date"
    const char* Example;
};
const std::vector<TConflictPattern>& ConflictPatterns();

// Whether name is a sync tool's conflict copy of a file named with
// originalStem (a pattern: the ids of items, or "project" for project.xml).
// A copy already swept into the trash may carry the sweep's time stamp
// ("-20261214-101112123") before its extension; inTrash accepts that.
bool ParseConflictName(const std::string& name, const std::string& originalStem, TConflictName& parsed,
                       bool inTrash = false);

// The stem of the book's item files: an item id.
extern const char* const ItemStem;

// A conflict copy found in a book: where it is, relative to the book
// ("content/<name>", "trash/notes/<name>"), and what it is a copy of.
struct TFoundCopy {
    std::string Relative;
    std::string Subfolder; // "content", "notes" or "pictures"
    std::string Id;        // the item it is a copy of
    TConflictName Name;
};
// The conflict copies of item files in content/, notes/ and pictures/ (or in
// trash/content/, trash/notes/ and trash/pictures/), in name order.
std::vector<TFoundCopy> FindItemConflictCopies(const std::string& bookFolder, bool inTrash = false);
// Conflict copies of project.xml at the book's root, relative to the book.
std::vector<std::string> FindStructureConflictCopies(const std::string& bookFolder);
// Conflict copies in the trash (earlier versions swept them there) that the
// writer has not been offered yet. The ones offered are listed, one a line
// relative to the book, in "trash/.aqoffered".
std::vector<TFoundCopy> TrashCopiesNotOffered(const std::string& bookFolder);
void RecordOffered(const std::string& bookFolder, const std::vector<TFoundCopy>& copies);
// Whether a file of content/, notes/ or pictures/ is an item's conflict copy.
bool IsItemConflictCopy(const std::string& name);

} // namespace aq
