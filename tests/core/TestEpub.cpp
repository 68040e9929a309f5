// The EPUB writer: runs and pages as XHTML, the language and identifier of the
// package, the cover and pictures, and the package on disk: its first entry,
// well-formed parts whatever the writer typed, names that are never titles,
// and what a failed or cancelled export leaves behind.
#include "export/msEpub.h"
#include "export/msEpubParts.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"

#include "PictureFiles.h"
#include "TestHelpers.h"

#include <QImage>
#include <gtest/gtest.h>
#include <zip.h>

#include <cerrno>
#include <regex>

using namespace aq;

namespace {

// One archive entry as read back: its name, its uncompressed bytes, its compression method and its
// count of extra fields.
struct TZipEntry {
    std::string Name;
    std::string Bytes;
    // Stays -1 until read from the archive.
    int32_t Method = -1;
    int ExtraFields = -1; // local and central together
};

// Reads every entry in archive order, which the package tests rely on to check what comes first.
// ZIP_CHECKCONS makes libzip check the archive's consistency on opening. A failed open records a
// test failure and returns no entries.
std::vector<TZipEntry> ReadZip(const std::string& path) {
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    EXPECT_NE(archive, nullptr) << path;
    std::vector<TZipEntry> entries;
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        // st.size is the uncompressed size, so Bytes is sized to hold the whole entry before
        // zip_fread fills it.
        TZipEntry entry{st.name, std::string(st.size, '\0'), st.comp_method,
                        zip_file_extra_fields_count(archive, zip_uint64_t(i), ZIP_FL_LOCAL | ZIP_FL_CENTRAL)};
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        // A short read counts as a test failure rather than passing silently with a truncated
        // entry.
        EXPECT_EQ(zip_fread(file, entry.Bytes.data(), st.size), zip_int64_t(st.size));
        zip_fclose(file);
        entries.push_back(std::move(entry));
    }
    zip_close(archive);
    return entries;
}

// Returns the bytes of the first entry with that name. A missing entry records a failure and
// yields an empty string, so later checks on it fail instead of crashing.
std::string Entry(const std::vector<TZipEntry>& entries, const std::string& name) {
    for (const TZipEntry& e : entries)
        if (e.Name == name) return e.Bytes;
    ADD_FAILURE() << "no entry " << name;
    return {};
}

// Unlike Entry, a missing name is not a failure, for tests that expect an entry to be absent.
bool HasEntry(const std::vector<TZipEntry>& entries, const std::string& name) {
    for (const TZipEntry& e : entries)
        if (e.Name == name) return true;
    return false;
}

bool Has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// The pages a traversal of the book gives the writer.
std::vector<TEpubPage> Pages(const TMsProject& project, const TMsDocxOptions& options) {
    // The writer collects the pages as WriteDocument walks the project, and TakePages hands them
    // over.
    TEpubWriter writer(options);
    WriteDocument(project, options, writer, {}, 100);
    return writer.TakePages();
}

// ---- runs ----------------------------------------------------------------------------

