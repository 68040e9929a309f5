// A Word document made into a book: where chapters and parts are found, how
// scenes are cut, what goes to Unused Material, the new book's place and the
// report; and documents from other people that must be refused, clearly and
// without leaving anything behind.
#include "DocxTestFiles.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "import/msDocxImport.h"
#include "import/msDocxXml.h"
#include "markup/msParagraphMarks.h"
#include "model/msCombined.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"

#include <QByteArray>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A body paragraph as the reader gives it.
TDocPara Body(const std::string& text, bool centred = false) {
    TDocPara p;
    p.Plain = text;
    p.Markup = text;
    p.Centred = centred;
    return p;
}

TDocPara Heading(int level, const std::string& text) {
    TDocPara p = Body(text);
    p.Level = level;
    p.BoldMarkup = "**" + text + "**";
    return p;
}

TDocPara Rule() {
    TDocPara p;
    p.Rule = true;
    return p;
}

struct TBuilt {
    std::vector<std::string> Outline;
    TDocxImportStats Stats;
};

TBuilt Build(const TDocParas& paras, bool emptyLinesEndScenes = false) {
    TMsProject project;
    TDocxImportOptions options;
    options.EmptyLinesEndScenes = emptyLinesEndScenes;
    TBuilt built;
    BuildBook(paras, project, options, built.Stats);
    built.Outline = StoryOutline(project);
    return built;
}

using TLines = std::vector<std::string>;

