// Edit > Find and Replace...: the Find window over the open book, and the main
// window's side of it (where the caret stands in book terms, showing a match,
// refreshing after a replacement, the job runner Replace All runs in).
#pragma once

#include "search/FindHost.h"

#include <QObject>
#include <memory>

class INavigator;
class IPrompter;
class TFindForm;
class TManuscriptMemo;
class TOutlineController;
class TPanesController;

namespace aq {
class TAppSettings;
class TBookLifecycle;
class TMsProject;
} // namespace aq

struct TFindParts {
    aq::TMsProject& Book;
    aq::TAppSettings& Settings;
    aq::TBookLifecycle& Life;
    TPanesController& Panes;
    TOutlineController& Outline;
    INavigator& Navigator;
    TManuscriptMemo& SceneMemo;
    TManuscriptMemo& NotesMemo;
    aq::IJobRunner& Jobs;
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
    void ShowHit(aq::TMsNode* node, aq::TMsSearchWhere where, int start, int length) override;
    void TextsReplaced() override;
    bool SaveBeforeSnapshot() override;
    const aq::TAppSettings& FindSettings() override;
    aq::IJobRunner& FindJobs() override;
    void CommitEdits() override;

private:
    TFindParts P;
    TFindForm* Window;
};