TEST(EpubRuns, FormatsNestAndColoursFollowTheOptions) {
    // The expected XHTML shows that the value shifted by 4 picks the text colour class and the one
    // shifted by 8 picks the highlight class: 1 gives red and yellow, 5 gives purple and orange.
    const TFmt redYellowBold = fmtBold | (1 << 4) | (1 << 8);
    struct TCase {
        TFmt Fmt;
        bool Colours;
        const char* Xhtml;
    };
    // Formats nest with underline outside bold outside italic. With colours on, the highlight span
    // wraps the colour span, which wraps the formats. With colours off, the colour bits are
    // dropped.
    const TCase cases[] = {
        {0, true, "x"},
        {fmtItalic, false, "<i>x</i>"},
        {fmtBold | fmtItalic | fmtUnderline, false, "<u><b><i>x</i></b></u>"},
        {redYellowBold, false, "<b>x</b>"},
        {redYellowBold, true, "<span class=\"hl-yellow\"><span class=\"red\"><b>x</b></span></span>"},
        {(5 << 4) | (5 << 8), true, "<span class=\"hl-orange\"><span class=\"purple\">x</span></span>"},
        {5 << 4, false, "x"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RunXHTML("x", c.Fmt, c.Colours), c.Xhtml) << c.Fmt << " colours " << c.Colours;
    // Empty text gives no tags at all, whatever the format.
    EXPECT_EQ(RunXHTML("", fmtBold, true), "");
    // A paragraph's markup is parsed: *x* gives italic, **x** gives bold, and {red}…{/red} gives a
    // colour span. Any &, < or > in the text is escaped.
    EXPECT_EQ(ParagraphRunsXHTML("A *dark* & {red}**red**{/red} <night>", true),
              "A <i>dark</i> &amp; <span class=\"red\"><b>red</b></span> &lt;night&gt;");
}

TEST(EpubStyle, IndentsAndColoursFollowTheOptions) {
    // By default, first lines are indented by 1.5em and no colour rules are written.
    TMsDocxOptions options = DefaultDocxOptions();
    std::string css = EpubStyleSheet(options);
    EXPECT_TRUE(Has(css, "p { margin: 0; text-indent: 1.5em; }"));
    EXPECT_FALSE(Has(css, "span.red"));
    // Turning indents off sets text-indent to 0, and turning colours on adds rules for the colour
    // and highlight classes.
    options.IndentFirstLines = false;
    options.Colours = true;
    css = EpubStyleSheet(options);
    EXPECT_TRUE(Has(css, "p { margin: 0; text-indent: 0; }"));
    EXPECT_TRUE(Has(css, "span.red { color: #D01C1C; }"));
    EXPECT_TRUE(Has(css, "span.hl-orange { background-color: #FFC27A; }"));
}

// ---- package metadata --------------------------------------------------------------------------

TEST(EpubMetadata, LanguageTagFromTheDictionaryCode) {
    // Codes map to language tags. The underscore becomes a hyphen; the language is lower-cased,
    // the region upper-cased and a script title-cased; a numeric region is kept. An encoding after
    // a dot, a modifier after @ and variant suffixes are dropped, and surrounding spaces are
    // trimmed. An unusable region is dropped while the language stays, and anything with no usable
    // language gives "en".
    const std::pair<const char*, const char*> cases[] = {
        {"en_GB", "en-GB"},
        {"", "en"},
        {"en_US.UTF-8@euro", "en-US"},
        {"EN_gb", "en-GB"},
        {"de_DE_frami", "de-DE"},
        {"en_GB-ize", "en-GB"},
        {"sr_latn_RS", "sr-Latn-RS"},
        {"es_419", "es-419"},
        {"fr", "fr"},
        {"english", "en"},
        {"../../etc", "en"},
        {"e\"n", "en"},
        {" nl_NL ", "nl-NL"},
        {"pt_<b>", "pt"},
    };
    for (const auto& [code, tag] : cases)
        EXPECT_EQ(EpubLanguage(code), tag) << code;
}

// A version-5 UUID is derived from its inputs, so the same title and author give the same
// identifier. The pattern checks the version digit 5 and a variant digit of 8, 9, a or b.
TEST(EpubMetadata, IdentifierIsAVersion5UuidOfTitleAndAuthor) {
    const std::string id = EpubIdentifier("Dusk", "Ann");
    EXPECT_TRUE(
        std::regex_match(id, std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                        "[0-9a-f]{12}")))
        << id;
    EXPECT_EQ(EpubIdentifier("Dusk", "Ann"), id) << "the same book keeps its identifier";
    EXPECT_NE(EpubIdentifier("Dawn", "Ann"), id);
    EXPECT_NE(EpubIdentifier("Dusk", "Bea"), id);
    // Title and author stay apart in the input, so moving a line break from one to the other
    // changes the identifier.
    EXPECT_NE(EpubIdentifier("Dusk\nAnn", ""), EpubIdentifier("Dusk", "\nAnn"));
    // Timestamps are seconds since the Unix epoch, written in UTC with a trailing Z.
    EXPECT_EQ(EpubTimestamp(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(EpubTimestamp(1714555800), "2024-05-01T09:30:00Z");
}

// ---- pages ----------------------------------------------------------------------------------

// Story: a chapter before any part, part "Book One" with an untitled chapter
// and "Two", a left-out chapter and an untitled part.
struct TStoryBook {
    TMsProject Project;
    // Scene a uses the flush marker "<-", three line breaks for two blank lines and "#" for a
    // scene break. Scene b centres a line between "->" and "<-" and indents another by two tabs.
    TStoryBook() {
        Project.SetTitle("Dusk");
        Project.SetAuthor("Ann");
        TMsNode* prologue = Project.AddChapter("Prologue", -1);
        prologue->AddScene("a", -1)->SetText("<- Opening *line*.\n\n\nAfter two blanks.\n#\nFlush again.");
        prologue->AddScene("b", -1)->SetText("-> Centred <-\n\t\tIndented twice.");
        Project.AddPart("Book One", -1);
        Project.AddChapter("  ", -1)->AddScene("c", -1)->SetText("Third.");
        Project.AddChapter("Two", -1);
        Project.AddChapter("Left", -1)->SetIncludeInExport(false);
        Project.AddPart("", -1);
    }
};

TEST(EpubPages, OnePagePerPartAndChapterWithLabelsForTheContents) {
    TStoryBook book;
    const std::vector<TEpubPage> pages = Pages(book.Project, ManuscriptOptionsOf(book.Project, true));
    struct TExpected {
        const char* Href;
        const char* Label;
        bool Part, UnderPart;
    };
    // File names number the pages in one sequence across parts and chapters, so the part is part2
    // and the next chapter chapter3. The blank-titled chapter is labelled by its number among
    // chapters, Chapter 2, and Left, left out of the export, has no page. Chapters after a part
    // are UnderPart, while the part pages themselves are not.
    const TExpected expected[] = {
        {"chapter1.xhtml", "Prologue", false, false}, {"part2.xhtml", "Book One", true, false},
        {"chapter3.xhtml", "Chapter 2", false, true}, {"chapter4.xhtml", "Two", false, true},
        {"part5.xhtml", "(untitled)", true, false},
    };
    ASSERT_EQ(pages.size(), std::size(expected));
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].Href, expected[i].Href) << i;
        EXPECT_EQ(pages[i].Label, expected[i].Label) << i;
        EXPECT_EQ(pages[i].Part, expected[i].Part) << i;
        EXPECT_EQ(pages[i].UnderPart, expected[i].UnderPart) << i;
    }
    // Flush lines get class flush, and three line breaks give two blank paragraphs holding a
    // non-breaking space. With no scene break set, "#" becomes "***", and the line after a break
    // is flush again. A break also separates scenes a and b, and two tabs give a 4em left margin.
    EXPECT_EQ(pages[0].Body, "<h1>Prologue</h1>\n"
                             "<p class=\"flush\">Opening <i>line</i>.</p>\n"
                             "<p class=\"blank\">&#160;</p>\n<p class=\"blank\">&#160;</p>\n"
                             "<p>After two blanks.</p>\n"
                             "<p class=\"scenebreak\">***</p>\n"
                             "<p class=\"flush\">Flush again.</p>\n"
                             "<p class=\"scenebreak\">***</p>\n"
                             "<p class=\"centred\">Centred</p>\n"
                             "<p class=\"indented\" style=\"margin-left: 4em\">Indented twice.</p>\n");
    // A part's page holds only its heading, marked with class part.
    EXPECT_EQ(pages[1].Body, "<h1 class=\"part\">Book One</h1>\n");
    // The blank title gives an empty heading, even though the contents label reads Chapter 2.
    EXPECT_EQ(pages[2].Body, "<h1></h1>\n<p>Third.</p>\n");
}

