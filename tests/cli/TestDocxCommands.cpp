// aqtool import-docx run as a user runs it: the book it leaves beside the
// document or at the path given, the report it prints, and its refusals.
#include "../core/DocxTestFiles.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "model/msProject.h"

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace aq;

namespace {

struct TPeak {
    long Kilobytes = 0;
    int Code = -1;
};

// The peak resident memory of aqtool running these words, and how it ended.
// Measured in a process of our own whose only child is that aqtool, so that
// RUSAGE_CHILDREN holds aqtool's peak alone.
TPeak PeakOfAqtool(const std::vector<std::string>& words) {
    // A pipe carries the two numbers from the forked measuring process back to this one; if the
    // pipe cannot be made, the default TPeak of 0 kilobytes and code -1 is returned, which the
    // test's check that Kilobytes is above 0 then catches.
    int fds[2];
    if (::pipe(fds) != 0) return {};
    // The fork gives a process whose only child will be aqtool, so RUSAGE_CHILDREN there is not
    // mixed with the other aqtool runs this test process has waited for; pid 0 is that copy and a
    // negative pid is a failed fork.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The kernel counts the peak of the process that starts a program into
        // the program's own: hand back what this copy of the test holds.
        if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs);
            std::fclose(refs);
        }
        // RunAqtool returns aqtool's exit code, so aqtool has ended and been waited for by the
        // time getrusage reads the children's peak.
        const TRun run = RunAqtool(words);
        struct rusage usage {};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        // Both numbers go as longs in a single write, so the parent expects exactly two longs; a
        // short write makes the child exit 1 instead of 0.
        const long result[2] = {usage.ru_maxrss, run.Code};
        const bool written = ::write(fds[1], result, sizeof result) == ssize_t(sizeof result);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    // These defaults stand when the fork failed or the read came back short, and then the empty
    // TPeak is returned rather than half-read numbers.
    long result[2] = {0, -1};
    // The parent has already closed its own write end, so if the child ends without writing, read
    // sees end of file instead of waiting forever.
    const bool read = pid > 0 && ::read(fds[0], result, sizeof result) == ssize_t(sizeof result);
    ::close(fds[0]);
    // The measuring process is reaped so it does not linger; its exit status is not looked at,
    // because the pipe already carried what matters.
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return read ? TPeak{result[0], int(result[1])} : TPeak{};
}

// The corpus novel's paragraphs (blank lines between them, lines wrapped
// within) as the paragraphs of a document body.
std::string NovelBody() {
    // Runs of non-blank lines become one paragraph through P and blank lines end it; for example
    // "a\nb\n\nc" gives P("a b ") followed by P("c ").
    std::string body, paragraph;
    auto flush = [&] {
        // Skipping an empty paragraph means a blank first line, or several blank lines in a row,
        // add nothing to the body.
        if (!paragraph.empty()) body += P(paragraph);
        paragraph.clear();
    };
    const std::string novel = ReadAll(AQ_CORPUS);
    size_t start = 0;
    while (start < novel.size()) {
        size_t end = novel.find('\n', start);
        // A last line with no newline runs to the end of the text; start then passes the size, and
        // the loop ends.
        if (end == std::string::npos) end = novel.size();
        std::string line = novel.substr(start, end - start);
        start = end + 1;
        // A line holding only spaces and carriage returns counts as blank, so a corpus with CRLF
        // endings still splits into paragraphs.
        if (line.find_first_not_of(" \r") == std::string::npos) {
            flush();
            continue;
        }
        for (char c : line) {
            // The three characters that are special in XML are written as entities so the body
            // stays well-formed inside document.xml; any carriage return left in a line becomes a
            // space.
            if (c == '&')
                paragraph += "&amp;";
            else if (c == '<')
                paragraph += "&lt;";
            else if (c == '>')
                paragraph += "&gt;";
            else
                paragraph += c == '\r' ? ' ' : c;
        }
        // This space stands in for the line break, joining wrapped lines into one paragraph, so
        // every paragraph ends in a space.
        paragraph += ' ';
    }
    // When the file ends in text rather than a blank line, its last paragraph is still pending
    // here.
    flush();
    return body;
}

// With no PATH the book is named after the document and placed beside it; three top-level items
// load although the report counts two chapters, and Chapter 1's scene is at index 1.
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
    // Only the two books and the document are in the folder, so no working files are left behind.
    EXPECT_EQ(ListDir(scratch.Path()),
              (std::vector<std::string>{"My Novel 2.aqproj", "My Novel.aqproj", "My Novel.docx"}));
}

