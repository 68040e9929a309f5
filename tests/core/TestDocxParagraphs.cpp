// Word paragraphs read into markup: each run's own italic, bold, underline,
// colour and highlight; breaks, tabs and hyphens; tracked changes, alternate
// content and notes; heading levels, centring and rules.
#include "DocxTestFiles.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "import/msDocxImport.h"
#include "import/msDocxXml.h"

namespace {

TDocParas ReadBody(const std::string& body, const TStyleMap& styles = {}) {
    TPartXml xml("word/document.xml", QByteArray::fromStdString(DocumentXml(body)));
    return ReadBodyParagraphs(xml, styles);
}

// The one paragraph of <w:p>inner</w:p>.
TDocPara ReadP(const std::string& inner, const TStyleMap& styles = {}) {
    const TDocParas paras = ReadBody("<w:p>" + inner + "</w:p>", styles);
    if (paras.size() != 1) throw std::runtime_error("expected one paragraph");
    return paras[0];
}

std::string R(const std::string& props, const std::string& text) {
    return "<w:r><w:rPr>" + props + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

TEST(DocxRunsTest, RunPropertiesBecomeMarkup) {
    struct TCase {
        const char* Inner;
        const char* Markup;
    } cases[] = {
        // toggles: present and not switched off by its value
        {"<w:r><w:rPr><w:i/></w:rPr><w:t>x</w:t></w:r>", "*x*"},
        {"<w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t></w:r>", "**x**"},
        {"<w:r><w:rPr><w:i w:val=\"true\"/><w:b w:val=\"1\"/></w:rPr><w:t>x</w:t></w:r>", "***x***"},
        {"<w:r><w:rPr><w:i w:val=\"on\"/></w:rPr><w:t>x</w:t></w:r>", "*x*"},
        {"<w:r><w:rPr><w:i w:val=\"0\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:i w:val=\"false\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:b w:val=\"off\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:b w:val=\"OFF\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:b w:val=\"none\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        // the first element of a name decides
        {"<w:r><w:rPr><w:i w:val=\"0\"/><w:i/></w:rPr><w:t>x</w:t></w:r>", "x"},
        // only the run's own properties: old formatting of a tracked change and style-borne bold are not read
        {"<w:r><w:rPr><w:rStyle w:val=\"Strong\"/><w:rPrChange><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr>"
         "<w:t>x</w:t></w:r>",
         "x"},
        // properties after the text still format it
        {"<w:r><w:t>x</w:t><w:rPr><w:i/></w:rPr></w:r>", "*x*"},
        // underline: a value that is not none
        {"<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:t>x</w:t></w:r>", "__x__"},
        {"<w:r><w:rPr><w:u w:val=\"double\"/></w:rPr><w:t>x</w:t></w:r>", "__x__"},
        {"<w:r><w:rPr><w:u w:val=\"none\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:u/></w:rPr><w:t>x</w:t></w:r>", "x"},
        // text colours: the nearest of the five, none for greys and auto
        {"<w:r><w:rPr><w:color w:val=\"FF0000\"/></w:rPr><w:t>x</w:t></w:r>", "{red}x{/red}"},
        {"<w:r><w:rPr><w:color w:val=\"0070C0\"/></w:rPr><w:t>x</w:t></w:r>", "{blue}x{/blue}"},
        {"<w:r><w:rPr><w:color w:val=\"00B050\"/></w:rPr><w:t>x</w:t></w:r>", "{green}x{/green}"},
        {"<w:r><w:rPr><w:color w:val=\"ffc000\"/></w:rPr><w:t>x</w:t></w:r>", "{orange}x{/orange}"},
        {"<w:r><w:rPr><w:color w:val=\"7030A0\"/></w:rPr><w:t>x</w:t></w:r>", "{purple}x{/purple}"},
        {"<w:r><w:rPr><w:color w:val=\"000000\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:color w:val=\"808080\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:color w:val=\"auto\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:color w:val=\"FF000\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:color w:val=\"GG0000\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        // highlights by name; orange never comes from a name
        {"<w:r><w:rPr><w:highlight w:val=\"yellow\"/></w:rPr><w:t>x</w:t></w:r>", "{=yellow}x{/=yellow}"},
        {"<w:r><w:rPr><w:highlight w:val=\"lightGray\"/></w:rPr><w:t>x</w:t></w:r>", "{=yellow}x{/=yellow}"},
        {"<w:r><w:rPr><w:highlight w:val=\"darkGreen\"/></w:rPr><w:t>x</w:t></w:r>", "{=green}x{/=green}"},
        {"<w:r><w:rPr><w:highlight w:val=\"red\"/></w:rPr><w:t>x</w:t></w:r>", "{=pink}x{/=pink}"},
        {"<w:r><w:rPr><w:highlight w:val=\"cyan\"/></w:rPr><w:t>x</w:t></w:r>", "{=blue}x{/=blue}"},
        {"<w:r><w:rPr><w:highlight w:val=\"none\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        // shading, only without a highlight element
        {"<w:r><w:rPr><w:shd w:val=\"clear\" w:fill=\"FFA040\"/></w:rPr><w:t>x</w:t></w:r>",
         "{=orange}x{/=orange}"},
        {"<w:r><w:rPr><w:shd w:val=\"clear\" w:fill=\"FFC000\"/></w:rPr><w:t>x</w:t></w:r>",
         "{=yellow}x{/=yellow}"},
        {"<w:r><w:rPr><w:shd w:val=\"clear\" w:fill=\"FFFFFF\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:shd w:val=\"clear\" w:fill=\"auto\"/></w:rPr><w:t>x</w:t></w:r>", "x"},
        {"<w:r><w:rPr><w:highlight w:val=\"none\"/><w:shd w:fill=\"FFA040\"/></w:rPr><w:t>x</w:t></w:r>",
         "x"},
        // everything at once, in the markup's own order
        {"<w:r><w:rPr><w:b/><w:i/><w:u w:val=\"single\"/><w:color w:val=\"FF0000\"/>"
         "<w:highlight w:val=\"yellow\"/></w:rPr><w:t>x</w:t></w:r>",
         "{=yellow}{red}__***x***__{/red}{/=yellow}"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Inner);
        const TDocPara p = ReadP(c.Inner);
        EXPECT_EQ(p.Markup, c.Markup);
        EXPECT_EQ(p.Plain, "x");
        EXPECT_FALSE(p.Tangled);
    }
}

TEST(DocxRunsTest, WhatARunAndAParagraphContribute) {
    struct TCase {
        std::string Inner;
        const char* Plain;
        const char* Markup;
    } cases[] = {
        // breaks, tabs and hyphens
        {"<w:r><w:t>a</w:t><w:br/><w:t>b</w:t></w:r>", "a b", "a b"},
        {"<w:r><w:t>a</w:t><w:br w:type=\"textWrapping\"/><w:t>b</w:t></w:r>", "a b", "a b"},
        {"<w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:t>b</w:t></w:r>", "ab", "ab"},
        {"<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:cr/><w:t>c</w:t></w:r>", "a b c", "a b c"},
        {R("<w:i/>", "well") + "<w:r><w:rPr><w:i/></w:rPr><w:noBreakHyphen/></w:r>" + R("<w:i/>", "known"),
         "well-known", "*well-known*"},
        {"<w:r><w:t>a</w:t><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/><w:softHyphen/><w:t>b</w:t></w:r>",
         "ab", "ab"},
        // line ends and tabs written inside the text are spaces: a paragraph is one line
        {"<w:r><w:t>a&#10;b&#13;c&#9;d</w:t></w:r>", "a b c d", "a b c d"},
        // tracked changes: deletions and moves away are dropped, insertions and moves here kept
        {"<w:r><w:t xml:space=\"preserve\">Kept </w:t></w:r><w:ins><w:r><w:t xml:space=\"preserve\">new "
         "</w:t></w:r></w:ins><w:del><w:r><w:delText>old </w:delText></w:r></w:del><w:r><w:t>end</w:t></w:r>",
         "Kept new end", "Kept new end"},
        {"<w:moveFrom><w:r><w:t>moved</w:t></w:r></w:moveFrom><w:r><w:t xml:space=\"preserve\"> stays "
         "</w:t></w:r><w:moveTo><w:r><w:t>moved</w:t></w:r></w:moveTo>",
         "stays moved", "stays moved"},
        // alternate content: the fallback alone, never both
        {"<w:r><w:t xml:space=\"preserve\">a </w:t></w:r><mc:AlternateContent><mc:Choice Requires=\"w14\">"
         "<w:r><w:t>choice</w:t></w:r></mc:Choice><mc:Fallback><w:r><w:t>fallback</w:t></w:r></mc:Fallback>"
         "<mc:Fallback><w:r><w:t>again</w:t></w:r></mc:Fallback></mc:AlternateContent>",
         "a fallback", "a fallback"},
        // hyperlinks, fields and content controls are walked; notes' anchors and comments are not
        {"<w:hyperlink r:id=\"rId1\" "
         "xmlns:r=\"r\"><w:r><w:t>link</w:t></w:r></w:hyperlink><w:sdt><w:sdtContent>"
         "<w:r><w:t xml:space=\"preserve\"> text</w:t></w:r></w:sdtContent></w:sdt><w:r><w:footnoteReference "
         "w:id=\"2\"/></w:r><w:footnoteReference w:id=\"3\"><w:r><w:t>X</w:t></w:r></w:footnoteReference>"
         "<w:commentRangeStart w:id=\"1\"/>",
         "link text", "link text"},
        // a text box inside a run is not the paragraph's text
        {"<w:r><w:t>a</w:t><w:pict><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent>"
         "</w:pict></w:r>",
         "a", "a"},
        // spaces at both ends go with their formats; inside they stay
        {R("<w:i/>", "  two  words ") + "<w:r><w:tab/></w:r>", "two  words", "*two  words*"},
        // markup characters in the text are escaped where they would read as markup;
        // characters beyond the BMP keep one format
        {"<w:r><w:t>a*b*c_d{e}</w:t></w:r>", "a*b*c_d{e}", "a\\*b\\*c\\_d\\{e}"},
        {"<w:r><w:t>2*3 {x}</w:t></w:r>", "2*3 {x}", "2*3 {x}"},
        {R("<w:b/>", "\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80", "**\xF0\x9F\x98\x80**"},
        // a bold letter straight before an italic one cannot be written: stored plain
        {R("<w:b/>", "a") + R("<w:i/>", "b"), "ab", "ab"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Inner);
        const TDocPara p = ReadP(c.Inner);
        EXPECT_EQ(p.Plain, c.Plain);
        EXPECT_EQ(p.Markup, c.Markup);
    }
    EXPECT_TRUE(ReadP(R("<w:b/>", "a") + R("<w:i/>", "b")).Tangled);
    EXPECT_FALSE(ReadP(R("<w:b/>", " ") + R("<w:i/>", " ")).Tangled); // nothing is left to lose
}

TEST(DocxParagraphTest, LevelCentringAndRules) {
    const TStyleMap styles{{"Heading1", 1}, {"Heading2", 2}, {"Title", 9}};
    struct TCase {
        std::string Props, Content;
        int Level;
        bool Centred, Rule;
    } cases[] = {
        {"<w:pStyle w:val=\"Heading1\"/>", "x", 1, false, false},
        {"<w:pStyle w:val=\"Heading2\"/><w:outlineLvl w:val=\"0\"/>", "x", 2, false, false},
        // a style without a level gives way to the paragraph's own outline level
        {"<w:pStyle w:val=\"BodyText\"/><w:outlineLvl w:val=\"2\"/>", "x", 3, false, false},
        {"<w:outlineLvl w:val=\"8\"/>", "x", 9, false, false},
        {"<w:outlineLvl w:val=\"9\"/>", "x", 0, false, false}, // "body text" in Word's terms
        {"<w:outlineLvl w:val=\"-2\"/>", "x", 0, false, false},
        {"<w:outlineLvl w:val=\"1x\"/>", "x", 0, false, false},
        {"<w:outlineLvl w:val=\" 1\"/>", "x", 0, false, false},
        {"<w:outlineLvl w:val=\"2147483647\"/>", "x", 0, false, false},
        {"<w:outlineLvl w:val=\"99999999999999999999\"/>", "x", 0, false, false},
        {"<w:outlineLvl/>", "x", 0, false, false},
        {"<w:pStyle w:val=\"heading1\"/>", "x", 0, false, false}, // style ids are exact
        // centred only by the paragraph's own "center"
        {"<w:jc w:val=\"center\"/>", "x", 0, true, false},
        {"<w:jc w:val=\"both\"/>", "x", 0, false, false},
        {"<w:jc w:val=\"Center\"/>", "x", 0, false, false},
        // rules: borders, or a horizontal-rule shape anywhere inside
        {"<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\"/></w:pBdr>", "", 0, false, true},
        {"", "<w:r><w:pict><v:rect style=\"width:0;height:1.5pt\" o:hr=\"t\" o:hrstd=\"t\"/></w:pict></w:r>",
         0, false, true},
        {"", "<w:r><w:pict><v:rect o:hr=\"f\"/></w:pict></w:r>", 0, false, false},
        {"",
         "<mc:AlternateContent><mc:Choice><w:r><w:pict><v:rect o:hr=\"t\"/></w:pict></w:r></mc:Choice>"
         "</mc:AlternateContent>",
         0, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Props + c.Content);
        const std::string content = c.Content == "x" ? "<w:r><w:t>x</w:t></w:r>" : c.Content;
        const TDocPara p = ReadP("<w:pPr>" + c.Props + "</w:pPr>" + content, styles);
        EXPECT_EQ(p.Level, c.Level);
        EXPECT_EQ(p.Centred, c.Centred);
        EXPECT_EQ(p.Rule, c.Rule);
    }
    // Only the paragraph's own first pPr counts; a later one's text stays out.
    const TDocPara second = ReadP("<w:pPr><w:jc w:val=\"left\"/></w:pPr><w:pPr><w:jc "
                                  "w:val=\"center\"/></w:pPr><w:r><w:t>x</w:t></w:r>");
    EXPECT_FALSE(second.Centred);
}

TEST(DocxParagraphTest, HeadingsCarryABoldForm) {
    const TStyleMap styles{{"Heading3", 3}};
    const TDocPara plain =
        ReadP("<w:pPr><w:pStyle w:val=\"Heading3\"/></w:pPr><w:r><w:t>A Turn</w:t></w:r>", styles);
    EXPECT_EQ(plain.BoldMarkup, "**A Turn**");
    // Already bold in the document: never "****A Turn****".
    const TDocPara bold =
        ReadP("<w:pPr><w:pStyle w:val=\"Heading3\"/></w:pPr>" + R("<w:b/>", "A ") + R("<w:b/><w:i/>", "Turn"),
              styles);
    EXPECT_EQ(bold.Markup, "**A *Turn***");
    EXPECT_EQ(bold.BoldMarkup, "**A *Turn***");
    EXPECT_FALSE(bold.BoldTangled);
    EXPECT_EQ(ReadP(R("<w:b/>", "x")).BoldMarkup, ""); // body text has none
}

TEST(DocxBodyTest, ParagraphsOfTablesAndControlsInOrder) {
    const TDocParas paras = ReadBody(
        P("one") + "<w:tbl><w:tblPr/><w:tr><w:tc><w:tcPr/>" + P("cell a") + "</w:tc><w:tc>" + P("cell b") +
        "</w:tc></w:tr></w:tbl><w:sdt><w:sdtPr/><w:sdtContent>" + P("control") +
        "</w:sdtContent></w:sdt><mc:AlternateContent><mc:Choice>" + P("choice") +
        "</mc:Choice><mc:Fallback>" + P("fallback") +
        "</mc:Fallback></mc:AlternateContent><w:sectPr><w:p><w:r><w:t>no</w:t></w:r></w:p></w:sectPr>" +
        P("last"));
    std::vector<std::string> plain;
    for (const TDocPara& p : paras)
        plain.push_back(p.Plain);
    EXPECT_EQ(plain, (std::vector<std::string>{"one", "cell a", "cell b", "control", "fallback", "last"}));
}

TEST(DocxBodyTest, StylesGiveHeadingLevels) {
    TPartXml xml(
        "word/styles.xml",
        QByteArray(
            "<w:styles xmlns:w=\"w\">\n"
            "<w:style w:type=\"paragraph\" w:styleId=\"H1\"> <w:name w:val=\"Heading 1\"/> </w:style>\n"
            "<w:style w:type=\"paragraph\" w:styleId=\"Kap\"><w:name w:val=\"Kapitel\"/>"
            "<w:pPr> <w:outlineLvl w:val=\"1\"/> </w:pPr></w:style>\n"
            "<w:style w:type=\"paragraph\" w:styleId=\"H10\"><w:name w:val=\"heading 10\"/></w:style>\n"
            "<w:style w:type=\"paragraph\" w:styleId=\"Odd\"><w:name w:val=\"heading 0\"/>"
            "<w:pPr><w:outlineLvl w:val=\"x\"/></w:pPr></w:style>\n"
            "<w:style w:type=\"character\" w:styleId=\"C\"><w:name w:val=\"heading 1\"/></w:style>\n"
            "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:name w:val=\"heading 4\"/></w:style>\n"
            "<w:style w:type=\"paragraph\" w:styleId=\"Deep\"><w:name w:val=\"x\"/>"
            "<w:rPr><w:outlineLvl w:val=\"0\"/></w:rPr></w:style>\n"
            "</w:styles>"));
    const TStyleMap styles = ReadStyleMap(xml);
    EXPECT_EQ(styles, (TStyleMap{{"H1", 1}, {"Kap", 2}}));
}

} // namespace
