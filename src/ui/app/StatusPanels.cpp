#include "StatusPanels.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

TStatusPanels::TStatusPanels(QStatusBar* bar) {
    for (int i = 0; i < 2; ++i) {
        Panels[i] = new QLabel(bar);
        Panels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    }
    // Long reports must not widen the window; the whole text stays in the tooltip.
    Panels[1]->setMinimumWidth(50);
    Panels[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Panels[0]->setMinimumWidth(420);
    bar->addWidget(Panels[0]);
    bar->addWidget(Panels[1], 1);
    Progress = new QProgressBar(bar);
    Progress->setObjectName("JobProgress");
    Progress->setRange(0, 0); // moving: a job's length is not known in advance
    Progress->setMaximumWidth(120);
    Progress->hide();
    bar->addPermanentWidget(Progress);
}

void TStatusPanels::Show(int panel, const QString& text) {
    Panels[panel]->setText(text);
    Panels[panel]->setToolTip(panel == 1 ? text : QString());
}

QString TStatusPanels::Text(int panel) const {
    return Panels[panel]->text();
}

void TStatusPanels::ShowProgress(const QString& text) {
    Show(1, text);
    Progress->show();
}

void TStatusPanels::HideProgress() {
    Progress->hide();
}
