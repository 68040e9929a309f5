// The in-memory book model: adding, moving, deleting and duplicating items,
// pictures, word counts, book settings and change notifications.
#include "TestHelpers.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <set>
#include <tuple>

using namespace aq;

namespace {

// Joins n copies of s. Used to build titles right at and past the length limits.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Titles of a node's children in order, joined by commas.
std::string Titles(const TMsNode* node) {
    std::string out;
    for (int i = 0; i < node->GetChildCount(); ++i)
        out += (i ? "," : "") + node->GetChild(i)->Title();
    return out;
}

// The whole tree as one line: kind, title and export flag of every item.
std::string Shape(const TMsProject& p) {
    std::string out;
    // A std::function rather than a plain lambda, because the walk calls itself for each child.
    std::function<void(const TMsNode*)> walk = [&](const TMsNode* n) {
        // Kind is written as its number and the export flag as + or -. Any change of kind, title,
        // order or flag therefore changes the string, while text does not. Tests compare the
        // string before and after an operation to show that nothing moved.
        out += std::to_string(n->Kind()) + ":" + n->Title() + (n->IncludeInExport() ? "+" : "-");
        if (n->GetChildCount()) {
            out += "[";
            for (int i = 0; i < n->GetChildCount(); ++i)
                walk(n->GetChild(i));
            out += "]";
        }
        out += " ";
    };
    for (const TMsNode* root : {p.Root(), p.Research(), p.Unused()})
        walk(root);
    return out;
}

// A small book with unique titles:
//   Story:    Part One; Chapter One {Arrival, Ball}; Chapter Two {Proposal}
//   Research: Places; People {Family {Bennets}}
//   Unused:   Old Chapter {Cut Scene}; Stray Note
// Every notification is logged with the Modified flag it saw.
class TBook {
public:
    TBook() {
        // Chapter One is added first and Part One is then inserted at index 0, so the story reads
        // Part One, Chapter One, Chapter Two.
        TMsNode* c1 = P.AddChapter("Chapter One", -1);
        P.AddPart("Part One", 0);
        c1->AddScene("Arrival", -1)->SetText("<- They came to Netherfield.");
        c1->AddScene("Ball", -1)->SetText("<- A dance, a slight.");
        P.AddChapter("Chapter Two", -1)->AddScene("Proposal", -1)->SetText("<- In vain have I struggled.");
        P.AddNote("Places", -1, nullptr)->SetText("Longbourn, Meryton");
        TMsNode* people = P.AddNoteFolder("People", -1, nullptr);
        TMsNode* family = P.AddNoteFolder("Family", -1, people);
        P.AddNote("Bennets", -1, family);
        // Old Chapter and Stray Note are built in the story and research trees and then moved into
        // Unused, so they also exercise MoveNode.
        TMsNode* old = P.AddChapter("Old Chapter", -1);
        old->AddScene("Cut Scene", -1)->SetText("<- Never used.");
        P.MoveNode(old, P.Unused(), -1);
        TMsNode* stray = P.AddNote("Stray Note", -1, nullptr);
        stray->SetText("Some thoughts here");
        P.MoveNode(stray, P.Unused(), -1);
        // Attached last, so building the book logs nothing. Each notification records the Modified
        // flag as it was at that moment.
        P.AddObserver([this](const TMsChange&) { Calls.push_back(P.Modified()); });
    }

    // The item with this title; "Story" is the story root.
    TMsNode* operator[](const std::string& title) const {
        // The story root's title is empty, so it is found by this name instead. The other two
        // roots match their own titles, Research Notes and Unused Material.
        if (title == "Story") return P.Root();
        TMsNode* found = nullptr;
        for (TMsNode* root : {P.Root(), P.Research(), P.Unused()})
            ForEachNode(root, [&](TMsNode* n) {
                // Titles are unique in this book, and the first match is kept.
                if (!found && n->Title() == title) found = n;
            });
        // Records a failure but still returns null, so the test goes on to report whatever else is
        // wrong.
        if (!found) ADD_FAILURE() << "no item " << title;
        return found;
    }

    // Saves into the scratch folder so that nothing is pending, and forgets the calls.
    void Save() {
        // After SaveAs nothing is pending, so IsModified and the changed flags start false. Calls
        // is emptied so that each case sees only its own notifications.
        P.SaveAs(Dir / "Book.aqproj");
        Calls.clear();
    }