TEST(DocxStructureTest, TitlesOfChaptersAndParts) {
    struct TCase {
        std::string Text;
        bool Chapter, Part;
    } cases[] = {
        {"Chapter 1", true, false},
        {"CHAPTER ONE", true, false},
        {"Chapters of my life", false, false},
        {"Prologue", true, false},
        {"Epilogue: Later", true, false},
        {"prologue and more", false, false},
        {"Chapter 3 " + std::string(60, 'x'), false, false},
        {"Part One", false, true},
        {"Part Two: The Return", false, true},
        {"PART 12", false, true},
        {"Part 3a", false, false},
        {"Part XIV", false, true},
        {"Part of the plan", false, false},
        {"Part  final", false, true},
        {"Part", false, false},
        {"Part 99999999999999999999999", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(IsChapterTitle(c.Text), c.Chapter);
        EXPECT_EQ(IsPartTitle(c.Text), c.Part);
    }
}

TEST(DocxStructureTest, ChaptersFromHeadings) {
    // Level-1 headings that are only parts leave the chapters to level 2.
    const TBuilt b =
        Build({Heading(1, "Part One"), Heading(2, "The Ball"), Body("Dancing."), Heading(1, "Part Two"),
               Body("Between."), Heading(2, "The Letter"), Heading(3, "Morning"), Body("Reading.")});
    EXPECT_EQ(b.Stats.FoundFrom, "Heading 2 paragraphs");
    EXPECT_EQ(b.Outline,
              (TLines{"part Part One", "chapter The Ball", "scene Scene 1 | <- Dancing.", "part Part Two",
                      "chapter The Letter", "scene Scene 1 | <- **Morning**\nReading.",
                      "scene After Part Two | <- Between."}));
    EXPECT_EQ(b.Stats.Parts, 2);
    EXPECT_EQ(b.Stats.Chapters, 2);
    EXPECT_EQ(b.Stats.Scenes, 2); // the piece after a part is not counted
    EXPECT_EQ(b.Stats.Paragraphs, 4);
}

TEST(DocxStructureTest, ChaptersFromWordsOrNone) {
    const TBuilt words = Build({Body("A Novel"), Body("Chapter 1"), Body("It began."),
                                Body("Chapters of my life"), Body("Chapter 3 " + std::string(60, 'x')),
                                Body("Part Two"), Body("Chapter 2"), Body("Ended.")});
    EXPECT_EQ(words.Stats.FoundFrom, "lines beginning \"Chapter\"");
    EXPECT_EQ(words.Outline,
              (TLines{"chapter Chapter 1",
                      "scene Scene 1 | <- It began.\nChapters of my life\nChapter 3 " + std::string(60, 'x'),
                      "part Part Two", "chapter Chapter 2", "scene Scene 1 | <- Ended.",
                      "scene Before the first chapter | <- A Novel"}));

    const TBuilt none =
        Build({Body("One."), Body("***"), Body("* * *"), Body("Two."), Rule(), Body("Three.")});
    EXPECT_EQ(none.Stats.FoundFrom, "none found: everything is in one chapter");
    EXPECT_EQ(none.Outline, (TLines{"chapter Chapter 1", "scene Scene 1 | <- One.", "scene Scene 2 | <- Two.",
                                    "scene Scene 3 | <- Three."}));
    EXPECT_EQ(none.Stats.Chapters, 1);
    EXPECT_EQ(none.Stats.Scenes, 3);
}

TEST(DocxStructureTest, EmptyParagraphsAndTheOption) {
    const TDocParas paras = {Heading(1, "One"), Body(""),  Body("a"), Body(""), Body(""),
                             Body(""),          Body("b"), Body(""),  Body("")};
    EXPECT_EQ(Build(paras, false).Outline, (TLines{"chapter One", "scene Scene 1 | <- a\n\n\n\nb"}));
    EXPECT_EQ(Build(paras, true).Outline,
              (TLines{"chapter One", "scene Scene 1 | <- a", "scene Scene 2 | <- b"}));
}

TEST(DocxStructureTest, LinesOfAScene) {
    TDocPara tangled = Body("ab");
    tangled.Tangled = true;
    TDocPara boldHeading = Heading(3, "Aside");
    boldHeading.BoldMarkup = "**Aside *now***"; // the reader's form, used as it is
    const TBuilt b = Build({Heading(1, "One"), Body("Centred", true), boldHeading, Heading(3, ""), tangled,
                            Body("after"), Body("\u2500\u2500\u2500")});
    EXPECT_EQ(b.Outline,
              (TLines{"chapter One", "scene Scene 1 | -> Centred <-\n<- **Aside *now***\nab\nafter\n"
                                     "\u2500\u2500\u2500"}));
    EXPECT_EQ(b.Stats.Tangled, 1);
    EXPECT_EQ(b.Stats.Paragraphs, 5);
}

// A divider line in the document ends the scene like a break: kept in the text,
// it would stop the chapter from being shown combined.
TEST(DocxStructureTest, ADividerLineEndsTheScene) {
    const std::string divider = DividerLine();
    const TBuilt b = Build({Heading(1, "One"), Body("first"), Body(divider), Body("second"),
                            Body(" " + divider + divider + " "), Body("third")});
    EXPECT_EQ(b.Outline, (TLines{"chapter One", "scene Scene 1 | <- first", "scene Scene 2 | <- second",
                                 "scene Scene 3 | <- third"}));

    TMsProject project;
    TDocxImportStats stats;
    BuildBook({Heading(1, "One"), Body("first"), Body(divider), Body("second")}, project, {}, stats);
    TCombinedView view;
    ASSERT_TRUE(view.Build(project.GetChapter(0)));
    EXPECT_EQ(view.ItemWithDivider(), nullptr);
    TStringArray parts;
    EXPECT_TRUE(view.Split(view.Text(), parts));
}

TEST(DocxStructureTest, TextBeforeTheFirstChapterIsOneScene) {
    const TBuilt b = Build({Body("Title"), Body("***"), Body("By Someone"), Rule(), Body("Dedication"),
                            Heading(1, "One"), Body("x")});
    EXPECT_EQ(b.Outline, (TLines{"chapter One", "scene Scene 1 | <- x",
                                 "scene Before the first chapter | <- Title\nBy Someone\nDedication"}));
}

// ---- whole documents -----------------------------------------------------------------

class DocxImportTest : public ::testing::Test {
protected:
    // Writes the parts as a .docx and imports it into Project.
    void Import(const TParts& parts, const std::string& name = "doc.docx", bool emptyLinesEndScenes = false) {
        const std::string path = Scratch / name;
        WriteZip(path, parts);
        TDocxImportOptions options;
        options.EmptyLinesEndScenes = emptyLinesEndScenes;
        ImportDocx(path, Project, options, Stats);
    }

    // The message of the refusal of importing the file at path.
    std::string Refusal(const std::string& path) {
        TMsProject project;
        TDocxImportStats stats;
        try {
            ImportDocx(path, project, {}, stats);
        } catch (const EMsImport& e) {
            EXPECT_EQ(project.GetChapterCount(), 0);
            return e.what();
        }
        return "(imported)";
    }
    std::string Refusal(const TParts& parts) {
        const std::string path = Scratch / "refused.docx";
        WriteZip(path, parts);
        return Refusal(path);
    }

    TScratchDir Scratch;
    TMsProject Project;
    TDocxImportStats Stats;
};

TEST_F(DocxImportTest, ADocumentBecomesABook) {
    TParts parts =
        DocxParts(P("My Novel", "Title") + P("Chapter One", "Heading1") +
                  "<w:p><w:r><w:t xml:space=\"preserve\">It was </w:t></w:r><w:r><w:rPr><w:i/></w:rPr>"
                  "<w:t>dark</w:t></w:r><w:r><w:t>.</w:t></w:r></w:p>" +
                  P("###") + P("Later.") + P("Chapter Two", "Heading1") + P("End."));
    parts.emplace_back("docProps/core.xml",
                       "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\"><dc:title> The Novel </dc:title>"
                       "<dc:creator>\n Jane Doe </dc:creator></cp:coreProperties>");
    Import(parts);
    EXPECT_EQ(StoryOutline(Project),
              (TLines{"chapter Chapter One", "scene Scene 1 | <- It was *dark*.", "scene Scene 2 | <- Later.",
                      "chapter Chapter Two", "scene Scene 1 | <- End.",
                      "scene Before the first chapter | <- My Novel"}));
    EXPECT_EQ(Stats.Title, "The Novel");
    EXPECT_EQ(Stats.Author, "Jane Doe");
    EXPECT_EQ(Project.Author(), "Jane Doe");
    EXPECT_EQ(Project.Title(), ""); // the document's title is reported, not applied
    EXPECT_EQ(Stats.FoundFrom, "Heading 1 paragraphs");
    EXPECT_EQ(Stats.Chapters, 2);
    EXPECT_EQ(Stats.Scenes, 3);
    EXPECT_EQ(Stats.Paragraphs, 4);
}

TEST_F(DocxImportTest, DamagedOptionalPartsAreNoReason) {
    TParts parts = {{"word/document.xml", DocumentXml(P("Chapter One", "Heading1") + P("x"))},
                    {"word/styles.xml", StylesXml({{"Heading1", "heading 1"}}) + "<oops"},
                    {"docProps/core.xml", "<cp:coreProperties><dc:creator>A</dc:creator>"}};
    Import(parts);
    // Without the styles the heading is a plain line, and chapters come from its words.
    EXPECT_EQ(Stats.FoundFrom, "lines beginning \"Chapter\"");
    EXPECT_EQ(Stats.Author, "");
    EXPECT_EQ(StoryOutline(Project), (TLines{"chapter Chapter One", "scene Scene 1 | <- x"}));
}

TEST_F(DocxImportTest, RefusesWhatIsNoWordDocument) {
    const std::string text = Scratch / "notes.docx";
    WriteAll(text, "Chapter 1\n\nThis is plain text.\n");
    EXPECT_EQ(Refusal(text).rfind("This file can't be read as a Word document (", 0), 0u) << Refusal(text);
    EXPECT_EQ(Refusal(Scratch / "missing.docx").rfind("Could not open \"", 0), 0u);
    EXPECT_EQ(Refusal(Scratch.Path()),
              "This file can't be read as a Word document (it is not a regular file)");

    const std::string missing = "This file is not a Word (.docx) document.";
    EXPECT_EQ(Refusal(TParts{{"word/styles.xml", StylesXml({})}}), missing);
    // Entries are found by their exact names only.
    EXPECT_EQ(Refusal(TParts{{"Word/Document.xml", DocumentXml(P("x"))}}), missing);
    EXPECT_EQ(Refusal(TParts{{"/word/document.xml", DocumentXml(P("x"))}}), missing);
    EXPECT_EQ(Refusal(TParts{{"x/../word/document.xml", DocumentXml(P("x"))}}), missing);

    EXPECT_EQ(Refusal(TParts{{"word/document.xml", "<w:document xmlns:w=\"w\"><w:other/></w:document>"}}),
              "This Word document has no text.");
    EXPECT_EQ(
        Refusal(TParts{{"word/document.xml", DocumentXml(P("x")).substr(0, 200)}}),
        "This file can't be read as a Word document (word/document.xml, line 2: the part ends too early)");
    EXPECT_EQ(Refusal(TParts{{"word/document.xml", DocumentXml("<w:p><w:r></w:p>")}})
                  .rfind("This file can't be read as a Word document (word/document.xml, line 2: ", 0),
              0u);
}

TEST_F(DocxImportTest, RefusesDamagedArchives) {
    const std::string good = WriteZip(Scratch / "good.docx", DocxParts(P("Chapter 1") + P("text")));
    // Cut short: the archive's directory is gone.
    WriteAll(Scratch / "cut.docx", good.substr(0, good.size() / 2));
    EXPECT_EQ(Refusal(Scratch / "cut.docx"),
              "This file can't be read as a Word document (Not a zip archive)");
    // One damaged byte in the compressed document: the inflater or the CRC notices.
    std::string damaged = good;
    const size_t at = damaged.find("word/document.xml") + std::strlen("word/document.xml") + 20;
    damaged[at] = char(damaged[at] ^ 0x55);
    WriteAll(Scratch / "damaged.docx", damaged);
    EXPECT_EQ(Refusal(Scratch / "damaged.docx")
                  .rfind("This file can't be read as a Word document (word/document.xml: ", 0),
              0u)
        << Refusal(Scratch / "damaged.docx");
}

TEST_F(DocxImportTest, RefusesDocumentTypeDeclarationsAndEntities) {
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>\n"
        "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>&d;&d;&d;&d;</w:t></w:r></w:p>"
        "</w:body></w:document>";
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
        "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>&x;</w:t></w:r></w:p>"
        "</w:body></w:document>";
    const std::string refused =
        "This file can't be read as a Word document (word/document.xml, line 2: it has a "
        "document type declaration, which Word documents never have)";
    EXPECT_EQ(Refusal(TParts{{"word/document.xml", laughs}}), refused);
    EXPECT_EQ(Refusal(TParts{{"word/document.xml", external}}), refused);
    // Without a declaration an entity is merely undeclared.
    EXPECT_EQ(Refusal(TParts{{"word/document.xml", DocumentXml(P("&x;"))}})
                  .rfind("This file can't be read as a Word document (word/document.xml, line 2: ", 0),
              0u);
    // The styles part is optional, but a declaration there is not obeyed either.
    TParts parts = DocxParts(P("Chapter One", "Heading1") + P("x"));
    parts[2].second =
        "<!DOCTYPE s [<!ENTITY h \"heading 1\">]><w:styles xmlns:w=\"w\"><w:style w:type=\"paragraph\" "
        "w:styleId=\"Heading1\"><w:name w:val=\"&h;\"/></w:style></w:styles>";
    Import(parts);
    EXPECT_EQ(Stats.FoundFrom, "lines beginning \"Chapter\"");
}

TEST_F(DocxImportTest, DeepNestingIsRefusedNotRecursedInto) {
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += open;
        xml += P("deep");
        for (int i = 0; i < depth; ++i)
            xml += close;
        return xml;
    };
    // Within the limit (the document, its body and the paragraph's own levels count too).
    Import({{"word/document.xml",
             DocumentXml(nested(120, "<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>"))}});
    EXPECT_EQ(StoryOutline(Project), (TLines{"chapter Chapter 1", "scene Scene 1 | <- deep"}));
    const std::string refused =
        "This file can't be read as a Word document (word/document.xml, line 2: its elements "
        "are nested more than 256 levels deep)";
    EXPECT_EQ(Refusal(TParts{{"word/document.xml", DocumentXml(nested(100000, "<w:tbl>", "</w:tbl>"))}}),
              refused);
    // Inside a paragraph, where the runs are walked.
    EXPECT_EQ(
        Refusal(TParts{{"word/document.xml",
                        DocumentXml("<w:p>" + nested(300, "<w:hyperlink>", "</w:hyperlink>") + "</w:p>")}}),
        refused);
}

