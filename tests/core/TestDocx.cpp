// The Word writer: runs and paragraphs as XML, the fixed parts against their
// golden bytes, and the package on disk: entry order, pictures, and what a
// failed or cancelled export leaves behind.
#include "export/msDocx.h"
#include "export/msDocxParts.h"
#include "export/msExportFiles.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msTempFolder.h"
#include "model/msXml.h"

#include "PictureFiles.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace aq;

namespace {

// This reads a reference file from the docx folder under the AQ_FIXTURES directory set at build
// time.
std::string Golden(const std::string& name) {
    return ReadAll(std::string(AQ_FIXTURES) + "/docx/" + name);
}

// The entries of a ZIP file in order, with their contents.
std::vector<std::pair<std::string, std::string>> ZipEntries(const std::string& path) {
    int err = 0;
    // The archive is opened read-only with a consistency check. If opening fails, a failure is
    // recorded and an empty list is returned, so the checks that follow simply fail.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    EXPECT_NE(archive, nullptr) << path;
    std::vector<std::pair<std::string, std::string>> entries;
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        // Each entry is read whole into a buffer sized from its stat. The entry must also be
        // deflate-compressed.
        std::string bytes(st.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(file, bytes.data(), st.size), zip_int64_t(st.size));
        zip_fclose(file);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
        entries.emplace_back(st.name, bytes);
    }
    zip_close(archive);
    return entries;
}

