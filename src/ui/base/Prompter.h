// Every message box, question and file chooser of the application goes through
// one interface: the window's TDialogPrompter shows Qt dialogs, tests script
// the answers. Texts are the writer's words, exactly as they are shown.
#pragma once

#include "lifecycle/msBookLifecycle.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// What the writer chose in the start window.
enum TStartChoice { scClose = 0, scNewBook = 1, scOpenBook = 2, scImport = 3 };

class IPrompter : public aq::IBookPrompter {
public:
    // Information with OK.
    virtual void Info(const QString& text) = 0;
    // An error with OK.
    virtual void Error(const QString& text) = 0;
    // A warning with Yes and No (No the default); true for Yes.
    virtual bool YesNo(const QString& text) = 0;
    // A question with Yes and No, Yes the default (confirmations the writer asked for).
    virtual bool Confirm(const QString& text) = 0;
    // A warning with two buttons of its own, the second one the default and the
    // answer to Escape; true for the first.
    virtual bool AskCustom(const QString& caption, const QString& text, const QString& yes,
                           const QString& cancel) = 0;
    // A question with buttons of its own (the first the default, the last the
    // answer to Escape); the index of the one pressed.
    virtual int AskChoice(const QString& caption, const QString& text, const QStringList& buttons) = 0;
    // One line of text ("Rename", "New name:"); false when cancelled.
    virtual bool AskText(const QString& caption, const QString& prompt, QString& text) = 0;

    // File choosers; an empty answer (or list) means cancelled. Where nothing
    // else is given they open in the last folder used, or the Documents folder.
    virtual QString ChooseNewBook(const QString& title, const QString& proposedName) = 0;
    virtual QString ChooseBookFolder(const QString& message, const QString& startFolder) = 0;
    virtual QStringList ChooseFilesToOpen(const QString& title, const QString& filter) = 0;
    virtual QString ChooseFileToOpen(const QString& title, const QString& filter) = 0;
    // proposedPath: a whole path (the chooser opens in its folder) or a bare name.
    // The chooser asks before replacing the file named there; a caller that
    // changes the name afterwards (adding an extension) asks again itself.
    virtual QString ChooseFileToSave(const QString& title, const QString& proposedPath,
                                     const QString& filter) = 0;
    // Any folder, titled title, opening in startFolder (when it is given).
    virtual QString ChooseFolder(const QString& title, const QString& startFolder) = 0;

    // The start window (shown when there is no book); what the writer chose.
    virtual TStartChoice ShowStart(const QString& missingBook) = 0;

    // The core's questions, in its UTF-8.
    void Inform(const std::string& text) final { Info(QString::fromStdString(text)); }
    void ShowError(const std::string& text) final { Error(QString::fromStdString(text)); }
    bool AskYesNo(const std::string& text) final { return YesNo(QString::fromStdString(text)); }
    bool AskOrCancel(const std::string& caption, const std::string& text, const std::string& button) final {
        return AskCustom(QString::fromStdString(caption), QString::fromStdString(text),
                         QString::fromStdString(button), "Cancel");
    }
};

class TDialogPrompter : public IPrompter {
public:
    // The start window belongs to the application above this layer: it is
    // handed in as the routine that shows it.
    using TStartWindow = std::function<TStartChoice(const QString& missingBook)>;
    TDialogPrompter(QWidget* parent, TStartWindow startWindow)
        : Parent(parent), StartWindow(std::move(startWindow)) {}

    void Info(const QString& text) override;
    void Error(const QString& text) override;
    bool YesNo(const QString& text) override;
    bool Confirm(const QString& text) override;
    bool AskCustom(const QString& caption, const QString& text, const QString& yes,
                   const QString& cancel) override;
    int AskChoice(const QString& caption, const QString& text, const QStringList& buttons) override;
    bool AskText(const QString& caption, const QString& prompt, QString& text) override;
    QString ChooseNewBook(const QString& title, const QString& proposedName) override;
    QString ChooseBookFolder(const QString& message, const QString& startFolder) override;
    QStringList ChooseFilesToOpen(const QString& title, const QString& filter) override;
    QString ChooseFileToOpen(const QString& title, const QString& filter) override;
    QString ChooseFileToSave(const QString& title, const QString& proposedPath,
                             const QString& filter) override;
    QString ChooseFolder(const QString& title, const QString& startFolder) override;
    TStartChoice ShowStart(const QString& missingBook) override;

private:
    // Where file choosers open: the last folder chosen in this run, else Documents.
    QString StartFolder() const;
    void Remember(const QString& chosenPath);

    QWidget* Parent;
    TStartWindow StartWindow;
    QString LastFolder;
};

// Commands that need a book say so when none is open: "Please create or open a
// book first (File menu)." False then.
bool NeedBook(const aq::TBookLifecycle& life, IPrompter& prompter);