TEST_F(DocxImportTest, ZipBombsAreStoppedAtTheLimit) {
    // 257 MiB of spaces inside the body: a few hundred kilobytes deflated.
    const std::string head = DocumentXml("").substr(0, DocumentXml("").find("<w:sectPr/>"));
    const uint64_t spaces = (257u << 20) - head.size();
    WriteAll(Scratch / "honest.docx", SpacesZip("word/document.xml", head, spaces, "</w:body></w:document>"));
    const std::string tooLarge = "This Word document is too large to import: its part \"word/document.xml\" "
                                 "unpacks to more than 256 MiB.";
    EXPECT_EQ(Refusal(Scratch / "honest.docx"), tooLarge);
    // The same archive claiming a small size: the inflated bytes are counted, and
    // no more than the limit is ever inflated.
    const TDocxPackage lying =
        TDocxPackage::OpenBytes(SpacesZip("word/document.xml", head, spaces, "</w:body></w:document>", 4096));
    TDocxPackage::TPart part = lying.Open("word/document.xml", MaxDocumentPartBytes);
    std::vector<char> buffer(1 << 20);
    try {
        while (part.Read(buffer.data(), buffer.size()) > 0) {
        }
        ADD_FAILURE() << "read to the end";
    } catch (const EMsImport& e) {
        EXPECT_EQ(e.what(), tooLarge);
        EXPECT_EQ(part.BytesRead(), MaxDocumentPartBytes + 1);
    }
    // Within the limit the hand-made archive reads whole: the refusal above is the count's.
    const TDocxPackage small =
        TDocxPackage::OpenBytes(SpacesZip("word/document.xml", head, 1000, "</w:body></w:document>"));
    EXPECT_EQ(small.ReadAll("word/document.xml", MaxDocumentPartBytes).size(), head.size() + 1000 + 22);

    // Any other part: 16 MiB, here read through the whole import.
    TParts parts = DocxParts(P("x"));
    std::swap(parts[0], parts[2]); // the styles first, where ClaimSize patches
    parts[0].second = "<w:styles xmlns:w=\"w\">" + std::string(17u << 20, ' ') + "</w:styles>";
    WriteAll(Scratch / "styles.docx", ClaimSize(WriteZip(Scratch / "styles.docx", parts), 100));
    EXPECT_EQ(Refusal(Scratch / "styles.docx"), "This Word document is too large to import: its part "
                                                "\"word/styles.xml\" unpacks to more than 16 MiB.");
}

