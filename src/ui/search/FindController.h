// The work behind the Find and Replace window: every step runs a fresh search
// over the ticked items, so positions are never stale, and compares hits with
// the main window's caret in book order to find the next or previous match.
//
// Between steps it keeps node ids, never node pointers: the book's items are
// looked up again at each step, so an item deleted while the window is open
// is never touched. Replace All works out every new text and takes the book's
// snapshot as a job (the host's runner, on a worker), then writes all texts at
// once on this thread.
#pragma once

#include "FindHost.h"

#include <QObject>
#include <QString>
#include <climits>
#include <memory>
#include <string>

class TFindController : public QObject {
    Q_OBJECT
public:
    TFindController(TFindHost& host, TFindQuestions& questions, QObject* parent = nullptr);
    ~TFindController() override;

    // The list the window's ScopeList shows (set once the window has one).
    void SetScope(TFindScope* scope) { Scope = scope; }
    TFindScope* GetScope() const { return Scope; }

    // What the window's boxes say, read before every step.
    void SetQuery(const std::string& find, const std::string& replacement, aq::TMsSearchOptions options);

    // Fills the list when it is empty or the book object changed; clears the
    // delete confirmation and the status.
    void Prepare(aq::TMsProject* book);
    aq::TMsProject* Book() const { return Project; }
    // Refills the list from the book, keeping the ticks of items already listed.
    void StructureChanged();
    // The item the main window shows (kept as its id).
    void SetCurrentNode(const aq::TMsNode* node);

    // ---- the buttons ----
    void CheckAll(bool flag);
    void CheckCurrentOnly();
    void FindNext() { DoFindNext({}); }
    void FindPrevious();
    void Replace();
    // Starts the work on a worker thread; ReplaceAllDone follows.
    void ReplaceAll();

    // ---- the steps ----
    // One full search with the current settings; false when it did not run (the status says why).
    // Replacing, the replacement's template is checked first.
    bool CollectHits(aq::TMsSearchHits& hits, bool replacing = false);
    // Shows the next or previous hit relative to a position in book order and
    // reports it. index is the item's place in book order, rank 0 for text and
    // 1 for notes, start a 1-based code point.
    void JumpTo(bool forward, int index, int rank, int start, bool inclusive, const QString& prefix);
    void DoFindNext(const QString& prefix);

    const QString& Status() const { return StatusText; }
    bool Busy() const { return Running; }
    const std::string& DeleteConfirmedFor() const { return ConfirmedFind; }

signals:
    // path: a folder named in the status, to be kept whole when shown.
    void StatusChanged(const QString& status, const QString& path);
    // Around showing a hit in the main window: the window keeps its focus.
    void AboutToShowHit();
    void HitShown();
    void BusyChanged(bool busy);
    void ReplaceAllDone();

private:
    struct TWorkResult;
    struct TShown {
        std::string NodeId;
        aq::TMsSearchWhere Where = aq::swText;
        int Start = 0, Length = 0;
        bool Unseen = false;
        TFindPosition After; // where the main window said the caret was right after
    };

    void SetStatus(const QString& text, const QString& path = {});
    void ShowHit(const aq::TMsSearchHit& hit);
    bool ConfirmDelete();
    // The ticked items that are still in the book, in book order.
    std::vector<aq::TMsNode*> TickedItems(const std::vector<aq::TMsNode*>& order) const;
    // The position to search from: the caret, or the last hit shown where no
    // pane could show it (its caret stayed where it was).
    void StartingPoint(const std::vector<aq::TMsNode*>& order, int& index, int& rank, int& start,
                       int& length);
    void FinishReplaceAll(TWorkResult result);

    TFindHost& Host;
    TFindQuestions& Ask;
    TFindScope* Scope = nullptr;
    aq::TMsProject* Project = nullptr;
    bool Filled = false;
    std::string CurrentNodeId;
    std::string FindText, Replacement;
    aq::TMsSearchOptions Options = 0;
    std::string ConfirmedFind; // the find text whose deletion was confirmed
    QString StatusText;
    TShown LastShown;
    bool Running = false; // a Replace All job is under way
};

// The rank of a place in an item: text before notes.
inline int WhereRank(aq::TMsSearchWhere where) {
    return where == aq::swNotes ? 1 : 0;
}
