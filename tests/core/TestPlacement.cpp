// Where the outline's commands put new items, and what is selected once items
// are deleted: tables over one small book with every kind of item.
#include "lifecycle/msPlacement.h"
#include "model/msProject.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace aq;

namespace {

// Story: Part A, Chapter 1 (Scene 1, Scene 2, Map), Chapter 2 (empty);
// Research: Places (Inn), Idea; Unused: Old Chapter (Old Scene), Cut.
struct TBook {
    TMsProject P;
    // Maps each name used in the tables to its node, the three roots included; the tests look
    // nodes up through operator[] rather than through this map.
    std::map<std::string, TMsNode*> Items;
    TBook() {
        Items["Story"] = P.Root();
        Items["Research"] = P.Research();
        Items["Unused"] = P.Unused();
        Items["Part A"] = P.AddPart("Part A", -1);
        // AddPart and AddChapter with -1 append to the story root, so Part A, Chapter 1 and
        // Chapter 2 sit side by side at indices 0, 1 and 2.
        TMsNode* ch1 = Items["Chapter 1"] = P.AddChapter("Chapter 1", -1);
        Items["Scene 1"] = ch1->AddScene("Scene 1", -1);
        Items["Scene 2"] = ch1->AddScene("Scene 2", -1);
        Items["Chapter 2"] = P.AddChapter("Chapter 2", -1);
        TMsNode* places = Items["Places"] = P.AddNoteFolder("Places", -1, nullptr);
        Items["Inn"] = P.AddNote("Inn", -1, places);
        Items["Idea"] = P.AddNote("Idea", -1, nullptr);
        // Cut goes into Unused first and holds index 0 until Old Chapter is moved in below.
        Items["Cut"] = P.Unused()->AddScene("Cut", -1);
        TMsNode* old = Items["Old Chapter"] = P.AddChapter("Old Chapter", -1);
        Items["Old Scene"] = old->AddScene("Old Scene", -1);
        // A negative index in MoveNode puts the item at the start of the list, so Old Chapter
        // takes index 0 and Cut moves to index 1. That is why a scene placed after Cut expects
        // index 2.
        P.MoveNode(old, P.Unused(), -1);
    }
    // An empty name stands for no node, which the tables use for "nothing selected" and for
    // "refused, no parent". at() throws on an unknown name, so a misspelt row fails instead of
    // quietly comparing against null.
    TMsNode* operator[](const std::string& name) { return name.empty() ? nullptr : Items.at(name); }
};

struct TPlaceCase {
    const char* Rule;
    // The placement function under test. It takes the book and the selected node, which is null
    // when nothing is selected.
    std::function<TPlace(const TMsProject&, const TMsNode*)> Place;
    const char* Selected;
    const char* Parent; // "" when refused
    // Compared only when Parent is non-empty. When a sibling is selected it is the slot right
    // after it: Scene 1 at 0 gives 1, and Idea at 1 in Research (after Places) gives 2.
    int Index;
    // Empty when the placement is allowed; otherwise the exact message the user sees.
    const char* Refusal;
};

const char* const NoScenesHere = "Select a chapter first, then add the scene.";
const char* const NotesSide =
    "Research Notes holds notes rather than scenes.\nUse Book > Add Research Note instead.";
const char* const PartsHoldNone =
    "A part holds no scenes: its chapters do.\nSelect a chapter first, then add the scene.";

TEST(Placement, NewItemsGoWhereTheSelectionSays) {
    // For parts, a chapter or scene in Chapter 1 places the new part at Chapter 1's own index 1,
    // ahead of it, and Part A gives 0. A selection outside the story, or no selection, appends the
    // part to the story.
    const TPlaceCase cases[] = {
        {"scene", ScenePlace, "", "", -1, NoScenesHere},
        {"scene", ScenePlace, "Story", "", -1, NoScenesHere},
        {"scene", ScenePlace, "Research", "", -1, NotesSide},
        {"scene", ScenePlace, "Idea", "", -1, NotesSide},
        {"scene", ScenePlace, "Places", "", -1, NotesSide},
        {"scene", ScenePlace, "Part A", "", -1, PartsHoldNone},
        {"scene", ScenePlace, "Chapter 1", "Chapter 1", -1, ""},
        {"scene", ScenePlace, "Scene 1", "Chapter 1", 1, ""},
        {"scene", ScenePlace, "Unused", "Unused", -1, ""},
        {"scene", ScenePlace, "Cut", "Unused", 2, ""}, // Old Chapter moved in before it
        {"scene", ScenePlace, "Old Scene", "Old Chapter", 1, ""},
        {"part", PartPlace, "", "Story", -1, ""},
        {"part", PartPlace, "Chapter 1", "Story", 1, ""},
        {"part", PartPlace, "Scene 2", "Story", 1, ""},
        {"part", PartPlace, "Part A", "Story", 0, ""},
        {"part", PartPlace, "Old Scene", "Story", -1, ""},
        {"part", PartPlace, "Idea", "Story", -1, ""},
        {"note", NotePlace, "", "Research", -1, ""},
        {"note", NotePlace, "Research", "Research", -1, ""},
        {"note", NotePlace, "Places", "Places", -1, ""},
        {"note", NotePlace, "Inn", "Places", 1, ""},
        {"note", NotePlace, "Idea", "Research", 2, ""},
        {"note", NotePlace, "Scene 1", "Research", -1, ""},
        {"note", NotePlace, "Unused", "Research", -1, ""},
        {"folder", FolderPlace, "Places", "Research", 1, ""},
        {"folder", FolderPlace, "Inn", "Places", 1, ""},
        {"folder", FolderPlace, "Chapter 2", "Research", -1, ""},
        {"picture", PicturePlace, "Chapter 2", "Chapter 2", -1, ""},
        {"picture", PicturePlace, "Scene 1", "Chapter 1", 1, ""},
        {"picture", PicturePlace, "Cut", "Research", -1, ""},
        {"picture", PicturePlace, "Old Scene", "Old Chapter", 1, ""},
        {"picture", PicturePlace, "Inn", "Places", 1, ""},
    };
    // The placement functions take the project by const reference, so one book serves every row.
    TBook b;
    for (const TPlaceCase& c : cases) {
        SCOPED_TRACE(std::string(c.Rule) + " with " + (*c.Selected ? c.Selected : "nothing") + " selected");
        const TPlace place = c.Place(b.P, b[c.Selected]);
        EXPECT_EQ(place.Refusal, c.Refusal);
        EXPECT_EQ(place.Parent, b[c.Parent]);
        // A refused row has no parent to place into, so its index is not compared.
        if (*c.Parent) {
            EXPECT_EQ(place.Index, c.Index);
        }
        // Allowed() must agree with the refusal text being empty.
        EXPECT_EQ(place.Allowed(), *c.Refusal == '\0');
    }
}

TEST(Placement, NumberedTitlesCountWhatIsThere) {
    TBook b;
    // Chapter 1 holds two scenes, so the next is Scene 3. The empty Chapter 2 starts again at
    // Scene 1.
    EXPECT_EQ(NewSceneTitle(b["Chapter 1"]), "Scene 3");
    EXPECT_EQ(NewSceneTitle(b["Chapter 2"]), "Scene 1");
    EXPECT_EQ(NewNoteTitle(b["Research"]), "Note 3");
    EXPECT_EQ(NewPartTitle(b.P), "Part Two");
    // Ten more parts make eleven, and the title of the newest is spelled out as Part Eleven.
    for (int i = 0; i < 10; ++i)
        b.P.AddPart(NewPartTitle(b.P), -1);
    // GetChapter indexes the story root's children, parts included, so the last index is the
    // newest part.
    EXPECT_EQ(b.P.GetChapter(b.P.GetChapterCount() - 1)->Title(), "Part Eleven");
    // This adds a twelfth part. From the thirteenth part on, the number is written in digits.
    b.P.AddPart(NewPartTitle(b.P), -1);
    EXPECT_EQ(NewPartTitle(b.P), "Part 13");
}

TEST(Placement, TheSelectionAfterADeleteIsNeverADeletedItem) {
    const struct {
        std::vector<const char*> Deleted;
        const char* Next;
    } cases[] = {
        {{"Scene 1"}, "Scene 2"},       // the next sibling
        {{"Scene 2"}, "Scene 1"},       // the last: the one before
        {{"Old Scene"}, "Old Chapter"}, // the only child: its parent
        {{"Scene 1", "Scene 2"}, "Chapter 1"},
        {{"Chapter 1", "Chapter 2"}, "Part A"},
        {{"Part A", "Chapter 1"}, "Chapter 2"},
        {{"Part A", "Chapter 1", "Chapter 2"}, "Story"},
        {{"Inn"}, "Places"},
    };
    TBook b;
    for (const auto& c : cases) {
        std::vector<TMsNode*> nodes;
        std::string trace;
        for (const char* name : c.Deleted) {
            nodes.push_back(b[name]);
            trace += std::string(name) + " ";
        }
        SCOPED_TRACE(trace);
        // SelectionAfterDelete only reports a node and deletes nothing, so every row starts from
        // the same untouched book.
        EXPECT_EQ(SelectionAfterDelete(nodes), b[c.Next]);
    }
}

TEST(Placement, OneTableDecidesLoadingAddingAndMoving) {
    TBook b;
    // Moving follows the table, converting kinds on the way.
    EXPECT_TRUE(b.P.CanMoveTo(b["Idea"], b["Chapter 2"])); // becomes a scene
    EXPECT_TRUE(b.P.CanMoveTo(b["Scene 1"], b["Places"])); // becomes a note
    EXPECT_FALSE(b.P.CanMoveTo(b["Part A"], b["Unused"]));
    EXPECT_FALSE(b.P.CanMoveTo(b["Places"], b["Chapter 1"]));
    EXPECT_FALSE(b.P.CanMoveTo(b["Scene 1"], b["Story"]));
    EXPECT_FALSE(b.P.CanMoveTo(b["Research"], b["Unused"])); // the roots never move
    // An item cannot be moved into itself.
    EXPECT_FALSE(b.P.CanMoveTo(b["Old Chapter"], b["Old Chapter"]));
    // Moving the note Idea into a chapter turns it into a scene included in export. Moving it back
    // under Places makes it a note again, left out of export.
    b.P.MoveNode(b["Idea"], b["Chapter 2"], 0);
    EXPECT_EQ(b["Idea"]->Kind(), nkScene);
    EXPECT_TRUE(b["Idea"]->IncludeInExport());
    b.P.MoveNode(b["Idea"], b["Places"], 0);
    EXPECT_EQ(b["Idea"]->Kind(), nkNote);
    EXPECT_FALSE(b["Idea"]->IncludeInExport());
    // Adding asks the same table: scenes only where scenes may be.
    EXPECT_THROW(b["Idea"]->AddScene("x", -1), EMsProject);
    // Unused Material accepts scenes, while Idea, a note again after the last move, makes AddScene
    // throw.
    EXPECT_NO_THROW(b["Unused"]->AddScene("x", -1));
}

} // namespace
