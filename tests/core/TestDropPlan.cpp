// Dropping dragged outline items: the plan for every pairing of dragged and
// target kinds (what is allowed, where it goes, what the status bar says),
// and the drop carried out through the model, saved and read back.
#include "TestHelpers.h"
#include "lifecycle/msDropPlan.h"
#include "model/msProject.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace aq;

namespace {

// Story: Chapter 1 (Scene 1, Scene 2, picture Map), Chapter 2 (Scene 3), Part A.
// Research: folder Places (note Inn, folder Sub (note Deep)), note Idea, picture Photo.
// Unused: Old Chapter (Old Scene), scene Cut, note Scrap, folder Box, picture Snap.
struct TBook {
    TScratchDir Dir;
    TMsProject P;
    // Looks up nodes by title. The tests keep using these pointers after DropNodes has moved the
    // nodes, and they still reach the moved items.
    std::map<std::string, TMsNode*> Items;

    // Builds the fixed outline that every expected index counts against. Story holds Chapter 1,
    // Chapter 2 and Part A. Research holds Places, Idea and Photo. Unused holds Old Chapter, Cut,
    // Scrap, Box and Snap, in that order. Reordering these calls shifts every RawIndex and Index
    // in the tables.
    TBook() {
        P.SaveAs(Dir / "Book.aqproj");
        // All three pictures point at this one file. Its bytes are not a picture; only where the
        // picture nodes sit in the outline matters here.
        const std::string image = Dir / "image.png";
        WriteAll(image, "not looked at");
        // The three roots go in under short keys. Plan descriptions name two of them by their
        // titles, "Research Notes" and "Unused Material".
        Items["Story"] = P.Root();
        Items["Research"] = P.Research();
        Items["Unused"] = P.Unused();
        // The chained assignment records the node in Items and keeps a local pointer for adding
        // its children.
        TMsNode* ch1 = Items["Chapter 1"] = P.AddChapter("Chapter 1", -1);
        Items["Scene 1"] = ch1->AddScene("Scene 1", -1);
        Items["Scene 2"] = ch1->AddScene("Scene 2", -1);
        Items["Map"] = P.AddPicture("Map", image, -1, ch1);
        TMsNode* ch2 = Items["Chapter 2"] = P.AddChapter("Chapter 2", -1);
        Items["Scene 3"] = ch2->AddScene("Scene 3", -1);
        Items["Part A"] = P.AddPart("Part A", -1);
        // A null parent puts notes and note folders in Research, as the expectations that place
        // Places and Idea there show.
        TMsNode* places = Items["Places"] = P.AddNoteFolder("Places", -1, nullptr);
        Items["Inn"] = P.AddNote("Inn", -1, places);
        TMsNode* sub = Items["Sub"] = P.AddNoteFolder("Sub", -1, places);
        Items["Deep"] = P.AddNote("Deep", -1, sub);
        Items["Idea"] = P.AddNote("Idea", -1, nullptr);
        Items["Photo"] = P.AddPicture("Photo", image, -1, P.Research());
        TMsNode* old = Items["Old Chapter"] = P.AddChapter("Old Chapter", -1);
        Items["Old Scene"] = old->AddScene("Old Scene", -1);
        // Old Chapter is made in Story and then moved, with its scene, to the top of Unused, so a
        // chapter and its scene sit outside the manuscript.
        P.MoveNode(old, P.Unused(), 0);
        // Cut is a scene made straight in Unused, landing at index 1 after Old Chapter.
        Items["Cut"] = P.Unused()->AddScene("Cut", -1);
        Items["Scrap"] = P.AddNote("Scrap", -1, nullptr);
        // Scrap starts as a note in Research and moves to index 2 of Unused. Box then goes to
        // index 3, leaving Snap last at index 4.
        P.MoveNode(Items["Scrap"], P.Unused(), 2);
        Items["Box"] = P.AddNoteFolder("Box", -1, nullptr);
        P.MoveNode(Items["Box"], P.Unused(), 3);
        Items["Snap"] = P.AddPicture("Snap", image, -1, P.Unused());
    }
    // An empty name gives nullptr, which the tables use for dropping over no row. Any other
    // unknown name throws from at, so a mistyped title fails loudly.
    TMsNode* operator[](const std::string& name) { return name.empty() ? nullptr : Items.at(name); }
    // Keeps the names in the order given, repeats included; putting them in tree order is left to
    // the code under test.
    std::vector<TMsNode*> Nodes(const std::vector<std::string>& names) {
        std::vector<TMsNode*> nodes;
        for (const std::string& name : names)
            nodes.push_back(Items.at(name));
        return nodes;
    }
};

// Lists only the direct children, in model order.
std::vector<std::string> Titles(const TMsNode* parent) {
    std::vector<std::string> titles;
    for (int i = 0; i < parent->GetChildCount(); ++i)
        titles.push_back(parent->GetChild(i)->Title());
    return titles;
}

// RowSpotAt takes the row's top, its height and the pointer's y. The cases pair values on either
// side of each boundary (13/14, 17/18, 22/23), with 10 and 25 the first and last pixels of the
// row.
TEST(DropPlan, RowsSplitInHalvesAndFoldersInQuarters) {
    // A row from y = 10, 16 high: quarters of 4, the middle at 18.
    const struct {
        int Y;
        TRowSpot Spot;
    } cases[] = {{10, rsTopQuarter}, {13, rsTopQuarter}, {14, rsUpperHalf},     {17, rsUpperHalf},
                 {18, rsLowerHalf},  {22, rsLowerHalf},  {23, rsBottomQuarter}, {25, rsBottomQuarter}};
    for (const auto& c : cases)
        EXPECT_EQ(RowSpotAt(10, 16, c.Y), c.Spot) << "y " << c.Y;
}

// Short names keep each table row on one line.
constexpr TRowSpot Top = rsTopQuarter, Upper = rsUpperHalf, Lower = rsLowerHalf, Bottom = rsBottomQuarter;

// These refusal reasons are expected word for word, and several rows share each one.
const char* const NoChapters = "Chapters can't go into Research Notes";
const char* const PartsStay = "Parts stay in Story, among the chapters";
const char* const NoteToScene = "Drop a note on a chapter to make it a scene";
const char* const NoFolders = "A folder can't go into a chapter";
const char* const Fixed = "Story and the folders stay where they are";

// One planning case: what is dragged, over which row and spot, and the plan expected back.
struct TPlanCase {
    std::vector<std::string> Dragged; // in the order picked
    // The title of the row under the pointer; "" means no row at all.
    const char* Target;
    TRowSpot Spot;
    bool Ok;
    const char* Parent; // checked when allowed
    // The position among the parent's children as they stand before the move. For example, the end
    // of Story, which has three children, is 3.
    int RawIndex;
    // The position once the move is counted. It is one less than RawIndex in the rows where a
    // dragged item already sits earlier under the same parent: Scene 1 after Scene 2 in Chapter 1
    // gives 2 raw and 1 here. It equals RawIndex where the dragged items come from elsewhere or
    // from later rows.
    int Index;
    const char* Said; // the description when allowed, else the reason
};

TEST(DropPlan, EveryKindPairingPlansAsTheOutlineShowsIt) {
    // The expected plans show the outline's rules. A scene moved into Research, or a folder in it,
    // becomes a note. A note moved into a chapter becomes a scene, and a picture moved into a
    // chapter goes into the manuscript. Unused takes chapters, scenes, notes and folders with no
    // change of kind, but refuses parts. On a note folder, Top means before it, Bottom means after
    // it, and the two middle halves mean into it at the end.
    const TPlanCase cases[] = {
        // chapters and parts
        {{"Chapter 1"}, "Story", Lower, true, "Story", 3, 2, "Move \"Chapter 1\" to the end of \"Story\""},
        {{"Chapter 1"}, "Part A", Upper, true, "Story", 2, 1, "Move \"Chapter 1\" before \"Part A\""},
        {{"Chapter 1"}, "Chapter 2", Lower, true, "Story", 2, 1, "Move \"Chapter 1\" after \"Chapter 2\""},
        {{"Part A"}, "Chapter 1", Top, true, "Story", 0, 0, "Move \"Part A\" before \"Chapter 1\""},
        {{"Chapter 2"}, "Part A", Upper, false, "", 0, 0, ""}, // where it is already
        {{"Part A"}, "Scene 2", Upper, true, "Story", 1, 1, "Move \"Part A\" after \"Chapter 1\""},
        {{"Chapter 2"}, "Scene 1", Lower, false, "", 0, 0, ""}, // after Chapter 1 is where it is
        {{"Chapter 1"}, "Scene 1", Lower, false, "", 0, 0, ""}, // onto its own scene
        {{"Old Chapter"}, "Old Scene", Upper, false, "", 0, 0, ""},
        {{"Chapter 1"}, "Cut", Upper, true, "Unused", 1, 1, "Move \"Chapter 1\" before \"Cut\""},
        {{"Chapter 1"},
         "Unused",
         Lower,
         true,
         "Unused",
         5,
         5,
         "Move \"Chapter 1\" to the end of \"Unused Material\""},
        {{"Old Chapter"}, "Map", Upper, true, "Story", 1, 1, "Move \"Old Chapter\" after \"Chapter 1\""},
        {{"Chapter 1"}, "Map", Lower, false, "", 0, 0, NoChapters}, // a picture of its own
        {{"Chapter 1"}, "Scrap", Lower, true, "Unused", 3, 3, "Move \"Chapter 1\" after \"Scrap\""},
        {{"Chapter 1"}, "Box", Upper, true, "Unused", 3, 3, "Move \"Chapter 1\" before \"Box\""},
        {{"Chapter 2"}, "Snap", Lower, true, "Unused", 5, 5, "Move \"Chapter 2\" after \"Snap\""},
        {{"Chapter 1"}, "Research", Lower, false, "", 0, 0, NoChapters},
        {{"Chapter 1"}, "Idea", Upper, false, "", 0, 0, NoChapters},
        {{"Chapter 1"}, "Places", Lower, false, "", 0, 0, NoChapters},
        {{"Old Chapter"}, "Photo", Lower, false, "", 0, 0, NoChapters},
        {{"Part A"}, "Unused", Lower, false, "", 0, 0, PartsStay},
        {{"Part A"}, "Cut", Upper, false, "", 0, 0, PartsStay},
        {{"Part A"}, "Old Chapter", Upper, false, "", 0, 0, PartsStay},
        {{"Part A"}, "Old Scene", Upper, false, "", 0, 0, PartsStay},
        {{"Part A"}, "Research", Lower, false, "", 0, 0, NoChapters},
        // scenes
        {{"Scene 1"}, "Story", Lower, false, "", 0, 0, "Scenes go into a chapter"},
        {{"Scene 1"}, "Part A", Lower, false, "", 0, 0, "A part holds no scenes: drop it on a chapter"},
        {{"Scene 1"},
         "Chapter 2",
         Upper,
         true,
         "Chapter 2",
         1,
         1,
         "Move \"Scene 1\" to the end of \"Chapter 2\""},
        {{"Scene 2"},
         "Chapter 1",
         Lower,
         true,
         "Chapter 1",
         3,
         2,
         "Move \"Scene 2\" to the end of \"Chapter 1\""},
        {{"Scene 3"}, "Chapter 2", Lower, false, "", 0, 0, ""}, // last already
        {{"Scene 1"},
         "Research",
         Lower,
         true,
         "Research",
         3,
         3,
         "Move \"Scene 1\" to the end of \"Research Notes\" (it becomes a note)"},
        {{"Scene 1"},
         "Unused",
         Lower,
         true,
         "Unused",
         5,
         5,
         "Move \"Scene 1\" to the end of \"Unused Material\""},
        {{"Scene 1"}, "Scene 3", Upper, true, "Chapter 2", 0, 0, "Move \"Scene 1\" before \"Scene 3\""},
        {{"Scene 1"}, "Scene 2", Lower, true, "Chapter 1", 2, 1, "Move \"Scene 1\" after \"Scene 2\""},
        {{"Scene 2"}, "Scene 1", Lower, false, "", 0, 0, ""}, // after the one before it
        {{"Scene 1"},
         "Idea",
         Top,
         true,
         "Research",
         1,
         1,
         "Move \"Scene 1\" before \"Idea\" (it becomes a note)"},
        {{"Scene 1"}, "Map", Bottom, true, "Chapter 1", 3, 2, "Move \"Scene 1\" after \"Map\""},
        {{"Scene 1"},
         "Places",
         Top,
         true,
         "Research",
         0,
         0,
         "Move \"Scene 1\" before \"Places\" (it becomes a note)"},
        {{"Scene 1"},
         "Places",
         Upper,
         true,
         "Places",
         2,
         2,
         "Move \"Scene 1\" to the end of \"Places\" (it becomes a note)"},
        {{"Scene 1"},
         "Places",
         Lower,
         true,
         "Places",
         2,
         2,
         "Move \"Scene 1\" to the end of \"Places\" (it becomes a note)"},
        {{"Scene 1"},
         "Places",
         Bottom,
         true,
         "Research",
         1,
         1,
         "Move \"Scene 1\" after \"Places\" (it becomes a note)"},
        {{"Cut"}, "Scrap", Lower, true, "Unused", 3, 2, "Move \"Cut\" after \"Scrap\""}, // stays a scene
        {{"Old Scene"},
         "Inn",
         Upper,
         true,
         "Places",
         0,
         0,
         "Move \"Old Scene\" before \"Inn\" (it becomes a note)"},
        // notes, folders and pictures
        {{"Idea"}, "Story", Lower, false, "", 0, 0, NoteToScene},
        {{"Places"}, "Part A", Upper, false, "", 0, 0, NoteToScene},
        {{"Photo"}, "Story", Upper, false, "", 0, 0, NoteToScene},
        {{"Idea"},
         "Chapter 2",
         Lower,
         true,
         "Chapter 2",
         1,
         1,
         "Move \"Idea\" to the end of \"Chapter 2\" (it becomes a scene)"},
        {{"Photo"},
         "Chapter 2",
         Upper,
         true,
         "Chapter 2",
         1,
         1,
         "Move \"Photo\" to the end of \"Chapter 2\" (it goes into the manuscript there)"},
        {{"Places"}, "Chapter 2", Lower, false, "", 0, 0, NoFolders},
        {{"Box"}, "Scene 3", Upper, false, "", 0, 0, NoFolders},
        {{"Idea"},
         "Scene 3",
         Upper,
         true,
         "Chapter 2",
         0,
         0,
         "Move \"Idea\" before \"Scene 3\" (it becomes a scene)"},
        {{"Photo"},
         "Scene 1",
         Lower,
         true,
         "Chapter 1",
         1,
         1,
         "Move \"Photo\" after \"Scene 1\" (it goes into the manuscript there)"},
        {{"Scrap"}, "Cut", Upper, true, "Unused", 1, 1, "Move \"Scrap\" before \"Cut\""},
        {{"Places"}, "Cut", Lower, true, "Unused", 2, 2, "Move \"Places\" after \"Cut\""},
        {{"Idea"}, "Unused", Lower, true, "Unused", 5, 5, "Move \"Idea\" to the end of \"Unused Material\""},
        {{"Box"}, "Research", Upper, true, "Research", 3, 3, "Move \"Box\" to the end of \"Research Notes\""},
        {{"Scrap"},
         "Research",
         Upper,
         true,
         "Research",
         3,
         3,
         "Move \"Scrap\" to the end of \"Research Notes\""},
        {{"Places"}, "Photo", Lower, true, "Research", 3, 2, "Move \"Places\" after \"Photo\""},
        {{"Photo"}, "Inn", Upper, true, "Places", 0, 0, "Move \"Photo\" before \"Inn\""},
        {{"Idea"}, "Snap", Lower, true, "Unused", 5, 5, "Move \"Idea\" after \"Snap\""},
        {{"Idea"}, "Sub", Top, true, "Places", 1, 1, "Move \"Idea\" before \"Sub\""},
        {{"Idea"}, "Sub", Upper, true, "Sub", 1, 1, "Move \"Idea\" to the end of \"Sub\""},
        {{"Idea"}, "Sub", Bottom, true, "Places", 2, 2, "Move \"Idea\" after \"Sub\""},
        {{"Box"}, "Places", Lower, true, "Places", 2, 2, "Move \"Box\" to the end of \"Places\""},
        // the model's last word: no reason shown
        {{"Places"}, "Sub", Upper, false, "", 0, 0, ""},  // into its own sub-folder
        {{"Places"}, "Deep", Upper, false, "", 0, 0, ""}, // beside a note inside it
        {{"Places"}, "Inn", Lower, false, "", 0, 0, ""},  // into itself
        {{"Box"}, "Map", Lower, false, "", 0, 0, ""},     // a folder among a chapter's items
        // what never moves, and nothing to drop on
        {{"Research"}, "Idea", Upper, false, "", 0, 0, Fixed},
        {{"Story"}, "Unused", Lower, false, "", 0, 0, Fixed},
        {{"Unused"}, "", Lower, false, "", 0, 0, Fixed},
        {{"Scene 1"}, "", Lower, false, "", 0, 0, ""},
        {{"Scene 1"}, "Scene 1", Upper, false, "", 0, 0, ""},
        // several at once: the first in tree order decides, kind changes told too
        {{"Scene 3", "Scene 1", "Scene 2"},
         "Old Chapter",
         Lower,
         true,
         "Old Chapter",
         1,
         1,
         "Move 3 scenes to the end of \"Old Chapter\""},
        {{"Scene 1", "Scene 2"},
         "Places",
         Upper,
         true,
         "Places",
         2,
         2,
         "Move 2 scenes to the end of \"Places\" (they become notes)"},
        {{"Idea", "Inn"},
         "Chapter 1",
         Upper,
         true,
         "Chapter 1",
         3,
         3,
         "Move 2 notes to the end of \"Chapter 1\" (they become scenes)"},
        {{"Photo", "Idea", "Scene 3"},
         "Chapter 1",
         Lower,
         true,
         "Chapter 1",
         3,
         3,
         "Move 3 items to the end of \"Chapter 1\" (the note becomes a scene and the picture goes into the "
         "manuscript there)"},
        {{"Deep", "Scene 1", "Idea"},
         "Places",
         Top,
         true,
         "Research",
         0,
         0,
         "Move 3 items before \"Places\" (the scene becomes a note)"},
        {{"Chapter 2", "Chapter 1"},
         "Part A",
         Lower,
         true,
         "Story",
         3,
         2,
         "Move 2 chapters after \"Part A\""},
        {{"Part A", "Old Chapter"},
         "Chapter 1",
         Upper,
         true,
         "Story",
         0,
         0,
         "Move 2 chapters and parts before \"Chapter 1\""},
        {{"Scene 1", "Scene 2"}, "Scene 2", Lower, false, "", 0, 0, ""}, // onto one of them
        {{"Places", "Box"}, "Deep", Upper, false, "", 0, 0, ""},         // inside one of them
        {{"Chapter 1", "Part A"}, "Cut", Upper, false, "", 0, 0, ""},    // the part may not follow
        {{"Scene 1", "Chapter 1"},
         "Chapter 2",
         Lower,
         true,
         "Story",
         2,
         1,
         "Move \"Chapter 1\" after \"Chapter 2\""},
    };
    // One book serves every row, so each row's indexes assume the rows before it left the outline
    // untouched; PlanDrop may only plan, never move.
    TBook b;
    for (const TPlanCase& c : cases) {
        // The trace names the dragged items, the row and the spot's enum number, so a failing row
        // can be told from the rest.
        std::string trace;
        for (const std::string& name : c.Dragged)
            trace += name + ", ";
        SCOPED_TRACE(trace + "over " + (*c.Target ? c.Target : "nothing") + " at spot " +
                     std::to_string(c.Spot));
        // b[""] is nullptr, so a row with no target plans a drop over nothing.
        const TDropPlan plan = PlanDrop(b.P, b.Nodes(c.Dragged), b[c.Target], c.Spot);
        EXPECT_EQ(plan.Ok, c.Ok);
        // An allowed plan carries no reason and a refused one no description. A refusal with an
        // empty reason is either a drop that would change nothing or one the model turns down
        // without saying why.
        if (c.Ok) {
            EXPECT_EQ(plan.Parent, b[c.Parent]);
            EXPECT_EQ(plan.RawIndex, c.RawIndex);
            EXPECT_EQ(plan.Index, c.Index);
            EXPECT_EQ(plan.Description, c.Said);
            EXPECT_EQ(plan.Reason, "");
        } else {
            EXPECT_EQ(plan.Reason, c.Said);
            EXPECT_EQ(plan.Description, "");
        }
    }
}

// Tree order runs down the outline: Story's items, then Research's, then Unused's, with each
// folder's contents before its next sibling. So Deep, inside Places, comes before Idea.
TEST(DropPlan, DraggedItemsComeInTreeOrderWhateverTheyWerePickedIn) {
    TBook b;
    EXPECT_EQ(DraggedInTreeOrder(b.Nodes({"Snap", "Deep", "Idea", "Scene 2", "Scene 1"})),
              b.Nodes({"Scene 1", "Scene 2", "Deep", "Idea", "Snap"}));
    // repeats and items inside others dragged along go
    EXPECT_EQ(DraggedInTreeOrder(b.Nodes({"Deep", "Places", "Places", "Chapter 2"})),
              b.Nodes({"Chapter 2", "Places"}));
}

// A drop carried out: the model's order afterwards.
struct TDropCase {
    // Shown by SCOPED_TRACE when a case fails.
    const char* Name;
    std::vector<std::string> Dragged;
    const char* Target;
    TRowSpot Spot;
    // The parent whose children are compared after the drop.
    const char* Parent;
    // Lists all of the parent's children after the drop, not just the moved ones.
    std::vector<std::string> After; // the parent's titles
};

// Each case gets a fresh book, because DropNodes changes the outline.
TEST(DropPlan, DroppedItemsLandTogetherInTreeOrder) {
    const TDropCase cases[] = {
        {"one down within its chapter",
         {"Scene 1"},
         "Scene 2",
         Lower,
         "Chapter 1",
         {"Scene 2", "Scene 1", "Map"}},
        {"one up within its chapter", {"Map"}, "Scene 1", Upper, "Chapter 1", {"Map", "Scene 1", "Scene 2"}},
        {"from two chapters, picked out of order",
         {"Scene 3", "Scene 1", "Scene 2"},
         "Old Chapter",
         Lower,
         "Old Chapter",
         {"Old Scene", "Scene 1", "Scene 2", "Scene 3"}},
        {"closing up around the anchor",
         {"Snap", "Cut"},
         "Scrap",
         Upper,
         "Unused",
         {"Old Chapter", "Cut", "Snap", "Scrap", "Box"}},
        {"to the end from the same parent",
         {"Cut", "Scrap"},
         "Snap",
         Lower,
         "Unused",
         {"Old Chapter", "Box", "Snap", "Cut", "Scrap"}},
        {"before an item that stays",
         {"Map", "Scene 2"},
         "Scene 1",
         Upper,
         "Chapter 1",
         {"Scene 2", "Map", "Scene 1"}},
        {"chapters after a part",
         {"Chapter 2", "Chapter 1"},
         "Part A",
         Lower,
         "Story",
         {"Part A", "Chapter 1", "Chapter 2"}},
    };
    for (const TDropCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBook b;
        const TDropPlan plan = PlanDrop(b.P, b.Nodes(c.Dragged), b[c.Target], c.Spot);
        ASSERT_TRUE(plan.Ok);
        // DropNodes returns the moved items, which must come in tree order whatever order they
        // were picked in.
        const std::vector<TMsNode*> moved = DropNodes(b.P, plan, b.Nodes(c.Dragged));
        EXPECT_EQ(moved, DraggedInTreeOrder(b.Nodes(c.Dragged)));
        // The moved items sit together, in tree order, at the planned spot. In "closing up around
        // the anchor", Unused starts as Old Chapter, Cut, Scrap, Box, Snap. Snap and Cut go before
        // Scrap, Cut first because it comes first in the tree, giving Old Chapter, Cut, Snap,
        // Scrap, Box.
        EXPECT_EQ(Titles(b[c.Parent]), c.After);
    }
}

TEST(DropPlan, KindsChangeAndTextAndNotesSurviveTheMoveAndTheSave) {
    TBook b;
    // Three Research items go into Chapter 2: a top-level note, a note inside Places and a
    // picture. Each gets its own text and notes so that a mix-up shows after the reload.
    const std::vector<std::string> moving = {"Idea", "Inn", "Photo"};
    for (const std::string& name : moving) {
        b[name]->SetText("The text of " + name + "\n");
        b[name]->SetNotes("The notes of " + name);
    }
    // Scene 2 moves the other way, into the folder Sub, and its notes must survive its change to a
    // note.
    b["Scene 2"]->SetNotes("Scene notes");
    // The book is on disk before the moves, so what is read back below comes from a later save
    // over an existing one.
    b.P.Save();

    // Upper on a chapter means the end of that chapter, as in the planning table.
    TDropPlan plan = PlanDrop(b.P, b.Nodes(moving), b["Chapter 2"], Upper);
    ASSERT_TRUE(plan.Ok);
    DropNodes(b.P, plan, b.Nodes(moving));
    // Upper on a note folder means into it, at the end.
    plan = PlanDrop(b.P, b.Nodes({"Scene 2"}), b["Sub"], Upper);
    ASSERT_TRUE(plan.Ok);
    DropNodes(b.P, plan, b.Nodes({"Scene 2"}));
    // Inn is now a scene, and both it and the picture are marked for export; Scene 2, now a note,
    // is not.
    EXPECT_EQ(b["Inn"]->Kind(), nkScene);
    EXPECT_TRUE(b["Inn"]->IncludeInExport());
    EXPECT_TRUE(b["Photo"]->IncludeInExport());
    EXPECT_EQ(b["Scene 2"]->Kind(), nkNote);
    EXPECT_FALSE(b["Scene 2"]->IncludeInExport());
    b.P.Save();

    // A fresh project loaded from the saved folder, so the checks see only what the save wrote.
    TMsProject read;
    read.LoadFromFolder(b.P.Folder());
    // Chapters count from zero, so 1 is Chapter 2. The moved items follow Scene 3 in tree order,
    // with Inn first because Places comes before Idea in Research.
    const TMsNode* chapter2 = read.GetChapter(1);
    ASSERT_EQ(Titles(chapter2), (std::vector<std::string>{"Scene 3", "Inn", "Idea", "Photo"}));
    // Starts at 1 to skip Scene 3, which did not move.
    for (int i = 1; i < 4; ++i) {
        const TMsNode* item = chapter2->GetChild(i);
        EXPECT_EQ(item->Kind(), item->Title() == "Photo" ? nkPicture : nkScene);
        EXPECT_EQ(item->Text(), "The text of " + item->Title() + "\n");
        EXPECT_EQ(item->Notes(), "The notes of " + item->Title());
        EXPECT_TRUE(item->IncludeInExport());
    }
    // Places is Research's first child, and with Inn gone, Sub is Places' first child.
    const TMsNode* sub = read.Research()->GetChild(0)->GetChild(0);
    ASSERT_EQ(Titles(sub), (std::vector<std::string>{"Deep", "Scene 2"}));
    EXPECT_EQ(sub->GetChild(1)->Kind(), nkNote);
    EXPECT_EQ(sub->GetChild(1)->Notes(), "Scene notes");
}

TEST(DropPlan, ARefusedDropChangesNothing) {
    TBook b;
    // The outline before the refused drops, compared at the end.
    const std::string before = b.P.StructureXml();
    TDropPlan plan = PlanDrop(b.P, b.Nodes({"Chapter 1", "Part A"}), b["Cut"], Upper);
    ASSERT_FALSE(plan.Ok);
    // DropNodes will not carry out a refused plan; it throws EMsProject.
    EXPECT_THROW(DropNodes(b.P, plan, b.Nodes({"Chapter 1", "Part A"})), EMsProject);
    // A plan made before the book changed under it is checked again, item by item.
    plan = PlanDrop(b.P, b.Nodes({"Idea", "Deep"}), b["Scene 3"], Upper);
    ASSERT_TRUE(plan.Ok);
    // The plan was made for Idea and Deep, but the drop is handed Idea and Places. The folder
    // can't go into a chapter, so DropNodes, checking each item again, throws.
    EXPECT_THROW(DropNodes(b.P, plan, b.Nodes({"Idea", "Places"})), EMsProject);
    // Neither throw may leave an item moved, not even Idea, which could have gone on its own.
    EXPECT_EQ(b.P.StructureXml(), before);
}

} // namespace
