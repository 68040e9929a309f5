// One window under test: a scratch home and settings folder, books made in it,
// and a main window whose questions are scripted and whose autosave countdown
// the test fires itself. Run with QT_QPA_PLATFORM=offscreen.
#pragma once

#include "ScriptedPrompter.h"
#include "app/BookController.h"
#include "app/MainUnit.h"
#include "app/OutlineController.h"
#include "app/OutlineTree.h"
#include "app/PanesController.h"
#include "app/WordCountController.h"
#include "base/CommandGate.h"
#include "base/StatusPanels.h"
#include "editor/ManuscriptMemo.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msProject.h"
#include "settings/msSettings.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

// The autosave countdown, run by the test instead of the clock.
class TManualTimer : public aq::IAutosaveTimer {
public:
    void Start(int milliseconds) override {
        Running = true;
        Interval = milliseconds;
        ++Starts;
    }
    void Stop() override { Running = false; }
    bool Running = false;
    int Interval = 0;
    int Starts = 0;
};

// A scratch HOME and XDG_CONFIG_HOME for the whole test program, set once.
class TScratchHome {
public:
    TScratchHome();
    QString Path() const { return Home.path(); }
    std::string operator/(const QString& name) const { return (Home.path() + "/" + name).toStdString(); }

private:
    QTemporaryDir Home;
};

class TWindowFixture {
public:
    // Settings for a window: no snapshot on opening, autosave after a second,
    // the backup folder in the scratch home. Change them before Open().
    explicit TWindowFixture(const TScratchHome& home);
    ~TWindowFixture();

    aq::TAppSettings& Settings() { return Stored; }
    // A new book on disk ("Chapter 1" holding "Scene 1"), shaped further by `fill`.
    std::string MakeBook(const QString& name, const std::function<void(aq::TMsProject&)>& fill = {});
    // The window with the settings as they stand (saved first), the book opened
    // when given, its opening jobs done (the dictionary, a snapshot on opening).
    TMainForm& Open(const std::string& book = {});
    TMainForm& Window() { return *Form; }
    aq::TMsProject& Book() { return Form->Project(); }

    TScriptedPrompter Prompter;
    TManualTimer Autosave;
    ISpeaker* Speaker = nullptr; // given to the window at Open (which then owns it)

private:
    const TScratchHome& Home;
    std::string SettingsFolder;
    aq::TAppSettings Stored;
    std::unique_ptr<TMainForm> Form;
};

// Runs the window's pending deferred steps and paints.
void Settle(int milliseconds = 0);

// Lets the window's long jobs run to their end, continuations included (a
// failed check when they have not ended within half a minute).
void WaitForJobs(TMainForm& form);

// The item titled so, anywhere in the book, the first in tree order; the roots
// by their captions ("Story", "Research Notes", "Unused Material").
aq::TMsNode* NodeTitled(aq::TMsProject& book, const QString& title);
