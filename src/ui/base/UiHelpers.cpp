#include "UiHelpers.h"

#include <cmath>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitAlderquillResource() {
    Q_INIT_RESOURCE(alderquill);
}

void InitUiResources() {
    InitAlderquillResource();
}

QString Q(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string U(const QString& text) {
    return text.toStdString();
}

int RoundEven(double value) {
    return int(std::nearbyint(value));
}
