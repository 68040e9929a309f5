/*
 * Builds the text of each fixed file of an EPUB 3 package around its chapters: the container that
 * points at the package document, the package document with its manifest and spine, the navigation
 * and NCX tables of contents, the stylesheet and the XHTML page wrapper. Each function returns a
 * whole file as a string and writes nothing to disk. Titles, authors, labels and attribute values
 * pass through XhtmlText, Label or Attr, all of which escape with xeWordText. NavDocument and
 * NcxDocument both use NestedEntries, so the two tables nest the same entries in the same way.
 * NavDocument's page comes from XhtmlPage, which links the stylesheet as style.css beside each
 * page.
 */
#include "msEpubParts.h"

#include "markup/msMarkup.h"
#include "model/msText.h"

#include <QByteArray>
#include <QUuid>

#include <cstdio>
#include <functional>

namespace aq {

namespace {

const char* const Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The namespace of our books' identifiers: fixed, so that a title and author
// always give the same UUID.
const QUuid IdentifierNamespace(QStringLiteral("4cb5bcfb-b7a9-4acb-8eb2-b0fa4ecb6fd5"));

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns false on an empty string, so an empty subtag never passes as all letters or all digits.
bool AllOf(const std::string& text, bool (*test)(char)) {
    for (const char c : text)
        if (!test(c)) return false;
    return !text.empty();
}

// Only ASCII a to z change; every other byte, including those of UTF-8 characters, passes through
// as it is.
std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

std::vector<std::string> Subtags(const std::string& code) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop runs to i == size so the piece after the last separator is pushed too. An empty
    // code still yields one empty part, so EpubLanguage can read parts[0] unchecked. Adjacent
    // separators give empty parts: "en--GB" splits to {"en", "", "GB"}.
    for (size_t i = 0; i <= code.size(); ++i) {
        if (i < code.size() && code[i] != '_' && code[i] != '-') continue;
        parts.push_back(code.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

// Callers append the result directly after an element name or another attribute, with no space of
// their own between them.
std::string Attr(const char* name, const std::string& value) {
    return XmlAttribute(name, value, xeWordText);
}

std::string Label(const std::string& text) {
    return XhtmlText(text);
}

// The table of contents as two levels: each entry opened by open(entry, n)
// and closed by close; a part's chapters stand between its opening and its
// close, wrapped in subOpen and subClose.
std::string NestedEntries(const std::vector<TEpubNavEntry>& entries,
                          const std::function<std::string(const TEpubNavEntry&, int)>& open,
                          const char* close, const char* subOpen, const char* subClose) {
    std::string out;
    bool itemOpen = false, subListOpen = false;
    // n counts every entry from 1, parts included; NcxDocument uses it for the navPoint id and
    // playOrder.
    int n = 0;
    for (const TEpubNavEntry& entry : entries) {
        ++n;
        // An UnderPart entry nests only while a top-level item is open, so as the first entry it
        // is written at the top level. Trace for part A, chapters B and C under it, then D:
        // open(A), subOpen, open(B)+close, open(C)+close, subClose, close, open(D), and close
        // after the loop.
        if (entry.UnderPart && itemOpen) {
            if (!subListOpen) out += subOpen;
            subListOpen = true;
            out += open(entry, n) + close + "\n";
            continue;
        }
        // A top-level entry first closes the previous item's sublist and then that item, which
        // keeps the markup balanced; the last item is closed after the loop.
        if (subListOpen) out += subClose;
        if (itemOpen) out += std::string(close) + "\n";
        subListOpen = false;
        out += open(entry, n);
        itemOpen = true;
    }
    if (subListOpen) out += subClose;
    if (itemOpen) out += std::string(close) + "\n";
    return out;
}

// Masks to the low 24 bits, so 0x12FF8800 gives "#FF8800". The 8-byte buffer holds the '#', six
// hex digits and the terminator.
std::string CssColour(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
    return text;
}

} // namespace

std::string EpubLanguage(const std::string& spellingLanguage) {
    // A dictionary code may carry a codeset or modifier ("en_GB.UTF-8@euro").
    const std::string code = Trim(spellingLanguage.substr(0, spellingLanguage.find_first_of(".@")));
    // Trace: "en_GB.UTF-8@euro" is cut to "en_GB", split to {"en", "GB"} and gives "en-GB".
    // "zh_hant_TW" gives "zh-Hant-TW", and "es_419" gives "es-419".
    const std::vector<std::string> parts = Subtags(code);
    // A first subtag that is not two or three letters, an empty code among them, falls back to
    // "en".
    if (parts[0].size() < 2 || parts[0].size() > 3 || !AllOf(parts[0], IsLetter)) return "en";
    std::string tag = LowerAscii(parts[0]);
    size_t i = 1;
    // A four-letter subtag right after the language is taken as a script and written in title
    // case.
    if (i < parts.size() && parts[i].size() == 4 && AllOf(parts[i], IsLetter)) {
        const std::string script = LowerAscii(parts[i++]);
        tag += "-" + UpperAscii(script.substr(0, 1)) + script.substr(1);
    }
    // One region is read, either two letters or three digits, and only in the position after the
    // language or script. Anything further is dropped.
    if (i < parts.size() && ((parts[i].size() == 2 && AllOf(parts[i], IsLetter)) ||
                             (parts[i].size() == 3 && AllOf(parts[i], IsDigit)))) {
        tag += "-" + UpperAscii(parts[i]);
    }
    return tag;
}

std::string EpubIdentifier(const std::string& title, const std::string& author) {
    // The newline keeps title "ab" by "c" apart from "a" by "bc". A version-5 UUID from the fixed
    // namespace depends only on these bytes, so the same pair always yields the same identifier.
    const QUuid id =
        QUuid::createUuidV5(IdentifierNamespace, QByteArray::fromStdString(title + "\n" + author));
    return "urn:uuid:" + id.toString(QUuid::WithoutBraces).toStdString();
}

std::string EpubTimestamp(time_t when) {
    struct tm utc {};
    // gmtime_r breaks the time down in UTC to match the 'Z' the format writes. The result is 20
    // characters, well inside the buffer.
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string ContainerXml(const std::string& packagePath) {
    return std::string(Declaration) +
           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
           "<rootfiles>\n<rootfile" +
           Attr("full-path", packagePath) +
           " media-type=\"application/oebps-package+xml\"/>\n</rootfiles>\n</container>\n";
}

std::string PackageDocument(const TEpubBook& book, const std::vector<TEpubItem>& items,
                            const std::string& coverImageId) {
    std::string xml = std::string(Declaration) +
                      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                      "unique-identifier=\"book-id\"" +
                      Attr("xml:lang", book.Language) +
                      ">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                      "<dc:identifier id=\"book-id\">" +
                      XhtmlText(book.Identifier) + "</dc:identifier>\n<dc:title>" + XhtmlText(book.Title) +
                      "</dc:title>\n";
    if (!book.Author.empty()) xml += "<dc:creator>" + XhtmlText(book.Author) + "</dc:creator>\n";
    xml += "<dc:language>" + book.Language + "</dc:language>\n<meta property=\"dcterms:modified\">" +
           book.Modified + "</meta>\n";
    // Readers of the second version find the cover picture only through this.
    if (!coverImageId.empty()) xml += "<meta name=\"cover\"" + Attr("content", coverImageId) + "/>\n";
    xml += "</metadata>\n<manifest>\n";
    std::string ncx;
    // The manifest keeps the items' order, and the spine below lists the InSpine items in that
    // same order. An item with the NCX media type becomes the spine's toc attribute. When several
    // have it the last one wins; when none does, the attribute is left out.
    for (const TEpubItem& item : items) {
        xml += "<item" + Attr("id", item.Id) + Attr("href", item.Href) + Attr("media-type", item.MediaType);
        if (!item.Properties.empty()) xml += Attr("properties", item.Properties);
        xml += "/>\n";
        if (item.MediaType == "application/x-dtbncx+xml") ncx = item.Id;
    }
    xml += "</manifest>\n<spine" + (ncx.empty() ? std::string() : Attr("toc", ncx)) + ">\n";
    for (const TEpubItem& item : items)
        if (item.InSpine) xml += "<itemref" + Attr("idref", item.Id) + "/>\n";
    return xml + "</spine>\n</package>\n";
}

std::string NavDocument(const TEpubBook& book, const std::vector<TEpubNavEntry>& entries,
                        const std::string& coverHref, const std::string& titlePageHref,
                        const std::string& textHref) {
    // The visible table of contents is an ol of li and a elements; NestedEntries opens a nested ol
    // inside a part's li for the chapters under it.
    std::string body = "<nav epub:type=\"toc\" id=\"toc\">\n<h1>Contents</h1>\n<ol>\n";
    body += NestedEntries(
        entries,
        [](const TEpubNavEntry& entry, int) {
            return "<li><a" + Attr("href", entry.Href) + ">" + Label(entry.Label) + "</a>";
        },
        "</li>", "<ol>\n", "</ol>\n");
    // The landmarks nav is hidden so it does not show as a second table. The cover landmark is
    // always written, while the title page and start of text appear only when their href is
    // non-empty.
    body += "</ol>\n</nav>\n<nav epub:type=\"landmarks\" id=\"landmarks\" "
            "hidden=\"hidden\">\n<h2>Landmarks</h2>\n"
            "<ol>\n<li><a epub:type=\"cover\"" +
            Attr("href", coverHref) + ">Cover</a></li>\n";
    if (!titlePageHref.empty())
        body += "<li><a epub:type=\"titlepage\"" + Attr("href", titlePageHref) + ">Title Page</a></li>\n";
    if (!textHref.empty())
        body += "<li><a epub:type=\"bodymatter\"" + Attr("href", textHref) + ">Start of the Text</a></li>\n";
    body += "</ol>\n</nav>\n";
    return XhtmlPage(book, "Contents", body);
}

std::string NcxDocument(const TEpubBook& book, const std::vector<TEpubNavEntry>& entries) {
    // dtb:depth is 2 when any entry is UnderPart and 1 otherwise. Both page counts are written as
    // 0, and no pageList is written.
    bool nested = false;
    for (const TEpubNavEntry& entry : entries)
        nested = nested || entry.UnderPart;
    std::string xml = std::string(Declaration) +
                      "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"" +
                      Attr("xml:lang", book.Language) + ">\n<head>\n<meta name=\"dtb:uid\"" +
                      Attr("content", book.Identifier) + "/>\n<meta name=\"dtb:depth\"" +
                      Attr("content", nested ? "2" : "1") +
                      "/>\n<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
                      "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n<docTitle><text>" +
                      XhtmlText(book.Title) + "</text></docTitle>\n";
    if (!book.Author.empty()) xml += "<docAuthor><text>" + XhtmlText(book.Author) + "</text></docAuthor>\n";
    xml += "<navMap>\n";
    // navPoints nest by direct containment, so the sublist opener is a bare newline and its closer
    // is empty.
    xml += NestedEntries(
        entries,
        [](const TEpubNavEntry& entry, int n) {
            const std::string number = std::to_string(n);
            return "<navPoint" + Attr("id", "navpoint-" + number) + Attr("playOrder", number) +
                   "><navLabel><text>" + Label(entry.Label) + "</text></navLabel><content" +
                   Attr("src", entry.Href) + "/>";
        },
        "</navPoint>", "\n", "");
    return xml + "</navMap>\n</ncx>\n";
}

std::string EpubStyleSheet(const TMsDocxOptions& options) {
    // Paragraphs have no margins except in notes documents, which get 0.6em below each. First
    // lines indent 1.5em only with IndentFirstLines, and the listed special classes always reset
    // the indent.
    std::string css = std::string("p { margin: 0") + (options.NotesDocument ? " 0 0.6em" : "") +
                      "; text-indent: " + (options.IndentFirstLines ? "1.5em" : "0") +
                      "; }\n"
                      "p.flush, p.centred, p.indented, p.scenebreak, p.blank, p.caption { text-indent: 0; }\n"
                      "p.centred, p.scenebreak, p.caption { text-align: center; }\n"
                      "p.scenebreak { margin: 1em 0; }\n"
                      "h1 { font-size: 1.4em; font-weight: bold; text-align: center; margin: 3em 0 2em; }\n"
                      "h1.part { font-size: 1.7em; margin-top: 30%; }\n"
                      "h1.notes { font-size: 1.2em; text-align: left; text-decoration: underline; "
                      "margin: 1.5em 0 0.6em; }\n"
                      "h2.notes { font-size: 1em; font-weight: bold; margin: 1em 0 0.3em; }\n"
                      "div.picture { text-align: center; margin: 1em 0; page-break-inside: avoid; }\n"
                      "div.picture img { max-width: 100%; max-height: 75vh; }\n"
                      "p.caption { margin: 0 0 1em; }\n"
                      "div.cover { text-align: center; }\n"
                      "div.cover img { max-width: 100%; max-height: 100vh; }\n"
                      "section.titlepage { text-align: center; }\n"
                      "section.titlepage p { text-indent: 0; text-align: center; }\n"
                      "section.titlepage p.words { text-align: left; }\n"
                      "section.titlepage h1 { margin: 30% 0 1em; }\n"
                      "i { font-style: italic; }\n"
                      "b { font-weight: bold; }\n"
                      "u { text-decoration: underline; }\n";
    // One rule is written per colour and per highlight, for indices 1 through ColourCount
    // inclusive. Index 0 gets no rule, so each of the four tables is read up to index ColourCount.
    if (options.Colours) {
        for (int i = 1; i <= ColourCount; ++i)
            css += std::string("span.") + TextColourNames[i] + " { color: " + CssColour(TextColourRGB[i]) +
                   "; }\n";
        for (int i = 1; i <= ColourCount; ++i)
            css += std::string("span.hl-") + HighlightNames[i] +
                   " { background-color: " + CssColour(HighlightRGB[i]) + "; }\n";
    }
    return css;
}

std::string XhtmlPage(const TEpubBook& book, const std::string& title, const std::string& body) {
    std::string page;
    // Room is reserved for the body plus the fixed head and tail, so the appends below rarely need
    // to grow the string.
    page.reserve(body.size() + 512);
    page += Declaration;
    // The epub namespace is declared on every page so that epub:type attributes in a body are
    // bound. xml:lang and lang both carry the book's language, and style.css is linked relative to
    // the page.
    page += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
            "xmlns:epub=\"http://www.idpf.org/2007/ops\"" +
            Attr("xml:lang", book.Language) + Attr("lang", book.Language) + ">\n<head>\n<title>" +
            XhtmlText(title) +
            "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n<body>\n";
    page += body;
    page += "</body>\n</html>\n";
    return page;
}

} // namespace aq