    TScratchDir Dir;
    TMsProject P;
    // One entry per notification, holding P.Modified() as it was then.
    std::vector<bool> Calls;
};

class ProjectTest : public testing::Test {
protected:
    // Clears any fault a test injected but never triggered, so it cannot fire in a later test.
    void TearDown() override { ClearFileFaults(); }
    TBook B;
    // B is declared first, so it is built before this reference binds to its project.
    TMsProject& P = B.P;
};

// ---- roots, defaults and Clear -------------------------------------------------------

TEST(Project, ClearEmptiesTheRootsAndResetsEverySettingSilently) {
    TMsProject p;
    TMsNode* root = p.Root();
    TMsNode* research = p.Research();
    TMsNode* unused = p.Unused();
    p.AddChapter("C", -1)->AddScene("S", -1);
    p.AddNote("N", -1, nullptr);
    p.Unused()->AddScene("U", -1);
    research->SetText("research text");
    unused->SetNotes("unused notes");
    p.SetTitle("T");
    p.SetAuthor("A");
    p.SetPictureCaptions(true);
    p.SetExportColours(true);
    p.SetTitlePage(true);
    p.SetFontName("Garamond");
    p.SetFontSize(20);
    p.SetLineSpacing(200);
    p.SetSceneBreak("#");
    // Sets a day and its word count so that Clear can be seen resetting them to "" and 0.
    p.StartDay("2024-05-01", 1234);
    int calls = 0;
    // Attached after the setup, so only notifications sent by Clear would be counted.
    p.AddObserver([&](const TMsChange&) { ++calls; });

    p.Clear();

    EXPECT_EQ(calls, 0);
    // Clear keeps the same three root objects and empties them, restoring their ids, titles and
    // export flags.
    EXPECT_EQ(p.Root(), root);
    EXPECT_EQ(p.Research(), research);
    EXPECT_EQ(p.Unused(), unused);
    for (const TMsNode* r : {root, research, unused}) {
        EXPECT_EQ(r->GetChildCount(), 0);
        EXPECT_EQ(r->Text(), "");
        EXPECT_EQ(r->Notes(), "");
        EXPECT_EQ(r->Parent(), nullptr);
        EXPECT_EQ(r->IndexInParent(), -1);
    }
    EXPECT_EQ(root->Id(), "root");
    EXPECT_EQ(research->Id(), "research");
    EXPECT_EQ(unused->Id(), "unused");
    EXPECT_EQ(root->Title(), "");
    EXPECT_EQ(research->Title(), "Research Notes");
    EXPECT_EQ(unused->Title(), "Unused Material");
    EXPECT_FALSE(research->IncludeInExport());
    EXPECT_FALSE(unused->IncludeInExport());
    EXPECT_EQ(p.Folder(), "");
    EXPECT_EQ(p.Title(), "");
    EXPECT_EQ(p.Author(), "");
    EXPECT_FALSE(p.PictureCaptions());
    EXPECT_FALSE(p.ExportColours());
    EXPECT_FALSE(p.TitlePage());
    EXPECT_EQ(p.Day(), "");
    EXPECT_EQ(p.DayWords(), 0);
    EXPECT_EQ(p.FontName(), "Times New Roman");
    EXPECT_EQ(p.FontSize(), 12);
    EXPECT_EQ(p.LineSpacing(), 115);
    EXPECT_EQ(p.SceneBreak(), "***");
    EXPECT_FALSE(p.Modified());
    EXPECT_FALSE(p.IsModified());
    EXPECT_TRUE(p.Warnings().empty());
}

// ---- adding --------------------------------------------------------------------------

TEST(Project, AddPutsTheItemAtTheIndexOrAtTheEnd) {
    // An index below 0 or past the end appends, and 0 inserts first. With three chapters already
    // present, 3 is the end, so it also appends.
    const std::vector<std::pair<int, std::string>> cases = {
        {-5, "A,B,C,X"}, {-1, "A,B,C,X"}, {0, "X,A,B,C"},  {1, "A,X,B,C"},
        {3, "A,B,C,X"},  {4, "A,B,C,X"},  {99, "A,B,C,X"},
    };
    for (const auto& [index, order] : cases) {
        TMsProject p;
        for (const char* t : {"A", "B", "C"})
            p.AddChapter(t, -1);
        TMsNode* x = p.AddChapter("X", index);
        EXPECT_EQ(Titles(p.Root()), order) << "index " << index;
        EXPECT_EQ(x->Parent(), p.Root());
        // IndexInParent agrees with where GetChapter finds the new chapter.
        EXPECT_EQ(p.GetChapter(x->IndexInParent()), x);
    }
}

struct TAddCase {
    const char* Name;
    std::function<TMsNode*(TBook&, const std::string&)> Add;
    TMsNodeKind Kind;
    const char* Parent;
    const char* Text;
    bool Include;
};

TEST(Project, NewItemsStartAsTheirKindRequires) {
    const std::vector<TAddCase> cases = {
        {"chapter", [](TBook& b, auto& t) { return b.P.AddChapter(t, -1); }, nkChapter, "Story", "", true},
        {"part", [](TBook& b, auto& t) { return b.P.AddPart(t, -1); }, nkPart, "Story", "", true},
        {"scene", [](TBook& b, auto& t) { return b["Chapter Two"]->AddScene(t, -1); }, nkScene, "Chapter Two",
         "<- ", true},
        {"unused scene", [](TBook& b, auto& t) { return b.P.Unused()->AddScene(t, -1); }, nkScene,
         "Unused Material", "<- ", true},
        {"note", [](TBook& b, auto& t) { return b.P.AddNote(t, -1, b["People"]); }, nkNote, "People", "<- ",
         false},
        {"folder", [](TBook& b, auto& t) { return b.P.AddNoteFolder(t, -1, nullptr); }, nkFolder,
         "Research Notes", "", false},
    };
    // Once the leading space and tab are trimmed, 59 Ts come before the \x01. The 60-character cut
    // ends on that byte, which is cleaned into a space, and dropping the trailing space leaves
    // just the 59 Ts.
    const std::string title = " \t" + Repeat("T", 59) + "\x01" + "overflow  ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBook b;
        TMsNode* n = c.Add(b, title);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->Kind(), c.Kind);
        EXPECT_EQ(n->Parent(), b[c.Parent]);
        // Each new item is the last child of its parent.
        EXPECT_EQ(n->Parent()->GetChild(n->Parent()->GetChildCount() - 1), n);
        EXPECT_EQ(n->Title(), Repeat("T", 59)); // trimmed, cleaned, cut at 60, trailing space dropped
        EXPECT_EQ(n->Text(), c.Text);
        // An item reports its text as changed exactly when it starts with some, as scenes and
        // notes do.
        EXPECT_EQ(n->TextChanged(), std::string(c.Text).size() > 0);
        EXPECT_EQ(n->IncludeInExport(), c.Include);
        EXPECT_TRUE(IsValidNodeId(n->Id()));
        EXPECT_EQ(b.P.FindById(n->Id()), n);
        // Each add sends one notification, and Modified is already true when it arrives.
        EXPECT_EQ(b.Calls, std::vector<bool>{true});
    }
}