TEST_F(DocxImportTest, RefusesFilesOverOneGibibyte) {
    const std::string path = Scratch / "huge.docx";
    WriteZip(path, DocxParts(P("x")));
    ASSERT_EQ(::truncate(path.c_str(), (off_t(1) << 30) + 1), 0); // sparse: no disk is used
    EXPECT_EQ(Refusal(path), "This file is too large to be a Word document: it is over 1 GiB.");
}

// The whole job runs on a worker thread, as the window runs it, and reports from there.
TEST_F(DocxImportTest, ProgressRisesToTheEndOnTheWorkersThread) {
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += (i % 100 == 0 ? P("Chapter " + std::to_string(i / 100 + 1)) : std::string()) +
                P("Paragraph number " + std::to_string(i) + ".");
    const std::string doc = Scratch / "long.docx";
    WriteZip(doc, DocxParts(body));
    std::vector<int> seen;
    std::vector<std::thread::id> threads;
    TImportedBook book;
    std::thread worker([&] {
        book =
            ImportDocxAsBook(doc, ImportedBookPath(doc), "long", {}, "Times New Roman", 12, [&](int percent) {
                seen.push_back(percent);
                threads.push_back(std::this_thread::get_id());
            });
    });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), workerId), long(threads.size()));
    EXPECT_EQ(book.Stats.Chapters, 30);
    EXPECT_TRUE(DirectoryExists(Scratch / "long.aqproj"));
}

