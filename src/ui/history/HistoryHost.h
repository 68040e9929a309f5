// What the History window needs from the rest of the application: the book and
// the settings, the questions it asks, and the commands that change the book
// (a fresh snapshot, a text restored in the editor, a scene added to Unused
// Material, another book opened). The window never includes the main
// window's header; the application's side implements this.
#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <string>

namespace aq {
class IJobRunner;
class TAppSettings;
class TMsNode;
class TMsProject;
} // namespace aq

class THistoryHost {
public:
    virtual ~THistoryHost() = default;
    virtual aq::TMsProject& HistoryBook() = 0;
    virtual const aq::TAppSettings& HistorySettings() = 0;
    // The font of the scene editor, for the texts compared.
    virtual QFont EditorFont() = 0;
    // The window's runner of long jobs.
    virtual aq::IJobRunner& HistoryJobs() = 0;

    // What the panes hold goes into the model, so that the book compared is
    // the book the writer sees.
    virtual void CommitEdits() = 0;
    // Saves and makes a checked snapshot of the book as it is now, then
    // calls then with whether it was made (when not, the writer was told why).
    virtual void BackUpNow(std::function<void(bool made)> then) = 0;
    // Shows the item in the editor and puts text in place of its own as one
    // step of the editor's undo history.
    virtual void RestoreText(aq::TMsNode* node, const std::string& text) = 0;
    // A new scene at the end of Unused Material, shown in the outline.
    virtual void AddToUnused(const std::string& title, const std::string& text) = 0;
    // Opens another book in the window (the open one is saved first).
    virtual void OpenOtherBook(const std::string& folder) = 0;
    // Status panel 1.
    virtual void ShowStatus(const QString& text) = 0;

    // Questions and messages, in the writer's words.
    virtual bool AskYesNo(const QString& text) = 0;
    virtual void Inform(const QString& text) = 0;
    virtual void ShowError(const QString& text) = 0;
};