TEST(EpubPages, ABlankSceneBreakKeepsItsLine) {
    TStoryBook book;
    // A scene break made only of spaces still takes its line, as a non-breaking space.
    book.Project.SetSceneBreak("  ");
    const std::vector<TEpubPage> pages = Pages(book.Project, ManuscriptOptionsOf(book.Project, true));
    EXPECT_TRUE(Has(pages[0].Body, "<p class=\"scenebreak\">&#160;</p>\n<p class=\"centred\">"));
}

TEST(EpubPages, NotesStartAPageForEachChapterAndHeadTheirScenes) {
    TStoryBook book;
    // GetChapter counts parts too: index 0 is Prologue and index 3 is Two, after Book One and the
    // blank chapter.
    book.Project.GetChapter(0)->SetNotes("Chapter <notes>.");
    book.Project.GetChapter(0)->GetChild(1)->SetNotes("Scene notes.");
    book.Project.GetChapter(3)->SetNotes("More.");
    // With notes options, only chapters with notes get a page, headed by the chapter title and
    // escaped. A scene's notes follow under its title as an h2, and scenes without notes add
    // nothing.
    const std::vector<TEpubPage> pages = Pages(book.Project, NotesOptionsOf(book.Project, true));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Body, "<h1 class=\"notes\">Prologue</h1>\n<p>Chapter &lt;notes&gt;.</p>\n"
                             "<h2 class=\"notes\">b</h2>\n<p>Scene notes.</p>\n");
    EXPECT_EQ(pages[1].Label, "Two");
    // The notes page for Two is not marked as under Book One.
    EXPECT_FALSE(pages[1].UnderPart);
}