// ---- the new book ----------------------------------------------------------------------

TEST_F(DocxImportTest, TheNewBookGoesBesideTheDocument) {
    const std::string doc = Scratch / " Novel .docx";
    WriteZip(doc, DocxParts(P("Chapter 1") + P("x")));
    EXPECT_EQ(ImportedBookName(doc), "Novel");
    EXPECT_EQ(ImportedBookPath(doc), Scratch / "Novel.aqproj");
    fs::create_directory(Scratch / "Novel.aqproj");
    EXPECT_EQ(ImportedBookPath(doc), Scratch / "Novel 2.aqproj");
    WriteAll(Scratch / "Novel 2.aqproj", "a file is in the way too");
    EXPECT_EQ(ImportedBookPath(doc), Scratch / "Novel 3.aqproj");
    EXPECT_EQ(ImportedBookPath("Novel.docx"), "Novel.aqproj");

    const TImportedBook book =
        ImportDocxAsBook(doc, ImportedBookPath(doc), ImportedBookName(doc), {}, "Georgia", 14);
    EXPECT_EQ(book.Path, Scratch / "Novel 3.aqproj");
    TMsProject saved;
    saved.LoadFromFolder(book.Path);
    EXPECT_EQ(saved.Title(), "Novel");
    EXPECT_EQ(saved.FontName(), "Georgia");
    EXPECT_EQ(saved.FontSize(), 14);
    EXPECT_EQ(StoryOutline(saved), (TLines{"chapter Chapter 1", "scene Scene 1 | <- x"}));
    EXPECT_TRUE(saved.Warnings().empty());
}

