/*
 * Builds the modal start window from labels and buttons at fixed positions, stacked downward with
 * a running y, so that the window's fixed height follows what it holds. Each choice button records
 * its TStartChoice and accepts; Close rejects, and ShowStartWindow turns any rejection into
 * scClose. While exec runs, a file-scope guarded pointer names the form, so that CloseStartWindow
 * and ShowingStartWindow can reach it; it is cleared once exec returns.
 */
#include "StartUnit.h"

#include "base/QtEdge.h"

#include "base/UiHelpers.h"
#include "model/msBookPaths.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace aq;

namespace {
// A QPointer becomes null by itself when its QObject is destroyed, so it never points at a form
// that is gone.
QPointer<TStartForm> Showing;
}

TStartForm::TStartForm(const QString& missingBook, const QPixmap& picture, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Alderquill");
    setModal(true);
    // y is the top of the next widget; each block adds its height plus a gap. For example, the
    // 96-pixel picture moves y by 106.
    int y = 20;
    if (!picture.isNull()) {
        auto* image = new QLabel(this);
        // x = 182 centres the 96-pixel image in the 460-pixel window: 182 + 48 = 230.
        image->setGeometry(182, y, 96, 96);
        image->setPixmap(picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        image->setAlignment(Qt::AlignCenter);
        y += 106;
    }
    auto* heading = new QLabel("Welcome to Alderquill", this);
    heading->setGeometry(20, y, 420, 28);
    heading->setAlignment(Qt::AlignCenter);
    QFont font = heading->font();
    font.setPointSize(16);
    font.setBold(true);
    heading->setFont(font);
    y += 36;

    auto* message = new QLabel(this);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    if (!missingBook.isEmpty()) {
        // MessageText is kept so that Message() can return it. The missing-book text gets a
        // 76-pixel label for its wrapped lines, against 40 for the short text.
        MessageText =
            "Alderquill couldn't find your last book, \"" + Q(BookNameOf(U(missingBook))) +
            "\". It may have been moved, renamed or deleted.\n\nOpen it from where it is now, or start "
            "another.";
        message->setGeometry(24, y, 412, 76);
        y += 84;
    } else {
        MessageText = "Start a new book, open one you already have, or bring in a Word document.";
        message->setGeometry(24, y, 412, 40);
        y += 50;
    }
    message->setText(MessageText);

    const struct {
        TStartChoice Choice;
        const char* Caption;
    } choices[] = {
        {scNewBook, "New Book..."}, {scOpenBook, "Open Book..."}, {scImport, "Import Word Document..."}};
    for (const auto& c : choices) {
        auto* button = new QPushButton(c.Caption, this);
        button->setGeometry(100, y, 260, 32);
        // Without this, Qt would make whichever push button has focus the default, and Enter would
        // not stick to the one chosen below.
        button->setAutoDefault(false);
        // Chosen is set before accept(), so Choice() already holds it when exec returns Accepted.
        GuardedConnect(button, &QPushButton::clicked, this, "Could not go on:", [this, choice = c.Choice] {
            Chosen = choice;
            accept();
        });
        // Buttons has four slots indexed by the choice value: the three choices here fill three of
        // them and Close fills the last.
        Buttons[c.Choice] = button;
        y += 40;
    }
    // With a missing book, Open Book is the default and has the focus, so Enter opens it straight
    // from its new place.
    if (!missingBook.isEmpty()) {
        Buttons[scOpenBook]->setDefault(true);
        Buttons[scOpenBook]->setFocus();
    }
    y += 6;
    auto* close = new QPushButton("Close", this);
    close->setGeometry(170, y, 120, 30);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Buttons[scClose] = close;
    y += 30;
    // Worked example with no picture and no missing book: y goes 20, 56 after the heading, 106
    // after the message, 226 after the three buttons, then 232 and 262, so the window is 460 by
    // 270.
    setFixedSize(460, y + 8);
}

QPushButton* TStartForm::Button(TStartChoice choice) const {
    return Buttons[choice];
}

TStartChoice ShowStartWindow(const QString& missingBook, const QPixmap& picture, QWidget* parent) {
    TStartForm form(missingBook, picture, parent);
    // The form lives on this stack frame, and Showing names it only for as long as exec runs.
    Showing = &form;
    const int result = form.exec();
    Showing = nullptr;
    // A rejection (Close, Escape or CloseStartWindow) gives scClose, whatever Chosen holds.
    return result == QDialog::Accepted ? form.Choice() : scClose;
}

void CloseStartWindow() {
    if (Showing) Showing->reject();
}

TStartForm* ShowingStartWindow() {
    return Showing;
}
