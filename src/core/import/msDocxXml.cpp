#include "msDocxXml.h"

#include "msDocxPackage.h"

QStringView LocalName(QStringView qualified) {
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

TPartXml::TPartXml(std::string partName, TChunkSource source)
    : Part(std::move(partName)), Source(std::move(source)) {
    // Prefixes are kept and matched by their local part; an undeclared prefix is no error.
    Xml.setNamespaceProcessing(false);
}

TPartXml::TPartXml(std::string partName, const QByteArray& bytes)
    : TPartXml(std::move(partName), TChunkSource()) {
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
    if (PendingPop) {
        --Level;
        PendingPop = false;
    }
    for (;;) {
        const QXmlStreamReader::TokenType token = Xml.readNext();
        switch (token) {
        case QXmlStreamReader::Invalid:
            if (Xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                Fail(Xml.errorString().toStdString());
            if (!SourceDone) {
                QByteArray chunk;
                if (Source && Source(chunk)) {
                    Xml.addData(chunk);
                } else {
                    SourceDone = true;
                }
                continue;
            }
            Fail("the part ends too early");
        case QXmlStreamReader::DTD:
            Fail("it has a document type declaration, which Word documents never have");
        case QXmlStreamReader::EntityReference:
            Fail("it refers to an undeclared entity");
        case QXmlStreamReader::StartElement:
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
    const int depth = Level;
    while (Next() != QXmlStreamReader::EndDocument)
        if (Token() == QXmlStreamReader::EndElement && Level == depth) return;
}

void TPartXml::ReadToEnd() {
    while (!AtEnd())
        Next();
}
