// Word documents that we did not write: made in the test by pandoc (from
// Markdown) and by LibreOffice (from a flat OpenDocument text), then imported.
// Headings, parts, formatting (of runs and of styles), centred lines, breaks,
// rules, a picture, tracked changes, a table, footnotes and a comment, as their
// writers really put them.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "import/msDocxImport.h"
#include "model/msProject.h"

#include <QByteArray>

using namespace aq;

namespace {

// A 1x1 PNG.
const char* const PictureBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

// Markdown source that pandoc turns into a Word document. Its YAML block gives the title and
// author, the level-1 heading becomes a part, the level-2 headings become chapters and the level-3
// heading becomes a bold line. The "\* \* \*" paragraph and the "---" rule each end a scene, and
// the picture, the pipe table and the footnote each show up once in the import's counts.
const char* const Markdown = R"(---
title: The Pandoc Novel
author: Ann Author
---

# Part One

## The Arrival

It was a *dark* and **stormy** night, and [underlined]{.underline} too.

\* \* \*

After the break.[^1]

---

### A Sub-heading

![](picture.png)

| Name | Role |
|------|------|
| Ann  | hero |

## The Departure

Last words.

[^1]: A footnote kept in the notes.
)";

// The flat OpenDocument text is built as one string so the picture's base64 can be placed inside
// its draw:image element. It covers named character styles, automatic styles for italic, bold,
// underline, font colour and background colour, paragraph styles for centring and for a bottom
// border, a tracked insertion and deletion, an annotation, a footnote and a table.
std::string FlatOdt() {
    // The raw string stops just before office:binary-data and resumes after it, so the picture is
    // embedded in the document rather than linked from a file.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:meta><dc:title>The Office Novel</dc:title><meta:initial-creator>Olive Writer</meta:initial-creator></office:meta>
 <office:styles>
  <style:style style:name="Emphasis" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="Strong_20_Emphasis" style:display-name="Strong Emphasis" style:family="text">
   <style:text-properties fo:font-weight="bold"/></style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="Ti" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="Tb" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="Tu" style:family="text"><style:text-properties style:text-underline-style="solid"
   style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
  <style:style style:name="Tred" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
  <style:style style:name="Tgreen" style:family="text"><style:text-properties fo:color="#00b050"/></style:style>
  <style:style style:name="Tyellow" style:family="text"><style:text-properties fo:background-color="#ffff00"/></style:style>
  <style:style style:name="Tcyan" style:family="text"><style:text-properties fo:background-color="#a8dcff"/></style:style>
  <style:style style:name="Pcentre" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="Prule" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:border-bottom="0.06pt solid #000000" fo:padding="0.05cm"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:tracked-changes>
   <text:changed-region text:id="ins1"><text:insertion><office:change-info><dc:creator>Ed</dc:creator>
    <dc:date>2024-01-01T00:00:00</dc:date></office:change-info></text:insertion></text:changed-region>
   <text:changed-region text:id="del1"><text:deletion><office:change-info><dc:creator>Ed</dc:creator>
    <dc:date>2024-01-01T00:00:00</dc:date></office:change-info><text:p>struck out </text:p></text:deletion>
   </text:changed-region>
  </text:tracked-changes>
  <text:p>A title page</text:p>
  <text:h text:outline-level="1">Chapter One</text:h>
  <text:p>Styled <text:span text:style-name="Emphasis">emphasis</text:span> and <text:span text:style-name="Strong_20_Emphasis">strong</text:span>.<office:annotation><dc:creator>Olive Writer</dc:creator><dc:date>2024-01-01T00:00:00</dc:date><text:p>Is this too strong?</text:p></office:annotation></text:p>
  <text:p>Plain <text:span text:style-name="Ti">italic</text:span> <text:span text:style-name="Tb">bold</text:span> <text:span text:style-name="Tu">under</text:span> <text:span text:style-name="Tred">red</text:span> <text:span text:style-name="Tyellow">marked</text:span>.</text:p>
  <text:p text:style-name="Pcentre">A centred line</text:p>
  <text:p>* * *</text:p>
  <text:p>Kept <text:change-start text:change-id="ins1"/>inserted <text:change-end text:change-id="ins1"/><text:change text:change-id="del1"/>words.<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>The footnote's own words</text:p></text:note-body></text:note></text:p>
  <text:p text:style-name="Prule"/>
  <text:p>After the rule.</text:p>
  <text:p><draw:frame draw:name="Picture1" text:anchor-type="as-char" svg:width="1cm" svg:height="1cm"><draw:image><office:binary-data>)") +
           PictureBase64 + R"(</office:binary-data></draw:image></draw:frame></text:p>
  <text:h text:outline-level="2"><text:span text:style-name="Tb">A Bold Turn</text:span></text:h>
  <table:table table:name="Cast"><table:table-column table:number-columns-repeated="2"/>
   <table:table-row><table:table-cell><text:p>Olive</text:p></table:table-cell>
   <table:table-cell><text:p>writer</text:p></table:table-cell></table:table-row></table:table>
  <text:h text:outline-level="1">Chapter Two</text:h>
  <text:p><text:span text:style-name="Tgreen">Green</text:span> and <text:span text:style-name="Tcyan">blue</text:span>.</text:p>
  <text:p>──────────────────────────────</text:p>
  <text:p>The end.</text:p>
 </office:text></office:body>
