// The corpus novel through Word and back as a writer would send it: made into a
// book from its draft, exported by aqtool export, imported by aqtool
// import-docx. The chapters, their scenes and their words come back, and every
// italic word is still italic.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "markup/msMarkup.h"
#include "model/msProject.h"
#include "model/msText.h"

using namespace aq;

namespace {

struct TShape {
    std::vector<int> ScenesPerChapter;
    std::vector<int32_t> WordsPerScene;
    std::vector<std::string> Italics; // every italic run's text, in book order
};

TShape ShapeOf(const TMsProject& book) {
    TShape shape;
    for (int c = 0; c < book.GetChapterCount(); ++c) {
        const TMsNode* chapter = book.GetChapter(c);
        shape.ScenesPerChapter.push_back(chapter->GetChildCount());
        for (int s = 0; s < chapter->GetChildCount(); ++s) {
            const std::string& text = chapter->GetChild(s)->Text();
            shape.WordsPerScene.push_back(CountWords(text));
            for (const TFmtRun& run : ParseRuns(text))
                if (run.Fmt & 1) shape.Italics.push_back(Trim(run.Text));
        }
    }
    return shape;
}

TEST(RoundTripTest, TheCorpusNovelComesBackFromWordWhole) {
    TScratchDir scratch;
    const TRun made = RunAqtool({"import-text", scratch / "Pride.aqproj", AQ_CORPUS});
    ASSERT_EQ(made.Code, 0) << made.Err;
    const TRun exported = RunAqtool({"export", scratch / "Pride.aqproj", scratch / "Pride.docx"});
    ASSERT_EQ(exported.Code, 0) << exported.Err;
    const TRun imported = RunAqtool({"import-docx", scratch / "Pride.docx", scratch / "Again.aqproj"});
    ASSERT_EQ(imported.Code, 0) << imported.Err;

    TMsProject original, again;
    original.LoadFromFolder(scratch / "Pride.aqproj");
    again.LoadFromFolder(scratch / "Again.aqproj");
    const TShape before = ShapeOf(original), after = ShapeOf(again);
    ASSERT_GT(before.ScenesPerChapter.size(), 50u);
    ASSERT_GT(before.Italics.size(), 100u); // the novel writes its italics as _word_
    EXPECT_EQ(after.ScenesPerChapter, before.ScenesPerChapter);
    EXPECT_EQ(after.WordsPerScene, before.WordsPerScene);
    EXPECT_EQ(after.Italics, before.Italics);
}

} // namespace
