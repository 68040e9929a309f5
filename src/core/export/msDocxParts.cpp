/*
 * Builds every part of a Word package except the body, as text joined from fixed XML templates and
 * option values; attribute values go through XmlAttribute and text through XmlEscaped, both with
 * word-text escaping. The ids and flags must agree across parts: DocumentXml refers to rIdHdr1
 * and, with a title page, rIdHdr2, which DocumentRelsXml declares. ContentTypesXml and
 * DocumentRelsXml take the same titlePage flag, so header2.xml is typed and related together.
 * MediaTypes feeds both MediaContentType and the Default content types, so any extension
 * MediaExtension accepts has a content type in the package.
 */
#include "msDocxParts.h"

#include "export/msPictureFiles.h"
#include "model/msPaths.h"
#include "model/msText.h"
#include "model/msXml.h"

namespace aq {

namespace {

// Every XML part begins with this declaration, which ends in LF.
const char* const Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const NsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const NsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const NsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char* const NsRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
// Relationship types are this prefix plus the kind ("styles", "image", "header",
// "officeDocument"); the core-properties type has another base and is written whole.
const std::string RelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char* const HeaderType = "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";

// Extensions are held lower-case and without the dot: MediaContentType adds the dot when
// comparing, and ContentTypesXml writes them as they are, since a Default Extension takes no dot.
struct TMediaType {
    const char* Extension;
    const char* ContentType;
};
const TMediaType MediaTypes[] = {
    {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
    {"bmp", "image/bmp"}, {"tif", "image/tiff"}, {"tiff", "image/tiff"},
};

// Every attribute in these parts is escaped for word text, the font name and namespace values
// included.
std::string Attr(const char* name, const std::string& value) {
    return XmlAttribute(name, value, xeWordText);
}

std::string Relationship(const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship" + Attr("Id", id) + Attr("Type", type) + Attr("Target", target) + "/>";
}

} // namespace

// The extension is lower-cased and must carry its dot: ".PNG" gives "image/png", while "png"
// without the dot gives empty.
std::string MediaContentType(const std::string& extension) {
    const std::string ext = LowerAscii(extension);
    for (const TMediaType& type : MediaTypes)
        if (ext == std::string(".") + type.Extension) return type.ContentType;
    return {};
}

// A known extension is kept as the file has it, lower-cased, so "photo.JPG" stays ".jpg" rather
// than becoming ".jpeg".
std::string MediaExtension(const std::string& picturePath) {
    const std::string ext = LowerAscii(ExtractFileExt(picturePath));
    if (!MediaContentType(ext).empty()) return ext;
    // A picture named without one of the usual extensions: named after what it holds.
    const std::string format = PictureFormat(picturePath);
    // The format read from the bytes becomes the extension, e.g. "gif" gives ".gif"; no format, or
    // one the table lacks, gives empty, marking the picture as one the package cannot carry.
    const std::string guess = format == "tiff" ? ".tiff" : "." + format;
    return format.empty() || MediaContentType(guess).empty() ? std::string() : guess;
}

std::string StylesXml(const TMsDocxOptions& options) {
    // w:sz counts half-points, so a 12 point font gives "24".
    const std::string s = std::to_string(options.FontSize * 2);
    const std::string after = options.NotesDocument ? "200" : "0";
    // With lineRule auto, w:line counts 240ths of a line: double spacing gives 480, LineSpacing
    // 150 gives 150 * 240 / 100 = 360, and any value under 100 falls back to 276.
    const std::string line = options.DoubleSpaced        ? "480"
                             : options.LineSpacing < 100 ? "276"
                                                         : std::to_string(options.LineSpacing * 240 / 100);
    const std::string& f = options.FontName;
    // Heading1 and PartTitle share this template. Each starts a new page, keeps with the next
    // paragraph, is centred with no first-line indent, is bold, and sits at outline level 0. Only
    // the space before and the size differ.
    auto headingStyle = [](const char* id, const char* name, const char* before, const char* size) {
        return std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + id + "\"><w:name w:val=\"" + name +
               "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/>"
               "<w:pageBreakBefore/><w:spacing w:before=\"" +
               before +
               "\" w:after=\"480\"/><w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/><w:outlineLvl "
               "w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val=\"" +
               size + "\"/><w:szCs w:val=\"" + size + "\"/></w:rPr></w:style>";
    };
    // The font fills all four rFonts slots, so ASCII, high ANSI, complex-script and East Asian
    // text all use it.
    return std::string(Declaration) + "<w:styles" + Attr("xmlns:w", NsW) +
           "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts" + Attr("w:ascii", f) + Attr("w:hAnsi", f) +
           Attr("w:cs", f) + Attr("w:eastAsia", f) + "/><w:sz" + Attr("w:val", s) + "/><w:szCs" +
           Attr("w:val", s) +
           "/><w:lang w:val=\"en-GB\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing" +
           Attr("w:after", after) + Attr("w:line", line) +
           " w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
           "<w:qFormat/><w:pPr>" +
           (options.IndentFirstLines ? "<w:ind w:firstLine=\"567\"/>" : "") + "</w:pPr></w:style>" +
           headingStyle("Heading1", "heading 1", "1440", "32") +
           "<w:style w:type=\"paragraph\" w:styleId=\"Caption\"><w:name w:val=\"caption\"/><w:basedOn "
           "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:before=\"0\" "
           "w:after=\"240\"/><w:ind w:firstLine=\"0\"/><w:jc w:val=\"center\"/></w:pPr></w:style>" +
           headingStyle("PartTitle", "Part Title", "4320", "40") + "</w:styles>";
}

// The body goes in as given, so it must already be whole w:p elements; the section properties
// follow it as the last child of w:body.
std::string DocumentXml(const std::string& body, const TMsDocxOptions& options) {
    std::string xml;
    // Reserving room for the body plus the fixed wrapper avoids reallocating a large body while
    // the tail is appended.
    xml.reserve(body.size() + 1024);
    xml += Declaration;
    xml +=
        "<w:document" + Attr("xmlns:w", NsW) + Attr("xmlns:r", NsR) + Attr("xmlns:wp", NsWp) + "><w:body>\n";
    xml += body;
    // rIdHdr1 and rIdHdr2 are the ids DocumentRelsXml gives to header1.xml and header2.xml.
    xml += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHdr1\"/>";
    if (options.TitlePage) xml += "<w:headerReference w:type=\"first\" r:id=\"rIdHdr2\"/>";
    // Page sizes are in twentieths of a point; each margin below is 1440, one inch.
    xml +=
        options.A4Paper ? "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>" : "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>";
    xml += "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" "
           "w:footer=\"708\" w:gutter=\"0\"/>";
    // With titlePg the first page takes the blank first header, and numbering from 0 makes the
    // page after the title page number 1.
    if (options.TitlePage) xml += "<w:pgNumType w:start=\"0\"/><w:titlePg/>";
    xml += "</w:sectPr></w:body></w:document>";
    return xml;
}

// The paragraph is right-aligned, unindented and single-spaced, so it does not take on the
// first-line indent or line spacing of Normal.
std::string HeaderXml(const std::string& author, const std::string& headTitle, bool withText) {
    std::string xml = std::string(Declaration) + "<w:hdr" + Attr("xmlns:w", NsW) +
                      "><w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" "
                      "w:lineRule=\"auto\"/><w:ind w:firstLine=\"0\"/><w:jc w:val=\"right\"/></w:pPr>";
    if (withText) {
        const std::string head = RunningHead(author, headTitle);
        // An empty running head leaves only the page number.
        if (!head.empty())
            xml += "<w:r><w:t xml:space=\"preserve\">" + XmlEscaped(head, xeWordText) + "</w:t></w:r>";
        // The PAGE field shows 1 as its stored result until Word updates it.
        xml += "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple>";
    }
    return xml + "</w:p></w:hdr>";
}

// Defaults cover every media extension, whether or not a picture uses it. Overrides name the fixed
// parts, with header2.xml only when there is a title page.
std::string ContentTypesXml(bool titlePage) {
    std::string xml = std::string(Declaration) +
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" "
                      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    for (const TMediaType& type : MediaTypes)
        xml += "<Default" + Attr("Extension", type.Extension) + Attr("ContentType", type.ContentType) + "/>";
    auto override = [](const char* part, const std::string& type) {
        return "<Override" + Attr("PartName", part) + Attr("ContentType", type) + "/>";
    };
    xml += override("/word/document.xml",
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    xml += override("/word/styles.xml",
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    xml += override("/word/header1.xml", HeaderType);
    xml += override("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    if (titlePage) xml += override("/word/header2.xml", HeaderType);
    return xml + "</Types>";
}

// The package root links only the main document and the core properties.
std::string PackageRelsXml() {
    return std::string(Declaration) + "<Relationships" + Attr("xmlns", NsRelationships) + ">" +
           Relationship("rId1", RelType + "officeDocument", "word/document.xml") +
           Relationship(
               "rId2",
               "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
               "docProps/core.xml") +
           "</Relationships>";
}

// Only title and author are written, each escaped as text; no dates or other properties.
std::string CorePropertiesXml(const std::string& title, const std::string& author) {
    return std::string(Declaration) + "<cp:coreProperties" +
           Attr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties") +
           Attr("xmlns:dc", "http://purl.org/dc/elements/1.1/") +
           Attr("xmlns:dcterms", "http://purl.org/dc/terms/") +
           Attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance") + "><dc:title>" +
           XmlEscaped(title, xeWordText) + "</dc:title><dc:creator>" + XmlEscaped(author, xeWordText) +
           "</dc:creator></cp:coreProperties>";
}

std::string DocumentRelsXml(const std::vector<std::string>& mediaExtensions, bool titlePage) {
    std::string xml = std::string(Declaration) + "<Relationships" + Attr("xmlns", NsRelationships) + ">" +
                      Relationship("rId1", RelType + "styles", "styles.xml");
    // Image numbers follow the vector's order from 1: a first extension ".png" gives id rIdImg1
    // and target media/image1.png, relative to the word folder.
    for (size_t i = 0; i < mediaExtensions.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        xml += Relationship("rIdImg" + n, RelType + "image", "media/image" + n + mediaExtensions[i]);
    }
    xml += Relationship("rIdHdr1", RelType + "header", "header1.xml");
    // The second header exists only with a title page, matching the reference DocumentXml writes
    // and the override in ContentTypesXml.
    if (titlePage) xml += Relationship("rIdHdr2", RelType + "header", "header2.xml");
    return xml + "</Relationships>";
}

} // namespace aq
