// The running word counts: edits adjust them by the edited item alone, a change
// of shape recounts, and looking at today's words never changes the book.
#include "TestHelpers.h"
#include "lifecycle/msWordTally.h"
#include "model/msProject.h"

#include <gtest/gtest.h>

using namespace aq;

namespace {

struct TTallyBook {
    TScratchDir Dir;
    TMsProject P;
    TMsNode* Chapter;
    TMsNode* Scene;
    TMsNode* Note;
    TMsNode* Cut;
    TTallyBook() {
        Chapter = P.AddChapter("One", -1);
        Chapter->SetText("Chapter words here"); // 3
        Scene = Chapter->AddScene("Scene", -1);
        Scene->SetText("<- four words in it"); // 4
        Note = P.AddNote("Note", -1, nullptr);
        Note->SetText("two notes"); // 2
        Cut = P.Unused()->AddScene("Cut", -1);
        Cut->SetText("<- five unused words here now"); // 5
        P.SaveAs(Dir / "Tally.aqproj");
    }
};

TEST(WordTally, EditsMoveTheCountsByTheEditedItemAlone) {
    TTallyBook b;
    TWordTally tally(b.P);
    tally.SetShown(b.Chapter);
    EXPECT_EQ(tally.ItemWords(), 7);
    EXPECT_EQ(tally.BookWords(), 7);
    EXPECT_EQ(tally.ManuscriptWords(), 12); // the story and Unused Material, not the notes

    b.Scene->SetText("<- now six words are in it");
    EXPECT_EQ(tally.ItemWords(), 9);
    EXPECT_EQ(tally.BookWords(), 9);
    EXPECT_EQ(tally.ManuscriptWords(), 14);
    b.Note->SetText("one");
    EXPECT_EQ(tally.ItemWords(), 9);
    EXPECT_EQ(tally.BookWords(), 9);
    EXPECT_EQ(tally.StatusText(), "   Chapter: 9 / 9 words");

    // A move out of the story changes the book's count, not the manuscript's.
    b.P.MoveNode(b.Scene, b.P.Unused(), -1);
    EXPECT_EQ(tally.ItemWords(), 3);
    EXPECT_EQ(tally.BookWords(), 3);
    EXPECT_EQ(tally.ManuscriptWords(), 14);
}

// Each edit moves the counts from the item's words at its previous edit, not
// from those at the last full count: typing on in one scene, key after key.
TEST(WordTally, EditsOfOneItemInARowCountFromTheEditBefore) {
    TTallyBook b;
    TWordTally tally(b.P);
    tally.SetShown(b.Scene);
    ASSERT_EQ(tally.ItemWords(), 4);
    const struct {
        const char* Text;
        int64_t Words;
    } edits[] = {
        {"<- four words in it, then two", 6},
        {"<- four words in it, then two and three more", 9},
        {"<- only three now", 3},
        {"", 0},
        {"<- back again", 2},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.Text);
        b.Scene->SetText(e.Text);
        EXPECT_EQ(tally.ItemWords(), e.Words);
        EXPECT_EQ(tally.BookWords(), 3 + e.Words);           // the chapter's own 3
        EXPECT_EQ(tally.ManuscriptWords(), 3 + 5 + e.Words); // and the 5 in Unused Material
    }
}

TEST(WordTally, AnItemDeletedWhileShownIsNeverRead) {
    TTallyBook b;
    TWordTally tally(b.P);
    tally.SetShown(b.Scene);
    EXPECT_EQ(tally.ItemWords(), 4);
    b.P.DeleteNode(b.Chapter); // the shown scene goes with it
    EXPECT_EQ(tally.ItemWords(), 0);
    EXPECT_EQ(tally.BookWords(), 0);
}

TEST(WordTally, LookingAtTodayNeverMarksTheBookChanged) {
    TTallyBook b;
    TWordTally tally(b.P);
    ASSERT_FALSE(b.P.IsModified());
    // A new day: the baseline is taken quietly.
    EXPECT_EQ(tally.Today("2026-05-05", false), 0);
    EXPECT_EQ(b.P.Day(), "2026-05-05");
    EXPECT_EQ(b.P.DayWords(), 12);
    EXPECT_FALSE(b.P.IsModified());

    // It reaches the file with the writer's next change.
    b.Scene->SetText("<- four words in it and more");
    EXPECT_EQ(tally.Today("2026-05-05", false), 2);
    b.P.Save();
    TMsProject again;
    again.LoadFromFolder(b.P.Folder());
    EXPECT_EQ(again.Day(), "2026-05-05");
    EXPECT_EQ(again.DayWords(), 12);

    // Deleting below the baseline shows only when asked to.
    b.Scene->SetText("");
    EXPECT_EQ(tally.Today("2026-05-05", false), 0);
    EXPECT_EQ(tally.Today("2026-05-05", true), -4);

    // The writer's Reset and a moved start hour are changes of the book.
    tally.ResetToday("2026-05-05");
    EXPECT_EQ(b.P.DayWords(), 8);
    EXPECT_EQ(tally.Today("2026-05-05", true), 0);
    tally.DayKeyChanged("2026-05-05", "2026-05-04");
    EXPECT_EQ(b.P.Day(), "2026-05-04");
    EXPECT_EQ(b.P.DayWords(), 8);
    EXPECT_TRUE(b.P.Modified());
}

} // namespace
