/*
 * Streams one XML part into a QXmlStreamReader while a byte scanner walks the same bytes first.
 * TPartXml pulls a chunk from its source only when the reader reports a premature end. It hands
 * each chunk to TMarkupScan before the reader, and turns reader errors, document type
 * declarations, entity references and deep nesting into DamagedDocument. TMarkupScan keeps a small
 * state machine across chunk boundaries, counting the "=" signs of each start tag and the
 * characters of each stretch of text, attribute value, comment, instruction or CDATA. Each
 * element's depth is dropped only on the token after its end, so callers see an end element at its
 * start element's depth.
 */
#include "msDocxXml.h"

#include "lifecycle/msWordCounts.h"
#include "msDocxPackage.h"

#include <string_view>

namespace aq {

// For "w:p" this gives "p"; a name without a colon is returned whole.
QStringView LocalName(QStringView qualified) {
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

namespace {

// Packs three bytes in the order Tail shifts them in, the last byte lowest, so a closer compares
// as one integer.
constexpr uint32_t Last3(char a, char b, char c) {
    return uint32_t(uint8_t(a)) << 16 | uint32_t(uint8_t(b)) << 8 | uint8_t(c);
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Entity names are short; a longer "&..." is counted as text again.
constexpr int MaxEntityLength = 16;

} // namespace

void TMarkupScan::StartRun() {
    RunChars = 0;
    RunHasText = false;
    InEntity = false;
    Tail = 0;
}

bool TMarkupScan::AtCloser() const {
    switch (State) {
    case sInstruction:
        // Only the last two bytes count here, as "?>" is two bytes long.
        return (Tail & 0xFFFF) == Last3(0, '?', '>');
    case sComment:
        return Tail == Last3('-', '-', '>');
    case sCData:
        return Tail == Last3(']', ']', '>');
    default:
        return false;
    }
}

void TMarkupScan::CountChar(char c) {
    if (InEntity) {
        // The whole reference is one character, counted at its "&".
        if (c == ';' || ++EntityLength > MaxEntityLength) InEntity = false;
        // A byte that overran the limit falls through and is counted; the closing ";" is not.
        if (InEntity || c == ';') return;
    }
    if ((uint8_t(c) & 0xC0) == 0x80) return; // continues a UTF-8 sequence
    if (c == '&' && (State == sText || State == sValue)) {
        InEntity = true;
        EntityLength = 0;
    }
    if (!IsXmlSpace(c)) RunHasText = true;
    // A run throws only once it holds a non-space byte, so a run of white space alone, however
    // long, never trips the limit.
    if (++RunChars > MaxTextRunChars && RunHasText)
        throw EMsImport("This Word document is too large to import: its part \"" + Part +
                        "\" has a stretch of more than " + GroupedNumber(MaxTextRunChars) +
                        " characters of text.");
}

void TMarkupScan::Scan(const QByteArray& chunk) {
    for (const char c : chunk) {
        if (c == '\n') ++Line;
        // Tail takes the current byte before the state switch, so AtCloser already sees it.
        Tail = (Tail << 8 | uint8_t(c)) & 0xFFFFFF;
        switch (State) {
        case sText:
            if (c == '<')
                State = sOpen;
            else
                CountChar(c);
            break;
        case sOpen:
            // The byte after "<" starts a fresh run and is not itself counted.
            StartRun();
            if (c == '?') {
                State = sInstruction;
            } else if (c == '/') {
                State = sEndTag;
            } else if (c == '!') {
                State = sBang;
                Bang.clear();
            } else {
                State = sStartTag;
                Attributes = 0;
            }
            break;
        case sBang:
            Bang += c;
            if (Bang == "--") {
                State = sComment;
                // Clears the opener's "--" so that "<!-->" does not already read as a closer.
                Tail = 0;
            } else if (Bang == "[CDATA[") {
                State = sCData;
            } else if (std::string_view("--").substr(0, Bang.size()) != Bang &&
                       std::string_view("[CDATA[").substr(0, Bang.size()) != Bang) {
                // Bang is no longer a prefix of either opener, as with "<!D", so this is a
                // declaration, skipped up to its ">".
                State = sDeclaration;
            }
            break;
        case sStartTag:
            if (c == '"' || c == '\'') {
                State = sValue;
                Quote = c;
                StartRun();
            } else if (c == '=') {
                // Each "=" outside quotes counts one attribute; an "=" inside a value is seen in
                // sValue instead.
                if (++Attributes > MaxXmlAttributes)
                    throw DamagedDocument(Part + ", line " + std::to_string(Line) +
                                          ": an element has more than " + GroupedNumber(MaxXmlAttributes) +
                                          " attributes");
            } else if (c == '>') {
                State = sText;
                StartRun();
            }
            break;
        case sValue:
            if (c == Quote)
                State = sStartTag;
            else
                CountChar(c);
            break;
        case sEndTag:
        case sDeclaration:
            if (c == '>') {
                State = sText;
                StartRun();
            }
            break;
        case sInstruction:
        case sComment:
        case sCData:
            if (AtCloser()) {
                State = sText;
                StartRun();
            } else {
                CountChar(c);
            }
            break;
        }
    }
}

TPartXml::TPartXml(std::string partName, TChunkSource source)
    : Part(std::move(partName)), Source(std::move(source)), Scanner(Part) {
    // Prefixes are kept and matched by their local part; an undeclared prefix is no error.
    Xml.setNamespaceProcessing(false);
}

TPartXml::TPartXml(std::string partName, const QByteArray& bytes)
    : TPartXml(std::move(partName), TChunkSource()) {
    // The whole part is scanned before the parser gets it, as each streamed chunk is in Read.
    Scanner.Scan(bytes);
    Xml.addData(bytes);
    SourceDone = true;
}

void TPartXml::Fail(const std::string& why) const {
    throw DamagedDocument(Part + ", line " + std::to_string(Xml.lineNumber()) + ": " + why);
}

QXmlStreamReader::TokenType TPartXml::Next() {
    Current = Read();
    return Current;
}

QXmlStreamReader::TokenType TPartXml::Read() {
    if (Current == QXmlStreamReader::EndDocument) return Current;
    // The element that ended on the previous token leaves the depth only now, so Depth() during an
    // EndElement equals its start's depth.
    if (PendingPop) {
        --Level;
        PendingPop = false;
    }
    for (;;) {
        const QXmlStreamReader::TokenType token = Xml.readNext();
        switch (token) {
        case QXmlStreamReader::Invalid:
            // A premature end only means the reader needs more bytes; any other error is damage.
            if (Xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                Fail(Xml.errorString().toStdString());
            if (!SourceDone) {
                QByteArray chunk;
                // An empty Source ends the part at once.
                if (Source && Source(chunk)) {
                    Scanner.Scan(chunk);
                    Xml.addData(chunk);
                } else {
                    SourceDone = true;
                }
                continue;
            }
            // Reached only once the source is exhausted and the reader still wants more.
            Fail("the part ends too early");
        case QXmlStreamReader::DTD:
            Fail("it has a document type declaration, which Word documents never have");
        case QXmlStreamReader::EntityReference:
            Fail("it refers to an undeclared entity");
        case QXmlStreamReader::StartElement:
            // The root element makes Level 1; a 257th nested level throws.
            if (++Level > MaxXmlDepth)
                Fail("its elements are nested more than " + std::to_string(MaxXmlDepth) + " levels deep");
            return token;
        case QXmlStreamReader::EndElement:
            PendingPop = true;
            return token;
        default:
            return token;
        }
    }
}

QStringView TPartXml::Name() const {
    return LocalName(Xml.qualifiedName());
}

QStringView TPartXml::Attribute(QStringView localName) const {
    for (const QXmlStreamAttribute& a : Xml.attributes())
        if (LocalName(a.qualifiedName()) == localName) return a.value();
    return {};
}

void TPartXml::SkipElement() {
    // For a start element at Level 3, its children reach 4, and the matching end element arrives
    // with Level still 3, which ends the loop.
    const int depth = Level;
    while (Next() != QXmlStreamReader::EndDocument)
        if (Token() == QXmlStreamReader::EndElement && Level == depth) return;
}

void TPartXml::ReadToEnd() {
    while (!AtEnd())
        Next();
}

} // namespace aq
