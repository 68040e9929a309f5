/*
 * Turns UTF-8 text into JSON string values and writes a document as one compact line.
 */
#include "CliJson.h"

#include "model/msUtf8.h"

#include <QJsonDocument>

using namespace aq;

QJsonValue JsonString(const std::string& utf8) {
    return ToQString(utf8);
}

std::string CompactJson(const QJsonDocument& document) {
    return document.toJson(QJsonDocument::Compact).toStdString();
}
