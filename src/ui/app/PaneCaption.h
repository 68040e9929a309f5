// The caption above a pane: one line, cut with "…" where the pane is too
// narrow for it, and kept clear of a button in the pane's corner (the notes
// pane's "»"), so that it never runs under the button. The whole caption is
// its text() and shows as a tooltip when it is cut.
#pragma once

#include <QLabel>
#include <QPointer>

class TPaneCaption : public QLabel {
    Q_OBJECT
public:
    explicit TPaneCaption(const QString& text, QWidget* parent = nullptr);

    // The caption stops short of this widget (a sibling, or null for none)
    // wherever it shows beside it.
    void KeepClearOf(QWidget* corner);
    // The caption as drawn now: the whole text, or its start and "…".
    QString ShownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int Room() const;

    QPointer<QWidget> Corner;
};