TEST_F(ProjectTest, ScenesGoOnlyIntoChaptersAndUnusedMaterial) {
    // Parts, scenes, notes, note folders and both the story and research roots refuse scenes.
    for (const char* parent : {"Story", "Part One", "Arrival", "Places", "People", "Research Notes"}) {
        SCOPED_TRACE(parent);
        const std::string before = Shape(P);
        try {
            B[parent]->AddScene("New", -1);
            ADD_FAILURE() << "a scene was added";
        } catch (const EMsProject& e) {
            // The refusal is an EMsProject with this message, thrown before anything changes.
            EXPECT_STREQ(e.what(), "Scenes can only be added to a chapter");
        }
        EXPECT_EQ(Shape(P), before);
        EXPECT_TRUE(B.Calls.empty());
    }
}

TEST(Project, NotesAndFoldersGoToResearchUnlessTheParentIsAFolder) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Chapter One", "Research Notes"},
        {"", "Research Notes"},
        {"Unused Material", "Research Notes"},
        {"Arrival", "Research Notes"},
        {"Places", "Research Notes"},
        {"Research Notes", "Research Notes"},
        {"Family", "Family"},
    };
    // A parent that is not a note folder, including a note such as Places, falls back to Research
    // Notes; only Family keeps the new items.
    for (const auto& [asked, got] : cases) {
        SCOPED_TRACE(asked);
        TBook b;
        TMsNode* parent = *asked ? b[asked] : nullptr;
        TMsNode* note = b.P.AddNote("New Note", -1, parent);
        TMsNode* folder = b.P.AddNoteFolder("New Folder", -1, parent);
        EXPECT_EQ(note->Parent(), b[got]);
        EXPECT_EQ(folder->Parent(), b[got]);
        // Both appended at the end, in the order added.
        int count = b[got]->GetChildCount();
        EXPECT_EQ(note->IndexInParent(), count - 2);
        EXPECT_EQ(folder->IndexInParent(), count - 1);
    }
}

// ---- moving --------------------------------------------------------------------------

struct TPlaceCase {
    const char* Node;
    const char* Target;
    bool Allowed;
};

TEST_F(ProjectTest, CanMoveToFollowsThePlacementRules) {
    // Per the rows: chapters go to the story or Unused; scenes to any chapter, Research, Unused or
    // a note folder; notes to chapters and folders; a folder to Research or Unused but never into
    // itself or a folder inside it; parts only to the story; roots never move.
    const std::vector<TPlaceCase> cases = {
        {"Chapter One", "Story", true},
        {"Chapter One", "Unused Material", true},
        {"Chapter One", "Research Notes", false},
        {"Chapter One", "Chapter Two", false},
        {"Chapter One", "People", false},
        {"Old Chapter", "Story", true},
        {"Arrival", "Chapter Two", true},
        {"Arrival", "Chapter One", true},
        {"Arrival", "Research Notes", true},
        {"Arrival", "Unused Material", true},
        {"Arrival", "Family", true},
        {"Arrival", "Story", false},
        {"Arrival", "Ball", false},
        {"Arrival", "Part One", false},
        {"Arrival", "Old Chapter", true},
        {"Places", "Chapter One", true},
        {"Places", "Family", true},
        {"Places", "Story", false},
        {"Places", "Arrival", false},
        {"People", "Research Notes", true},
        {"People", "Unused Material", true},
        {"People", "People", false},
        {"People", "Family", false},
        {"Family", "Research Notes", true},
        {"Family", "Chapter One", false},
        {"Family", "Story", false},
        {"Part One", "Story", true},
        {"Part One", "Unused Material", false},
        {"Part One", "Research Notes", false},
        {"Story", "Unused Material", false},
        {"Research Notes", "Unused Material", false},
        {"Unused Material", "Research Notes", false},
        {"Research Notes", "People", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P.CanMoveTo(B[c.Node], B[c.Target]), c.Allowed) << c.Node << " -> " << c.Target;
    // A null node or a null target is refused.
    EXPECT_FALSE(P.CanMoveTo(nullptr, P.Root()));
    EXPECT_FALSE(P.CanMoveTo(B["Chapter One"], nullptr));
}

TEST_F(ProjectTest, RefusedMoveRaisesAndChangesNothing) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"People", "Family"},
        {"People", "People"},
        {"Chapter One", "Research Notes"},
        {"Part One", "Unused Material"},
        {"Research Notes", "Unused Material"},
    };
    for (const auto& [node, target] : cases) {
        SCOPED_TRACE(std::string(node) + " -> " + target);
        const std::string before = Shape(P);
        try {
            // MoveNode applies the same rules as CanMoveTo and throws on a refusal, leaving the
            // tree and the observers untouched.
            P.MoveNode(B[node], B[target], 0);
            ADD_FAILURE() << "moved";
        } catch (const EMsProject& e) {
            EXPECT_STREQ(e.what(), "That item cannot be moved there");
        }
        EXPECT_EQ(Shape(P), before);
        EXPECT_TRUE(B.Calls.empty());
    }
}

struct TConvertCase {
    const char* Node;
    const char* Target;
    // Set on the node before the move, to show which moves keep the flag and which set it anew.
    bool IncludeBefore;
    TMsNodeKind Kind;
    bool Include;
};

TEST(Project, MovesTurnScenesIntoNotesAndBack) {
    // Entering the research side turns a scene into a note left out of export. Entering a chapter
    // turns a note into an included scene. Moving a scene into Unused or between chapters keeps
    // its kind and flag.
    const std::vector<TConvertCase> cases = {
        {"Arrival", "Family", true, nkNote, false},
        {"Arrival", "Research Notes", true, nkNote, false},
        {"Arrival", "Unused Material", false, nkScene, false}, // stays a scene, keeps its flag
        {"Arrival", "Unused Material", true, nkScene, true},
        {"Arrival", "Chapter Two", false, nkScene, false},
        {"Places", "Chapter Two", false, nkScene, true},
        {"Bennets", "Old Chapter", false, nkScene, true},
        {"Places", "Unused Material", false, nkNote, false},
        {"Stray Note", "People", false, nkNote, false},
        {"Cut Scene", "Family", true, nkNote, false},
        {"Old Chapter", "Story", true, nkChapter, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Node) + " -> " + c.Target);
        TBook b;
        TMsNode* n = b[c.Node];
        // Calls is cleared after setting the flag, so only the move's notification is checked.
        n->SetIncludeInExport(c.IncludeBefore);
        b.Calls.clear();
        // Index 99 is past the end of every list here, so the item is appended.
        b.P.MoveNode(n, b[c.Target], 99);
        EXPECT_EQ(n->Parent(), b[c.Target]);
        EXPECT_EQ(n->Kind(), c.Kind);
        EXPECT_EQ(n->IncludeInExport(), c.Include);
        EXPECT_EQ(b.Calls, std::vector<bool>{true});
    }
}