// This is a linear lookup by entry name. A missing name adds a failure and returns empty bytes, so
// the caller's later checks still run.
std::string Entry(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& name) {
    for (const auto& [n, bytes] : entries)
        if (n == name) return bytes;
    ADD_FAILURE() << "no entry " << name;
    return {};
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search restarts one byte after each hit, so overlapping matches are counted. For
    // example, "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// ---- runs and text ---------------------------------------------------------------

TEST(DocxRuns, EscapesTextAndKeepsOnlyWhatXmlCanHold) {
    // The five XML specials are escaped, except the apostrophe, which stays as is. A tab becomes a
    // space and other control bytes are dropped. Valid multi-byte text passes through unchanged.
    // Each byte of a malformed, truncated, surrogate or overlong sequence becomes one replacement
    // sequence, and a noncharacter sequence is replaced as a whole.
    const std::pair<std::string, std::string> cases[] = {
        {"a < b > c & \"d\" 'e'", "a &lt; b &gt; c &amp; &quot;d&quot; 'e'"},
        {"tab\there", "tab here"},
        {std::string("form\ffeed\x01\x1f") + "end", "formfeedend"},
        {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x96", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x96"},
        {"bad \xC3( byte", "bad \xEF\xBF\xBD( byte"},
        {"cut \xE2\x80", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"no\xEF\xBF\xBEnon\xEF\xBF\xBF", "no\xEF\xBF\xBDnon\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        // A dropped control byte never joins the bytes around it into a character.
        {"split \xC3\x01\xA9", "split \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(XmlEscaped(text, xeWordText), expected) << text;
        // The same text must also be well-formed when written as an attribute value.
        EXPECT_TRUE(WellFormed("<t" + XmlAttribute("a", text, xeWordText) + ">" +
                               XmlEscaped(text, xeWordText) + "</t>"))
            << text;
    }
}

TEST(DocxRuns, PropertiesFollowTheSchemaOrder) {
    // The format packs flags in the low bits, a colour index from bit 4 and a highlight index from
    // bit 8.
    const TFmt redYellowBold = fmtBold | (1 << 4) | (1 << 8);
    const TFmt everything = fmtBold | fmtItalic | fmtUnderline | (2 << 4) | (3 << 8);
    struct TCase {
        TFmt Fmt;
        bool Colours;
        const char* Props;
    };
    // Property order is bold, italic, colour, highlight, then underline or shading. With colours
    // off, a colour-only format produces no rPr at all. Highlight index 5 comes out as a shading
    // fill instead of a highlight value.
    const TCase cases[] = {
        {0, true, ""},
        {redYellowBold, false, "<w:rPr><w:b/><w:bCs/></w:rPr>"},
        {redYellowBold, true,
         "<w:rPr><w:b/><w:bCs/><w:color w:val=\"D01C1C\"/><w:highlight w:val=\"yellow\"/></w:rPr>"},
        {everything, true,
         "<w:rPr><w:b/><w:bCs/><w:i/><w:iCs/><w:color w:val=\"1A5FD0\"/><w:highlight w:val=\"magenta\"/>"
         "<w:u w:val=\"single\"/></w:rPr>"},
        {fmtUnderline | (5 << 8), true,
         "<w:rPr><w:u w:val=\"single\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFC27A\"/></w:rPr>"},
        {5 << 4, false, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RunXML("x", c.Fmt, c.Colours),
                  "<w:r>" + std::string(c.Props) + "<w:t xml:space=\"preserve\">x</w:t></w:r>")
            << c.Fmt << " colours " << c.Colours;
    // Empty text produces no run at all, whatever the format.
    EXPECT_EQ(RunXML("", fmtBold, true), "");
    // Text between asterisks becomes an italic run, and the asterisks themselves are dropped.
    EXPECT_EQ(ParagraphRunsXML("a *b*", false),
              "<w:r><w:t xml:space=\"preserve\">a </w:t></w:r><w:r><w:rPr><w:i/><w:iCs/></w:rPr><w:t "
              "xml:space=\"preserve\">b</w:t></w:r>");
}

// ---- body paragraphs --------------------------------------------------------------------

TEST(DocxBody, ParagraphKindsAndHeadings) {
    // The writer keeps one XML string per paragraph in call order, and Body returns them.
    TBodyWriter writer(DefaultDocxOptions());
    writer.Para(pkNormal, 0, "n");
    writer.Para(pkFlush, 0, "");
    writer.Para(pkCentred, 0, "c");
    writer.Para(pkIndented, 2, "i");
    writer.Para(pkBlank, 0, "");
    writer.SceneBreak("  ");
    writer.SceneBreak(" # ");
    writer.Heading("One & Two");
    writer.PartHeading("Part");
    writer.NoteHeading("", true);
    writer.NoteHeading("Scene", false);
    const std::string t = "<w:t xml:space=\"preserve\">";
    // A flush paragraph only zeroes the first-line indent. Indent level 2 gives a left indent of
    // 1134. A blank scene break is an empty paragraph like pkBlank. A non-blank break keeps its
    // spaces and gets spacing before and after. A note heading's larger size and underline come
    // from its true flag.
    const std::vector<std::string> expected = {
        "<w:p><w:r>" + t + "n</w:t></w:r></w:p>",
        "<w:p><w:pPr><w:ind w:firstLine=\"0\"/></w:pPr></w:p>",
        "<w:p><w:pPr><w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/></w:pPr><w:r>" + t +
            "c</w:t></w:r></w:p>",
        "<w:p><w:pPr><w:ind w:left=\"1134\" w:firstLine=\"0\"/></w:pPr><w:r>" + t + "i</w:t></w:r></w:p>",
        "<w:p/>",
        "<w:p/>",
        "<w:p><w:pPr><w:spacing w:before=\"240\" w:after=\"240\"/><w:ind w:firstLine=\"0\"/><w:jc "
        "w:val=\"center\"/></w:pPr><w:r>" +
            t + " # </w:t></w:r></w:p>",
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r>" + t + "One &amp; Two</w:t></w:r></w:p>",
        "<w:p><w:pPr><w:pStyle w:val=\"PartTitle\"/></w:pPr><w:r>" + t + "Part</w:t></w:r></w:p>",
        "<w:p><w:pPr><w:keepNext/><w:spacing w:before=\"360\"/><w:ind w:firstLine=\"0\"/></w:pPr><w:r><w:rPr>"
        "<w:b/><w:bCs/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/><w:u w:val=\"single\"/></w:rPr>" +
            t + "</w:t></w:r></w:p>",
        "<w:p><w:pPr><w:keepNext/><w:spacing w:before=\"120\"/><w:ind w:firstLine=\"0\"/></w:pPr><w:r><w:rPr>"
        "<w:b/><w:bCs/></w:rPr>" +
            t + "Scene</w:t></w:r></w:p>",
    };
    EXPECT_EQ(writer.Body(), expected);
    // XML ends each paragraph with a newline, so the count of newlines equals the number of
    // paragraphs.
    EXPECT_EQ(Count(writer.XML(), "\n"), expected.size());
}

TEST(DocxBody, TitlePageWithAndWithoutAuthor) {
    TBodyWriter withAuthor(DefaultDocxOptions());
    // The title and author are trimmed. A count of 84512 words is shown as "Approx. 85,000 words".
    // The title paragraph is set 3600 down the page, followed by "by" and the author.
    withAuthor.TitlePage(" Dusk ", " Ann ", 84512);
    ASSERT_EQ(withAuthor.Body().size(), 4u);
    EXPECT_NE(withAuthor.Body()[0].find("Approx. 85,000 words"), std::string::npos);
    EXPECT_NE(withAuthor.Body()[1].find("w:before=\"3600\""), std::string::npos);
    EXPECT_NE(withAuthor.Body()[1].find(">Dusk<"), std::string::npos);
    EXPECT_NE(withAuthor.Body()[2].find(">by<"), std::string::npos);
    EXPECT_NE(withAuthor.Body()[3].find(">Ann<"), std::string::npos);
    TBodyWriter anonymous(DefaultDocxOptions());
    anonymous.TitlePage("Dusk", "  ", 7);
    // An author made only of blanks drops both the "by" line and the author line.
    EXPECT_EQ(anonymous.Body().size(), 2u);
}

TEST(DocxPictures, ExtentFitsTheTextArea) {
    struct TCase {
        int32_t W, H;
        bool A4;
        int64_t Cx, Cy;
    };
    // These values are EMUs. Small pictures get 9525 per pixel, so 100 px becomes 952500. A wide
    // picture is capped at 5731510, with the height scaled to match: 1000x500 gives 5731510 by
    // 2865755. A tall one is capped in height, at 6647497 on A4 or 6172200 otherwise, with the
    // width scaled, so 600x2000 gives 1994249.
    const TCase cases[] = {
        {100, 50, true, 952500, 476250},     {1000, 500, true, 5731510, 2865755},
        {400, 3000, false, 822960, 6172200}, {5000, 5000, true, 5731510, 5731510},
        {600, 2000, true, 1994249, 6647497},
    };
    for (const TCase& c : cases) {
        int64_t cx = 0, cy = 0;
        PictureExtent(c.W, c.H, c.A4, cx, cy);
        EXPECT_EQ(cx, c.Cx) << c.W << "x" << c.H;
        EXPECT_EQ(cy, c.Cy) << c.W << "x" << c.H;
    }
}

TEST(DocxPictures, PlacedWithCaptionOnlyWhenAsked) {
    TScratchDir scratch;
    WritePicture(scratch / "wide.png", 1000, 500, "PNG");
    WriteAll(scratch / "broken.png", "not a picture");
    TMsDocxOptions options = DefaultDocxOptions();
    options.Captions = true;
    TBodyWriter writer(options);
    // A missing file and a non-picture file both add nothing to Body or Images.
    writer.Picture(scratch / "missing.png", "Gone");
    writer.Picture(scratch / "broken.png", "Broken");
    EXPECT_TRUE(writer.Body().empty()) << "unreadable pictures are left out silently";
    writer.Picture(scratch / "wide.png", "  ");
    writer.Picture(scratch / "wide.png", "The <map>");
    ASSERT_EQ(writer.Body().size(), 3u);
    // Images lists the file once for each placement, so the same picture placed twice is embedded
    // twice.
    EXPECT_EQ(writer.Images(), (std::vector<std::string>{scratch / "wide.png", scratch / "wide.png"}));
    EXPECT_NE(writer.Body()[0].find("w:after=\"240\""), std::string::npos);
    // A caption made only of blanks is still used as the picture's name, but it gets no caption
    // paragraph. That is why the first picture has 240 after it, and the captioned one 60.
    EXPECT_NE(writer.Body()[0].find("name=\"  \""), std::string::npos);
    EXPECT_NE(writer.Body()[0].find("<wp:extent cx=\"5731510\" cy=\"2865755\"/>"), std::string::npos);
    EXPECT_NE(writer.Body()[1].find("w:after=\"60\""), std::string::npos);
    // The relationship id and the docPr id both follow the count of placed pictures.
    EXPECT_NE(writer.Body()[1].find("r:embed=\"rIdImg2\""), std::string::npos);
    EXPECT_NE(writer.Body()[1].find("<wp:docPr id=\"2\" name=\"The &lt;map&gt;\"/>"), std::string::npos);
    EXPECT_NE(writer.Body()[2].find("<w:pStyle w:val=\"Caption\"/>"), std::string::npos);

    options.Captions = false;
    TBodyWriter uncaptioned(options);
    uncaptioned.Picture(scratch / "wide.png", "The map");
    EXPECT_EQ(uncaptioned.Body().size(), 1u);
}

TEST(DocxPictures, MediaEntryAndRelationshipShareOneLowerCasedExtension) {
    TScratchDir scratch;
    WritePicture(scratch / "Photo.PNG", 4, 3, "PNG");
    WritePicture(scratch / "scan.TIFF", 4, 3, "TIFF");
    WritePicture(scratch / "photo.data", 4, 3, "JPEG");
    WritePicture(scratch / "grey.ppm", 4, 3, "PPM"); // readable, but no picture a Word package carries
    // The extension is lower-cased and chosen from what the file holds, not from its name. A
    // readable format that the package does not carry gets an empty extension.
    EXPECT_EQ(MediaExtension(scratch / "Photo.PNG"), ".png");
    EXPECT_EQ(MediaExtension(scratch / "scan.TIFF"), ".tiff");
    EXPECT_EQ(MediaExtension(scratch / "photo.data"), ".jpeg") << "named after what it holds";
    EXPECT_EQ(MediaExtension(scratch / "grey.ppm"), "");
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tif", ".tiff"})
        EXPECT_FALSE(MediaContentType(ext).empty()) << ext;

    // A picture the package could not name is left out like an unreadable one.
    TBodyWriter writer(DefaultDocxOptions());
    writer.Picture(scratch / "Photo.PNG", "");
    writer.Picture(scratch / "grey.ppm", "");
    EXPECT_EQ(writer.Images(), std::vector<std::string>{scratch / "Photo.PNG"});
}

// ---- fixed parts ----------------------------------------------------------------------------

TEST(DocxParts, FixedPartsMatchTheirGoldenBytes) {
    EXPECT_EQ(StylesXml(DefaultDocxOptions()), Golden("styles.xml"));
    EXPECT_EQ(HeaderXml("Ann & Co", "Dusk"), Golden("header1.xml"));
    EXPECT_EQ(HeaderXml({}, {}, false), Golden("header2.xml"));
    EXPECT_EQ(ContentTypesXml(true), Golden("content-types-title-page.xml"));
    EXPECT_EQ(PackageRelsXml(), Golden("package.rels"));
    EXPECT_EQ(DocumentRelsXml({".png", ".jpg"}, true), Golden("document-title-page.xml.rels"));
    EXPECT_EQ(CorePropertiesXml("", ""), Golden("core-empty.xml"));
}

TEST(DocxParts, StylesFollowTheOptions) {
    // The lambda pulls out the first w:line value in the styles.
    auto line = [](int32_t spacing, int32_t doubled) {
        TMsDocxOptions options = DefaultDocxOptions();
        options.LineSpacing = spacing;
        options.DoubleSpaced = doubled;
        const std::string xml = StylesXml(options);
        const size_t at = xml.find("w:line=\"");
        return xml.substr(at + 8, xml.find('"', at + 8) - at - 8);
    };
    // A single line is 240, so 115 gives 276 and 150 gives 360. A value of 90 falls back to 276,
    // the same result as 115. Double spacing gives 480 whatever the spacing value.
    EXPECT_EQ(line(115, 0), "276");
    EXPECT_EQ(line(150, 0), "360");
    EXPECT_EQ(line(90, 0), "276");
    EXPECT_EQ(line(200, 0), "480");
    EXPECT_EQ(line(100, 1), "480");

    // Notes use spacing of 240 with 200 after. Font size 11 becomes 22 half-points. The quotes in
    // the font name are escaped.
    TMsDocxOptions notes = NotesOptionsOf(TMsProject(), true);
    notes.FontName = "A \"Quoted\" Face";
    notes.FontSize = 11;
    const std::string xml = StylesXml(notes);
    EXPECT_NE(xml.find("<w:spacing w:after=\"200\" w:line=\"240\""), std::string::npos);
    EXPECT_NE(xml.find("<w:sz w:val=\"22\"/>"), std::string::npos);
    EXPECT_NE(xml.find("w:ascii=\"A &quot;Quoted&quot; Face\""), std::string::npos);
    EXPECT_NE(xml.find("<w:qFormat/><w:pPr></w:pPr>"), std::string::npos) << "no first-line indent";
    EXPECT_TRUE(WellFormed(xml));
}

TEST(DocxParts, SectionFollowsPaperAndTitlePage) {
    TMsDocxOptions options = DefaultDocxOptions();
    // The default paper is A4 at 11906 by 16838, with only the default header and no title page.
    const std::string a4 = DocumentXml("<w:p/>\n", options);
    EXPECT_NE(a4.find("<w:body>\n<w:p/>\n<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHdr1\"/>"
                      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"),
              std::string::npos);
    EXPECT_EQ(a4.find("titlePg"), std::string::npos);
    EXPECT_TRUE(a4.ends_with("w:gutter=\"0\"/></w:sectPr></w:body></w:document>"));
    options.A4Paper = false;
    // Letter paper is 12240 by 15840. A title page adds the first-page header, page numbering that
    // starts at 0, and titlePg.
    options.TitlePage = true;
    const std::string letter = DocumentXml("", options);
    EXPECT_NE(letter.find("<w:headerReference w:type=\"first\" r:id=\"rIdHdr2\"/><w:pgSz w:w=\"12240\" "
                          "w:h=\"15840\"/>"),
              std::string::npos);
    EXPECT_NE(letter.find("w:gutter=\"0\"/><w:pgNumType w:start=\"0\"/><w:titlePg/></w:sectPr>"),
              std::string::npos);
    EXPECT_TRUE(WellFormed(letter));
    // When both the author and the title are blank, the header holds only the page field.
    const std::string bare = HeaderXml(" ", "");
    EXPECT_EQ(bare.find("xml:space"), std::string::npos) << "no running head, only the page field";
    EXPECT_TRUE(bare.ends_with(
        "</w:pPr><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p></w:hdr>"));
}

// ---- the package --------------------------------------------------------------------------------

struct TPackageBook {
    TScratchDir Scratch;
    TMsProject Project;
    std::string Out = Scratch / "out.docx";
    TPackageBook() {
        Project.SetTitle("Dusk");
        Project.SetAuthor("Ann");
        TMsNode* chapter = Project.AddChapter("One", -1);
        // Scene A holds markup, a noncharacter sequence and a vertical tab. The package test
        // checks what becomes of each of them.
        chapter->AddScene("A", -1)->SetText("<- First *words* \xEF\xBF\xBF here.\nSecond \x0b line.");
        Project.SaveAs(Scratch / "Dusk.aqproj");
        WritePicture(Scratch / "Photo.PNG", 40, 30, "PNG");
        WritePicture(Scratch / "snap.jpg", 20, 10, "JPEG");
        Project.AddPicture("Photo", Scratch / "Photo.PNG", -1, chapter);
        Project.AddPicture("Snap", Scratch / "snap.jpg", -1, chapter);
        // Scene B comes after the two pictures, so the export must not put a scene break between
        // them.
        chapter->AddScene("B", -1)->SetText("After the pictures.");
    }
};

TEST(DocxPackage, EntriesInOrderWithMatchingPictureNames) {
    TPackageBook book;
    TMsDocxOptions options = ManuscriptOptionsOf(book.Project, true);
    options.TitlePage = true;
    ExportDocx(book.Project, book.Out, options);
    const auto entries = ZipEntries(book.Out);
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.first);
    EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                               "word/document.xml", "word/styles.xml", "word/header1.xml",
                                               "word/header2.xml", "word/_rels/document.xml.rels",
                                               "word/media/image1.png", "word/media/image2.jpg"}));
    const std::string rels = Entry(entries, "word/_rels/document.xml.rels");
    EXPECT_NE(rels.find("Target=\"media/image1.png\""), std::string::npos);
    EXPECT_NE(rels.find("Target=\"media/image2.jpg\""), std::string::npos);
    // rIdHdr2 occurs exactly once in the last 150 bytes: its first and last positions there must
    // match.
    EXPECT_EQ(rels.substr(rels.size() - 150).find("rIdHdr2"),
              rels.substr(rels.size() - 150).rfind("rIdHdr2"));
    // The title-page package declares five Override entries in its content types.
    EXPECT_EQ(Count(Entry(entries, "[Content_Types].xml"), "<Override"), 5u);
    // The chapter's child 0 is scene A, so child 1 is the first picture. Its stored file must
    // match image1 byte for byte.
    EXPECT_EQ(Entry(entries, "word/media/image1.png"),
              ReadAll(book.Project.GetChapter(0)->GetChild(1)->ImageFile()));
    for (const auto& [name, bytes] : entries) {
        std::string why;
        // Media entries are binary, so only the XML parts are checked for well-formedness.
        if (name.find("media/") == std::string::npos) {
            EXPECT_TRUE(WellFormed(bytes, &why)) << name << ": " << why;
        }
    }
    const std::string document = Entry(entries, "word/document.xml");
    EXPECT_NE(document.find(" \xEF\xBF\xBD here."), std::string::npos) << "no U+FFFF reaches the part";
    EXPECT_NE(document.find("Second  line."), std::string::npos) << "control bytes dropped";
    // The second scene follows the pictures without a scene break.
    EXPECT_EQ(Count(document, ">***<"), 0u);
    // A finished export leaves no .part file beside the output.
    EXPECT_FALSE(FileExists(book.Out + ".part"));
}

TEST(DocxPackage, NotesDocumentHasNoTitlePageAndItsOwnHead) {
    TPackageBook book;
    book.Project.GetChapter(0)->SetNotes("Chapter notes.");
    TMsDocxOptions options = NotesOptionsOf(book.Project, false);
    options.TitlePage = true; // ignored for notes
    ExportDocx(book.Project, book.Out, options);
    const auto entries = ZipEntries(book.Out);
    // Seven entries remain: the fixed parts with a single header and no media.
    EXPECT_EQ(entries.size(), 7u);
    EXPECT_NE(Entry(entries, "word/header1.xml").find(">Ann / Dusk (notes) / <"), std::string::npos);
    EXPECT_NE(Entry(entries, "docProps/core.xml").find("<dc:title>Dusk</dc:title>"), std::string::npos);
    EXPECT_NE(Entry(entries, "word/document.xml").find("Chapter notes."), std::string::npos);
    EXPECT_EQ(Entry(entries, "word/document.xml").find("First"), std::string::npos);
}

// A failure at any step leaves the earlier document as it was and no ".part".
TEST(DocxPackage, FailedOrCancelledExportLeavesTheOldDocument) {
    TPackageBook book;
    WriteAll(book.Out, "the earlier document");
    struct TCase {
        const char* Name;
        TFileFaultOp Op;
    };
    for (const TCase& c : {TCase{"rename", ffRename}, TCase{"flush", ffFsync}}) {
        // An I/O error is injected on the output's rename or flush in turn. The export must throw
        // and leave the earlier file.
        InjectFileFault(c.Op, EIO, 1, 0, "out.docx");
        EXPECT_THROW(ExportDocx(book.Project, book.Out, DefaultDocxOptions()), EFileError) << c.Name;
        ClearFileFaults();
        EXPECT_EQ(ReadAll(book.Out), "the earlier document") << c.Name;
        EXPECT_FALSE(PathExists(book.Out + ".part")) << c.Name;
    }
    // The progress callback returns false once done reaches stopAt. A stopAt of 0 cancels at the
    // very first report.
    for (int stopAt : {0, 30, 70, 97}) {
        EXPECT_THROW(ExportDocx(book.Project, book.Out, DefaultDocxOptions(),
                                [&](int done, int) { return done < stopAt; }),
                     EMsExportCancelled)
            << stopAt;
        EXPECT_EQ(ReadAll(book.Out), "the earlier document") << stopAt;
        EXPECT_FALSE(PathExists(book.Out + ".part")) << stopAt;
    }
    // An output in a missing folder fails while the file is being created.
    EXPECT_THROW(ExportDocx(book.Project, book.Scratch / "no-such-folder/out.docx", DefaultDocxOptions()),
                 EFCreateError);
    std::vector<int> seen;
    // Progress is reported out of 100. It never goes down, and it ends at 100.
    ExportDocx(book.Project, book.Out, DefaultDocxOptions(), [&](int done, int total) {
        EXPECT_EQ(total, 100);
        if (!seen.empty()) {
            EXPECT_GE(done, seen.back());
        }
        seen.push_back(done);
        return true;
    });
    EXPECT_EQ(seen.back(), 100);
    // A finished export starts with the ZIP signature "PK".
    EXPECT_EQ(ReadAll(book.Out).substr(0, 2), "PK");
}

TEST(DocxPackage, NeverWritesThroughALinkAtThePartName) {
    TPackageBook book;
    WriteAll(book.Scratch / "victim.txt", "keep me");
    // The .part name is made a symbolic link to another file. The export must replace the link
    // itself and leave that file's contents alone.
    ASSERT_EQ(::symlink((book.Scratch / "victim.txt").c_str(), (book.Out + ".part").c_str()), 0);
    ExportDocx(book.Project, book.Out, DefaultDocxOptions());
    EXPECT_EQ(ReadAll(book.Scratch / "victim.txt"), "keep me");
    EXPECT_EQ(ReadAll(book.Out).substr(0, 2), "PK");
    EXPECT_FALSE(PathExists(book.Out + ".part"));
}

// ---- temporary files ---------------------------------------------------------------------------------

class TTempFolder : public ::testing::Test {
protected:
    TScratchDir Scratch;
    // The test remembers whether TMPDIR was set, and its value. TearDown can then restore it, or
    // unset it, exactly as it was.
    std::string Saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    bool HadTmp = std::getenv("TMPDIR") != nullptr;
    // TMPDIR points at the scratch folder, so the user's folder is created where the test can
    // inspect it.
    void SetUp() override { ::setenv("TMPDIR", Scratch.Path().c_str(), 1); }
    void TearDown() override {
        if (HadTmp)
            ::setenv("TMPDIR", Saved.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // The expected folder is a fixed prefix plus the numeric user id, directly under TMPDIR.
    std::string Expected() const { return Scratch / ("Alderquill-" + std::to_string(::getuid())); }
};

TEST_F(TTempFolder, IsTheUsersOwnWithMode0700) {
    const std::string folder = UserTempFolder();
    EXPECT_EQ(folder, Expected());
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(UserTempFolder(), folder);
    ::lstat(folder.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a widened folder is narrowed again";
}

TEST_F(TTempFolder, RefusesALinkPlantedAtItsName) {
    EnsureDir(Scratch / "elsewhere");
    // A symbolic link placed at the folder's name must be refused rather than followed.
    ASSERT_EQ(::symlink((Scratch / "elsewhere").c_str(), Expected().c_str()), 0);
    EXPECT_THROW(UserTempFolder(), EFileError);
}

TEST(ExportFiles, NewFilesAndSafeNames) {
    TScratchDir scratch;
    WriteNewFile(scratch / "a.pdf", "one");
    // Writing a second time to an existing name replaces the file instead of failing.
    WriteNewFile(scratch / "a.pdf", "two"); // a stale file of the same name is replaced
    EXPECT_EQ(ReadAll(scratch / "a.pdf"), "two");
    EnsureDir(scratch / "dir.pdf");
    // A directory at the target name cannot be replaced, so creation fails.
    EXPECT_THROW(WriteNewFile(scratch / "dir.pdf", "x"), EFCreateError);
    // Unsafe characters become spaces, and surrounding blanks are trimmed. "What now?" keeps its
    // trailing space, so trimming happens before the replacement. A name made only of such
    // characters falls back to the given default.
    EXPECT_EQ(SafeFileName("What now?", "Manuscript"), "What now ");
    EXPECT_EQ(SafeFileName(" a/b:c*d ", "Manuscript"), "a b c d");
    EXPECT_EQ(SafeFileName(" ?*", "Manuscript"), "Manuscript");
}

} // namespace
