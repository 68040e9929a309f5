// One XML part of a Word document read token by token as its bytes arrive, so
// that a large document is never held whole in memory. Names are matched by
// their local part (after the first colon), without namespace processing, as
// Word's own prefixes vary between writers.
//
// Guards for documents from other people: a document type declaration (and with
// it every entity trick) is refused, and so is nesting deeper than MaxXmlDepth;
// the walks over the tokens keep their own stacks, never recursion. The bytes are
// scanned before the parser sees them (TMarkupScan), because the parser itself
// compares every attribute of an element with every other one, and holds a whole
// stretch of text in memory before handing out any of it.
#pragma once

#include <QByteArray>
#include <QStringView>
#include <QXmlStreamReader>
#include <cstdint>
#include <functional>
#include <string>

namespace aq {

constexpr int MaxXmlDepth = 256;
// Word writes a few dozen attributes at most (the root's namespace declarations).
constexpr int MaxXmlAttributes = 1000;
// Characters of text, a comment or an instruction without markup between them.
constexpr int64_t MaxTextRunChars = 1000000;

// The byte-level guard in front of the parser: counts the attributes of each
// start tag and the length of each stretch of text, across chunk boundaries.
class TMarkupScan {
public:
    explicit TMarkupScan(std::string partName) : Part(std::move(partName)) {}
    // Throws EDocxDamaged for an element with more than MaxXmlAttributes
    // attributes and EMsImport for more than MaxTextRunChars characters of
    // text in one stretch (white space alone is let through: it is never text).
    void Scan(const QByteArray& chunk);

private:
    enum TState : uint8_t {
        sText,
        sOpen, // after "<"
        sBang, // after "<!"
        sStartTag,
        sValue, // an attribute's value, inside its quotes
        sEndTag,
        sInstruction, // "<?" to "?>"
        sComment,
        sCData,
        sDeclaration, // any other "<!...>"
    };
    void StartRun();
    void CountChar(char c);
    // The last bytes end the instruction, comment or CDATA section being scanned.
    bool AtCloser() const;

    std::string Part;
    TState State = sText;
    char Quote = 0;
    std::string Bang;  // what follows "<!" until it says comment, CDATA or declaration
    uint32_t Tail = 0; // the last bytes seen, for "-->", "]]>" and "?>"
    int Attributes = 0;
    int64_t RunChars = 0;
    bool RunHasText = false;
    bool InEntity = false;
    int EntityLength = 0;
    int64_t Line = 1;
};

// Hands out the part's next bytes; false once there are none left.
using TChunkSource = std::function<bool(QByteArray& chunk)>;

class TPartXml {
public:
    TPartXml(std::string partName, TChunkSource source);
    // The whole part given at once (tests, fuzzing).
    TPartXml(std::string partName, const QByteArray& bytes);

    // The next token, fetching more bytes when the parser runs dry. Throws
    // EDocxDamaged for malformed XML, a document type declaration or deep nesting.
    QXmlStreamReader::TokenType Next();
    QXmlStreamReader::TokenType Token() const { return Current; }
    bool AtEnd() const { return Current == QXmlStreamReader::EndDocument; }

    // The local name of the current element (start or end).
    QStringView Name() const;
    // The value of the current element's first attribute with this local name, or empty.
    QStringView Attribute(QStringView localName) const;
    QStringView Text() const { return Xml.text(); }
    // Depth of the current element: the root element is 1. Inside an element's
    // content (text), the depth of that element.
    int Depth() const { return Level; }

    // From a start element to its end element, everything inside passed by.
    void SkipElement();
    // Runs the tokens to the end of the part, so that damage after the part we
    // need is still noticed.
    void ReadToEnd();

    const std::string& PartName() const { return Part; }

private:
    QXmlStreamReader::TokenType Read();
    [[noreturn]] void Fail(const std::string& why) const;

    std::string Part;
    TChunkSource Source;
    TMarkupScan Scanner;
    QXmlStreamReader Xml;
    QXmlStreamReader::TokenType Current = QXmlStreamReader::NoToken;
    bool SourceDone = false;
    int Level = 0;
    bool PendingPop = false; // the last token ended an element: leave it on the next one
};

// The local name of a qualified XML name: the part after the first colon.
QStringView LocalName(QStringView qualified);

} // namespace aq