TEST(EpubPages, TitlePageHoldsTheWordCountOnlyWhenAsked) {
    // Title and author are trimmed, and a count of 1234 is written rounded to the hundred as
    // "1,200".
    EXPECT_EQ(
        TitlePageXHTML(" Dusk ", " Ann ", 1234),
        "<section class=\"titlepage\" epub:type=\"titlepage\">\n<p class=\"words\">Approx. 1,200 words</p>\n"
        "<h1 class=\"title\">Dusk</h1>\n<p>by</p>\n<p class=\"author\">Ann</p>\n</section>\n");
    // With no count there is no words line, a blank author drops the "by" and author lines, and &
    // is escaped.
    EXPECT_EQ(TitlePageXHTML("A & B", "  "),
              "<section class=\"titlepage\" epub:type=\"titlepage\">\n<h1 class=\"title\">A &amp; B</h1>\n"
              "</section>\n");
}

// ---- the package --------------------------------------------------------------------------------

// A book saved in a scratch folder, with pictures in its first chapter and a
// cover in a folder of Research Notes.
struct TPackageBook {
    TScratchDir Scratch;
    TMsProject Project;
    std::string Out = Scratch / "out.epub";
    // The first chapter holds scene A, then the four pictures in order, then scene B, so its
    // children 1 to 4 are photo.png, scan.bmp, misnamed.jpg and broken.png.
    TMsNode* Chapter;
    TPackageBook() {
        Project.SetTitle("Dusk");
        Project.SetAuthor("Ann");
        Chapter = Project.AddChapter("One", -1);
        Chapter->AddScene("A", -1)->SetText("<- First *words* here.");
        // The project is saved into the scratch folder before the picture files are written beside
        // it.
        Project.SaveAs(Scratch / "Dusk.aqproj");
        // The four files are a real 40 by 30 PNG, a BMP, PNG bytes under a .jpg name, and a file
        // that is no picture at all.
        WritePicture(Scratch / "photo.png", 40, 30, "PNG");
        WritePicture(Scratch / "scan.bmp", 20, 10, "BMP");
        WritePicture(Scratch / "misnamed.jpg", 20, 10, "PNG");
        WriteAll(Scratch / "broken.png", "not a picture");
        for (const char* name : {"photo.png", "scan.bmp", "misnamed.jpg", "broken.png"})
            Project.AddPicture(name, Scratch / name, -1, Chapter);
        Chapter->AddScene("B", -1)->SetText("After the pictures.");
    }
    TExportReport Said; // by the last Export
    // Exports with the given dictionary code, keeps the report and reads the package back.
    std::vector<TZipEntry> Export(const TMsDocxOptions& options, const std::string& language = "en_GB") {
        Said = ExportEpub(Project, Out, options, language);
        return ReadZip(Out);
    }
};

TEST(EpubPackage, MimetypeFirstAndStoredThenTheRestDeflated) {
    TPackageBook book;
    const auto entries = book.Export(ManuscriptOptionsOf(book.Project, true));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].Name, "mimetype");
    EXPECT_EQ(entries[0].Bytes, "application/epub+zip");
    // The mimetype entry must be stored uncompressed, with no extra field.
    EXPECT_EQ(entries[0].Method, ZIP_CM_STORE);
    EXPECT_EQ(entries[0].ExtraFields, 0) << "readers find the type at a fixed offset";
    // A ZIP local file header is 30 bytes, followed directly by the 8-byte name and, for a stored
    // entry without extra fields, its 20 bytes of content: 28 bytes starting at offset 30.
    EXPECT_EQ(ReadAll(book.Out).substr(30, 28), "mimetypeapplication/epub+zip");
    std::vector<std::string> names;
    // Every entry after the first is deflated, and their names and order are fixed.
    for (size_t i = 1; i < entries.size(); ++i) {
        names.push_back(entries[i].Name);
        EXPECT_EQ(entries[i].Method, ZIP_CM_DEFLATE) << entries[i].Name;
    }
    // Only three images appear, because broken.png is left out.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "META-INF/container.xml", "OEBPS/content.opf", "OEBPS/nav.xhtml", "OEBPS/toc.ncx",
                         "OEBPS/style.css", "OEBPS/cover.xhtml", "OEBPS/chapter1.xhtml",
                         "OEBPS/images/image1.png", "OEBPS/images/image2.png", "OEBPS/images/image3.png"}));
    EXPECT_TRUE(Has(Entry(entries, "META-INF/container.xml"), "full-path=\"OEBPS/content.opf\""));
    // A successful export leaves no ".part" file beside the package.
    EXPECT_FALSE(PathExists(book.Out + ".part"));
}

