// The status bar's two panels: 0 the word counts (or the start hint), 1 the
// last command's short report; and the progress of a long job beside them.
#pragma once

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

class TStatusPanels {
public:
    explicit TStatusPanels(QStatusBar* bar);
    void Show(int panel, const QString& text);
    QString Text(int panel) const;
    // A long job is running: its words in panel 1 and a bar, moving until its
    // total is known (0), then filling; a Cancel button beside it when the job
    // may stop. HideProgress hides both.
    void ShowProgress(const QString& text);
    void SetProgress(qint64 done, qint64 total, bool canCancel);
    void HideProgress();
    QPushButton* CancelButton() const { return Cancel; }

private:
    QLabel* Panels[2] = {};
    QProgressBar* Progress = nullptr;
    QPushButton* Cancel = nullptr;
};