</office:document>
)";
}

// Each test makes only its own document: ctest runs every test in a process of its own.
class DocxInteropTest : public ::testing::Test {
protected:
    // Holds this test's inputs and the converter's output; the LibreOffice test also keeps its
    // profile here.
    TScratchDir Scratch;
};

TEST_F(DocxInteropTest, APandocDocument) {
    // The Markdown names picture.png by a relative path, so its bytes are written beside it,
    // decoded from the same base64 as the flat text's picture.
    WriteAll(Scratch / "picture.png", QByteArray::fromBase64(PictureBase64).toStdString());
    WriteAll(Scratch / "pandoc.md", Markdown);
    // The resource path is the scratch folder, where pandoc looks up the relative picture.png.
    const TRun pandoc = RunProgram(
        "pandoc", {Scratch / "pandoc.md", "--resource-path", Scratch.Path(), "-o", Scratch / "pandoc.docx"});
    // A missing or failing pandoc stops the test here and shows its standard error.
    ASSERT_EQ(pandoc.Code, 0) << pandoc.Err;
    TMsProject project;
    TDocxImportStats stats;
    // The empty braces are the default import options; stats receives the counts and the title
    // block's fields.
    ImportDocx(Scratch / "pandoc.docx", project, {}, stats);
    // The outline lists parts, chapters and their scenes in order, with the text before the first
    // chapter as a scene at the end. Each scene line gives its title, then its text after the bar;
    // *, ** and __ mark italic, bold and underline.
    EXPECT_EQ(StoryOutline(project),
              (std::vector<std::string>{
                  "part Part One",
                  "chapter The Arrival",
                  "scene Scene 1 | <- It was a *dark* and **stormy** night, and __underlined__ too.",
                  // the footnote's mark stays out, its text goes into the notes
                  "scene Scene 2 | <- After the break.",
                  // the rule ended the scene; the picture's paragraph is an empty line; the
                  // table's cells are paragraphs
                  "scene Scene 3 | <- **A Sub-heading**\n\nName\nRole\nAnn\nhero",
                  "chapter The Departure",
                  "scene Scene 1 | <- Last words.",
                  // pandoc's Title style is bold and blue
                  "scene Before the first chapter | <- {blue}**The Pandoc Novel**{/blue}\nAnn Author",
              }));
    // The part takes index 0, so index 1 is The Arrival, and its second scene, the one after the
    // break, carries the footnote's text with its number.
    EXPECT_EQ(project.GetChapter(1)->GetChild(1)->Notes(), "Footnote 1: A footnote kept in the notes.");
    EXPECT_EQ(stats.Footnotes, 1);
    EXPECT_EQ(stats.Pictures, 1);
    EXPECT_EQ(stats.Tables, 1);
    // The single level-1 heading became the part, so chapters were split on level-2 headings.
    EXPECT_EQ(stats.FoundFrom, "Heading 2 paragraphs");
    EXPECT_EQ(stats.Parts, 1);
    // Title and author come from pandoc's metadata block; the author is also set on the project.
    EXPECT_EQ(stats.Title, "The Pandoc Novel");
    EXPECT_EQ(stats.Author, "Ann Author");
    EXPECT_EQ(project.Author(), "Ann Author");
    EXPECT_EQ(stats.Tangled, 0);
}