TEST(EpubPackage, PicturesAsReadersShowThemAndTheUnreadableLeftOut) {
    TPackageBook book;
    // A fifth picture reuses photo.png's file, as child 6 after scene B.
    book.Project.AddPicture("again", book.Scratch / "photo.png", -1, book.Chapter);
    const auto entries = book.Export(ManuscriptOptionsOf(book.Project, true));
    const std::string opf = Entry(entries, "OEBPS/content.opf");
    // The PNG as it is; the BMP made into a PNG; the PNG named .jpg as what it holds.
    EXPECT_EQ(Entry(entries, "OEBPS/images/image1.png"), ReadAll(book.Chapter->GetChild(1)->ImageFile()));
    // scan.bmp is converted: the entry starts with the PNG signature and decodes to the same 20 by
    // 10 size.
    EXPECT_EQ(Entry(entries, "OEBPS/images/image2.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(Entry(entries, "OEBPS/images/image2.png"))).size(),
              QSize(20, 10));
    // The PNG named .jpg keeps its bytes and gets a .png name, because it holds a PNG.
    EXPECT_EQ(Entry(entries, "OEBPS/images/image3.png"), ReadAll(book.Chapter->GetChild(3)->ImageFile()));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(Has(opf, "href=\"images/image" + std::to_string(n) + ".png\" media-type=\"image/png\"/>"))
            << n;
    // The repeated picture gets its own entry instead of sharing image1. Numbering skips the
    // unreadable picture, so "again" is image4.
    EXPECT_EQ(Entry(entries, "OEBPS/images/image4.png"), ReadAll(book.Chapter->GetChild(6)->ImageFile()));
    EXPECT_FALSE(HasEntry(entries, "OEBPS/images/image5.png")) << "the broken picture is left out";
    // The report carries exactly one message, for the broken picture.
    EXPECT_EQ(book.Said, TExportReport{"The picture \"broken.png\" could not be read and was left out."});
    const std::string chapter = Entry(entries, "OEBPS/chapter1.xhtml");
    // Without captions, each picture's title is its alt text, and pictures stand between the
    // paragraphs in outline order.
    EXPECT_TRUE(Has(chapter,
                    "<div class=\"picture\"><img src=\"images/image1.png\" alt=\"photo.png\"/></div>\n"
                    "<div class=\"picture\"><img src=\"images/image2.png\" alt=\"scan.bmp\"/></div>\n"
                    "<div class=\"picture\"><img src=\"images/image3.png\" alt=\"misnamed.jpg\"/>"
                    "</div>\n<p>After the pictures.</p>\n"
                    "<div class=\"picture\"><img src=\"images/image4.png\" alt=\"again\"/></div>\n"));

    // With captions on, the alt text is empty and the title follows as a caption paragraph.
    TMsDocxOptions captioned = ManuscriptOptionsOf(book.Project, true);
    captioned.Captions = true;
    const std::string withCaptions = Entry(book.Export(captioned), "OEBPS/chapter1.xhtml");
    EXPECT_TRUE(Has(withCaptions, "<img src=\"images/image1.png\" alt=\"\"/></div>\n"
                                  "<p class=\"caption\">photo.png</p>\n"));
}

TEST(EpubPackage, TheCoverIsAPictureTitledCoverOrTheTitlePageText) {
    TPackageBook book;
    TMsDocxOptions options = ManuscriptOptionsOf(book.Project, true);
    auto entries = book.Export(options);
    // With no cover picture, the cover page holds the title page text, and without the title page
    // option it carries no word count.
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/cover.xhtml"), "<h1 class=\"title\">Dusk</h1>\n<p>by</p>\n"));
    EXPECT_FALSE(Has(Entry(entries, "OEBPS/cover.xhtml"), "Approx."));
    options.TitlePage = true;
    entries = book.Export(options);
    // The count is 6: "First words here." and "After the pictures.", with the flush marker not
    // counted.
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/cover.xhtml"), "<p class=\"words\">Approx. 6 words</p>"));
    // When the title page is the cover, no separate title page is written.
    EXPECT_FALSE(HasEntry(entries, "OEBPS/title.xhtml")) << "the title page is the cover";

    // The picture titled " cover " in a Research folder becomes the cover once its title is
    // trimmed; "Not it" does not.
    TMsNode* folder = book.Project.AddNoteFolder("Art", -1, nullptr);
    book.Project.AddPicture("Not it", book.Scratch / "scan.bmp", -1, folder);
    TMsNode* cover = book.Project.AddPicture(" cover ", book.Scratch / "photo.png", -1, folder);
    entries = book.Export(options);
    const std::string opf = Entry(entries, "OEBPS/content.opf");
    // The cover takes image4, after the chapter's three readable pictures, with the book title as
    // its alt text.
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/cover.xhtml"), "<img src=\"images/image4.png\" alt=\"Dusk\"/>"));
    EXPECT_TRUE(Has(opf, "<item id=\"image4\" href=\"images/image4.png\" media-type=\"image/png\" "
                         "properties=\"cover-image\"/>"));
    EXPECT_TRUE(Has(opf, "<meta name=\"cover\" content=\"image4\"/>"));
    // The spine opens with the cover, then the title page, then the first page.
    EXPECT_TRUE(
        Has(opf, "<itemref idref=\"cover\"/>\n<itemref idref=\"titlepage\"/>\n<itemref idref=\"page1\"/>"));
    // With a picture cover, the title page and its word count move to title.xhtml.
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/title.xhtml"), "Approx. 6 words"));
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/nav.xhtml"), "<a epub:type=\"titlepage\" href=\"title.xhtml\">"));

    // A cover that cannot be read: the title page stands as the cover, and the report says why.
    WriteAll(cover->ImageFile(), "no longer a picture");
    entries = book.Export(options);
    // The title page stands in as the cover again, and no item is marked cover-image.
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/cover.xhtml"), "<p class=\"words\">Approx. 6 words</p>"));
    EXPECT_FALSE(Has(Entry(entries, "OEBPS/content.opf"), "cover-image"));
    // The check uses back() because this export still includes broken.png. The message names the
    // cover by its trimmed title.
    EXPECT_EQ(book.Said.back(), "The picture \"cover\" could not be read and was left out.");
}

