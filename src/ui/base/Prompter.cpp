/*
 * TDialogPrompter answers the prompter's questions with modal Qt dialogs parented to Parent. Info,
 * Error, YesNo and Confirm use the fixed application caption. The file choosers share LastFolder:
 * StartFolder picks where each one opens, and Remember stores the folder of every non-empty
 * answer, so the next chooser opens where the last one ended. ShowStart hands over to the
 * start-window routine passed to the constructor, and NeedBook is the common guard for commands
 * that need an open book.
 */
#include "Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

using namespace aq;

namespace {
// Caption of the four simple boxes; AskCustom and AskChoice take their caption from the caller.
const QString Title = QStringLiteral("Alderquill");
} // namespace

void TDialogPrompter::Info(const QString& text) {
    QMessageBox::information(Parent, Title, text);
}

void TDialogPrompter::Error(const QString& text) {
    QMessageBox::critical(Parent, Title, text);
}

bool TDialogPrompter::YesNo(const QString& text) {
    // Only a press on Yes gives true; any other way of closing the box, Escape included, gives
    // false.
    return QMessageBox::warning(Parent, Title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

bool TDialogPrompter::Confirm(const QString& text) {
    return QMessageBox::question(Parent, Title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

bool TDialogPrompter::AskCustom(const QString& caption, const QString& text, const QString& yes,
                                const QString& cancel) {
    // NoButton leaves only the caller's two buttons; cancel is both the default and the Escape
    // answer, so Enter or Escape gives false.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, Parent);
    QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* cancelButton = box.addButton(cancel, QMessageBox::RejectRole);
    box.setDefaultButton(cancelButton);
    box.setEscapeButton(cancelButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

int TDialogPrompter::AskChoice(const QString& caption, const QString& text, const QStringList& buttons) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, Parent);
    QList<QPushButton*> added;
    // The last button gets RejectRole and every other AcceptRole; with {"Save", "Discard",
    // "Cancel"} only Cancel rejects.
    for (const QString& b : buttons)
        added << box.addButton(b, added.size() + 1 == buttons.size() ? QMessageBox::RejectRole
                                                                     : QMessageBox::AcceptRole);
    if (!added.isEmpty()) {
        box.setDefaultButton(added.first());
        box.setEscapeButton(added.last());
    }
    box.exec();
    // indexOf gives -1 when the clicked button is not one of the added ones.
    const int pressed = int(added.indexOf(static_cast<QPushButton*>(box.clickedButton())));
    // An unmatched answer maps to the last index, the Escape answer; with three buttons that is 2.
    // With an empty list the result is -1.
    return pressed < 0 ? int(buttons.size()) - 1 : pressed;
}

bool TDialogPrompter::AskText(const QString& caption, const QString& prompt, QString& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(Parent, caption, prompt, QLineEdit::Normal, text, &ok);
    // The caller's text is replaced only on OK, so a cancel leaves the proposed value untouched.
    if (ok) text = answer;
    return ok;
}

QString TDialogPrompter::StartFolder() const {
    // The remembered folder is used only while it is still a directory; otherwise Documents, and
    // home if Documents is missing.
    if (!LastFolder.isEmpty() && QFileInfo(LastFolder).isDir()) return LastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void TDialogPrompter::Remember(const QString& chosenPath) {
    // absolutePath is the containing folder, so a chosen folder stores its parent; an empty
    // (cancelled) answer keeps the old folder.
    if (!chosenPath.isEmpty()) LastFolder = QFileInfo(chosenPath).absolutePath();
}

QString TDialogPrompter::ChooseNewBook(const QString& title, const QString& proposedName) {
    const QString chosen =
        QFileDialog::getSaveFileName(Parent, title, QDir(StartFolder()).filePath(proposedName));
    Remember(chosen);
    return chosen;
}

QString TDialogPrompter::ChooseBookFolder(const QString& message, const QString& startFolder) {
    (void)message; // the folder chooser has a title of its own
    const QString chosen =
        QFileDialog::getExistingDirectory(Parent, "Choose the book folder (it ends in .aqproj)",
                                          startFolder.isEmpty() ? StartFolder() : startFolder);
    Remember(chosen);
    return chosen;
}

QStringList TDialogPrompter::ChooseFilesToOpen(const QString& title, const QString& filter) {
    const QStringList chosen = QFileDialog::getOpenFileNames(Parent, title, StartFolder(), filter);
    // Only the first file's folder is remembered.
    if (!chosen.isEmpty()) Remember(chosen.first());
    return chosen;
}

QString TDialogPrompter::ChooseFileToOpen(const QString& title, const QString& filter) {
    const QString chosen = QFileDialog::getOpenFileName(Parent, title, StartFolder(), filter);
    Remember(chosen);
    return chosen;
}

QString TDialogPrompter::ChooseFileToSave(const QString& title, const QString& proposedPath,
                                          const QString& filter) {
    // An absolute proposal opens in its own folder; a bare name such as "Chapter.txt" becomes that
    // name inside StartFolder().
    const QString start =
        QFileInfo(proposedPath).isAbsolute() ? proposedPath : QDir(StartFolder()).filePath(proposedPath);
    const QString chosen = QFileDialog::getSaveFileName(Parent, title, start, filter);
    Remember(chosen);
    return chosen;
}

QString TDialogPrompter::ChooseFolder(const QString& title, const QString& startFolder) {
    // Over the dialog that asks (a settings dialog), not behind it.
    QWidget* over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : Parent;
    const QString chosen =
        QFileDialog::getExistingDirectory(over, title, startFolder.isEmpty() ? StartFolder() : startFolder);
    Remember(chosen);
    return chosen;
}

TStartChoice TDialogPrompter::ShowStart(const QString& missingBook) {
    // Without a start-window routine the answer is scClose.
    return StartWindow ? StartWindow(missingBook) : scClose;
}

bool NeedBook(const TBookLifecycle& life, IPrompter& prompter) {
    // Nothing is shown when a book is open.
    if (life.BookIsOpen()) return true;
    prompter.Info("Please create or open a book first (File menu).");
    return false;
}
