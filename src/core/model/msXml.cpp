/*
 * XML writing and reading for book files. Escaping has two modes: xeStructure turns tab, LF and CR
 * into character references and throws EMsProject on any other control byte or invalid text, while
 * xeWordText turns tab into a space, drops other control bytes and puts U+FFFD for invalid text.
 * SerializeXml writes a TXmlElement tree with two-space indent, attributes sorted by name and
 * childless elements self-closed. ParseXml builds the same tree with QXmlStreamReader, keeping
 * element names and attributes only; text, comments and instructions are passed over.
 */
#include "msXml.h"

#include "msProject.h"
#include "msText.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace aq {

namespace {

// Nesting beyond this is no book anyone wrote; refusing it keeps the recursive
// walks of the tree far from the end of the stack.
constexpr int MaxDepth = 1000;

// ASCII that both modes copy as it is.
bool IsPlainXmlByte(unsigned char c) {
    // Excludes the four characters that need entities; 0x7F counts as plain.
    return c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"';
}

// What an ASCII byte other than a plain one is written as; nullptr for a
// control character the mode cannot write.
const char* EntityOf(unsigned char c, TXmlEscape mode) {
    // A nullptr makes structure mode throw and word-text mode drop the byte.
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\t':
        // References keep tab, LF and CR in attribute values, which an XML parser would otherwise
        // turn into spaces.
        return mode == xeStructure ? "&#x9;" : " ";
    case '\n':
        return mode == xeStructure ? "&#xA;" : nullptr;
    case '\r':
        return mode == xeStructure ? "&#xD;" : nullptr;
    default:
        return nullptr;
    }
}

// Recursive; ParseXml's depth limit keeps parsed trees within reach of the stack.
void AppendElement(std::string& out, const TXmlElement& element, int level) {
    std::string indent(static_cast<size_t>(level) * 2, ' ');
    out += indent + "<" + element.Name;
    // A sorted copy makes the output independent of attribute order and leaves the element
    // unchanged; the stable sort keeps attributes of the same name in their own order.
    auto attributes = element.Attributes;
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, value] : attributes)
        out += XmlAttribute(name, value, xeStructure);
    // Only children are written, never text: a childless "a" at level 1 gives "  <a/>".
    if (element.Children.empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const auto& child : element.Children)
        AppendElement(out, child, level + 1);
    out += indent + "</" + element.Name + ">\n";
}

} // namespace

void AppendXmlEscaped(std::string& out, std::string_view text, TXmlEscape mode) {
    const bool word = mode == xeWordText;
    for (size_t i = 0; i < text.size();) {
        // Runs of printable ASCII, by far the most of any text, are taken whole.
        size_t plain = i;
        while (plain < text.size() && IsPlainXmlByte(static_cast<unsigned char>(text[plain])))
            ++plain;
        out.append(text, i, plain - i);
        i = plain;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (const char* entity = EntityOf(c, mode))
                out += entity;
            else if (!word)
                throw EMsProject("Illegal character");
            // Structure mode threw above for a byte without an entity, so reaching here means the
            // entity was written or word-text mode drops the byte.
            ++i; // a control character Word cannot hold is dropped
            continue;
        }
        char32_t cp;
        const size_t length = DecodeSequence(text, i, cp);
        // In word-text mode an invalid byte gives one U+FFFD and moves one byte; U+FFFE and U+FFFF
        // are valid three-byte sequences and give one U+FFFD for all three.
        if (length == 0 || cp == 0xFFFE || cp == 0xFFFF) {
            if (!word) throw EMsProject("Illegal character");
            AppendUtf8(out, ReplacementChar);
            i += length ? length : 1;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
}

std::string XmlEscaped(std::string_view text, TXmlEscape mode) {
    std::string out;
    // Reserves an eighth more for entities.
    out.reserve(text.size() + text.size() / 8);
    AppendXmlEscaped(out, text, mode);
    return out;
}

// The result starts with its own space, so it can follow the element name directly.
std::string XmlAttribute(std::string_view name, std::string_view value, TXmlEscape mode) {
    std::string out = " ";
    out += name;
    out += "=\"";
    AppendXmlEscaped(out, value, mode);
    out += '"';
    return out;
}

// The first attribute of that name; nullptr when there is none, the form WholeNumberOr takes.
const std::string* TXmlElement::Attribute(const std::string& name) const {
    for (const auto& a : Attributes)
        if (a.first == name) return &a.second;
    return nullptr;
}

// Replaces the first match, else appends; where it lands does not matter to the output, which
// AppendElement sorts.
void TXmlElement::SetAttribute(const std::string& name, const std::string& value) {
    for (auto& a : Attributes) {
        if (a.first == name) {
            a.second = value;
            return;
        }
    }
    Attributes.emplace_back(name, value);
}

std::string SerializeXml(const TXmlElement& document) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    AppendElement(out, document, 0);
    return out;
}

TXmlElement ParseXml(const std::string& bytes, const std::string& fileName) {
    // fromRawData does not copy, so bytes must outlive the reader, which it does within this call.
    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    TXmlElement document;
    // Only the last open element's Children grows, which can move only closed siblings, so the
    // open ancestors' pointers stay valid.
    std::vector<TXmlElement*> open; // the chain of elements not yet closed
    auto fail = [&](const std::string& why) -> EMsProject {
        return EMsProject("The file \"" + fileName + "\" is damaged (line " +
                          std::to_string(reader.lineNumber()) + ", column " +
                          std::to_string(reader.columnNumber()) + "): " + why);
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // A document type declaration is refused as soon as the reader reports it.
            throw fail("it holds a document type declaration, which a book never has");
        case QXmlStreamReader::StartElement: {
            // Refused at 1000 open elements, before the 1001st is added.
            if (static_cast<int>(open.size()) >= MaxDepth) throw fail("its items are nested too deeply");
            TXmlElement* element;
            if (open.empty()) {
                element = &document;
            } else {
                open.back()->Children.emplace_back();
                element = &open.back()->Children.back();
            }
            element->Name = reader.name().toString().toStdString();
            for (const auto& a : reader.attributes())
                element->Attributes.emplace_back(a.qualifiedName().toString().toStdString(),
                                                 a.value().toString().toStdString());
            open.push_back(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        default:
            break;
        }
    }
    // An empty or cut-off file is as damaged as any other: the reader says where it stopped.
    if (reader.hasError()) throw fail(reader.errorString().toStdString());
    return document;
}

} // namespace aq