TEST(EpubPackage, MetadataNamesTheBookAndItsLanguage) {
    TPackageBook book;
    // de_AT becomes de-AT on the package and, as checked below, on each page.
    auto entries = book.Export(ManuscriptOptionsOf(book.Project, true), "de_AT");
    const std::string opf = Entry(entries, "OEBPS/content.opf");
    EXPECT_TRUE(Has(opf, "unique-identifier=\"book-id\" xml:lang=\"de-AT\">"));
    // The identifier is the one EpubIdentifier derives from title and author, and the NCX repeats
    // it as dtb:uid.
    EXPECT_TRUE(
        Has(opf, "<dc:identifier id=\"book-id\">" + EpubIdentifier("Dusk", "Ann") + "</dc:identifier>"));
    EXPECT_TRUE(Has(opf, "<dc:title>Dusk</dc:title>\n<dc:creator>Ann</dc:creator>\n<dc:language>de-AT"));
    // Only the shape of the modified time is checked.
    EXPECT_TRUE(
        std::regex_search(opf, std::regex("<meta property=\"dcterms:modified\">20\\d\\d-\\d\\d-\\d\\dT"
                                          "\\d\\d:\\d\\d:\\d\\dZ</meta>")));
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/chapter1.xhtml"), "xml:lang=\"de-AT\" lang=\"de-AT\""));
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/toc.ncx"),
                    "<meta name=\"dtb:uid\" content=\"" + EpubIdentifier("Dusk", "Ann") + "\"/>"));

    // A blank title and author: the package still names the book; no empty creator.
    book.Project.SetTitle("  ");
    book.Project.SetAuthor("");
    // A blank title falls back to "Manuscript" in the metadata and the page title, while the
    // cover's heading stays empty. No dc:creator is written, and an empty code gives "en".
    entries = book.Export(ManuscriptOptionsOf(book.Project, true), "");
    const std::string blank = Entry(entries, "OEBPS/content.opf");
    EXPECT_TRUE(Has(blank, "<dc:title>Manuscript</dc:title>\n<dc:language>en</dc:language>"));
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/cover.xhtml"), "<title>Manuscript</title>"));
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/cover.xhtml"), "<h1 class=\"title\"></h1>\n</section>"));

    // With notes options, the title in the package is "Notes".
    entries = book.Export(NotesOptionsOf(book.Project, true));
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/content.opf"), "<dc:title>Notes</dc:title>"));
}

