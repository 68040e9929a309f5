// Answers the modal dialogs a command opens, as the writer would, and keeps the
// texts of the message boxes (and start windows) it saw. Dialogs run their own event loops, so it
// polls for the active modal widget from a timer that runs inside them.
#pragma once

#include "app/StartUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class TModalAnswerer : public QObject {
public:
    // Without an answer every dialog is cancelled.
    explicit TModalAnswerer(std::function<void(QWidget*)> answer = {}) : Answer(std::move(answer)) {
        connect(&Poll, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == Last) return;
            Last = modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) Seen << box->text();
            if (auto* start = qobject_cast<TStartForm*>(modal)) Seen << "start: " + start->Message();
            if (Answer)
                Answer(modal);
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        Poll.start(20);
    }
    // Presses one button of a message box; any other dialog is cancelled.
    static std::function<void(QWidget*)> Press(QMessageBox::StandardButton button) {
        return [button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box && box->button(button))
                box->button(button)->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        };
    }
    QStringList Seen;

private:
    std::function<void(QWidget*)> Answer;
    QPointer<QWidget> Last;
    QTimer Poll;
};
