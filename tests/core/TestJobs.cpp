// What long jobs share with the core: the token's progress and its request
// to stop, the copy of the book an export reads, tidying and Replace All in
// steps whose writing waits for the book's thread, and the snapshot rule told
// before any plan.
#include "jobs/msJobRunner.h"
#include "model/msProject.h"
#include "search/msReplaceAll.h"
#include "search/msTextTools.h"

#include <gtest/gtest.h>

using namespace aq;

TEST(JobToken, AStopIsRefusedOncePastCommit) {
    TJobToken token;
    EXPECT_TRUE(token.CanCancel());
    token.Commit();
    EXPECT_FALSE(token.Cancel());
    EXPECT_FALSE(token.Cancelled());
    EXPECT_NO_THROW(token.CheckCancel());

    // A stop asked for before the point of no return stops the job there.
    TJobToken early;
    EXPECT_TRUE(early.Cancel());
    EXPECT_THROW(early.Commit(), EJobCancelled);
    EXPECT_THROW(early.CheckCancel(), EJobCancelled);
}

TEST(JobToken, ProgressAndWordsReadBack) {
    TJobToken token;
    token.Report(3, 8);
    token.Say("Making a snapshot before replacing...");
    const TJobProgress p = token.Progress();
    EXPECT_EQ(p.Done, 3);
    EXPECT_EQ(p.Total, 8);
    EXPECT_EQ(p.Text, "Making a snapshot before replacing...");
}

TEST(InlineJobs, TheContinuationHearsTheFailure) {
    TInlineJobs jobs;
    std::string heard;
    jobs.Start(
        {"Working...", false, true}, [](TJobToken&) { throw std::runtime_error("no room"); },
        [&](std::exception_ptr failure) {
            try {
                RethrowFailure(failure);
            } catch (const std::exception& e) {
                heard = e.what();
            }
        });
    EXPECT_EQ(heard, "no room");
}

namespace {
// Chapter One (a: doubled spaces, notes; b) and a research note with a picture's place.
struct TBook {
    TMsProject P;
    TMsNode *One, *A, *B, *Note;
    TBook() {
        P.SetTitle("Dusk");
        One = P.AddChapter("One", -1);
        A = One->AddScene("a", -1);
        B = One->AddScene("b", -1);
        A->SetText("It was  late.  ");
        A->SetNotes("notes  stay");
        B->SetText("Quite  so.");
        B->SetIncludeInExport(false);
        Note = P.AddNote("N", -1, nullptr);
        Note->SetText("a note");
    }
};
} // namespace

TEST(CopyForReading, HoldsTheBookAsItStandsAndNothingAfter) {
    TBook b;
    const std::unique_ptr<TMsProject> copy = b.P.CopyForReading();
    EXPECT_EQ(copy->StructureXml(), b.P.StructureXml());
    const TMsNode* a = copy->FindById(b.A->Id());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Text(), "It was  late.  ");
    EXPECT_EQ(a->Notes(), "notes  stay");
    EXPECT_FALSE(copy->FindById(b.B->Id())->IncludeInExport());
    EXPECT_EQ(copy->FindById(b.Note->Id())->Text(), "a note");
    // The writer goes on; the copy does not.
    b.A->SetText("Changed.");
    b.One->AddScene("c", -1);
    EXPECT_EQ(a->Text(), "It was  late.  ");
    EXPECT_EQ(copy->GetChapter(0)->GetChildCount(), 2);
}

TEST(TidyInSteps, ATextTypedOnMeanwhileIsLeftAsTheWriterHasIt) {
    TBook b;
    const std::vector<TTidyChange> plan = PlanTidy(ScopeTexts(b.P, b.One), {true, true, true});
    ASSERT_EQ(plan.size(), 2u);
    b.B->SetText("Quite  so, and more.");
    EXPECT_EQ(ApplyTidy(b.P, plan), 2); // a's places only
    EXPECT_EQ(b.A->Text(), "It was late.");
    EXPECT_EQ(b.A->Notes(), "notes  stay");
    EXPECT_EQ(b.B->Text(), "Quite  so, and more.");
    b.P.DeleteNode(b.A);
    EXPECT_EQ(ApplyTidy(b.P, plan), 0); // an item gone is no fault
}

TEST(TidyInSteps, AStopAskedForEndsThePlanBeforeAnythingIsWritten) {
    TBook b;
    TJobToken token;
    token.Cancel();
    EXPECT_THROW(PlanTidy(ScopeTexts(b.P, b.One), {true, true, true}, &token), EJobCancelled);
    EXPECT_EQ(b.A->Text(), "It was  late.  ");
}

TEST(ReplaceAllSnapshot, TheRuleFromHitsMatchesTheRuleFromThePlan) {
    TBook b;
    const struct {
        const char* Find;
        bool Needed;
    } cases[] = {{"late", false}, {"  ", true}, {"nothing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Find);
        const std::vector<TMsNode*> nodes{b.A, b.B};
        EXPECT_EQ(ReplaceNeedsSnapshot(SearchNodes(nodes, c.Find, 0)), c.Needed);
        EXPECT_EQ(ReplaceNeedsSnapshot(PlanReplaceAll(nodes, c.Find, "x", 0)), c.Needed);
    }
}

TEST(ReplaceAllSnapshot, AStopAskedForComesBeforeTheSnapshot) {
    TBook b;
    TJobToken token;
    token.Cancel();
    int snapshots = 0;
    EXPECT_THROW(PrepareReplaceAll(
                     CopyItemTexts({b.A, b.B}), "  ", " ", 0,
                     [&] {
                         ++snapshots;
                         return TBackupOutcome{};
                     },
                     &token),
                 EJobCancelled);
    EXPECT_EQ(snapshots, 0);
}
