// aqtool export as a writer or a script calls it: the book's own settings and
// ticks, the options that add to them, and the reasons for failing.
#include "PictureFiles.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "model/msPaths.h"
#include "model/msProject.h"

using namespace aq;

namespace {

// A book from the draft fixture: a part, chapters with scenes and breaks.
std::string MakeBook(const TScratchDir& scratch) {
    const std::string book = scratch / "Novel.aqproj";
    // import-text turns the draft fixture into a book titled Storm by Ann; the later tests look
    // for these two in headers and EPUB metadata. A failure here is recorded, but the path is
    // returned anyway.
    const TRun made = RunAqtool({"import-text", book, std::string(AQ_FIXTURES) + "/drafts/draft.txt",
                                 "--title", "Storm", "--author", "Ann"});
    EXPECT_EQ(made.Code, 0) << made.Err;
    return book;
}

std::string Part(const std::string& docx, const std::string& entry) {
    // unzip -p writes one entry of the .docx or .epub to stdout, so the test reads the XML without
    // unpacking it to disk; a missing entry fails the calling test along with unzip's error.
    const TRun run = RunProgram("unzip", {"-p", docx, entry});
    EXPECT_EQ(run.Code, 0) << entry << ": " << run.Err;
    return run.Out;
}

bool Has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

TEST(AqtoolExport, WritesTheBooksSettingsAndTheOptionsAddToThem) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    const std::string plain = scratch / "plain.docx";
    const TRun run = RunAqtool({"export", book, plain});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, plain + "\n");
    const std::string document = Part(plain, "word/document.xml");
    // Page sizes are in twentieths of a point: 11906 by 16838 is A4, and 12240 by 15840 below is
    // US letter.
    EXPECT_TRUE(Has(document, "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>")) << "A4 unless asked";
    EXPECT_FALSE(Has(document, "<w:titlePg/>"));
    EXPECT_TRUE(Has(Part(plain, "word/header1.xml"), ">Ann / Storm / <"));

    const std::string dressed = scratch / "dressed.docx";
    ASSERT_EQ(RunAqtool({"export", book, dressed, "--paper", "letter", "--title-page"}).Code, 0);
    const std::string withTitle = Part(dressed, "word/document.xml");
    EXPECT_TRUE(Has(withTitle, "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"));
    EXPECT_TRUE(Has(withTitle, "<w:titlePg/>"));
    // "Approx. " comes with the title page here, and the notes document, which never has one, is
    // expected to lack it.
    EXPECT_TRUE(Has(withTitle, "Approx. "));

    // The book's own title-page setting counts without the option.
    {
        TMsProject project;
        project.LoadFromFolder(book);
        // The title page is set and the last chapter unticked in the book itself and then saved,
        // so the next export has to honour both without any option.
        project.SetTitlePage(true);
        project.GetChapter(project.GetChapterCount() - 1)->SetIncludeInExport(false);
        project.Save();
    }
    const std::string fromBook = scratch / "from-book.docx";
    ASSERT_EQ(RunAqtool({"export", book, fromBook}).Code, 0);
    const std::string bookDocument = Part(fromBook, "word/document.xml");
    EXPECT_TRUE(Has(bookDocument, "<w:titlePg/>"));
    // Both pgSz elements are the same length and both documents have a title page, so only the
    // unticked chapter can make this one shorter.
    EXPECT_LT(bookDocument.size(), withTitle.size()) << "the left-out chapter is not written";
}

TEST(AqtoolExport, RefusesWithoutAChapterAndLeavesNothingHalfWritten) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    {
        TMsProject project;
        project.LoadFromFolder(book);
        for (int i = 0; i < project.GetChapterCount(); ++i)
            if (project.GetChapter(i)->Kind() == nkChapter) project.GetChapter(i)->SetIncludeInExport(false);
        project.Save();
    }
    const std::string out = scratch / "out.docx";
    const TRun none = RunAqtool({"export", book, out});
    EXPECT_EQ(none.Code, 1);
    EXPECT_EQ(none.Err, "aqtool export: Tick at least one chapter.\n");
    // The refusal must not leave even an empty out.docx behind.
    EXPECT_FALSE(PathExists(out));

    // A book that does not exist also fails with code 1 and does not create the target.
    const TRun missingBook = RunAqtool({"export", scratch / "Nowhere.aqproj", out});
    EXPECT_EQ(missingBook.Code, 1);
    EXPECT_FALSE(PathExists(out));
}

