#include "CliJson.h"

#include "model/msUtf8.h"

#include <QJsonDocument>

QJsonValue JsonString(const std::string& utf8) {
    return ToQString(utf8);
}

std::string CompactJson(const QJsonDocument& document) {
    return document.toJson(QJsonDocument::Compact).toStdString();
}
