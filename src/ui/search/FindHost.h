// What the Find and Replace window needs from the rest of the application, as
// three small interfaces: the main window (TFindHost), the "Search in" list
// (TFindScope, which the node checklist provides) and the questions the window
// asks the writer (TFindQuestions, message boxes in the window, scripted in
// tests). The window itself never includes the main window's header.
#pragma once

#include "jobs/msJobRunner.h"
#include "search/msReplaceAll.h"
#include "search/msSearch.h"

#include <QString>
#include <string>
#include <vector>

namespace aq {
class TAppSettings;
class TMsNode;
class TMsProject;
} // namespace aq

// The caret or selection of the main window in book terms.
struct TFindPosition {
    aq::TMsNode* Node = nullptr; // the item the caret is in; nullptr when nothing is shown
    aq::TMsSearchWhere Where = aq::swText;
    int Start = 1;  // 1-based code point of the caret or of the selection's start
    int Length = 0; // code points selected; a match just shown counts as selected
};

// The main window's side of Find and Replace.
class TFindHost {
public:
    virtual ~TFindHost() = default;
    // GetSearchPosition: node = ShownNode; in a combined view the item the caret
    // is in (TCombinedView::Locate, code points) or, on a divider or picture
    // line, the view's first item at 1 with nothing selected; otherwise the
    // active editor's caret + 1 and SelectedLength (FoundAtCaret included).
    virtual TFindPosition GetSearchPosition() = 0;
    // ShowHit: clears both editors' match marks, selects the item in the tree
    // and shows it (a scene on its own, never its combined chapter), then marks
    // the match in the scene or notes editor (ShowFound(start - 1, length)) and
    // moves the Find window out of its way.
    virtual void ShowHit(aq::TMsNode* node, aq::TMsSearchWhere where, int start, int length) = 0;
    // TextsReplaced: shows ShownNode again so the editors hold the new texts.
    virtual void TextsReplaced() = 0;
    // SaveNow before a Replace All's snapshot, so that it holds the last typing;
    // false when saving failed (the main window has said why).
    virtual bool SaveBeforeSnapshot() = 0;
    // The settings: the backup folder and Keep of the snapshot.
    virtual const aq::TAppSettings& FindSettings() = 0;
    // Where Replace All runs its job; a job that holds the book keeps the
    // book's commands and the autosave waiting, so that nothing changes the
    // book's folder under the snapshot.
    virtual aq::IJobRunner& FindJobs() = 0;
    // Puts what the writer typed meanwhile into the model, before the
    // replacements are checked against it and written.
    virtual void CommitEdits() = 0;
};

// The "Search in" list (TNodeChecklist over the window's ScopeList).
class TFindScope {
public:
    virtual ~TFindScope() = default;
    // Fill(book, tick by export flag = false, with Research Notes and Unused
    // Material = true, keepTicks): every item in book order, story items ticked,
    // the note roots and their contents not, unless kept.
    virtual void Fill(aq::TMsProject* book, bool keepTicks) = 0;
    virtual void CheckAll(bool flag) = 0;
    // Unticks everything, then ticks the node and its subtree (the whole story
    // for the story root; nothing for none or a node in no row).
    virtual void CheckOnly(aq::TMsNode* node) = 0;
    // The ticked items in book order.
    virtual std::vector<aq::TMsNode*> GetChecked() const = 0;
};

// The questions and messages of the window.
class TFindQuestions : public aq::TReplaceQuestions {
public:
    // "Replace %d match(es) in %d scene(s) with \"%s\"?"
    virtual bool ConfirmReplaceAll(int hits, int items, const std::string& replacement) = 0;
    // "Delete All Matches?"
    virtual bool ConfirmDeleteAll(int hits, const std::string& find, int items) = 0;
    // "Delete the Found Text?"
    virtual bool ConfirmDeleteOne(const std::string& find) = 0;
    // The engine's "Search pattern problem: ..." in an error box.
    virtual void ShowPatternProblem(const std::string& message) = 0;
    // "Select a scene or chapter in the main window first."
    virtual void ShowNothingShown() = 0;
    // Any other failure: the context line, a line break and the message.
    virtual void ShowFailure(const QString& context, const std::string& message) = 0;
};
