// Edit > Find and Replace...: the Find window over the open book, and the main
// window's side of it (where the caret stands in book terms, showing a match,
// refreshing after a replacement, the job runner Replace All runs in).
#pragma once

#include "search/FindHost.h"

#include <QObject>
#include <memory>

class INavigator;
class IPrompter;
class TAppSettings;
class TBookLifecycle;
class TFindForm;
class TManuscriptMemo;
class TMsProject;
class TOutlineController;
class TPanesController;

struct TFindParts {
    TMsProject& Book;
    TAppSettings& Settings;
    TBookLifecycle& Life;
    TPanesController& Panes;
    TOutlineController& Outline;
    INavigator& Navigator;
    TManuscriptMemo& SceneMemo;
    TManuscriptMemo& NotesMemo;
    IJobRunner& Jobs;
    IPrompter& Prompter;
};

class TFindCommands : public QObject, public TFindHost {
    Q_OBJECT
public:
    TFindCommands(const TFindParts& parts, QWidget* window);
    ~TFindCommands() override;

    TFindForm& Form() { return *Window; }
    // The menu command: the window for the open book, with a one-line selection
    // of the focused editor in its Find box.
    void MenuFindClick();

    // ---- TFindHost ----
    TFindPosition GetSearchPosition() override;
    void ShowHit(TMsNode* node, TMsSearchWhere where, int start, int length) override;
    void TextsReplaced() override;
    bool SaveBeforeSnapshot() override;
    const TAppSettings& FindSettings() override;
    IJobRunner& FindJobs() override;
    void CommitEdits() override;

private:
    TFindParts P;
    TFindForm* Window;
};
