// Lets GoogleTest print a QString in its failure messages: ASCII as it is,
// every other UTF-16 unit as \uXXXX, so that half a surrogate pair shows.
#pragma once

#include <QString>
#include <cstdio>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"';
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            *out << char(c.unicode());
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", unsigned(c.unicode()));
            *out << hex;
        }
    }
    *out << '"';
}
