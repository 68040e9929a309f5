// One running copy per settings folder and display: a second start hands itself
// to the copy already running (which comes to the front) and exits. Copies with
// another settings folder, or on another display, are strangers to each other.
#pragma once

#include <QString>

class QWidget;

// The socket that copies with this settings folder on this display meet at, in
// the user's runtime folder.
QString InstanceSocketPath(const QString& settingsFolder, const QString& display);

// True when a running copy answered within two seconds and took the start over
// (the caller then exits). Says so on standard output.
bool ForwardToRunningCopy(const QString& settingsFolder);
// Listens for later copies; each one brings the window to the front.
void ListenForOtherCopies(QWidget* window, const QString& settingsFolder);
