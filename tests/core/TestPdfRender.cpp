// The PDF on disk: what a finished export holds, what a failed or cancelled
// one leaves behind, and what its report says. (Independent readers check the
// PDFs in tests/interop.)
#include "export/msDocx.h"
#include "export/msExportFiles.h"
#include "export/msPdf.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"

#include "PdfTestFonts.h"
#include "PictureFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

using namespace aq;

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
    TMsNode* Chapter = nullptr;

    TPdfBook() {
        Project.SetTitle("Storm");
        Project.SetAuthor("Ann \xC3\x85uthor");
        WritePicture(Scratch / "map.png", 40, 30);
        Project.SaveAs(Scratch / "Storm.aqproj"); // pictures are copied into a saved book
        Chapter = Project.AddChapter("One", -1);
        Chapter->AddScene("a", -1)->SetText("It was a *dark* and **stormy** night.\nThe wind\x01 howled.");
        Project.AddPicture("Map", Scratch / "map.png", -1, Chapter);
        Project.AddPicture("Map again", Scratch / "map.png", -1, Chapter);
        Chapter->AddScene("b", -1)->SetText("Morning.");
        Project.Save();
        Options.FontName = "Liberation Serif";
    }
    TExportReport Export(const TExportProgress& progress = {}) {
        return ExportPdf(Project, Out, Options, progress, {PinnedSerifFolder()});
    }
};

} // namespace

TEST(PdfExport, AFinishedPdfWithEachPictureOnce) {
    TPdfBook book;
    std::vector<int> seen;
    const TExportReport report = book.Export([&](int done, int total) {
        EXPECT_EQ(total, 100);
        if (!seen.empty()) {
            EXPECT_GE(done, seen.back());
        }
        seen.push_back(done);
        return true;
    });
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(report.empty()) << report.front();
    const std::string pdf = ReadAll(book.Out);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    EXPECT_FALSE(PathExists(book.Out + ".part"));
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 2u) << "each picture item has a file of its own";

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

// A disk that fills up while cairo writes: the export fails with the reason,
// leaves no ".part" behind and the earlier PDF as it was.
TEST(PdfExport, AWriteThatFailsMidwayFailsTheExport) {
    TPdfBook book;
    WriteAll(book.Out, "the earlier PDF");
    PinnedSerifFolder(); // its fonts copied before files may no longer grow
    struct TFileSizeLimit {
        rlimit Before{};
        explicit TFileSizeLimit(rlim_t bytes) {
            ::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
            ::getrlimit(RLIMIT_FSIZE, &Before);
            rlimit limit = Before;
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~TFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &Before); }
    };
    try {
        const TFileSizeLimit limit(4096);
        book.Export();
        ADD_FAILURE() << "the export passed over a failed write";
    } catch (const EWriteError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Could not write \"" + book.Out + ".part\": " + std::strerror(EFBIG));
    }
    EXPECT_EQ(ReadAll(book.Out), "the earlier PDF");
    EXPECT_FALSE(PathExists(book.Out + ".part"));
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

// A damaged picture is left out of the Word document and of the PDF alike,
// and the report names it; a picture that is only missing is named too.
TEST(ExportReport, PicturesThatCannotBeReadAreNamed) {
    TPdfBook book;
    TMsNode* chapter = book.Project.AddChapter("Two", -1);
    const std::vector<std::string> damaged = WriteDamagedPictures(book.Scratch.Path());
    for (const std::string& picture : damaged)
        book.Project.AddPicture(ExtractFileName(picture), picture, -1, chapter);
    TMsNode* gone = book.Project.AddPicture("", book.Scratch / "map.png", -1, chapter);
    book.Project.Save();
    ::unlink(gone->ImageFile().c_str());
    const TExportReport expected = {
        "The picture \"bad.png\" could not be read and was left out.",
        "The picture \"bad.tif\" could not be read and was left out.",
        "The picture \"bad.jpg\" could not be read and was left out.",
        "The picture \"" + ExtractFileName(gone->ImageFile()) + "\" could not be read and was left out.",
    };
    EXPECT_EQ(book.Export(), expected);
    EXPECT_EQ(ExportDocx(book.Project, book.Scratch / "out.docx", book.Options), expected);
}

// Characters no installed font has print as the missing-glyph box; the report
// counts them for each item they are in.
TEST(ExportReport, CharactersWithoutAFontAreCountedByItem) {
    TPdfBook book;
    book.Project.SetTitle("Storm \xEE\x80\x80"); // U+E000, a private character: no font has it
    book.Options.TitlePage = true;
    book.Chapter->GetChild(0)->SetText("Two \xEE\x80\x80\xEE\x80\x81 of them.");
    book.Project.AddChapter("", -1)->SetText("And one \xF3\xB0\x80\x80 more."); // U+F0000
    const TExportReport expected = {
        "1 character on the title page could not be printed: no installed font has it.",
        "2 characters in \"One / a\" could not be printed: no installed font has them.",
        "1 character in \"(untitled)\" could not be printed: no installed font has it.",
    };
    EXPECT_EQ(book.Export(), expected);
}