TEST_F(DocxInteropTest, ALibreOfficeDocument) {
    // The .fodt extension lets soffice read the single XML file directly, with no package to
    // unpack.
    WriteAll(Scratch / "office.fodt", FlatOdt());
    // A profile of its own, so that another LibreOffice running cannot interfere.
    const TRun office =
        RunProgram("soffice", {"-env:UserInstallation=file://" + Scratch / "profile", "--headless",
                               "--convert-to", "docx", "--outdir", Scratch.Path(), Scratch / "office.fodt"});
    // A missing or failing soffice stops the test here and shows its standard error.
    ASSERT_EQ(office.Code, 0) << office.Err;
    TMsProject project;
    TDocxImportStats stats;
    // soffice names its output after the input, so office.fodt becomes office.docx in the output
    // folder.
    ImportDocx(Scratch / "office.docx", project, {}, stats);
    // {red} marks a font colour (the Tred style's fo:color), and {=yellow} marks a background
    // (Tyellow's fo:background-color). "-> A centred line <-" comes from the paragraph whose style
    // sets text-align to center.
    EXPECT_EQ(StoryOutline(project),
              (std::vector<std::string>{
                  "chapter Chapter One",
                  // "Emphasis" and "Strong Emphasis" are character styles
                  "scene Scene 1 | <- Styled *emphasis* and **strong**.\nPlain *italic* **bold** __under__ "
                  "{red}red{/red} "
                  "{=yellow}marked{/=yellow}.\n-> A centred line <-",
                  // the insertion is kept, the deletion is not, the footnote's text goes into the notes
                  "scene Scene 2 | <- Kept inserted words.",
                  // the rule ended the scene; the already bold sub-heading is bold once
                  "scene Scene 3 | <- After the rule.\n\n<- **A Bold Turn**\nOlive\nwriter",
                  "chapter Chapter Two",
                  // the divider line ended the scene
                  "scene Scene 1 | <- {green}Green{/green} and {=blue}blue{/=blue}.",
                  "scene Scene 2 | <- The end.",
                  "scene Before the first chapter | <- A title page",
              }));
    // With no part in this document, index 0 is Chapter One; the annotation on its first paragraph
    // lands in Scene 1's notes with its author, and the footnote lands in Scene 2's notes.
    EXPECT_EQ(project.GetChapter(0)->GetChild(0)->Notes(), "Comment (Olive Writer): Is this too strong?");
    EXPECT_EQ(project.GetChapter(0)->GetChild(1)->Notes(), "Footnote 1: The footnote's own words");
    // One annotation, one footnote, one embedded picture and one table are counted, matching what
    // the flat text holds.
    EXPECT_EQ(stats.Comments, 1);
    EXPECT_EQ(stats.Footnotes, 1);
    EXPECT_EQ(stats.Pictures, 1);
    EXPECT_EQ(stats.Tables, 1);
    // With no part, chapters were split on level-1 headings, of which there are two.
    EXPECT_EQ(stats.FoundFrom, "Heading 1 paragraphs");
    EXPECT_EQ(stats.Title, "The Office Novel");
    // Title and author come from the office:meta title and initial creator of the flat text.
    EXPECT_EQ(stats.Author, "Olive Writer");
}

} // namespace
