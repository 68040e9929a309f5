// The small XML layer: the one escaper of every XML the program writes (the
// structure file and the parts of a Word package), the structure file's
// element tree, a writer that produces its exact shape, and a reader that
// refuses document type declarations (and with them entity tricks).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace aq {

// How text that XML 1.0 cannot hold is treated. Both modes write & < > " as
// entities and keep every other valid character as it is.
enum TXmlEscape {
    // The structure file keeps every value exactly: tab, LF and CR become the
    // character references &#x9; &#xA; &#xD; (an attribute value would
    // otherwise read back as spaces), and a value holding anything XML cannot
    // hold (another control character, invalid UTF-8, U+FFFE, U+FFFF) fails
    // with EMsProject "Illegal character" rather than being changed.
    xeStructure,
    // A Word document is made from whatever the writer typed: a tab becomes a
    // space, other control characters are dropped, and each byte of invalid
    // UTF-8 and each U+FFFE or U+FFFF becomes U+FFFD.
    xeWordText,
};

void AppendXmlEscaped(std::string& out, std::string_view text, TXmlEscape mode);
std::string XmlEscaped(std::string_view text, TXmlEscape mode);
// ` name="value"`, the value escaped: an attribute as both writers put it.
std::string XmlAttribute(std::string_view name, std::string_view value, TXmlEscape mode);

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

} // namespace aq
