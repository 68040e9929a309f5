// The combined view: items joined with divider lines, split back after an
// edit, and a caret mapped to an item. A split that would move text between
// items must be refused.
#include "TestHelpers.h"
#include "markup/msParagraphMarks.h"
#include "model/msCombined.h"
#include "model/msProject.h"

#include <QString>
#include <gtest/gtest.h>

using namespace aq;

namespace {

const std::string D = DividerLine();
const std::string Sep = "\n" + D + "\n";
const std::string Double = "\n" + D + "\n" + D + "\n";

// Story: chapter 1 holds scenes A and B and a picture; chapter 2 holds scene C.
struct TBook {
    TMsProject Project;
    TMsNode* Chapter1 = Project.AddChapter("One", -1);
    TMsNode* Chapter2 = Project.AddChapter("Two", -1);
    TMsNode* A = Chapter1->AddScene("A", -1);
    TMsNode* B = Chapter1->AddScene("B", -1);
    TMsNode* C = Chapter2->AddScene("C", -1);
    TBook() {
        A->SetText("alpha");
        B->SetText("beta\n");
        C->SetText("gamma");
    }
};

TEST(CombinedView, JoinsWithOneDividerInsideAChapterAndTwoBetweenChapters) {
    TBook book;
    TCombinedView view;
    ASSERT_TRUE(view.Build(book.Project.Root()));
    ASSERT_EQ(view.GetCount(), 3);
    EXPECT_EQ(view.Text(), "alpha" + Sep + "beta\n" + Double + "gamma");

    TStringArray parts;
    ASSERT_TRUE(view.Split(view.Text(), parts));
    EXPECT_EQ(parts, (TStringArray{"alpha", "beta\n", "gamma"}));

    ASSERT_TRUE(view.Build(book.Chapter1));
    EXPECT_EQ(view.Text(), "alpha" + Sep + "beta\n");
}

TEST(CombinedView, AnEmptyItemIsAnEmptyPart) {
    TBook book;
    book.A->SetText("");
    TCombinedView view;
    view.Build(book.Chapter1);
    EXPECT_EQ(view.Text(), Sep.substr(0) + "beta\n");
    TStringArray parts;
    ASSERT_TRUE(view.Split(view.Text(), parts));
    EXPECT_EQ(parts, (TStringArray{"", "beta\n"}));
}

TEST(CombinedView, EditsThatWouldMoveTextBetweenItemsAreRefused) {
    TBook book;
    TMsNode* third = book.Chapter1->AddScene("third", -1);
    third->SetText("delta");
    TCombinedView view;
    view.Build(book.Project.Root()); // alpha | beta | delta || gamma
    const std::string joined = view.Text();
    ASSERT_EQ(joined, "alpha" + Sep + "beta\n" + Sep + "delta" + Double + "gamma");

    const struct {
        const char* Name;
        std::string Text;
    } refused[] = {
        {"a divider removed between chapters", "alpha" + Sep + "beta\n" + Sep + "delta" + Sep + "gamma"},
        {"a divider added inside a chapter", "alpha" + Double + "beta\n" + Sep + "delta" + Double + "gamma"},
        {"two items merged", "alpha beta\n" + Sep + "delta" + Double + "gamma"},
        {"text typed on a divider line", "alpha\n" + D + "x\nbeta\n" + Sep + "delta" + Double + "gamma"},
        // Three dividers read as two plus one would empty one scene and shift the rest.
        {"a third divider in a row",
         "alpha" + Sep + "beta\n" + Sep + "delta\n" + D + "\n" + D + "\n" + D + "\ngamma"},
        {"a divider typed inside a scene",
         "alpha\n" + D + " x" + Sep + "beta\n" + Sep + "delta" + Double + "gamma"},
        {"an extra separator at the end", joined + Sep + "epsilon"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Name);
        TStringArray parts{"left over"};
        EXPECT_FALSE(view.Split(r.Text, parts));
        EXPECT_TRUE(parts.empty());
    }

    TStringArray parts;
    ASSERT_TRUE(view.Split("alpha!" + Sep + "beta\n" + Sep + "delta" + Double + "gamma", parts));
    EXPECT_EQ(parts[0], "alpha!");
    EXPECT_EQ(view.ChangedParts(parts), std::vector<int>{0});
}

TEST(CombinedView, AThirdDividerNeverEmptiesOneSceneAndShiftsTheNext) {
    TBook book;
    TMsNode* e = book.Chapter2->AddScene("E", -1);
    e->SetText("eps");
    TCombinedView view;
    view.Build(book.Project.Root()); // alpha | beta || gamma | eps
    TStringArray parts;
    ASSERT_TRUE(view.Split(view.Text(), parts));
    // A third divider where the chapters meet, and the divider between gamma and eps
    // taken out: read as two dividers plus one, "gamma" would be emptied and its text
    // written into "eps".
    const std::string three = "\n" + D + "\n" + D + "\n" + D + "\n";
    EXPECT_FALSE(view.Split("alpha" + Sep + "beta\n" + three + "gamma eps", parts));
}

TEST(CombinedView, PictureLinesMustStayAsTheyWere) {
    TBook book;
    TScratchDir dir;
    book.Project.SaveAs(dir / "combined-pictures.aqproj");
    const std::string source = dir / "combined-photo.png";
    {
        FILE* f = std::fopen(source.c_str(), "wb");
        std::fputs("png", f);
        std::fclose(f);
    }
    TMsNode* picture = book.Project.AddPicture("Map", source, 1, book.Chapter1);
    TCombinedView view;
    view.Build(book.Chapter1);
    ASSERT_TRUE(view.IsPicture(1));
    const std::string line = PictureLine("Map");
    EXPECT_EQ(view.Text(), "alpha" + Sep + line + Sep + "beta\n");

    TStringArray parts;
    EXPECT_TRUE(view.Split("alpha" + Sep + line + Sep + "beta!\n", parts));
    EXPECT_EQ(view.ChangedParts(parts), std::vector<int>{2}); // the picture is never written back
    EXPECT_FALSE(view.Split("alpha" + Sep + line + " (edited)" + Sep + "beta\n", parts));
    (void)picture;
}

TEST(CombinedView, LocateCountsCodePoints) {
    TBook book;
    book.A->SetText("a\xF0\x9F\x98\x80"
                    "b"); // a, an emoji, b: three code points
    TCombinedView view;
    view.Build(book.Chapter1);
    const std::string text = view.Text();
    const int d = 30;
    const struct {
        int Caret;
        bool Found;
        int Index, Offset;
    } cases[] = {
        {0, true, 0, 0},           // start of the first item
        {3, true, 0, 3},           // end of the first item belongs to it
        {4, false, -1, 0},         // on the divider line
        {3 + 1 + d, false, -1, 0}, // end of the divider line
        {3 + d + 2, true, 1, 0},   // start of the second item
        {3 + d + 2 + 4, true, 1, 4},
        {3 + d + 2 + 6, false, -1, 0}, // beyond the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caret);
        int index = 7, offset = 7;
        EXPECT_EQ(view.Locate(text, c.Caret, index, offset), c.Found);
        EXPECT_EQ(index, c.Index);
        EXPECT_EQ(offset, c.Offset);
    }
}

TEST(CombinedView, GuardsAgainstDividersAndStaleItems) {
    TBook book;
    TCombinedView view;
    EXPECT_FALSE(view.Build(book.Project.AddChapter("Empty", -1)));
    EXPECT_EQ(view.GetCount(), 0);

    view.Build(book.Chapter1);
    EXPECT_EQ(view.ItemWithDivider(), nullptr);
    EXPECT_FALSE(view.IsStale());
    book.B->SetText("beta changed in another window");
    EXPECT_TRUE(view.IsStale());

    book.A->SetText("x" + D + "y");
    EXPECT_EQ(view.ItemWithDivider(), book.A);
}

// ---- an edit at the cost of the items it touched ---------------------------------

// Story: chapter One holds A, a picture and B; chapter Two holds C and an empty E.
struct TSliceBook {
    TScratchDir Dir; // each test's own: ctest runs the tests of this program side by side
    TMsProject Project;
    TMsNode *One = nullptr, *Two = nullptr, *A = nullptr, *Picture = nullptr, *B = nullptr, *C = nullptr,
            *E = nullptr;
    TSliceBook() {
        Project.SaveAs(Dir / "combined-slices.aqproj");
        const std::string source = Dir / "combined-slices.png";
        FILE* f = std::fopen(source.c_str(), "wb");
        std::fputs("png", f);
        std::fclose(f);
        One = Project.AddChapter("One", -1);
        Two = Project.AddChapter("Two", -1);
        A = One->AddScene("A", -1);
        Picture = Project.AddPicture("Map", source, -1, One);
        B = One->AddScene("B", -1);
        C = Two->AddScene("C", -1);
        E = Two->AddScene("E", -1);
        A->SetText("alpha");
        B->SetText("beta \xF0\x9F\x98\x80 end"); // an emoji: two UTF-16 units
        C->SetText("gamma");
        E->SetText("");
    }
};

QString Q16(const std::string& text) {
    return QString::fromStdString(text);
}

// Each edit is made on the joined text at the first occurrence of At, Offset
// UTF-16 units on: Remove units give way to Insert. The items it touches are
// split alone and must give what the whole split gives.
TEST(CombinedView, AnEditIsSplitFromTheItemsItTouchedAsTheWholeTextWouldBe) {
    TSliceBook book;
    TCombinedView view;
    ASSERT_TRUE(view.Build(book.Project.Root())); // A | picture | B || C | E
    const std::string line = PictureLine("Map");
    const std::string emoji = "\xF0\x9F\x98\x80";
    ASSERT_EQ(view.Text(), "alpha" + Sep + line + Sep + "beta " + emoji + " end" + Double + "gamma" + Sep);
    const struct {
        const char* Name;
        std::string At;
        int Offset, Remove;
        std::string Insert;
        bool Accepted;
        int First, Last;
    } edits[] = {
        {"typed inside an item", "alpha", 2, 0, "!", true, 0, 0},
        {"typed at the start of the first item", "alpha", 0, 0, "An ", true, 0, 0},
        {"typed at the end of an item", "alpha", 5, 0, "bet", true, 0, 0},
        {"typed at the start of an item after a divider", "beta", 0, 0, "x", true, 2, 2},
        {"a new paragraph at the end of an item", "gamma", 5, 0, "\nmore", true, 3, 3},
        {"typed into the empty last item", "gamma", 5 + int(Q16(Sep).size()), 0, "eps", true, 4, 4},
        {"an emoji typed beside an emoji", emoji, 0, 0, emoji, true, 2, 2},
        {"an emoji deleted", emoji, 0, 2, "", true, 2, 2},
        {"a word after an emoji replaced", " end", 1, 3, "fin", true, 2, 2},
        {"a line feed typed on its own", "alpha", 5, 0, "\n", true, 0, 0},
        {"a CR typed where an item meets its divider", "alpha", 5, 0, "\r", true, 0, 0},
        {"a selection across items that keeps the separators", "pha", 0,
         int(Q16("pha" + Sep + line + Sep + "be").size()), "PHA" + Sep + line + Sep + "BE", true, 0, 2},
        {"the line feed before a divider deleted", "alpha", 5, 1, "", false, 0, 1},
        {"the line feed after a divider deleted", "beta", -1, 1, "", false, 1, 2},
        {"text typed on a divider line", D, 3, 0, "x", false, 0, 1},
        {"a divider line typed inside an item", "alpha", 2, 0, Sep, false, 0, 0},
        {"a divider typed at the start of an item", "beta", 0, 0, D + "\n", false, 2, 2},
        {"one of the two dividers between chapters deleted", "\n" + D + "\n" + D, 0, int(Q16(D).size()) + 1,
         "", false, 2, 3},
        {"two items merged", " end", 4, int(Q16(Double).size()), " ", false, 2, 3},
        {"a selection across items replaced", "pha", 0, int(Q16("pha" + Sep + line + Sep + "be").size()), "x",
         false, 0, 2},
        {"a picture line changed", line, 3, 0, "x", false, 1, 1},
        {"a picture line deleted", line, 0, int(Q16(line).size()), "", false, 1, 1},
    };
    const QString shown = Q16(view.Text());
    for (const auto& e : edits) {
        SCOPED_TRACE(e.Name);
        const qsizetype at = shown.indexOf(Q16(e.At));
        ASSERT_GE(at, 0);
        const int from = int(at) + e.Offset, to = from + e.Remove;
        QString edited = shown;
        edited.replace(from, e.Remove, Q16(e.Insert));

        int first = -1, last = -1;
        view.ItemsCovering16(from, to, first, last);
        EXPECT_EQ(first, e.First);
        EXPECT_EQ(last, e.Last);
        const int start = view.ItemStart16(first);
        const int units = view.ItemEnd16(last) - start + int(edited.size() - shown.size());
        TStringArray slice{"left over"}, whole;
        EXPECT_EQ(view.SplitSlice(edited.mid(start, units).toStdString(), first, last, slice), e.Accepted);
        EXPECT_EQ(view.Split(edited.toStdString(), whole), e.Accepted);
        if (!e.Accepted) {
            EXPECT_TRUE(slice.empty());
            continue;
        }
        ASSERT_EQ(int(slice.size()), last - first + 1);
        for (int i = 0; i < view.GetCount(); ++i)
            EXPECT_EQ(whole[size_t(i)],
                      i >= first && i <= last ? slice[size_t(i - first)] : view.ShownParts()[size_t(i)])
                << "item " << i;
    }
}

TEST(CombinedView, AcceptedPartsMoveThePositionsOfTheItemsAfterThem) {
    TSliceBook book;
    TCombinedView view;
    view.Build(book.Project.Root());
    const auto positionsMatchTheText = [&] {
        const QString text = Q16(view.ShownText());
        EXPECT_EQ(view.TextLength16(), int(text.size()));
        for (int i = 0; i < view.GetCount(); ++i) {
            const int start = view.ItemStart16(i);
            EXPECT_EQ(text.mid(start, view.ItemEnd16(i) - start), Q16(view.ShownParts()[size_t(i)]))
                << "item " << i;
        }
    };
    positionsMatchTheText();
    const std::string picture = view.ShownParts()[1];
    view.AcceptSlice(0, {"alpha, longer now \xF0\x9F\x98\x80", picture, "b"});
    positionsMatchTheText();
    view.AcceptSlice(3, {"", "epsilon"});
    positionsMatchTheText();
    EXPECT_EQ(view.ShownText(),
              "alpha, longer now \xF0\x9F\x98\x80" + Sep + picture + Sep + "b" + Double + Sep + "epsilon");
    EXPECT_EQ(view.ChangedParts({"b", "", "epsilon!"}, 2), std::vector<int>{4});
    // What was accepted is what the items must still hold.
    EXPECT_TRUE(view.IsStale());
}

// Many items of many lengths, some empty, some chapters long: every position
// finds its item, the Fenwick search crossing every power of two.
TEST(CombinedView, EveryPositionFindsItsItemAmongManyItems) {
    TMsProject project;
    for (int c = 0; c < 40; ++c) {
        TMsNode* chapter = project.AddChapter("Chapter", -1);
        for (int s = 0; s < 1 + c % 5; ++s)
            chapter->AddScene("Scene", -1)->SetText(std::string(size_t((c * 7 + s * 13) % 23), 'w'));
    }
    TCombinedView view;
    ASSERT_TRUE(view.Build(project.Root()));
    ASSERT_GT(view.GetCount(), 100);
    for (int i = 0; i < view.GetCount(); ++i) {
        SCOPED_TRACE(i);
        const int start = view.ItemStart16(i), end = view.ItemEnd16(i);
        int first = -1, last = -1;
        view.ItemsCovering16(start, start, first, last); // typing at its start
        EXPECT_EQ(std::pair(first, last), std::pair(i, i));
        view.ItemsCovering16(end, end, first, last); // typing at its end
        EXPECT_EQ(std::pair(first, last), std::pair(i, i));
        view.ItemsCovering16(start, end, first, last); // all of it replaced
        EXPECT_EQ(std::pair(first, last), std::pair(i, i));
        if (i + 1 < view.GetCount()) {
            view.ItemsCovering16(end, end + 1, first, last); // the line feed before the divider
            EXPECT_EQ(std::pair(first, last), std::pair(i, i + 1));
            view.ItemsCovering16(end + 1, end + 2, first, last); // a divider character
            EXPECT_EQ(std::pair(first, last), std::pair(i, i + 1));
        }
    }
}

TEST(CombinedView, PartsThatAreNotValidUtf8AreNeverFollowedByPosition) {
    TSliceBook book;
    book.A->SetText("bad \xFF byte");
    TCombinedView view;
    view.Build(book.Project.Root());
    EXPECT_FALSE(view.FollowsEdits());
    view.AcceptSlice(0, {"bad \xEF\xBF\xBD byte"}); // as the editor gives it back
    EXPECT_TRUE(view.FollowsEdits());

    // A byte-order mark at the start of an item is a character of its own.
    book.A->SetText("\xEF\xBB\xBF"
                    "alpha");
    view.Build(book.Project.Root());
    EXPECT_TRUE(view.FollowsEdits());
    EXPECT_EQ(view.ItemEnd16(0), 6);
}

} // namespace