TEST_F(ProjectTest, SceneMovedToResearchAndBackIsAnIncludedSceneAgain) {
    TMsNode* scene = B["Ball"];
    const std::string text = scene->Text();
    P.MoveNode(scene, B["Family"], 0);
    EXPECT_EQ(scene->Kind(), nkNote);
    EXPECT_FALSE(scene->IncludeInExport());
    P.MoveNode(scene, B["Chapter One"], 0);
    EXPECT_EQ(scene->Kind(), nkScene);
    EXPECT_TRUE(scene->IncludeInExport());
    // Index 0 put Ball ahead of Arrival, and neither conversion touched the text.
    EXPECT_EQ(Titles(B["Chapter One"]), "Ball,Arrival");
    EXPECT_EQ(scene->Text(), text);
}

TEST(Project, MoveIndexCountsPositionsAfterTheItemIsTakenOut) {
    struct TCase {
        const char* Node;
        int Index;
        const char* Order;
    };
    // The index counts slots in the list with the moved item taken out. A to 2 in B,C,D lands
    // after C, B to 1 goes back where it was, and -5 means the start.
    const std::vector<TCase> cases = {
        {"A", 2, "B,C,A,D"},  {"A", 3, "B,C,D,A"},  {"A", 0, "A,B,C,D"}, {"D", 0, "D,A,B,C"},
        {"B", 99, "A,C,D,B"}, {"C", -5, "C,A,B,D"}, {"B", 1, "A,B,C,D"},
    };
    for (const auto& c : cases) {
        TMsProject p;
        for (const char* t : {"A", "B", "C", "D"})
            p.AddChapter(t, -1);
        TMsNode* n = nullptr;
        for (int i = 0; i < p.GetChapterCount(); ++i)
            if (p.GetChapter(i)->Title() == c.Node) n = p.GetChapter(i);
        p.MoveNode(n, p.Root(), c.Index);
        EXPECT_EQ(Titles(p.Root()), c.Order) << c.Node << " to " << c.Index;
    }
}

TEST_F(ProjectTest, MoveIntoAnotherListClampsTheIndex) {
    P.MoveNode(B["Proposal"], B["Chapter One"], -1); // below 0 means the start
    EXPECT_EQ(Titles(B["Chapter One"]), "Proposal,Arrival,Ball");
    // Chapter Two is empty after the first move, so index 5 clamps to its only slot.
    P.MoveNode(B["Proposal"], B["Chapter Two"], 5);
    EXPECT_EQ(Titles(B["Chapter Two"]), "Proposal");
    EXPECT_EQ(Titles(B["Chapter One"]), "Arrival,Ball");
}

// ---- deleting ------------------------------------------------------------------------

TEST_F(ProjectTest, DeleteRemovesTheSubtreeButNeverARoot) {
    const std::string before = Shape(P);
    // Null and the three roots are ignored, and no notification is sent.
    P.DeleteNode(nullptr);
    for (TMsNode* root : {P.Root(), P.Research(), P.Unused()})
        P.DeleteNode(root);
    EXPECT_EQ(Shape(P), before);
    EXPECT_TRUE(B.Calls.empty());

    // The id is taken before the delete, because the scene goes with its chapter.
    const std::string sceneId = B["Arrival"]->Id();
    P.DeleteNode(B["Chapter One"]);
    EXPECT_EQ(Titles(P.Root()), "Part One,Chapter Two");
    EXPECT_EQ(P.FindById(sceneId), nullptr);
    EXPECT_EQ(B.Calls, std::vector<bool>{true});

    // People goes together with Family and Bennets, leaving only Places in Research.
    P.DeleteNode(B["People"]);
    EXPECT_EQ(Titles(P.Research()), "Places");
}

// ---- duplicating ---------------------------------------------------------------------

TEST_F(ProjectTest, DuplicateCopiesTheSubtreeRightAfterTheSource) {
    TMsNode* source = B["Chapter One"];
    B["Ball"]->SetNotes("side note");
    B["Ball"]->SetIncludeInExport(false);
    // Saved so that every changed flag starts false; the source's scenes must still report
    // unchanged after the copy.
    B.Save();
    size_t idsBefore = 0;
    for (TMsNode* root : {P.Root(), P.Research(), P.Unused()})
        ForEachNode(root, [&](TMsNode*) { ++idsBefore; });

    // The copy goes right after the source, in the same parent.
    TMsNode* copy = P.DuplicateNode(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Titles(P.Root()), "Part One,Chapter One,Chapter One copy,Chapter Two");
    EXPECT_EQ(copy->Parent(), P.Root());
    EXPECT_EQ(copy->Kind(), nkChapter);
    EXPECT_EQ(Titles(copy), "Arrival,Ball");
    EXPECT_EQ(B.Calls, std::vector<bool>{true});

    std::vector<std::string> ids;
    for (TMsNode* root : {P.Root(), P.Research(), P.Unused()})
        ForEachNode(root, [&](TMsNode* n) { ids.push_back(n->Id()); });
    // Three new ids: the chapter and its two scenes.
    EXPECT_EQ(ids.size(), idsBefore + 3);
    // No id appears twice anywhere in the book.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());

    for (int i = 0; i < 2; ++i) {
        const TMsNode* from = source->GetChild(i);
        const TMsNode* to = copy->GetChild(i);
        SCOPED_TRACE(from->Title());
        EXPECT_NE(to->Id(), from->Id());
        EXPECT_EQ(to->Kind(), from->Kind());
        EXPECT_EQ(to->Text(), from->Text());
        EXPECT_EQ(to->Notes(), from->Notes());
        EXPECT_EQ(to->IncludeInExport(), from->IncludeInExport());
        // The copies report their text and notes as changed, even though they equal the source's.
        EXPECT_TRUE(to->TextChanged());
        EXPECT_TRUE(to->NotesChanged());
        EXPECT_FALSE(from->TextChanged());
    }
    EXPECT_TRUE(copy->TextChanged());
}

