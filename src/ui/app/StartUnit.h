// The start window, shown when there is no book to open, and the book chooser.
#pragma once

#include "base/Prompter.h"

#include <QDialog>
#include <QPixmap>
#include <QString>

class QPushButton;

class TStartForm : public QDialog {
    Q_OBJECT
public:
    TStartForm(const QString& missingBook, const QPixmap& picture, QWidget* parent = nullptr);
    TStartChoice Choice() const { return Chosen; }
    QString Message() const { return MessageText; }
    QPushButton* Button(TStartChoice choice) const;

private:
    TStartChoice Chosen = scClose;
    QString MessageText;
    QPushButton* Buttons[4] = {};
};

// Builds, shows modally and destroys the start window.
TStartChoice ShowStartWindow(const QString& missingBook, const QPixmap& picture, QWidget* parent = nullptr);
// Closes a showing start window as if cancelled; nothing otherwise.
void CloseStartWindow();
// The start window now showing, or nullptr (for tests and CloseStartWindow).
TStartForm* ShowingStartWindow();
