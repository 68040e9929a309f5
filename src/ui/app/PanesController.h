// What the scene and notes panes show for the item chosen in the outline (a
// scene's text and notes, a picture, a part, or a chapter, folder or root as
// one combined text), and how the writer's edits reach the book.
//
// Typing costs the editor's work only: an edit marks the pane as pending, and
// its text goes into the model once typing pauses, or at once when anything
// needs the model to be current (CommitEdits: saving, switching items, every
// command, searching, exporting).
#pragma once

#include "model/msCombined.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

class QLabel;
class QWidget;
class TManuscriptMemo;

namespace aq {
class TMsNode;
class TMsProject;
class TWordTally;
} // namespace aq

struct TPaneWidgets {
    TManuscriptMemo* SceneMemo;
    TManuscriptMemo* NotesMemo;
    QLabel* SceneLabel;
    QLabel* NotesLabel;
    QLabel* PictureImage;
    QWidget* ScenePanel;
};

class TPanesController : public QObject {
    Q_OBJECT
public:
    TPanesController(aq::TMsProject& book, aq::TWordTally& tally, const TPaneWidgets& panes,
                     QObject* parent = nullptr);

    // ---- what is shown ----
    // Shows node (null: nothing) in both panes; what the panes held goes into
    // the model first.
    void ShowNode(aq::TMsNode* node);
    aq::TMsNode* ShownNode() const { return Shown; }
    // Shows the shown item afresh from the model after a job changed texts,
    // each pane keeping its caret, selection and scroll as far as its new
    // text allows: the writer may be typing on when the job ends.
    void ShowAgain();
    bool CombinedIsShown() const { return CombinedShown; }
    // The book is about to be replaced: show nothing, keep nothing pending.
    void ForgetBook();
    // The pane editor that last had the focus (the scene pane at first).
    TManuscriptMemo* ActiveMemo() const { return Active; }
    // The pane a new scene's or note's own text is typed into.
    TManuscriptMemo* SceneMemo() const { return W.SceneMemo; }
    void SetActiveMemo(TManuscriptMemo* memo) { Active = memo; }
    // In a combined view: the item a caret (code points in the pane) stands in,
    // and where in its text; false on a divider or picture line.
    bool LocateInCombined(int caret, aq::TMsNode*& item, int& offset);
    // The first item of the combined view shown, or null.
    aq::TMsNode* FirstCombinedItem() const;

    // ---- edits ----
    // Puts the panes' pending text into the model now.
    void CommitEdits();
    bool HasPendingEdits() const { return ScenePending || NotesPending; }
    // How long typing must pause before the text goes into the model.
    void SetCommitDelay(int milliseconds) { CommitTimer.setInterval(milliseconds); }

    // Read-only inspection: how the combined view's edits reached the model.
    struct TCombinedCommits {
        int Whole = 0;     // commits that read and split the whole text
        int Partial = 0;   // commits that read and split the edited items only
        int ItemsRead = 0; // items split back by all commits
        int UnitsRead = 0; // UTF-16 units read from the editor by all commits
    };
    const TCombinedCommits& CombinedCommits() const { return Commits; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The writer changed a pane (every key): the autosave countdown restarts.
    void EditPending();
    // Another item (or none) is shown.
    void ShownChanged();
    // The counts may have moved (after edits reached the model).
    void WordsChanged();
    // A short report for status panel 1.
    void Status(const QString& text);

private:
    void SceneMemoChange();
    void NotesMemoChange();
    void CombinedChanged();
    bool SplitWhole(aq::TStringArray& parts);
    bool SplitEdited(aq::TStringArray& parts, int& first, bool& whole);
    void SceneEdited(int start, int removed, int added);
    void ForgetEdits();
    void ShowCombined(aq::TMsNode* node);
    void ShowPicture(aq::TMsNode* node);
    void SetPane(TManuscriptMemo* memo, QLabel* label, const QString& caption, const std::string* text);
    void RestoreCombined();

    aq::TMsProject& Book;
    aq::TWordTally& Tally;
    TPaneWidgets W;
    TManuscriptMemo* Active;
    aq::TMsNode* Shown = nullptr;
    bool Loading = false;
    aq::TCombinedView Combined;
    bool CombinedShown = false;
    // What changed in the combined text since it last went into the model, in
    // UTF-16 units: the text before Lo and the last Tail units are as the view
    // last accepted them. Length is the text's length now.
    struct TEditSpan {
        bool Any = false;  // something changed
        bool Lost = false; // a change that could not be followed: split the whole text
        int Lo = 0;
        int Tail = 0;
        int Length = 0;
    } Edits;
    // What the book's observer notes. ChangedElsewhere: the model changed other
    // than by a commit of these panes, so the next combined commit compares
    // every item (rare: commands commit first). Shared with the observer, as
    // the window may destroy the book or this controller first.
    struct TModelWatch {
        bool Committing = false;
        bool ChangedElsewhere = false;
    };
    std::shared_ptr<TModelWatch> Watch = std::make_shared<TModelWatch>();
    TCombinedCommits Commits;
    bool ScenePending = false;
    bool NotesPending = false;
    QTimer CommitTimer;
};
