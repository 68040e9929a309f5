// The prompter of the window under test: every message and question is
// recorded in the words shown, and answered from a script the test sets up
// (No, cancel or an empty choice once the script has run out).
#pragma once

#include "base/Prompter.h"

#include <QStringList>
#include <deque>

class TScriptedPrompter : public IPrompter {
public:
    // "Info: ...", "Error: ...", "YesNo: ...", "Confirm: ...", "Custom: ...", "Ask: ...", "Start: ...",
    // and the file choosers' "New: ", "Book: ", "Open: ", "Save: " and "Folder: " with their titles.
    QStringList Seen;
    std::deque<bool> Answers;      // for YesNo, Confirm and AskCustom
    std::deque<int> Choices;       // for AskChoice; the last button once the script has run out
    std::deque<QString> Texts;     // for AskText; a null QString cancels
    std::deque<QStringList> Files; // for every file chooser, in order
    std::deque<TStartChoice> Starts;

    // The last text seen, or empty.
    QString Last() const { return Seen.isEmpty() ? QString() : Seen.last(); }
    void Forget() { Seen.clear(); }

    void Info(const QString& text) override { Seen << "Info: " + text; }
    void Error(const QString& text) override { Seen << "Error: " + text; }
    bool YesNo(const QString& text) override { return Answer("YesNo: " + text); }
    bool Confirm(const QString& text) override { return Answer("Confirm: " + text); }
    bool AskCustom(const QString& caption, const QString& text, const QString& yes,
                   const QString& cancel) override {
        return Answer("Custom: " + caption + " | " + text + " | " + yes + " / " + cancel);
    }
    int AskChoice(const QString& caption, const QString& text, const QStringList& buttons) override {
        Seen << "Choice: " + caption + " | " + text + " | " + buttons.join(" / ");
        if (Choices.empty()) return int(buttons.size()) - 1;
        const int choice = Choices.front();
        Choices.pop_front();
        return choice;
    }
    bool AskText(const QString& caption, const QString& prompt, QString& text) override;
    QString ChooseNewBook(const QString& title, const QString&) override { return OneFile("New: " + title); }
    QString ChooseBookFolder(const QString& message, const QString&) override {
        return OneFile("Book: " + message);
    }
    QStringList ChooseFilesToOpen(const QString& title, const QString&) override {
        return NextFiles("Open: " + title);
    }
    QString ChooseFileToOpen(const QString& title, const QString&) override {
        return OneFile("Open: " + title);
    }
    QString ChooseFileToSave(const QString& title, const QString& proposedPath,
                             const QString& filter) override {
        Proposed = proposedPath;
        Filter = filter;
        return OneFile("Save: " + title);
    }
    QString Proposed, Filter; // what the last save chooser was given
    QString ChooseFolder(const QString& title, const QString& startFolder) override {
        Started = startFolder;
        return OneFile("Folder: " + title);
    }
    QString Started; // where the last folder chooser opened
    TStartChoice ShowStart(const QString& missingBook) override;

private:
    bool Answer(const QString& seen);
    QStringList NextFiles(const QString& seen);
    QString OneFile(const QString& seen) { return NextFiles(seen).value(0); }
};
