// Small pieces every window uses: message boxes with the system's words, and a
// guard that keeps exceptions out of Qt's slots, timers and event handlers.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

// Makes the icon and other built-in files of the windows available.
void InitUiResources();

QString Q(const std::string& utf8);
std::string U(const QString& text);

void ShowInfo(QWidget* parent, const QString& text);
void ShowError(QWidget* parent, const QString& text);
// A warning with Yes and No; true for Yes. No is the default.
bool AskYesNo(QWidget* parent, const QString& text);

// Runs work; any exception is shown as the context line, a line break and its
// message, and never leaves the caller. Returns false when one was caught.
bool Guarded(QWidget* parent, const QString& context, const std::function<void()>& work);