TEST(EpubPackage, ContentsNestChaptersUnderTheirParts) {
    TScratchDir scratch;
    TStoryBook book;
    // Chapters after a part nest in an inner list under the part's entry in nav.xhtml.
    ExportEpub(book.Project, scratch / "story.epub", ManuscriptOptionsOf(book.Project, true), "");
    const auto entries = ReadZip(scratch / "story.epub");
    EXPECT_TRUE(Has(Entry(entries, "OEBPS/nav.xhtml"),
                    "<ol>\n<li><a href=\"chapter1.xhtml\">Prologue</a></li>\n"
                    "<li><a href=\"part2.xhtml\">Book One</a><ol>\n"
                    "<li><a href=\"chapter3.xhtml\">Chapter 2</a></li>\n"
                    "<li><a href=\"chapter4.xhtml\">Two</a></li>\n</ol>\n</li>\n"
                    "<li><a href=\"part5.xhtml\">(untitled)</a></li>\n</ol>"));
    const std::string ncx = Entry(entries, "OEBPS/toc.ncx");
    // The NCX mirrors the nesting: depth 2, with navPoint 3 opening inside navPoint 2, which
    // closes after chapter4.
    EXPECT_TRUE(Has(ncx, "<meta name=\"dtb:depth\" content=\"2\"/>"));
    EXPECT_TRUE(Has(ncx,
                    "<navPoint id=\"navpoint-2\" playOrder=\"2\"><navLabel><text>Book One</text></navLabel>"
                    "<content src=\"part2.xhtml\"/>\n<navPoint id=\"navpoint-3\" playOrder=\"3\">"));
    EXPECT_TRUE(
        Has(ncx, "<content src=\"chapter4.xhtml\"/></navPoint>\n</navPoint>\n<navPoint id=\"navpoint-5\""));

    // Nothing ticked still makes a book: its contents list the cover.
    for (int i = 0; i < book.Project.GetChapterCount(); ++i)
        book.Project.GetChapter(i)->SetIncludeInExport(false);
    // GetChapter covers parts too, so the loop above left nothing in the export.
    ExportEpub(book.Project, scratch / "none.epub", ManuscriptOptionsOf(book.Project, true), "");
    const std::string nav = Entry(ReadZip(scratch / "none.epub"), "OEBPS/nav.xhtml");
    // The contents then hold only the cover, labelled with the title, and no bodymatter landmark.
    EXPECT_TRUE(Has(nav, "<ol>\n<li><a href=\"cover.xhtml\">Dusk</a></li>\n</ol>"));
    EXPECT_FALSE(Has(nav, "bodymatter"));
}

