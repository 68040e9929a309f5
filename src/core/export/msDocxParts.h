// The parts of a Word package (Office Open XML, WordprocessingML, transitional)
// other than the body: generated as text from fixed templates, each element
// in the order the schema requires (Word refuses a document whose property
// elements are out of order, where LibreOffice reads on).
#pragma once

#include "export/msExportModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aq {

// The lower-cased extension of a picture as the package names it (".png",
// ".jpeg", ...), the same for its media entry and its relationship; empty when
// the file is no picture a Word package can carry.
std::string MediaExtension(const std::string& picturePath);
// The content type of a media extension ("image/png"); empty when unknown.
std::string MediaContentType(const std::string& extension);

// "word/styles.xml": the body font, size and spacing, and the Normal, Heading1,
// Caption and PartTitle styles.
std::string StylesXml(const TMsDocxOptions& options);
// "word/document.xml": the body (each paragraph followed by LF) wrapped with
// the section: running heads, page size, margins and numbering.
std::string DocumentXml(const std::string& body, const TMsDocxOptions& options);
// "word/header1.xml" with the running head and page field, or, without
// text, "word/header2.xml": the blank head of a title page.
std::string HeaderXml(const std::string& author, const std::string& headTitle, bool withText = true);
std::string ContentTypesXml(bool titlePage);
std::string PackageRelsXml();
std::string CorePropertiesXml(const std::string& title, const std::string& author);
// "word/_rels/document.xml.rels": the styles, one image per media extension
// (image N is "media/image<N><extension>") and the headers.
std::string DocumentRelsXml(const std::vector<std::string>& mediaExtensions, bool titlePage);

} // namespace aq
