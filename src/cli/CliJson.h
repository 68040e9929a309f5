// aqtool's --json output: Qt's JSON writer, one compact document per line.
// Text comes from the book as UTF-8 that nobody checked; it reaches the JSON
// through QString, so each byte that is not UTF-8 is U+FFFD and the output is
// always valid UTF-8.
#pragma once

#include <QJsonValue>
#include <string>

class QJsonDocument;

QJsonValue JsonString(const std::string& utf8);
// The document in one line, without the line feed.
std::string CompactJson(const QJsonDocument& document);