// Titles, texts, captions and the author with markup characters, entities,
// control bytes and what XML cannot hold: every part stays well-formed and
// the package's names stay numbers.
TEST(EpubPackage, WellFormedAndSafelyNamedWhateverTheWriterTyped) {
    TPackageBook book;
    // Markup, an entity, quotes, a CDATA end, a path, and control and non-text bytes. The same
    // string goes into every field the writer can type, and into the language code.
    const std::string hostile = "*Draft* {red} <b>&amp;</b> \"q\" 'a' ]]> \x01\x0b\xEF\xBF\xBE \xC3( ../../x";
    book.Project.SetTitle(hostile);
    book.Project.SetAuthor(hostile);
    book.Project.SetSceneBreak(hostile);
    book.Chapter->SetTitle(hostile);
    book.Chapter->GetChild(0)->SetTitle(hostile);
    book.Chapter->GetChild(1)->SetTitle(hostile); // a picture: its alt text and caption
    book.Chapter->GetChild(0)->SetText(hostile + "\n-> " + hostile + " <-\n#\n\t" + hostile);
    // The part goes first in Story, so the chapter becomes chapter2.xhtml.
    book.Project.AddPart(hostile, 0);
    TMsNode* folder = book.Project.AddNoteFolder("Art", -1, nullptr);
    book.Project.AddPicture("Cover", book.Scratch / "photo.png", -1, folder);
    TMsDocxOptions options = ManuscriptOptionsOf(book.Project, true);
    // All the text-adding options are on, so the typed text also reaches the title page, captions
    // and colour spans.
    options.TitlePage = options.Captions = options.Colours = true;
    const auto entries = book.Export(options, hostile);
    // Entry names may hold only these characters, so no typed title or path reaches a file name.
    const std::regex safeName("[A-Za-z0-9/._-]+");
    for (const TZipEntry& entry : entries) {
        EXPECT_TRUE(std::regex_match(entry.Name, safeName)) << entry.Name;
        // Pictures, the mimetype and the style sheet are not XML and are skipped.
        if (entry.Name.ends_with(".png") || entry.Name == "mimetype" || entry.Name.ends_with(".css"))
            continue;
        std::string why;
        EXPECT_TRUE(WellFormed(entry.Bytes, &why)) << entry.Name << ": " << why;
        // "]]>" must appear nowhere; the expected paragraph shows it escaped as ]]&gt;.
        EXPECT_FALSE(Has(entry.Bytes, "]]>")) << entry.Name;
    }
    // The text as the writer typed it, less what XML cannot hold; its markup
    // read as markup, the heading's kept as typed.
    const std::string chapter = Entry(entries, "OEBPS/chapter2.xhtml");
    // The heading escapes < and keeps the asterisks as typed.
    EXPECT_TRUE(Has(chapter, "<h1>*Draft* {red} &lt;b&gt;")) << chapter;
    // In the paragraph, *Draft* becomes italic and the unclosed {red} stays literal. The typed
    // &amp; is escaped again, double quotes become &quot;, and what XML can't hold comes out as
    // U+FFFD.
    EXPECT_TRUE(Has(chapter, "<p><i>Draft</i> {red} &lt;b&gt;&amp;amp;&lt;/b&gt; &quot;q&quot; 'a' ]]&gt; "
                             "\xEF\xBF\xBD \xEF\xBF\xBD( ../../x</p>"))
        << chapter;
}

// A failure at any step leaves the earlier book as it was and no ".part".
TEST(EpubPackage, FailedOrCancelledExportLeavesTheOldBook) {
    TPackageBook book;
    // An earlier package stands at the output path, and every failure below must leave it as it
    // is.
    WriteAll(book.Out, "the earlier book");
    const TMsDocxOptions options = ManuscriptOptionsOf(book.Project, true);
    // Makes the rename onto out.epub fail with EIO, so the export fails while putting the package
    // in place.
    InjectFileFault(ffRename, EIO, 1, 0, "out.epub");
    EXPECT_THROW(ExportEpub(book.Project, book.Out, options, ""), EFileError);
    // Later exports must run without the fault.
    ClearFileFaults();
    EXPECT_EQ(ReadAll(book.Out), "the earlier book");
    EXPECT_FALSE(PathExists(book.Out + ".part"));
    // The callback returns false once done reaches stopAt, spreading cancellations over the run
    // from its start to just before 100.
    for (int stopAt : {0, 30, 70, 97}) {
        EXPECT_THROW(
            ExportEpub(book.Project, book.Out, options, "", [&](int done, int) { return done < stopAt; }),
            EMsExportCancelled)
            << stopAt;
        EXPECT_EQ(ReadAll(book.Out), "the earlier book") << stopAt;
        EXPECT_FALSE(PathExists(book.Out + ".part")) << stopAt;
    }
    // A missing folder raises EFCreateError.
    EXPECT_THROW(ExportEpub(book.Project, book.Scratch / "no-such-folder/out.epub", options, ""),
                 EFCreateError);
    std::vector<int> seen;
    // The total is 100 on every call, done never goes down, and the last call reports 100.
    ExportEpub(book.Project, book.Out, options, "", [&](int done, int total) {
        EXPECT_EQ(total, 100);
        if (!seen.empty()) {
            EXPECT_GE(done, seen.back());
        }
        seen.push_back(done);
        return true;
    });
    EXPECT_EQ(seen.back(), 100);
    // "PK" opens a ZIP file, so the new package has replaced the earlier text.
    EXPECT_EQ(ReadAll(book.Out).substr(0, 2), "PK");
}

} // namespace
