// aqtool import-docx run as a user runs it: the book it leaves beside the
// document or at the path given, the report it prints, and its refusals.
#include "../core/DocxTestFiles.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "model/msProject.h"

namespace {

TEST(AqtoolImportDocxTest, MakesABookBesideTheDocumentAndReports) {
    TScratchDir scratch;
    const std::string doc = scratch / "My Novel.docx";
    WriteZip(doc, DocxParts(P("A Title Page") + P("Part One", "Heading1") + P("Chapter 1", "Heading2") +
                            P("a") + P("") + P("b") + P("Chapter 2", "Heading2") + P("c")));
    const TRun first = RunAqtool({"import-docx", doc});
    EXPECT_EQ(first.Code, 0) << first.Err;
    EXPECT_EQ(first.Err, "");
    EXPECT_EQ(first.Out,
              "\"My Novel.docx\" is now a book with 2 chapter(s) and 2 scene(s). It is in 1 part(s).\n\n"
              "Chapters found from: Heading 2 paragraphs.\n\nText that wasn't in a chapter (a title page, "
              "say) is in Unused Material.\n\nThe book is saved as:\n" +
                  scratch / "My Novel.aqproj\n");
    TMsProject book;
    book.LoadFromFolder(scratch / "My Novel.aqproj");
    EXPECT_EQ(book.Title(), "My Novel");
    ASSERT_EQ(book.GetChapterCount(), 3);
    EXPECT_EQ(book.GetChapter(1)->GetChild(0)->Text(), "<- a\n\nb");

    // Again: the first book is left alone, and empty paragraphs now end scenes.
    const TRun second = RunAqtool({"import-docx", doc, "--blank-lines"});
    EXPECT_EQ(second.Code, 0) << second.Err;
    EXPECT_NE(second.Out.find("2 chapter(s) and 3 scene(s)"), std::string::npos) << second.Out;
    EXPECT_NE(second.Out.find(scratch / "My Novel 2.aqproj\n"), std::string::npos);
    EXPECT_EQ(ListDir(scratch.Path()),
              (std::vector<std::string>{"My Novel 2.aqproj", "My Novel.aqproj", "My Novel.docx"}));
}

TEST(AqtoolImportDocxTest, WritesTheBookWhereItIsTold) {
    TScratchDir scratch;
    const std::string doc = scratch / "draft.docx";
    WriteZip(doc, DocxParts(P("Chapter 1") + P("x")));
    const TRun run = RunAqtool({"import-docx", doc, scratch / "Elsewhere"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Out.find("The book is saved as:\n" + scratch / "Elsewhere.aqproj\n"), std::string::npos);
    TMsProject book;
    book.LoadFromFolder(scratch / "Elsewhere.aqproj");
    EXPECT_EQ(book.Title(), "Elsewhere");

    const TRun taken = RunAqtool({"import-docx", doc, scratch / "Elsewhere"});
    EXPECT_EQ(taken.Code, 1);
    EXPECT_EQ(taken.Err, "aqtool import-docx: Something called \"Elsewhere.aqproj\" is already there. Please "
                         "choose another name.\n");
}

TEST(AqtoolImportDocxTest, RefusalsLeaveNothingBehind) {
    TScratchDir scratch;
    WriteAll(scratch / "letter.docx", "Dear reader,\n");
    WriteZip(scratch / "sheet.docx", {{"xl/workbook.xml", "<workbook/>"}});
    struct TCase {
        std::vector<std::string> Words;
        int Code;
        std::string Err;
    } cases[] = {
        {{"import-docx", scratch / "letter.docx"},
         1,
         "aqtool import-docx: This file can't be read as a Word document (Not a zip archive)\n"},
        {{"import-docx", scratch / "sheet.docx"},
         1,
         "aqtool import-docx: This file is not a Word (.docx) document.\n"},
        {{"import-docx"},
         2,
         "aqtool import-docx: missing argument\nusage: aqtool import-docx FILE.docx [PATH] "
         "[--blank-lines]\n"},
        {{"import-docx", scratch / "letter.docx", "--empty"},
         2,
         "aqtool import-docx: unknown option --empty\nusage: aqtool import-docx FILE.docx [PATH] "
         "[--blank-lines]\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Words.size());
        const TRun run = RunAqtool(c.Words);
        EXPECT_EQ(run.Code, c.Code);
        EXPECT_EQ(run.Err, c.Err);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(ListDir(scratch.Path()), (std::vector<std::string>{"letter.docx", "sheet.docx"}));
    }
}

} // namespace
