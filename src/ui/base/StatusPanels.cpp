#include "StatusPanels.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>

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
    Cancel = new QPushButton("Cancel", bar);
    Cancel->setObjectName("JobCancel");
    Cancel->setFocusPolicy(Qt::NoFocus); // the writer's caret stays where it is
    Cancel->hide();
    bar->addPermanentWidget(Cancel);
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
    SetProgress(0, 0, false);
    Progress->show();
}

void TStatusPanels::SetProgress(qint64 done, qint64 total, bool canCancel) {
    // The bar counts in ints: large totals are scaled to per mille.
    if (total <= 0) {
        Progress->setRange(0, 0);
    } else {
        Progress->setRange(0, 1000);
        Progress->setValue(static_cast<int>(std::clamp<qint64>(done, 0, total) * 1000 / total));
    }
    Cancel->setVisible(canCancel);
}

void TStatusPanels::HideProgress() {
    Progress->hide();
    Cancel->hide();
}
