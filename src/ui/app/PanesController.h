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
#include <string>

class QLabel;
class QWidget;
class TManuscriptMemo;
class TMsNode;
class TMsProject;
class TWordTally;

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
    TPanesController(TMsProject& book, TWordTally& tally, const TPaneWidgets& panes, QObject* parent = nullptr);

    // ---- what is shown ----
    // Shows node (null: nothing) in both panes; what the panes held goes into
    // the model first.
    void ShowNode(TMsNode* node);
    TMsNode* ShownNode() const { return Shown; }
    bool CombinedIsShown() const { return CombinedShown; }
    // The book is about to be replaced: show nothing, keep nothing pending.
    void ForgetBook();
    // The pane editor that last had the focus (the scene pane at first).
    TManuscriptMemo* ActiveMemo() const { return Active; }
    void SetActiveMemo(TManuscriptMemo* memo) { Active = memo; }
    // In a combined view: the item a caret (code points in the pane) stands in,
    // and where in its text; false on a divider or picture line.
    bool LocateInCombined(int caret, TMsNode*& item, int& offset);
    // The first item of the combined view shown, or null.
    TMsNode* FirstCombinedItem() const;

    // ---- edits ----
    // Puts the panes' pending text into the model now.
    void CommitEdits();
    bool HasPendingEdits() const { return ScenePending || NotesPending; }
    // How long typing must pause before the text goes into the model.
    void SetCommitDelay(int milliseconds) { CommitTimer.setInterval(milliseconds); }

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
    void ShowCombined(TMsNode* node);
    void ShowPicture(TMsNode* node);
    void SetPane(TManuscriptMemo* memo, QLabel* label, const QString& caption, const std::string* text);
    void RestoreCombined();

    TMsProject& Book;
    TWordTally& Tally;
    TPaneWidgets W;
    TManuscriptMemo* Active;
    TMsNode* Shown = nullptr;
    bool Loading = false;
    TCombinedView Combined;
    bool CombinedShown = false;
    std::string CombinedText; // the last combined text that split correctly
    bool ScenePending = false;
    bool NotesPending = false;
    QTimer CommitTimer;
};
