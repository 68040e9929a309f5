// The Find window's status line. It wraps at spaces as a label does, but a
// folder path in it is never broken across lines: the path keeps to one line,
// cut in the middle with "…" when even a line of its own is too narrow for it,
// and the whole status shows as the tooltip.
#pragma once

#include <QLabel>

class TStatusLine : public QLabel {
    Q_OBJECT
public:
    explicit TStatusLine(QWidget* parent = nullptr);

    // path, when given, is a part of text that must stay whole.
    void ShowStatus(const QString& text, const QString& path = {});
    // The status as given, before any path in it was cut.
    const QString& Status() const { return Full; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();

    QString Full, Path;
};
