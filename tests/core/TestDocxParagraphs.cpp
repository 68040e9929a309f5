// Word paragraphs read into markup: each run's own italic, bold, underline,
// colour and highlight; breaks, tabs and hyphens; tracked changes, alternate
// content and notes; heading levels, centring and rules.
#include "DocxTestFiles.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "import/msDocxImport.h"
#include "import/msDocxXml.h"

using namespace aq;

namespace {

TDocParas ReadBody(const std::string& body, const TDocxStyles& styles = {}) {
    TPartXml xml("word/document.xml", QByteArray::fromStdString(DocumentXml(body)));
    return ReadBodyParagraphs(xml, styles);
}

// The one paragraph of <w:p>inner</w:p>.
TDocPara ReadP(const std::string& inner, const TDocxStyles& styles = {}) {
    const TDocParas paras = ReadBody("<w:p>" + inner + "</w:p>", styles);
    if (paras.size() != 1) throw std::runtime_error("expected one paragraph");
    return paras[0];
}

// Styles that give heading levels and nothing else.
TDocxStyles Levels(TStyleMap levels) {
    TDocxStyles styles;
    styles.Levels = std::move(levels);
    return styles;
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
        // old formatting of a tracked change is not read, nor a style the document does not define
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

// Styles as LibreOffice and Word write them: character styles such as
// "Emphasis" and "Strong Emphasis", paragraph styles, each possibly based on
// another. The nearer level wins: the run's own property, then its character
// style, then its paragraph's style.
TDocxStyles SampleStyles() {
    std::string chain; // Deep1 based on Deep2 ... on Deep40, which alone is italic
    for (int i = 1; i <= 40; ++i)
        chain += "<w:style w:type=\"character\" w:styleId=\"Deep" + std::to_string(i) +
                 "\"><w:basedOn w:val=\"Deep" + std::to_string(i + 1) + "\"/>" +
                 (i == 40 ? "<w:rPr><w:i/></w:rPr>" : "") + "</w:style>";
    TPartXml xml(
        "word/styles.xml",
        QByteArray::fromStdString(
            "<w:styles xmlns:w=\"w\">"
            "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
            "<w:rPr><w:lang w:val=\"en-GB\"/></w:rPr></w:style>"
            "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/>"
            "<w:basedOn w:val=\"Normal\"/><w:rPr><w:b/><w:i/><w:color w:val=\"2F5496\"/></w:rPr></w:style>"
            "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:basedOn "
            "w:val=\"Normal\"/>"
            "<w:rPr><w:i/></w:rPr></w:style>"
            "<w:style w:type=\"paragraph\" w:styleId=\"RedQuote\"><w:basedOn w:val=\"Quote\"/>"
            "<w:rPr><w:color w:val=\"FF0000\"/></w:rPr></w:style>"
            "<w:style w:type=\"character\" w:styleId=\"Emphasis\"><w:name w:val=\"Emphasis\"/>"
            "<w:rPr><w:i/></w:rPr></w:style>"
            "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:rPr><w:b "
            "w:val=\"true\"/></w:rPr></w:style>"
            "<w:style w:type=\"character\" w:styleId=\"Marked\"><w:basedOn w:val=\"Strong\"/>"
            "<w:rPr><w:highlight w:val=\"yellow\"/><w:u w:val=\"single\"/></w:rPr></w:style>"
            "<w:style w:type=\"character\" w:styleId=\"Unbold\"><w:basedOn w:val=\"Strong\"/>"
            "<w:rPr><w:b w:val=\"0\"/></w:rPr></w:style>"
            "<w:style w:type=\"character\" w:styleId=\"LoopA\"><w:basedOn "
            "w:val=\"LoopB\"/><w:rPr><w:i/></w:rPr>"
            "</w:style><w:style w:type=\"character\" w:styleId=\"LoopB\"><w:basedOn w:val=\"LoopA\"/>"
            "<w:rPr><w:b/></w:rPr></w:style>"
            "<w:style w:type=\"character\" w:styleId=\"Shaded\"><w:rPr><w:shd "
            "w:fill=\"FFA040\"/></w:rPr></w:style>"
            // a character style may share its id with a paragraph style: each keeps to its kind
            "<w:style w:type=\"character\" w:styleId=\"Quote\"><w:rPr><w:u "
            "w:val=\"single\"/></w:rPr></w:style>" +
            chain + "</w:styles>"));
    return ReadStyles(xml);
}

TEST(DocxStylesTest, FormatsComeFromStylesToo) {
    const TDocxStyles styles = SampleStyles();
    auto styled = [](const std::string& style, const std::string& own = {}) {
        return "<w:r><w:rPr><w:rStyle w:val=\"" + style + "\"/>" + own + "</w:rPr><w:t>x</w:t></w:r>";
    };
    auto in = [](const std::string& paragraphStyle, const std::string& runs) {
        return "<w:pPr><w:pStyle w:val=\"" + paragraphStyle + "\"/></w:pPr>" + runs;
    };
    const std::string plainRun = "<w:r><w:t>x</w:t></w:r>";
    struct TCase {
        std::string Inner;
        const char* Markup;
    } cases[] = {
        {styled("Emphasis"), "*x*"},
        {styled("Strong"), "**x**"},
        {styled("Marked"), "{=yellow}__**x**__{/=yellow}"}, // and its base's bold
        {styled("Unbold"), "x"},                            // switched off over its base
        {styled("LoopA"), "***x***"},                       // a chain that comes round again ends
        {styled("Deep1"), "x"},                             // a chain deeper than the limit is cut
        {styled("Deep9"), "*x*"},
        {styled("Shaded"), "{=orange}x{/=orange}"},
        {styled("Missing"), "x"},
        // the run's own property wins over its style's
        {styled("Emphasis", "<w:i w:val=\"0\"/>"), "x"},
        {styled("Shaded", "<w:highlight w:val=\"green\"/>"), "{=green}x{/=green}"},
        // paragraph styles, with their bases
        {in("Quote", plainRun), "*x*"},
        {in("RedQuote", plainRun), "{red}*x*{/red}"},
        {in("RedQuote", styled("Strong", "<w:i w:val=\"false\"/>")), "{red}**x**{/red}"},
        {in("Quote", styled("Strong")), "***x***"},
        {in("Normal", plainRun), "x"},
        {plainRun, "x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Inner);
        const TDocPara p = ReadP(c.Inner, styles);
        EXPECT_EQ(p.Markup, c.Markup);
        EXPECT_EQ(p.Plain, "x");
    }

    // A heading keeps its runs' formats but not its style's look, and its bold
    // sub-heading line is bold once.
    TDocxStyles withLevels = styles;
    withLevels.Levels = {{"Heading3", 3}};
    const TDocPara heading =
        ReadP(in("Heading3", R("", "A ") + styled("Emphasis") + R("", " ") + R("<w:b/>", "y")), withLevels);
    EXPECT_EQ(heading.Level, 3);
    EXPECT_EQ(heading.Markup, "A *x* **y**");
    EXPECT_EQ(heading.BoldMarkup, "**A *x* y**");

    // The default paragraph style stands for a paragraph that names none.
    TPartXml xml("word/styles.xml",
                 QByteArray("<w:styles xmlns:w=\"w\"><w:style w:type=\"paragraph\" w:styleId=\"N\" "
                            "w:default=\"1\"><w:rPr><w:color w:val=\"00B050\"/></w:rPr></w:style>"
                            "<w:style w:type=\"character\" w:styleId=\"C\" w:default=\"true\"><w:rPr>"
                            "<w:u w:val=\"single\"/></w:rPr></w:style></w:styles>"));
    const TDocxStyles defaults = ReadStyles(xml);
    EXPECT_EQ(ReadP(plainRun, defaults).Markup, "{green}__x__{/green}");
    EXPECT_EQ(ReadP(in("Other", plainRun), defaults).Markup, "{green}__x__{/green}");
}

// What a paragraph holds that the book cannot: the anchors of notes and
// comments in order, pictures and text boxes, each counted once however many
// alternatives a writer gave for it, and nothing from deleted text.
TEST(DocxParagraphTest, WhatIsLeftOutIsNoted) {
    using K = TDocNoteRef;
    const std::string box = "<w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent>";
    struct TCase {
        std::string Inner;
        std::vector<TDocNoteRef> Refs;
        int Pictures, TextBoxes;
    } cases[] = {
        {"<w:r><w:t>a</w:t><w:footnoteReference w:id=\"2\"/></w:r><w:r><w:commentReference w:id=\"0\"/></w:r>"
         "<w:r><w:endnoteReference w:id=\"5\"/></w:r>",
         {{K::nrFootnote, "2"}, {K::nrComment, "0"}, {K::nrEndnote, "5"}},
         0,
         0},
        {"<w:del><w:r><w:footnoteReference w:id=\"2\"/><w:drawing><pic:pic "
         "xmlns:pic=\"p\"/></w:drawing></w:r></w:del>"
         "<w:moveFrom><w:r><w:commentReference w:id=\"1\"/></w:r></w:moveFrom>",
         {},
         0,
         0},
        {"<w:r><w:drawing><wp:inline xmlns:wp=\"wp\"><a:graphic xmlns:a=\"a\"><a:graphicData><pic:pic "
         "xmlns:pic=\"p\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
         "<w:r><w:pict><v:shape><v:imagedata r:id=\"rId9\" xmlns:r=\"r\"/></v:shape></w:pict></w:r>",
         {},
         2,
         0},
        {"<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>" + box +
             "<pic:pic xmlns:pic=\"p\"/>"
             "</w:drawing><w:footnoteReference w:id=\"3\"/></mc:Choice><mc:Fallback><w:pict><v:textbox>" +
             box +
             "</v:textbox><v:imagedata/></w:pict><w:footnoteReference "
             "w:id=\"3\"/></mc:Fallback></mc:AlternateContent></w:r>",
         {{K::nrFootnote, "3"}},
         1,
         1},
        // a writer that gives only the fallback
        {"<mc:AlternateContent><mc:Fallback><w:r><w:pict><v:textbox>" + box +
             "</v:textbox></w:pict></w:r></mc:Fallback></mc:AlternateContent>",
         {},
         0,
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Inner);
        const TDocPara p = ReadP(c.Inner);
        EXPECT_EQ(p.NoteRefs, c.Refs);
        EXPECT_EQ(p.Pictures, c.Pictures);
        EXPECT_EQ(p.TextBoxes, c.TextBoxes);
        EXPECT_EQ(p.Plain.find("boxed"), std::string::npos);
    }
}

// Runs of the combined view's divider character are cut one short of a divider
// line, with their formats; a paragraph of nothing else is marked as a divider.
TEST(DocxParagraphTest, DividerRunsAreCutShort) {
    auto dashes = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "\u2500";
        return text;
    };
    struct TCase {
        std::string Inner, Plain, Markup;
        bool Divider;
    } cases[] = {
        {R("", dashes(30)), dashes(29), dashes(29), true},
        {R("", " " + dashes(45) + " ") + R("", dashes(30)), dashes(29) + " " + dashes(29),
         dashes(29) + " " + dashes(29), true},
        {R("", dashes(29)), dashes(29), dashes(29), false},
        {R("", "See: " + dashes(30)), "See: " + dashes(29), "See: " + dashes(29), false},
        {R("<w:b/>", dashes(20)) + R("", dashes(20) + " end"), dashes(29) + " end",
         "**" + dashes(20) + "**" + dashes(9) + " end", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Inner);
        const TDocPara p = ReadP(c.Inner);
        EXPECT_EQ(p.Plain, c.Plain);
        EXPECT_EQ(p.Markup, c.Markup);
        EXPECT_EQ(p.Divider, c.Divider);
    }
}

TEST(DocxParagraphTest, LevelCentringAndRules) {
    const TDocxStyles styles = Levels({{"Heading1", 1}, {"Heading2", 2}, {"Title", 9}});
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
    const TDocxStyles styles = Levels({{"Heading3", 3}});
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
    EXPECT_EQ(ReadStyles(xml).Levels, (TStyleMap{{"H1", 1}, {"Kap", 2}}));
}

} // namespace
