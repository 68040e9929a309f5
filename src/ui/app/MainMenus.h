// The main window's menus as one table: every command with its caption and
// keys. Commands start disabled; the window enables the ones it can run.
#pragma once

#include <QHash>
#include <QString>

class QAction;
class QMenuBar;
class QWidget;

using TActions = QHash<QString, QAction*>; // by object name, e.g. "SaveItem"

// Builds the menus into the bar; the actions belong to owner.
TActions BuildMainMenus(QMenuBar* bar, QWidget* owner);
