// Random writer's text for the editor's randomized tests, and QString in
// GoogleTest's failure messages.
#pragma once

#include <QString>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <random>

// Letters, spaces, paragraph ends, a no-break space, a markup character and
// characters outside the basic plane (two UTF-16 units each), from a fixed seed.
class TRandomText {
public:
    explicit TRandomText(unsigned seed) : Engine(seed) {}
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Engine); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    QString Text(int pieces) {
        static const QString all[] = {QStringLiteral("a"),
                                      QStringLiteral("e"),
                                      QStringLiteral(" "),
                                      QStringLiteral("\n"),
                                      QString(QChar(0x00A0)),
                                      QStringLiteral("*"),
                                      QString::fromUtf8("\xF0\x9F\x98\x80"),
                                      QString::fromUtf8("\xF0\x9D\x90\x80")};
        QString out;
        for (int i = 0; i < pieces; ++i)
            out += all[Int(0, int(std::size(all)) - 1)];
        return out;
    }

private:
    std::mt19937 Engine;
};

// ASCII as it is, every other UTF-16 unit as \uXXXX, so that half a surrogate
// pair shows.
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
