// The combined view: items joined with divider lines, split back after an
// edit, and a caret mapped to an item. A split that would move text between
// items must be refused.
#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msCombined.h"

#include <gtest/gtest.h>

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
    book.Project.SaveAs(::testing::TempDir() + "/combined-pictures.aqproj");
    const std::string source = ::testing::TempDir() + "/combined-photo.png";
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

} // namespace