// After what was found, the report says what the book holds differently or
// not at all, and which chapter titles were shortened.
TEST(AqtoolImportDocxTest, ReportsWhatWasLeftOutOrShortened) {
    TScratchDir scratch;
    const std::string doc = scratch / "Notes.docx";
    // The expected report shows this heading cut to its first 60 characters, ending in "T".
    const std::string heading = "A Heading Far Too Long For Any Chapter Title In This Book, Truly";
    // A single paragraph carries a footnote reference, an endnote reference and a drawing, and a
    // one-cell table follows, so each line of the report appears once with a count of 1.
    TParts parts =
        DocxParts(P(heading, "Heading1") +
                  "<w:p><w:r><w:t>Text.</w:t></w:r><w:r><w:footnoteReference "
                  "w:id=\"1\"/></w:r><w:r><w:endnoteReference "
                  "w:id=\"1\"/></w:r><w:r><w:drawing><pic:pic xmlns:pic=\"p\"/></w:drawing></w:r></w:p>" +
                  "<w:tbl><w:tr><w:tc>" + P("cell") + "</w:tc></w:tr></w:tbl>");
    // Only the footnote is given text in a footnotes part; that text is what later lands in the
    // scene's notes.
    parts.emplace_back("word/footnotes.xml", "<w:footnotes xmlns:w=\"w\"><w:footnote w:id=\"1\"><w:p><w:r>"
                                             "<w:t>A note.</w:t></w:r></w:p></w:footnote></w:footnotes>");
    WriteZip(doc, parts);
    const TRun run = RunAqtool({"import-docx", doc});
    EXPECT_EQ(run.Code, 0) << run.Err;
    const std::string saved = "The book is saved as:\n" + scratch / "Notes.aqproj";
    ASSERT_NE(run.Out.find(saved), std::string::npos) << run.Out;
    // Everything after the saved path is compared whole, which fixes the order of the report's
    // lines and the blank lines between them.
    EXPECT_EQ(
        run.Out.substr(run.Out.find(saved) + saved.size()),
        "\n\n1 footnote(s) went into the notes of the scenes they were in.\n\n1 endnote(s) were left out."
        "\n\n1 picture(s) were left out.\n\n1 table(s) became plain paragraphs, one for each cell.\n\nThe "
        "chapter title \"A Heading Far Too Long For Any Chapter Title In This Book, T\" was shortened to "
        "fit; the whole heading is the first line of the chapter's notes.\n");
    TMsProject book;
    book.LoadFromFolder(scratch / "Notes.aqproj");
    EXPECT_EQ(book.GetChapter(0)->Notes(), heading);
    EXPECT_EQ(book.GetChapter(0)->GetChild(0)->Notes(), "Footnote 1: A note.");
}

// A PATH given without .aqproj gets the extension, and the book's title comes from that path's
// last name, not from the document's.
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

    // A taken PATH is refused with code 1; it is not numbered the way a book placed beside the
    // document is.
    const TRun taken = RunAqtool({"import-docx", doc, scratch / "Elsewhere"});
    EXPECT_EQ(taken.Code, 1);
    EXPECT_EQ(taken.Err, "aqtool import-docx: Something called \"Elsewhere.aqproj\" is already there. Please "
                         "choose another name.\n");
}

// Code 1 is for files that cannot be imported and code 2 for usage mistakes; in neither case is
// anything printed on stdout or left in the folder.
TEST(AqtoolImportDocxTest, RefusalsLeaveNothingBehind) {
    TScratchDir scratch;
    // letter.docx is plain text under a .docx name, and sheet.docx is a zip with no Word document
    // part, so each fails at a different step.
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
        // This is checked after every case, so a file left by any single refusal is caught.
        EXPECT_EQ(ListDir(scratch.Path()), (std::vector<std::string>{"letter.docx", "sheet.docx"}));
    }
}

// However a document's paragraphs come, aqtool's peak memory stays within
// three times the document's unpacked size and 64 MiB: documents like these
// took gigabytes when every paragraph was kept before the book was built.
TEST(AqtoolImportDocxTest, PeakMemoryStaysNearTheDocumentsSize) {
    // Under AddressSanitizer its own bookkeeping counts into the peak, so the bound would not
    // measure aqtool's own memory.
    if (AddressSanitized) GTEST_SKIP() << "memory is not measured under AddressSanitizer";
    TScratchDir scratch;
    const std::string part = "word/document.xml";
    // head is the document part up to its <w:sectPr/>, so the repeated units land inside the body
    // before the tail closes it.
    const std::string head = DocumentXml("").substr(0, DocumentXml("").find("<w:sectPr/>"));
    const std::string tail = "</w:body></w:document>";
    const std::string novel = NovelBody();
    struct TCase {
        const char* What;
        std::string Prefix, Unit;
        uint64_t Count;
        std::string Suffix;
        int Code;
    } cases[] = {
        {"16 MiB of empty paragraphs", head, "<w:p/>", (16u << 20) / 6, tail, 1},
        {"one italic run of 64 MB", head + "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>", "a", 64000000,
         "</w:t></w:r></w:p>" + tail, 1},
        {"the novel twenty times over", head, novel, 20, tail, 0},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string doc = scratch / "document.docx";
        WriteAll(doc, RepeatZip(part, c.Prefix, c.Unit, c.Count, c.Suffix));
        const TPeak peak = PeakOfAqtool({"import-docx", doc, scratch / ("Book " + std::to_string(++n))});
        EXPECT_EQ(peak.Code, c.Code);
        // unpacked is the size of document.xml itself; for the empty paragraphs it is about 16 MiB
        // plus head and tail, which gives a bound of about 48 + 64 = 112 MiB.
        const uint64_t unpacked = c.Prefix.size() + c.Unit.size() * c.Count + c.Suffix.size();
        EXPECT_GT(peak.Kilobytes, 0);
        // ru_maxrss is in kilobytes, so it is multiplied by 1024 before it is compared in bytes.
        EXPECT_LE(uint64_t(peak.Kilobytes) * 1024, 3 * unpacked + (64u << 20))
            << peak.Kilobytes / 1024 << " MiB at the peak for " << unpacked / (1 << 20) << " MiB unpacked";
    }
}

} // namespace
