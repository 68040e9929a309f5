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
#include "model/msPaths.h"
#include "model/msProject.h"

#include <QByteArray>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace aq;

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

// The combined view's divider line never reaches the book: alone on a line (or
// repeated, with spaces) it ends the scene like a break; inside a line it is cut
// one short. Kept, it would stop the chapter from being shown combined.
TEST(DocxStructureTest, NoDividerLineReachesTheBook) {
    const std::string divider = DividerLine();
    std::string short29;
    for (int i = 0; i < 29; ++i)
        short29 += "\u2500";
    TPartXml xml("word/document.xml",
                 QByteArray::fromStdString(DocumentXml(P("Chapter 1") + P("first") + P(divider) +
                                                       P("second") + P(" " + divider + divider + " ") +
                                                       P("See: " + divider + divider + " and") +
                                                       P("third " + short29) + P("\u2500\u2500\u2500"))));
    TMsProject project;
    TDocxImportStats stats;
    BuildBook(ReadBodyParagraphs(xml, {}), project, {}, stats);
    EXPECT_EQ(
        StoryOutline(project),
        (TLines{"chapter Chapter 1", "scene Scene 1 | <- first", "scene Scene 2 | <- second",
                "scene Scene 3 | <- See: " + short29 + " and\nthird " + short29 + "\n\u2500\u2500\u2500"}));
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

// Documents made to exhaust the machine, each a few hundred kilobytes: every one
// is refused with a message naming the limit it broke, and nothing is written.
TEST_F(DocxImportTest, HostileDocumentsAreRefusedAtTheirLimits) {
    const std::string head = DocumentXml("").substr(0, DocumentXml("").find("<w:sectPr/>"));
    const std::string tail = "</w:body></w:document>";
    const std::string part = "word/document.xml";
    std::string attributes;
    for (int i = 0; i < 200000; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    // Two letters that share no format: markers close and open around each.
    const std::string clashing =
        "<w:r><w:rPr><w:color w:val=\"FF0000\"/><w:highlight w:val=\"yellow\"/></w:rPr>"
        "<w:t>a</w:t></w:r><w:r><w:rPr><w:color w:val=\"0070C0\"/>"
        "<w:highlight w:val=\"green\"/></w:rPr><w:t>b</w:t></w:r>";
    const std::string tooLarge = "This Word document is too large to import: ";
    struct TCase {
        const char* What;
        std::string Zip;
        std::string Refusal;
    } cases[] = {
        {"an element with 200,000 attributes",
         RepeatZip(part, head + "<w:p", "", 0, attributes + "/>" + tail),
         "This file can't be read as a Word document (word/document.xml, line 2: an element has more than "
         "1,000 attributes)"},
        {"one italic run of 20 MB",
         RepeatZip(part, head + "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>", "a", 20000000,
                   "</w:t></w:r></w:p>" + tail),
         tooLarge +
             "its part \"word/document.xml\" has a stretch of more than 1,000,000 characters of text."},
        {"a paragraph of many short runs",
         RepeatZip(part, head + "<w:p>", "<w:r><w:t>abcdefghij</w:t></w:r>", 100001, "</w:p>" + tail),
         tooLarge + "a paragraph in its part \"word/document.xml\" has more than 1,000,000 characters."},
        {"a megabyte of empty paragraphs", RepeatZip(part, head, "<w:p/>", 200000, tail),
         "This Word document has no text to import, though its part \"word/document.xml\" unpacks to more "
         "than 1 MiB."},
        {"20,001 chapters", RepeatZip(part, head, P("Chapter 1"), 20001, tail),
         "This Word document would make a book of more than 20,000 parts, chapters and scenes, too many to "
         "import."},
        {"a formatting change at every letter",
         RepeatZip(part, head + "<w:p>", clashing, 40000, "</w:p>" + tail),
         "This Word document would make a book of more than 1 MiB of text, over four times the text it "
         "holds, "
         "too much to import."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string doc = Scratch / "hostile.docx";
        WriteAll(doc, c.Zip);
        const std::vector<std::string> before = ListDir(Scratch.Path());
        try {
            ImportDocxAsBook(doc, Scratch / "hostile.aqproj", "hostile", {}, "Times New Roman", 12);
            ADD_FAILURE() << "imported";
        } catch (const EMsImport& e) {
            EXPECT_EQ(e.what(), c.Refusal);
        }
        EXPECT_EQ(ListDir(Scratch.Path()), before);
    }
}

// The scan in front of the XML reader counts only what the reader would hold:
// attributes of start tags (not "=" in values, comments, CDATA or
// instructions) and characters of text (a reference is one, white space alone
// is never too long), whatever the chunks the bytes come in.
TEST(DocxMarkupScanTest, CountsWhatTheReaderWouldHold) {
    auto repeat = [](const std::string& unit, int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += unit;
        return text;
    };
    std::string manyValues; // 600 attributes whose values hold "=" and ">"
    for (int i = 0; i < 600; ++i)
        manyValues += " a" + std::to_string(i) + "='x=y>z'";
    std::string tooMany;
    for (int i = 0; i <= MaxXmlAttributes; ++i)
        tooMany += " a" + std::to_string(i) + "=\"\"";
    const std::string equals = repeat("=", 2000);
    struct TCase {
        const char* What;
        std::string Bytes;
        bool Refused;
    } cases[] = {
        {"values holding = and >", "<r><e" + manyValues + "/></r>", false},
        {"a comment", "<r><!-- <e " + equals + " --></r>", false},
        {"a CDATA section", "<r><![CDATA[<e " + equals + "]]></r>", false},
        {"an instruction", "<?pi " + equals + "?><r/>", false},
        {"too many attributes", "<r><e" + tooMany + "/></r>", true},
        {"too many after a comment that looks closed early", "<r><!-- -- > --><e" + tooMany + "/></r>", true},
        {"white space alone", "<r>" + repeat(" \n", MaxTextRunChars) + "</r>", false},
        {"references, one character each", "<r>" + repeat("&amp;", MaxTextRunChars) + "</r>", false},
        {"one character too many", "<r>" + repeat("a", MaxTextRunChars) + "&#x263A;</r>", true},
        {"two-byte characters", "<r>" + repeat("\u00E9", MaxTextRunChars) + "</r>", false},
        {"a long value", "<r a=\"" + repeat("v", MaxTextRunChars + 1) + "\"/>", true},
        {"a long comment", "<r><!--" + repeat("c", MaxTextRunChars + 1) + "--></r>", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        for (size_t chunk : {size_t(1) << 16, size_t(7)}) {
            TMarkupScan scan("word/document.xml");
            bool refused = false;
            try {
                for (size_t at = 0; at < c.Bytes.size(); at += chunk)
                    scan.Scan(QByteArray::fromStdString(c.Bytes.substr(at, chunk)));
            } catch (const EMsImport&) {
                refused = true;
            }
            EXPECT_EQ(refused, c.Refused) << "in chunks of " << chunk;
        }
    }
}

// Right up to the limits, documents are read as they are.
TEST_F(DocxImportTest, DocumentsWithinTheLimitsAreRead) {
    std::string attributes;
    for (int i = 0; i < MaxXmlAttributes; ++i)
        attributes += " w:a" + std::to_string(i) + "=\"1\"";
    Import(DocxParts("<w:p" + attributes + "><w:r><w:t>x</w:t></w:r></w:p>"));
    EXPECT_EQ(StoryOutline(Project), (TLines{"chapter Chapter 1", "scene Scene 1 | <- x"}));

    // A paragraph of the most characters, in runs of ten.
    std::string runs;
    for (int i = 0; i < MaxParagraphChars / 10; ++i)
        runs += "<w:r><w:t>abcdefghij</w:t></w:r>";
    const std::string doc = Scratch / "long.docx";
    WriteZip(doc, DocxParts("<w:p>" + runs + "</w:p>"));
    TMsProject project;
    TDocxImportStats stats;
    ImportDocx(doc, project, {}, stats);
    EXPECT_EQ(project.GetChapter(0)->GetChild(0)->Text().size(), size_t(MaxParagraphChars) + 3);

    TDocParas chapters(MaxImportItems - 1, Heading(1, "One"));
    chapters.push_back(Body("the only scene"));
    TMsProject full;
    TDocxImportStats built;
    BuildBook(chapters, full, {}, built);
    EXPECT_EQ(full.GetChapterCount(), MaxImportItems - 1);
    EXPECT_EQ(built.Scenes, 1);
}

// Footnotes and comments go into the notes of the item their anchor's text went
// into, each once; endnotes, pictures, text boxes and tables are counted.
TEST_F(DocxImportTest, NotesAndCommentsKeptWhatIsLeftOutCounted) {
    auto anchor = [](const std::string& kind, const std::string& id) {
        return "<w:r><w:" + kind + " w:id=\"" + id + "\"/></w:r>";
    };
    auto para = [](const std::string& text, const std::string& inner, const std::string& style = {}) {
        const std::string props = style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
        return "<w:p>" + props + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>" + inner +
               "</w:p>";
    };
    const std::string picture =
        "<w:r><w:drawing><wp:inline xmlns:wp=\"wp\"><a:graphic xmlns:a=\"a\"><a:graphicData>"
        "<pic:pic xmlns:pic=\"pic\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    const std::string textBox =
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent>"
        "<w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent></w:drawing></mc:Choice>"
        "<mc:Fallback><w:pict><v:textbox><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r>"
        "</w:p></w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
    TParts parts =
        DocxParts(para("Title page", anchor("commentReference", "7")) +
                  para("Chapter One", anchor("footnoteReference", "2"), "Heading1") +
                  para("It was dark.", anchor("commentReference", "0") + anchor("footnoteReference", "3")) +
                  para("***", anchor("footnoteReference", "4")) +
                  para("Later.", anchor("endnoteReference", "1") + picture) +
                  para("Again.", anchor("commentReference", "0") + textBox) + "<w:tbl><w:tr><w:tc>" +
                  P("cell") + "</w:tc></w:tr></w:tbl>" + para("Chapter Two", "", "Heading1") +
                  para("", anchor("footnoteReference", "9")) + para("", ""));
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    parts.emplace_back(
        "word/footnotes.xml",
        "<w:footnotes " + w +
            "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
            "</w:footnote><w:footnote w:id=\"2\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t "
            "xml:space=\"preserve\"> About the title.</w:t></w:r></w:p></w:footnote>"
            "<w:footnote w:id=\"3\"><w:p><w:r><w:rPr><w:i/></w:rPr><w:t>Dark</w:t></w:r>"
            "<w:r><w:t xml:space=\"preserve\"> indeed.</w:t></w:r></w:p><w:p/><w:p><w:r>"
            "<w:t>Second paragraph.</w:t></w:r></w:p></w:footnote>"
            "<w:footnote w:id=\"4\"><w:p><w:r><w:t>On the break.</w:t></w:r></w:p></w:footnote>"
            "</w:footnotes>");
    parts.emplace_back(
        "word/comments.xml",
        "<w:comments " + w +
            "><w:comment w:id=\"0\" w:author=\" Ann *Editor* \"><w:p><w:r><w:annotationRef/></w:r>"
            "<w:r><w:t>Check this.</w:t></w:r></w:p></w:comment><w:comment w:id=\"7\" "
            "w:author=\"\"><w:p><w:r><w:t>Front matter.</w:t></w:r></w:p></w:comment></w:comments>");
    Import(parts);
    std::vector<std::string> notes;
    for (TMsNode* root : {Project.Root(), Project.Unused()})
        ForEachNode(root, [&](TMsNode* n) {
            if (n != root) notes.push_back(n->Title() + ": " + n->Notes());
        });
    EXPECT_EQ(notes,
              (TLines{"Chapter One: Footnote 1: About the title.",
                      "Scene 1: Comment (Ann \\*Editor\\*): Check this.\nFootnote 2: *Dark* indeed.\n"
                      "Second paragraph.\nFootnote 3: On the break.",
                      "Scene 2: ",
                      // a footnote whose text is missing still shows where it was
                      "Chapter Two: Footnote 4:", "Before the first chapter: Comment: Front matter."}));
    EXPECT_EQ(StoryOutline(Project), (TLines{"chapter Chapter One", "scene Scene 1 | <- It was dark.",
                                             "scene Scene 2 | <- Later.\nAgain.\ncell", "chapter Chapter Two",
                                             "scene Before the first chapter | <- Title page"}));
    EXPECT_EQ(Stats.Footnotes, 4);
    EXPECT_EQ(Stats.Comments, 2);
    EXPECT_EQ(Stats.Endnotes, 1);
    EXPECT_EQ(Stats.Pictures, 1);
    EXPECT_EQ(Stats.TextBoxes, 1);
    EXPECT_EQ(Stats.Tables, 1);
}

// A chapter heading longer than a title may be: the title is cut, the writer is
// told, and the whole heading opens the chapter's notes.
TEST_F(DocxImportTest, LongChapterHeadingsAreKeptInTheNotes) {
    const std::string longHeading =
        "In Which Our Heroine Discovers That the Letter Was Never Sent At All, and *Why*";
    Import(DocxParts(P(longHeading, "Heading1") + P("Text.") + P("Short", "Heading1") + P("More.")));
    const std::string cut = "In Which Our Heroine Discovers That the Letter Was Never Sen";
    ASSERT_EQ(Project.GetChapterCount(), 2);
    EXPECT_EQ(Project.GetChapter(0)->Title(), cut);
    EXPECT_EQ(Project.GetChapter(0)->Notes(),
              "In Which Our Heroine Discovers That the Letter Was Never Sent At All, and \\*Why\\*");
    EXPECT_EQ(Project.GetChapter(1)->Notes(), "");
    EXPECT_EQ(Stats.ShortenedTitles, (TLines{cut}));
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
    book.Stats.Footnotes = 4;
    book.Stats.Comments = 2;
    book.Stats.Endnotes = 1;
    book.Stats.Pictures = 3;
    book.Stats.TextBoxes = 1;
    book.Stats.Tables = 2;
    book.Stats.ShortenedTitles = {"In Which Our Heroine Discovers That the Letter Was Never Sen", "Another"};
    const std::string report = ImportReport("/home/jo/Novel.docx", book);
    EXPECT_EQ(
        report.substr(report.find("/home/jo/Novel.aqproj")),
        "/home/jo/Novel.aqproj\n\n4 footnote(s) went into the notes of the scenes they were in.\n\n2 "
        "comment(s) went into the notes of the scenes they were in.\n\n1 endnote(s) were left out.\n\n3 "
        "picture(s) were left out.\n\n1 text box(es) were left out, with their text.\n\n2 table(s) became "
        "plain paragraphs, one for each cell.\n\nThe chapter title \"In Which Our Heroine Discovers That the "
        "Letter Was Never Sen\" was shortened to fit; the whole heading is the first line of the chapter's "
        "notes.\n\nThe chapter title \"Another\" was shortened to fit; the whole heading is the first line "
        "of the chapter's notes.");
}

} // namespace
