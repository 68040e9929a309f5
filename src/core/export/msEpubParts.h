// The parts of an EPUB 3 book around its chapters: the container, the package
// document, the navigation document, the NCX that older readers look for, the
// stylesheet and the XHTML page every chapter is wrapped in. Generated as
// text; every title, name and label in them goes through XhtmlText, so whatever
// the writer typed the parts stay well-formed.
#pragma once

#include "export/msExportModel.h"
#include "model/msXml.h"

#include <ctime>
#include <string>
#include <vector>

namespace aq {

// Text and attribute values of the package's XHTML and XML files: escaped as
// the Word writer escapes what the writer typed, since both must take any text
// and neither may fail on it.
inline std::string XhtmlText(std::string_view text) {
    return XmlEscaped(text, xeWordText);
}

// What the package document and the navigation say about the book.
struct TEpubBook {
    std::string Title;      // trimmed, never blank
    std::string Author;     // trimmed; blank gives no creator
    std::string Language;   // a language tag ("en-GB")
    std::string Identifier; // "urn:uuid:..."
    std::string Modified;   // "2024-05-01T09:30:00Z"
};

// One file of the package's manifest, in reading order when in the spine.
struct TEpubItem {
    std::string Id;
    std::string Href; // relative to the package document
    std::string MediaType;
    std::string Properties; // "nav", "cover-image" or empty
    bool InSpine = false;
};

// One entry of the table of contents; a chapter after a part sits under it.
struct TEpubNavEntry {
    std::string Label; // plain text, never blank
    std::string Href;
    bool UnderPart = false;
};

// The language tag of a dictionary code from the settings: "en_GB" gives
// "en-GB"; a script or region is kept, a variant dropped; "en" when the code
// is empty or no language code.
std::string EpubLanguage(const std::string& spellingLanguage);
// "urn:uuid:" and a version-5 UUID of the title and author: the same book
// keeps its identifier from one export to the next, so a reader's library
// replaces it rather than holding two copies.
std::string EpubIdentifier(const std::string& title, const std::string& author);
// The time as the package's "dcterms:modified" wants it, in UTC.
std::string EpubTimestamp(time_t when);

std::string ContainerXml(const std::string& packagePath);
std::string PackageDocument(const TEpubBook& book, const std::vector<TEpubItem>& items,
                            const std::string& coverImageId);
// The navigation document: the table of contents and the landmarks (the cover,
// the title page when there is one and the start of the text).
std::string NavDocument(const TEpubBook& book, const std::vector<TEpubNavEntry>& entries,
                        const std::string& coverHref, const std::string& titlePageHref,
                        const std::string& textHref);
std::string NcxDocument(const TEpubBook& book, const std::vector<TEpubNavEntry>& entries);
// First-line indents, centred breaks and headings, pictures within the page,
// and the markup's colours and highlights when the options keep them.
std::string EpubStyleSheet(const TMsDocxOptions& options);
// A page of the book: body is XHTML already; title is plain text.
std::string XhtmlPage(const TEpubBook& book, const std::string& title, const std::string& body);

} // namespace aq