TEST(Project, DuplicateTitleIsCutToFiftyFiveCharactersBeforeCopy) {
    // A two-byte UTF-8 character, to show that the cut counts characters, not bytes: 58 of them
    // become 55, which is 110 bytes.
    const std::string e = "\xC3\xA9";
    // Titles of up to 55 characters are copied whole. Longer ones are cut to 55 before " copy" is
    // added, and a cut that ends in a space loses the space, as the row with 54 a's shows.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Arrival", "Arrival copy"},
        {Repeat("a", 58), Repeat("a", 55) + " copy"},
        {Repeat(e, 58), Repeat(e, 55) + " copy"},
        {Repeat("a", 54) + " bbb", Repeat("a", 54) + " copy"}, // the cut ends in a space
        {Repeat("a", 55), Repeat("a", 55) + " copy"},
    };
    for (const auto& [title, copied] : cases) {
        TMsProject p;
        TMsNode* scene = p.AddChapter("C", -1)->AddScene(title, -1);
        TMsNode* copy = p.DuplicateNode(scene);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Title(), copied) << title;
    }
    TMsProject p;
    TMsNode* scene = p.AddChapter("C", -1)->AddScene(Repeat("s", 58), -1);
    std::string copyTitle = p.DuplicateNode(scene)->Title();
    // 55 characters plus " copy" make exactly 60, the title limit seen when adding items.
    EXPECT_EQ(copyTitle.size(), 60u);
    EXPECT_EQ(copyTitle.substr(55), " copy");
}

TEST_F(ProjectTest, DuplicateKeepsANoteInItsFolder) {
    // A note's copy stays a note in the same folder and lands right after the source.
    TMsNode* copy = P.DuplicateNode(B["Bennets"]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Kind(), nkNote);
    EXPECT_EQ(copy->Parent(), B["Family"]);
    EXPECT_FALSE(copy->IncludeInExport());
    EXPECT_EQ(Titles(B["Family"]), "Bennets,Bennets copy");
}

TEST_F(ProjectTest, DuplicateRefusesPartsFoldersAndRoots) {
    const std::string before = Shape(P);
    // Parts, note folders and roots give null.
    for (const char* title : {"Part One", "People", "Story", "Research Notes", "Unused Material"})
        EXPECT_EQ(P.DuplicateNode(B[title]), nullptr) << title;
    EXPECT_EQ(P.DuplicateNode(nullptr), nullptr);
    EXPECT_EQ(Shape(P), before);
    EXPECT_TRUE(B.Calls.empty());
}

// ---- pictures ------------------------------------------------------------------------

class PictureTest : public ProjectTest {
protected:
    void SetUp() override {
        // Pictures need a saved book, so the fixture saves first. The source has an upper-case
        // extension so the test can check that it gets lowered.
        B.Save();
        Photo = B.Dir / "Photo.JPG";
        WriteAll(Photo, PhotoBytes);
    }
    // The folder where the book keeps its picture files, under its saved folder.
    std::string Pictures() const { return P.Folder() + "/pictures"; }

    // The bytes include NULs and are built with explicit lengths, so a copy that stops at a NUL or
    // alters binary data fails the comparison.
    const std::string PhotoBytes = std::string("\xFF\xD8\xFF\xE0", 4) + std::string("\0jpeg body\0", 11);
    std::string Photo;
};

TEST(Project, PicturesNeedASavedBook) {
    TMsProject p;
    TScratchDir dir;
    WriteAll(dir / "a.png", "png");
    int calls = 0;
    p.AddObserver([&](const TMsChange&) { ++calls; });
    try {
        // An unsaved book has no folder for the file, so AddPicture throws and adds nothing.
        p.AddPicture("Map", dir / "a.png", -1, nullptr);
        FAIL() << "added a picture to an unsaved book";
    } catch (const EMsProject& e) {
        EXPECT_STREQ(e.what(), "Save the book before adding pictures");
    }
    EXPECT_EQ(p.Research()->GetChildCount(), 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(PictureTest, AddPictureCopiesTheFileUnderItsIdAndLowerCaseExtension) {
    // Index 0 puts the picture ahead of Proposal, and the spaces around the title are trimmed.
    TMsNode* pic = P.AddPicture("  Map of Meryton ", Photo, 0, B["Chapter Two"]);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->Kind(), nkPicture);
    EXPECT_EQ(pic->Title(), "Map of Meryton");
    // The stored file is named by the picture's id with the extension lower-cased, so Photo.JPG is
    // stored under the id plus .jpg.
    EXPECT_EQ(pic->ImageName(), pic->Id() + ".jpg");
    EXPECT_EQ(pic->ImageFile(), Pictures() + "/" + pic->Id() + ".jpg");
    EXPECT_EQ(ReadAll(pic->ImageFile()), PhotoBytes);
    // The source file is left where it was.
    EXPECT_EQ(ReadAll(Photo), PhotoBytes);
    EXPECT_EQ(pic->Text(), "");
    EXPECT_EQ(Titles(B["Chapter Two"]), "Map of Meryton,Proposal");
    EXPECT_TRUE(pic->IncludeInExport());
    EXPECT_EQ(B.Calls, std::vector<bool>{true});
}

TEST_F(PictureTest, PictureParentAndExportFlag) {
    // A chapter, a note folder, Unused or Research keeps the picture; any other parent sends it to
    // Research. Only a chapter includes it in export.
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"Chapter One", "Chapter One", true},          {"Family", "Family", false},
        {"Unused Material", "Unused Material", false}, {"Research Notes", "Research Notes", false},
        {"Arrival", "Research Notes", false},          {"Story", "Research Notes", false},
        {"Part One", "Research Notes", false},
    };
    for (const auto& [asked, got, include] : cases) {
        SCOPED_TRACE(asked);
        TMsNode* pic = P.AddPicture("Pic", Photo, -1, B[asked]);
        EXPECT_EQ(pic->Parent(), B[got]);
        EXPECT_EQ(pic->IndexInParent(), B[got]->GetChildCount() - 1);
        EXPECT_EQ(pic->IncludeInExport(), include);
        // Each row's picture is deleted before the next row.
        P.DeleteNode(pic);
    }
    TMsNode* pic = P.AddPicture("Pic", Photo, -1, nullptr);
    EXPECT_EQ(pic->Parent(), P.Research());
}