TEST_F(DocxImportTest, AFailedImportLeavesNothingBehind) {
    WriteZip(Scratch / "bad.docx", {{"word/document.xml", DocumentXml("<w:p>")}});
    const std::vector<std::string> before = ListDir(Scratch.Path());
    EXPECT_THROW(
        ImportDocxAsBook(Scratch / "bad.docx", Scratch / "bad.aqproj", "bad", {}, "Times New Roman", 12),
        EDocxDamaged);
    EXPECT_EQ(ListDir(Scratch.Path()), before);
}

TEST(DocxReportTest, SaysWhatWasFound) {
    TImportedBook book;
    book.Path = "/home/jo/Novel.aqproj";
    book.Stats.Chapters = 12;
    book.Stats.Scenes = 30;
    book.Stats.FoundFrom = "Heading 1 paragraphs";
    EXPECT_EQ(
        ImportReport("/home/jo/Novel.docx", book),
        "\"Novel.docx\" is now a book with 12 chapter(s) and 30 scene(s).\n\nChapters found from: Heading 1 "
        "paragraphs.\n\nThe book is saved as:\n/home/jo/Novel.aqproj");
    book.Stats.Parts = 2;
    book.Stats.Tangled = 3;
    book.HasUnused = true;
    EXPECT_EQ(
        ImportReport("/home/jo/Novel.docx", book),
        "\"Novel.docx\" is now a book with 12 chapter(s) and 30 scene(s). It is in 2 part(s).\n\nChapters "
        "found from: Heading 1 paragraphs.\n\nText that wasn't in a chapter (a title page, say) is in Unused "
        "Material.\n\nIn 3 paragraph(s) the italic or bold was too tangled to keep, so they are plain.\n\n"
        "The book is saved as:\n/home/jo/Novel.aqproj");
}

} // namespace
