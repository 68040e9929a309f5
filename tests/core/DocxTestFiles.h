// Small Word packages made in a test: the parts written as given, so that a
// test shows exactly what the importer is handed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using TParts = std::vector<std::pair<std::string, std::string>>; // entry name, bytes

// A zip archive of the parts, in order, deflated, written to path; returns its bytes.
std::string WriteZip(const std::string& path, const TParts& parts);

// A one-entry zip archive of prefix, `count` copies of unit and suffix, deflated
// by streaming (fast for hundreds of megabytes), claiming `claimed` inflated
// bytes in its headers, or the true count when claimed is 0.
std::string RepeatZip(const std::string& name, const std::string& prefix, const std::string& unit,
                      uint64_t count, const std::string& suffix, uint32_t claimed = 0);
// The same with `fill` spaces.
std::string SpacesZip(const std::string& name, const std::string& prefix, uint64_t fill,
                      const std::string& suffix, uint32_t claimed = 0);

// The same archive claiming another inflated size for its first entry, in the
// local header and in the central directory.
std::string ClaimSize(std::string zip, uint32_t size);

// The document part around the body's inner XML, with Word's usual prefixes declared.
std::string DocumentXml(const std::string& body);

// A styles part with one paragraph style per (id, name) pair.
std::string StylesXml(const std::vector<std::pair<std::string, std::string>>& styles);

// Parts of a minimal document: word/document.xml with the body, and a styles part
// declaring "Heading1".."Heading3" as "heading 1".."heading 3".
TParts DocxParts(const std::string& body);

// A paragraph of body text: <w:p><w:r><w:t>text</w:t></w:r></w:p>, with an optional style id.
std::string P(const std::string& text, const std::string& style = {});
