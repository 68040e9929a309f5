/*
 * Registers the built-in Qt resources, converts between the core's UTF-8 strings and QString, and
 * rounds with nearbyint under the current rounding mode.
 */
#include "UiHelpers.h"
#include "model/msUtf8.h"

#include <cmath>

using namespace aq;

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitAlderquillResource() {
    Q_INIT_RESOURCE(alderquill);
}

void InitUiResources() {
    InitAlderquillResource();
}

QString Q(const std::string& utf8) {
    return ToQString(utf8);
}

std::string U(const QString& text) {
    return text.toStdString();
}

int RoundEven(double value) {
    return int(std::nearbyint(value));
}
