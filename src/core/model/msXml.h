// The small XML layer of the structure file: an element tree, a writer that
// produces the file's exact shape, and a reader that refuses document type
// declarations (and with them entity tricks).
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TXmlElement {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes; // in the order met or set
    std::vector<TXmlElement> Children;

    // The attribute's value, or nullptr when it is absent.
    const std::string* Attribute(const std::string& name) const;
    void SetAttribute(const std::string& name, const std::string& value);
};

// The declaration line, then one element per line indented by two spaces per
// level, attributes in ascending name order, LF line ends. A value holding a
// control character other than tab, LF and CR (or invalid UTF-8) fails with
// EMsProject "Illegal character".
std::string SerializeXml(const TXmlElement& document);

// Parses a whole document; raises EMsProject naming the file, with the parser's
// message and where it stopped, for a malformed file (an empty or cut-off one
// included) or one with a document type declaration.
TXmlElement ParseXml(const std::string& bytes, const std::string& fileName);
