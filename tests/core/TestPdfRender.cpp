// The PDF on disk: what a finished export holds, what a failed or cancelled
// one leaves behind, and the document-information update appended to Qt's
// file. (Independent readers check the PDFs in tests/interop.)
#include "export/msExportFiles.h"
#include "export/msPdf.h"
#include "export/msPdfUpdate.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"

#include "PdfTestFonts.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A chapter with two scenes, the same picture twice between them.
struct TPdfBook {
    TScratchDir Scratch;
    TMsProject Project;
    std::string Out = Scratch / "out.pdf";
    TMsDocxOptions Options;

    TPdfBook() {
        Project.SetTitle("Storm");
        Project.SetAuthor("Ann \xC3\x85uthor");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(QString::fromStdString(Scratch / "map.png")));
        Project.SaveAs(Scratch / "Storm.aqproj"); // pictures are copied into a saved book
        TMsNode* chapter = Project.AddChapter("One", -1);
        chapter->AddScene("a", -1)->SetText("It was a *dark* and **stormy** night.\nThe wind\x01 howled.");
        Project.AddPicture("Map", Scratch / "map.png", -1, chapter);
        Project.AddPicture("Map again", Scratch / "map.png", -1, chapter);
        chapter->AddScene("b", -1)->SetText("Morning.");
        Project.Save();
        Options.FontName = "Liberation Serif";
    }
    void Export(const TExportProgress& progress = {}) {
        ExportPdf(Project, Out, Options, progress, {PinnedSerifFolder()});
    }
};

} // namespace

TEST(PdfExport, AFinishedPdfWithTheBooksInformation) {
    TPdfBook book;
    std::vector<int> seen;
    book.Export([&](int done, int total) {
        EXPECT_EQ(total, 100);
        if (!seen.empty()) {
            EXPECT_GE(done, seen.back());
        }
        seen.push_back(done);
        return true;
    });
    EXPECT_EQ(seen.back(), 100);
    const std::string pdf = ReadAll(book.Out);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    EXPECT_FALSE(PathExists(book.Out + ".part"));
    // The update after Qt's own end: the book's title and author, our name.
    const size_t update = pdf.rfind("%%EOF", pdf.size() - 7);
    ASSERT_NE(update, std::string::npos);
    const std::string appended = pdf.substr(update);
    EXPECT_EQ(Count(appended, "/Title " + PdfTextString("Storm")), 1u);
    EXPECT_EQ(Count(appended, "/Author " + PdfTextString("Ann \xC3\x85uthor")), 1u);
    EXPECT_EQ(Count(appended, "/Producer " + PdfTextString("Alderquill")), 1u);
    EXPECT_EQ(Count(appended, "/Prev "), 1u);
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 2u) << "each picture has a file of its own";

    // A file placed twice is embedded once; the PDF itself is made new.
    TPdfWriter writer(book.Options, {PinnedSerifFolder()});
    ASSERT_TRUE(writer.LoadFonts("Liberation Serif"));
    writer.Picture(book.Scratch / "map.png", "");
    writer.Para(pkNormal, 0, "Between.");
    writer.Picture(book.Scratch / "map.png", "");
    writer.Render(book.Scratch / "twice.pdf", "", "");
    EXPECT_EQ(Count(ReadAll(book.Scratch / "twice.pdf"), "/Subtype /Image"), 1u);
}

TEST(PdfExport, FailedOrCancelledExportLeavesTheOldPdf) {
    TPdfBook book;
    WriteAll(book.Out, "the earlier PDF");
    for (TFileFaultOp op : {ffRename, ffFsync}) {
        InjectFileFault(op, EIO, 1, 0, "out.pdf");
        EXPECT_THROW(book.Export(), EFileError) << op;
        ClearFileFaults();
        EXPECT_EQ(ReadAll(book.Out), "the earlier PDF") << op;
        EXPECT_FALSE(PathExists(book.Out + ".part")) << op;
    }
    for (int stopAt : {0, 15, 50, 97}) {
        EXPECT_THROW(book.Export([&](int done, int) { return done < stopAt; }), EMsExportCancelled) << stopAt;
        EXPECT_EQ(ReadAll(book.Out), "the earlier PDF") << stopAt;
        EXPECT_FALSE(PathExists(book.Out + ".part")) << stopAt;
    }

    TScratchDir noFonts;
    try {
        ExportPdf(book.Project, book.Out, book.Options, {}, {noFonts.Path()});
        ADD_FAILURE() << "made a PDF without fonts";
    } catch (const EMsExport& e) {
        EXPECT_STREQ(e.what(), "No font could be found to make the PDF with.");
    }
    EXPECT_EQ(ReadAll(book.Out), "the earlier PDF");
    EXPECT_FALSE(PathExists(book.Out + ".part"));
    EXPECT_THROW(ExportPdf(book.Project, book.Scratch / "no-such-folder/out.pdf", book.Options, {},
                           {PinnedSerifFolder()}),
                 EFCreateError);
}

TEST(PdfExport, NeverWritesThroughALinkAtThePartName) {
    TPdfBook book;
    WriteAll(book.Scratch / "victim.txt", "keep me");
    ASSERT_EQ(::symlink((book.Scratch / "victim.txt").c_str(), (book.Out + ".part").c_str()), 0);
    book.Export();
    EXPECT_EQ(ReadAll(book.Scratch / "victim.txt"), "keep me");
    EXPECT_EQ(ReadAll(book.Out).substr(0, 5), "%PDF-");
    EXPECT_FALSE(PathExists(book.Out + ".part"));
}

TEST(PdfUpdate, RefusesAFileWhoseEndIsNotAsExpected) {
    TPdfBook book;
    book.Export();
    const std::string ours = ReadAll(book.Out);
    const std::string pdf = ours.substr(0, ours.find("%%EOF") + 5); // as Qt wrote it
    const size_t startxref = pdf.rfind("startxref");
    const std::string cases[] = {
        "",
        "%PDF-1.4\n%%EOF\n",
        pdf.substr(0, startxref),                                     // cut before its end
        pdf.substr(0, startxref) + "startxref\n7\n%%EOF\n",           // pointing at no table
        pdf.substr(0, startxref) + "startxref\n99999999999\n%%EOF\n", // or past the end
        "%PDF-1.4\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref\n9\n%%EOF", // no /Root
        "%PDF-1.4\nxref\n0 9\n0000000000 65535 f \ntrailer\n<< /Size 1 /Root 1 0 R >>\nstartxref\n9\n%%EOF",
    };
    for (const std::string& bad : cases)
        EXPECT_THROW(PdfInfoUpdate(bad, "T", "A", 0), EMsExport) << bad.size();
    // An update's own end reads as well as Qt's.
    EXPECT_NO_THROW(PdfInfoUpdate(ours, "Second", "A", 0));
}

TEST(PdfUpdate, TextStringsAreUtf16WithItsMark) {
    EXPECT_EQ(PdfTextString(""), "<FEFF>");
    EXPECT_EQ(PdfTextString("Ann"), "<FEFF0041006E006E>");
    EXPECT_EQ(PdfTextString("\xC3\x85 \xF0\x9F\x98\x80"), "<FEFF00C50020D83DDE00>");
    EXPECT_EQ(PdfTextString("a\x01\xFF)"), "<FEFF0061FFFD0029>"); // nothing can end the string early
}
