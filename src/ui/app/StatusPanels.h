// The status bar's two panels: 0 the word counts (or the start hint), 1 the
// last command's short report; and the progress of a long job beside them.
#pragma once

#include <QString>

class QLabel;
class QProgressBar;
class QStatusBar;

class TStatusPanels {
public:
    explicit TStatusPanels(QStatusBar* bar);
    void Show(int panel, const QString& text);
    QString Text(int panel) const;
    // A long job is running: its words in panel 1 and a busy bar; Done hides it.
    void ShowProgress(const QString& text);
    void HideProgress();

private:
    QLabel* Panels[2] = {};
    QProgressBar* Progress = nullptr;
};
