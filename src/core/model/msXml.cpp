#include "msXml.h"

#include "msProject.h"
#include "msText.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace {

// Nesting beyond this is no book anyone wrote; refusing it keeps the recursive
// walks of the tree far from the end of the stack.
constexpr int MaxDepth = 1000;

// U+FFFE and U+FFFF are no XML characters at all: a file holding one cannot be read back.
bool HoldsNonCharacter(const std::string& value) {
    return value.find("\xEF\xBF\xBE") != std::string::npos || value.find("\xEF\xBF\xBF") != std::string::npos;
}

void AppendEscaped(std::string& out, const std::string& value) {
    if (CleanValue(value) != value || HoldsNonCharacter(value)) {
        // CleanValue keeps tab, LF and CR; anything else it would change cannot be written.
        throw EMsProject("Illegal character");
    }
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#x9;";
            break;
        case '\n':
            out += "&#xA;";
            break;
        case '\r':
            out += "&#xD;";
            break;
        default:
            out += c;
        }
    }
}

void AppendElement(std::string& out, const TXmlElement& element, int level) {
    std::string indent(static_cast<size_t>(level) * 2, ' ');
    out += indent + "<" + element.Name;
    auto attributes = element.Attributes;
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, value] : attributes) {
        out += " " + name + "=\"";
        AppendEscaped(out, value);
        out += "\"";
    }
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

const std::string* TXmlElement::Attribute(const std::string& name) const {
    for (const auto& a : Attributes)
        if (a.first == name) return &a.second;
    return nullptr;
}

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
    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    TXmlElement document;
    std::vector<TXmlElement*> open; // the chain of elements not yet closed
    auto fail = [&](const std::string& why) -> EMsProject {
        return EMsProject("The file \"" + fileName + "\" is damaged (line " +
                          std::to_string(reader.lineNumber()) + ", column " +
                          std::to_string(reader.columnNumber()) + "): " + why);
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw fail("it holds a document type declaration, which a book never has");
        case QXmlStreamReader::StartElement: {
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
