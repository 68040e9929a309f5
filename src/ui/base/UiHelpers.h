// Small pieces every window uses: the built-in files and the conversions
// between the core's UTF-8 and Qt's strings.
#pragma once

#include <QString>
#include <string>

// Makes the icon and other built-in files of the windows available.
void InitUiResources();

QString Q(const std::string& utf8);
std::string U(const QString& text);

// Pixels and points are rounded to the nearest, halves to even.
int RoundEven(double value);