TEST_F(PictureTest, FailedCopyLeavesTheTreeUnchanged) {
    struct TCase {
        const char* Name;
        std::function<void()> Fault;
        std::string Source;
    };
    const std::vector<TCase> cases = {
        // First, while the pictures folder does not exist yet.
        {"pictures folder cannot be made", [] { InjectFileFault(ffMkdir, EROFS, 1); }, Photo},
        {"missing source", [] {}, B.Dir / "missing.png"},
        {"copy cannot be written", [] { InjectFileFault(ffWrite, ENOSPC, 1, 0, "/pictures/"); }, Photo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = Shape(P);
        c.Fault();
        // The failure surfaces as an EFileError, not an EMsProject.
        EXPECT_THROW(P.AddPicture("Pic", c.Source, -1, B["Chapter One"]), EFileError);
        // Cleared for each row, since a fault the row never triggered would otherwise hit the next
        // row.
        ClearFileFaults();
        // A failed copy adds no node and sends no notification.
        EXPECT_EQ(Shape(P), before);
        EXPECT_TRUE(B.Calls.empty());
    }
}

TEST_F(PictureTest, PictureIsExportedExactlyWhileInAChapter) {
    TMsNode* pic = P.AddPicture("Pic", Photo, -1, B["Chapter One"]);
    ASSERT_TRUE(pic->IncludeInExport());
    const std::vector<std::pair<const char*, bool>> moves = {
        {"Research Notes", false}, {"Chapter Two", true}, {"Unused Material", false},
        {"Family", false},         {"Chapter One", true},
    };
    for (const auto& [target, include] : moves) {
        // The export flag follows the new parent on each move, and the kind stays picture, never
        // turning into a note or a scene.
        P.MoveNode(pic, B[target], 0);
        EXPECT_EQ(pic->IncludeInExport(), include) << target;
        EXPECT_EQ(pic->Kind(), nkPicture);
    }
}

TEST_F(PictureTest, DuplicatingAChapterCopiesItsPictureFile) {
    TMsNode* pic = P.AddPicture("Pic", Photo, -1, B["Chapter One"]);
    TMsNode* copy = P.DuplicateNode(B["Chapter One"]);
    ASSERT_NE(copy, nullptr);
    // Arrival, Ball, and then the picture appended after them.
    ASSERT_EQ(copy->GetChildCount(), 3);
    const TMsNode* picCopy = copy->GetChild(2);
    EXPECT_EQ(picCopy->Kind(), nkPicture);
    EXPECT_EQ(picCopy->Title(), "Pic");
    EXPECT_NE(picCopy->Id(), pic->Id());
    EXPECT_EQ(picCopy->ImageName(), picCopy->Id() + ".jpg");
    EXPECT_TRUE(picCopy->IncludeInExport());
    // Both files hold the same bytes; the copy has its own file, named by its new id.
    EXPECT_EQ(ReadAll(picCopy->ImageFile()), PhotoBytes);
    EXPECT_EQ(ReadAll(pic->ImageFile()), PhotoBytes);

    // A picture whose file has gone is still duplicated, without a file.
    ASSERT_EQ(::unlink(pic->ImageFile().c_str()), 0);
    // The source's file has just been removed. Duplication still succeeds, and the copy names a
    // file that does not exist.
    TMsNode* second = P.DuplicateNode(B["Chapter One"]);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(PathExists(second->GetChild(2)->ImageFile()));
    EXPECT_EQ(second->GetChild(2)->ImageName(), second->GetChild(2)->Id() + ".jpg");

    // A picture on its own is refused, even though one inside a chapter is copied with it.
    EXPECT_EQ(P.DuplicateNode(pic), nullptr); // a picture alone is not duplicated
}

// ---- word counts ---------------------------------------------------------------------

TEST_F(ProjectTest, ManuscriptWordsFollowScenesOutOfTheStory) {
    // Story scenes: Arrival 4, Ball 4, Proposal 5; Unused: Cut Scene 2 and the
    // note Stray Note 3; Research: Places 2. The flush marks are no words.
    B["Part One"]->SetText("Volume the first");
    ASSERT_EQ(P.WordCount(), 16);       // everything in the story tree, parts included
    ASSERT_EQ(P.ManuscriptWords(), 15); // chapters and scenes of Story and Unused

    TMsNode* scene = B["Arrival"];
    // Arrival (4 words) moves into Unused and stays a scene, so the manuscript keeps 15. WordCount
    // drops from 16 to 12.
    P.MoveNode(scene, P.Unused(), -1);
    EXPECT_EQ(P.ManuscriptWords(), 15);
    EXPECT_EQ(P.WordCount(), 12);

    // As a note in Research its 4 words leave the manuscript too: 15 − 4 = 11.
    P.MoveNode(scene, P.Research(), -1); // now a note
    EXPECT_EQ(P.ManuscriptWords(), 11);
    EXPECT_EQ(P.WordCount(), 12);

    // Stray Note (3 words) becomes a scene in Chapter Two: the manuscript goes from 11 to 14,
    // WordCount from 12 to 15, and Chapter Two from 5 to 8.
    P.MoveNode(B["Stray Note"], B["Chapter Two"], -1); // now a scene
    EXPECT_EQ(P.ManuscriptWords(), 14);
    EXPECT_EQ(P.WordCount(), 15);
    EXPECT_EQ(B["Chapter Two"]->WordCount(), 8);
}

// ---- changes and settings ------------------------------------------------------------

struct TChangeCase {
    const char* Name;
    std::function<void(TBook&)> Act;
    // How many notifications the action must send.
    size_t Calls;
    // Whether the action sets Modified, and so whether each notification saw it set.
    bool Structural;
};

TEST(Project, EveryChangeNotifiesAndOnlyStructureSetsModified) {
    const std::vector<TChangeCase> cases = {
        {"text", [](TBook& b) { b["Arrival"]->SetText("New words"); }, 1, false},
        {"same text", [](TBook& b) { b["Arrival"]->SetText("<- They came to Netherfield."); }, 0, false},
        {"same text once line ends are made LF",
         [](TBook& b) {
             b["Places"]->SetText("a\nb\n");
             // The CR LF and the lone CR become LF, which gives the text already set, so only the
             // first call notifies.
             b["Places"]->SetText("a\r\nb\r");
         },
         1, false},
        {"notes", [](TBook& b) { b["Arrival"]->SetNotes("check dates"); }, 1, false},
        {"root notes", [](TBook& b) { b.P.Research()->SetNotes("general"); }, 1, false},
        {"title", [](TBook& b) { b["Arrival"]->SetTitle("Coming"); }, 1, true},
        {"same title once limited", [](TBook& b) { b["Arrival"]->SetTitle("  Arrival\t"); }, 0, false},
        {"export flag", [](TBook& b) { b["Arrival"]->SetIncludeInExport(false); }, 1, true},
        {"same export flag", [](TBook& b) { b["Arrival"]->SetIncludeInExport(true); }, 0, false},
        {"add", [](TBook& b) { b.P.AddChapter("Three", -1); }, 1, true},
        {"move", [](TBook& b) { b.P.MoveNode(b["Ball"], b["Chapter Two"], 0); }, 1, true},
        {"delete", [](TBook& b) { b.P.DeleteNode(b["Ball"]); }, 1, true},
        {"duplicate", [](TBook& b) { b.P.DuplicateNode(b["Ball"]); }, 1, true},
        {"book title", [](TBook& b) { b.P.SetTitle("Pride"); }, 1, true},
        {"book author", [](TBook& b) { b.P.SetAuthor("Austen"); }, 1, true},
        {"captions", [](TBook& b) { b.P.SetPictureCaptions(true); }, 1, true},
        {"colours", [](TBook& b) { b.P.SetExportColours(true); }, 1, true},
        {"title page", [](TBook& b) { b.P.SetTitlePage(true); }, 1, true},
        {"same title page", [](TBook& b) { b.P.SetTitlePage(false); }, 0, false},
        {"font", [](TBook& b) { b.P.SetFontName("Garamond"); }, 1, true},
        {"blank font is the default", [](TBook& b) { b.P.SetFontName("   "); }, 0, false},
        {"font size", [](TBook& b) { b.P.SetFontSize(14); }, 1, true},
        {"font size clamped twice",
         [](TBook& b) {
             b.P.SetFontSize(90);
             // 90 is clamped to 72. 100 clamps to 72 again, which is no change, so the second call
             // is silent.
             b.P.SetFontSize(100);
         },
         1, true},
        {"line spacing", [](TBook& b) { b.P.SetLineSpacing(150); }, 1, true},
        {"scene break", [](TBook& b) { b.P.SetSceneBreak("#"); }, 1, true},
        {"same scene break once trimmed", [](TBook& b) { b.P.SetSceneBreak(" *** "); }, 0, false},
        {"day", [](TBook& b) { b.P.StartDay("2024-05-02", 100); }, 1, true},
        {"same day",
         [](TBook& b) {
             b.P.StartDay("2024-05-02", 100);
             // Repeating the same day and count sends no second notification.
             b.P.StartDay("2024-05-02", 100);
         },
         1, true},
        {"day words only", [](TBook& b) { b.P.StartDay("", 7); }, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBook b;
        b.Save();
        // Saved first, so every change seen comes from the action.
        ASSERT_FALSE(b.P.IsModified());
        c.Act(b);
        EXPECT_EQ(b.Calls.size(), c.Calls);
        for (bool modified : b.Calls)
            EXPECT_EQ(modified, c.Structural);
        // Modified follows structure and settings only.
        EXPECT_EQ(b.P.Modified(), c.Structural);
        // IsModified is set by any change that notifies, text and notes included.
        EXPECT_EQ(b.P.IsModified(), c.Calls > 0);
    }
}

TEST_F(ProjectTest, TextEditsMarkOnlyTheirOwnFile) {
    B.Save();
    TMsNode* n = B["Places"];
    // CR LF and lone CR are both stored as LF.
    n->SetText("one\r\ntwo\rthree");
    EXPECT_EQ(n->Text(), "one\ntwo\nthree");
    EXPECT_TRUE(n->TextChanged());
    EXPECT_FALSE(n->NotesChanged());
    n->SetNotes("a\r\nb");
    EXPECT_EQ(n->Notes(), "a\nb");
    EXPECT_TRUE(n->NotesChanged());
    // Other nodes keep their flags clear.
    EXPECT_FALSE(B["Arrival"]->TextChanged());
    // Edits to text and notes leave Modified false.
    EXPECT_FALSE(P.Modified());
}

TEST(Project, SettingsAreClampedTrimmedAndCleaned) {
    struct TCase {
        const char* Name;
        std::function<void(TMsProject&)> Set;
        std::function<std::string(const TMsProject&)> Get;
        std::string Expected;
    };
    auto size = [](const TMsProject& p) { return std::to_string(p.FontSize()); };
    auto spacing = [](const TMsProject& p) { return std::to_string(p.LineSpacing()); };
    auto font = [](const TMsProject& p) { return p.FontName(); };
    auto brk = [](const TMsProject& p) { return p.SceneBreak(); };
    auto title = [](const TMsProject& p) { return p.Title(); };
    auto author = [](const TMsProject& p) { return p.Author(); };
    // Font size is held to 6..72 and line spacing to 100..300. A blank font name falls back to the
    // default, and the scene break is trimmed and may end up empty. Title and author keep their
    // spaces, but a control byte becomes a space and an invalid byte is replaced.
    const std::vector<TCase> cases = {
        {"size below", [](TMsProject& p) { p.SetFontSize(5); }, size, "6"},
        {"size lowest", [](TMsProject& p) { p.SetFontSize(6); }, size, "6"},
        {"size highest", [](TMsProject& p) { p.SetFontSize(72); }, size, "72"},
        {"size above", [](TMsProject& p) { p.SetFontSize(73); }, size, "72"},
        {"size very negative", [](TMsProject& p) { p.SetFontSize(INT32_MIN); }, size, "6"},
        {"spacing below", [](TMsProject& p) { p.SetLineSpacing(99); }, spacing, "100"},
        {"spacing lowest", [](TMsProject& p) { p.SetLineSpacing(100); }, spacing, "100"},
        {"spacing highest", [](TMsProject& p) { p.SetLineSpacing(300); }, spacing, "300"},
        {"spacing above", [](TMsProject& p) { p.SetLineSpacing(301); }, spacing, "300"},
        {"font trimmed", [](TMsProject& p) { p.SetFontName("\t Garamond  "); }, font, "Garamond"},
        {"font blank",
         [](TMsProject& p) {
             p.SetFontName("Garamond");
             p.SetFontName(" \n");
         },
         font, "Times New Roman"},
        {"font empty",
         [](TMsProject& p) {
             p.SetFontName("Garamond");
             p.SetFontName("");
         },
         font, "Times New Roman"},
        {"break trimmed", [](TMsProject& p) { p.SetSceneBreak("  #  \t"); }, brk, "#"},
        {"break empty", [](TMsProject& p) { p.SetSceneBreak(""); }, brk, ""},
        {"break blank", [](TMsProject& p) { p.SetSceneBreak("   "); }, brk, ""},
        {"title kept as typed", [](TMsProject& p) { p.SetTitle("  " + Repeat("Long ", 30)); }, title,
         "  " + Repeat("Long ", 30)},
        {"title control byte", [](TMsProject& p) { p.SetTitle("Pride\x02Prejudice"); }, title,
         "Pride Prejudice"},
        {"author kept as typed", [](TMsProject& p) { p.SetAuthor(" J. Austen "); }, author, " J. Austen "},
        {"author bad byte", [](TMsProject& p) { p.SetAuthor("Bront\xEB"); }, author, "Bront\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        TMsProject p;
        c.Set(p);
        EXPECT_EQ(c.Get(p), c.Expected) << c.Name;
    }
}

TEST(Project, TitlesWithCharactersXmlCannotHoldStillSaveAndLoad) {
    TScratchDir dir;
    TMsProject p;
    // Characters XML cannot hold are replaced before saving, so the book reads back. The chapter's
    // first title, with its \x01, is gone after the rename.
    p.SetTitle("Book \xEF\xBF\xBF");
    TMsNode* chapter = p.AddChapter("Chapter \xEF\xBF\xBE\x01", -1);
    chapter->SetTitle("Renamed \xEF\xBF\xBF");
    p.SaveAs(dir / "Book.aqproj");

    TMsProject loaded;
    ASSERT_NO_THROW(loaded.LoadFromFolder(dir / "Book.aqproj"));
    ASSERT_EQ(loaded.GetChapterCount(), 1);
    EXPECT_EQ(loaded.GetChapter(0)->Title(), "Renamed \xEF\xBF\xBD");
    EXPECT_EQ(loaded.Title(), "Book \xEF\xBF\xBD");
}

// ---- finding and placing -------------------------------------------------------------

TEST_F(ProjectTest, FindByIdSearchesAllThreeTreesExactly) {
    EXPECT_EQ(P.FindById("root"), P.Root());
    EXPECT_EQ(P.FindById("research"), P.Research());
    EXPECT_EQ(P.FindById("unused"), P.Unused());
    for (const char* title : {"Part One", "Proposal", "Bennets", "Cut Scene", "Stray Note"}) {
        TMsNode* n = B[title];
        EXPECT_EQ(P.FindById(n->Id()), n) << title;
    }
    // Ids compare case-sensitively, so an upper-cased id or ROOT finds nothing, and neither does
    // an empty id.
    std::string upper = B["Bennets"]->Id();
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(P.FindById(upper), nullptr);
    EXPECT_EQ(P.FindById("ROOT"), nullptr);
    EXPECT_EQ(P.FindById(""), nullptr);
}

TEST_F(ProjectTest, InBookAndIsFolder) {
    // InBook holds only for the story tree. IsFixedRoot holds for Research Notes and Unused
    // Material, but not for the story root or the items inside them.
    const std::vector<std::tuple<const char*, bool, bool>> cases = {
        {"Story", true, false},          {"Part One", true, false},        {"Arrival", true, false},
        {"Research Notes", false, true}, {"Unused Material", false, true}, {"Bennets", false, false},
        {"People", false, false},        {"Cut Scene", false, false},      {"Old Chapter", false, false},
    };
    for (const auto& [title, inBook, isFolder] : cases) {
        EXPECT_EQ(P.InBook(B[title]), inBook) << title;
        EXPECT_EQ(P.IsFixedRoot(B[title]), isFolder) << title;
    }
    EXPECT_FALSE(P.InBook(nullptr));
    EXPECT_FALSE(P.IsFixedRoot(nullptr));
}

} // namespace