TEST(AqtoolExport, FailsPlainlyOnAnUnwritableTarget) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    const TRun run = RunAqtool({"export", book, scratch / "no-such-folder/out.docx"});
    EXPECT_EQ(run.Code, 1);
    // rfind with position 0 can only match at the start, so comparing its result with 0 tests that
    // the message begins with this text.
    EXPECT_EQ(run.Err.rfind("aqtool export: Unable to create file ", 0), 0u) << run.Err;
    // The missing folder is not created, and only the book is left in the scratch folder.
    EXPECT_EQ(ListDir(scratch.Path()), (std::vector<std::string>{"Novel.aqproj"}));
}

TEST(AqtoolExport, APdfWhenTheNameEndsInPdf) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    // The extension is matched without regard to case.
    for (const std::string name : {"out.pdf", "LOUD.PDF"}) {
        const TRun run = RunAqtool({"export", book, scratch / name, "--paper", "letter"});
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Out, scratch / name + "\n");
        EXPECT_EQ(ReadAll(scratch / name).substr(0, 5), "%PDF-") << name;
    }
    const TRun failed = RunAqtool({"export", book, scratch / "no-such-folder/out.pdf"});
    EXPECT_EQ(failed.Code, 1);
    EXPECT_EQ(failed.Err.rfind("aqtool export: Unable to create file ", 0), 0u) << failed.Err;
    // The failed PDF export leaves no file of its own; only the two good PDFs and the book are
    // there.
    EXPECT_EQ(ListDir(scratch.Path()), (std::vector<std::string>{"LOUD.PDF", "Novel.aqproj", "out.pdf"}));
}

TEST(AqtoolExport, AnEpubWhenTheNameEndsInEpubInTheWritersSpellingLanguage) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    const std::vector<std::string> user = {"HOME=" + scratch / "home",
                                           "XDG_CONFIG_HOME=" + scratch / "config"};
    // The writer's settings are read from XDG_CONFIG_HOME's Alderquill/Settings.ini; en_GB there
    // becomes en-GB in the EPUB's dc:language.
    WriteAll(scratch / "config/Alderquill/Settings.ini", "[Writing]\nSpellingLanguage=en_GB\n");
    for (const std::string name : {"out.epub", "LOUD.EPUB"}) {
        const TRun run = RunAqtool({"export", book, scratch / name, "--colours"}, "/dev/null", user);
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Out, scratch / name + "\n");
        EXPECT_EQ(Part(scratch / name, "mimetype"), "application/epub+zip") << name;
        const std::string opf = Part(scratch / name, "OEBPS/content.opf");
        EXPECT_TRUE(Has(opf, "<dc:title>Storm</dc:title>\n<dc:creator>Ann</dc:creator>\n"
                             "<dc:language>en-GB</dc:language>"))
            << opf;
        EXPECT_TRUE(Has(Part(scratch / name, "OEBPS/style.css"), "span.red"))
            << "--colours adds to the book's";
    }
    // config shows up in the listing only because WriteAll made it for the settings file.
    EXPECT_EQ(ListDir(scratch.Path()),
              (std::vector<std::string>{"LOUD.EPUB", "Novel.aqproj", "config", "out.epub"}));

    // Without a spelling language of the writer's own, the book is English.
    const std::string notes = scratch / "notes.epub";
    // XDG_CONFIG_HOME points at a folder that does not exist, so there are no settings and the
    // language falls back to en; --notes adds "(notes)" to the title.
    const TRun plain = RunAqtool({"export", book, notes, "--notes"}, "/dev/null",
                                 {"HOME=" + scratch / "home", "XDG_CONFIG_HOME=" + scratch / "nothing"});
    ASSERT_EQ(plain.Code, 0) << plain.Err;
    const std::string opf = Part(notes, "OEBPS/content.opf");
    EXPECT_TRUE(Has(opf, "<dc:title>Storm (notes)</dc:title>")) << opf;
    EXPECT_TRUE(Has(opf, "<dc:language>en</dc:language>")) << opf;
}

TEST(AqtoolExport, RefusesANameItHasNoWriterFor) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    // None of these ends in a known extension: .txt, no extension, a suffix after .docx, a
    // trailing slash, and .Pdfx, which only begins like .pdf.
    for (const std::string name : {"out.txt", "out", "out.docx.bak", "out.epub/", "Chapter.Pdfx"}) {
        const TRun run = RunAqtool({"export", book, scratch / name});
        EXPECT_EQ(run.Code, 2) << name;
        EXPECT_EQ(run.Err.rfind("aqtool export: the document's name must end in .docx, .pdf or .epub\n"
                                "usage: aqtool export BOOK OUT.docx|OUT.pdf|OUT.epub ",
                                0),
                  0u)
            << run.Err;
    }
    // The name is judged before the book is read.
    const TRun missing = RunAqtool({"export", scratch / "Nowhere.aqproj", scratch / "out.odt"});
    EXPECT_EQ(missing.Code, 2) << missing.Err;
    EXPECT_EQ(ListDir(scratch.Path()), (std::vector<std::string>{"Novel.aqproj"}));
}

// A damaged picture makes the image libraries complain; aqtool says only, in
// its own words, which pictures were left out, and still makes the document.
TEST(AqtoolExport, DamagedPicturesAreNamedAndNothingElseIsPrinted) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    // Each format first exports cleanly with nothing on stderr, so the stderr lines expected later
    // come from the damaged pictures alone.
    for (const std::string name : {"good.docx", "good.pdf", "good.epub"}) {
        const TRun run = RunAqtool({"export", book, scratch / name});
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "") << name;
    }
    {
        TMsProject project;
        project.LoadFromFolder(book);
        TMsNode* chapter = project.GetChapter(1);
        for (const std::string& picture : WriteDamagedPictures(scratch.Path()))
            project.AddPicture(ExtractFileName(picture), picture, -1, chapter);
        project.Save();
    }
    for (const std::string name : {"out.docx", "out.pdf", "out.epub"}) {
        const TRun run = RunAqtool({"export", book, scratch / name});
        EXPECT_EQ(run.Code, 0) << name;
        EXPECT_EQ(run.Out, scratch / name + "\n");
        // stderr must be exactly these three lines for every format, so no message from the image
        // libraries may get through.
        EXPECT_EQ(run.Err, "aqtool export: The picture \"bad.png\" could not be read and was left out.\n"
                           "aqtool export: The picture \"bad.tif\" could not be read and was left out.\n"
                           "aqtool export: The picture \"bad.jpg\" could not be read and was left out.\n")
            << name;
    }
}

TEST(AqtoolExport, NotesMakeTheNotesDocumentInEitherFormat) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    {
        TMsProject project;
        project.LoadFromFolder(book);
        TMsNode* first = project.GetChapter(1); // after the part
        ASSERT_EQ(first->Kind(), nkChapter);
        first->SetTitle("First & *only*");
        first->SetNotes("Chapter note with *style*.");
        first->GetChild(0)->SetNotes("Scene note.");
        project.Save();
    }
    const std::string notes = scratch / "notes.docx";
    const TRun run = RunAqtool({"export", book, notes, "--notes", "--title-page"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, notes + "\n");
    const std::string document = Part(notes, "word/document.xml");
    // The & is escaped as &amp; and the asterisks stay as typed, so the title appears in the notes
    // document as written.
    EXPECT_TRUE(Has(document, ">First &amp; *only*<")) << "the title as written";
    EXPECT_TRUE(Has(document, ">Scene note.<"));
    // The notes document ignores --title-page.
    EXPECT_FALSE(Has(document, "<w:titlePg/>")) << "never a title page";
    EXPECT_FALSE(Has(document, "Approx. "));
    // The notes document's header uses the title with "(notes)" added.
    EXPECT_TRUE(Has(Part(notes, "word/header1.xml"), ">Ann / Storm (notes) / <"));

    const TRun pdf = RunAqtool({"export", book, scratch / "notes.pdf", "--notes"});
    ASSERT_EQ(pdf.Code, 0) << pdf.Err;
    EXPECT_EQ(ReadAll(scratch / "notes.pdf").substr(0, 5), "%PDF-");
}

TEST(AqtoolExport, UsageMistakesExitWith2) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    // The cases are a missing output name, an unknown paper size, an unknown option, and --paper
    // with no value; each exits 2 with the usage line.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"export", book},
             {"export", book, scratch / "a.docx", "--paper", "a3"},
             {"export", book, scratch / "a.docx", "--landscape"},
             {"export", book, scratch / "a.docx", "--paper"},
         }) {
        const TRun run = RunAqtool(words);
        EXPECT_EQ(run.Code, 2) << words.back();
        EXPECT_NE(run.Err.find("usage: aqtool export BOOK OUT.docx"), std::string::npos) << run.Err;
    }
    // No usage mistake gets as far as writing a.docx.
    EXPECT_FALSE(PathExists(scratch / "a.docx"));
}

} // namespace
