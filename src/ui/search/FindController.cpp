/*
 * Runs each Find and Replace step on the current book. Each step runs a full search of the ticked
 * items, then places the hits against the main window's caret by item place in book order, then
 * text before notes, then start. Between steps only ids and positions are kept, and nodes are
 * looked up in the book again each time. Replace changes one match and moves on. Replace All plans
 * in a job on the host's runner, then writes on this thread in FinishReplaceAll.
 */
#include "FindController.h"

#include "backup/msBackup.h"
#include "base/UiHelpers.h"
#include "lifecycle/msCaptions.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msText.h"
#include "settings/msSettings.h"

#include <unordered_map>
#include <unordered_set>

using namespace aq;

namespace {

// Put before the status when Replace found no match at the selection and showed the next one
// instead, so that the next press replaces it.
const QString RetryPrefix = QStringLiteral("Press Replace again to change this one. ");

// Turns book order into numbers so hits and the caret can be compared; a node listed twice keeps
// its first index, since emplace never overwrites.
std::unordered_map<const TMsNode*, int> IndexesOf(const std::vector<TMsNode*>& order) {
    std::unordered_map<const TMsNode*, int> indexes;
    for (size_t i = 0; i < order.size(); ++i)
        indexes.emplace(order[i], static_cast<int>(i));
    return indexes;
}

// -1 for a node not in book order, which sorts before every real item (index 0 and up).
int IndexIn(const std::unordered_map<const TMsNode*, int>& indexes, const TMsNode* node) {
    const auto it = indexes.find(node);
    return it == indexes.end() ? -1 : it->second;
}

// CompareHit: the difference in book order, then in rank, then in start.
int CompareHit(const TMsSearchHit& hit, int hitIndex, int index, int rank, int start) {
    // Example: a hit in the notes (rank 1) of item 3 at 10, against a caret in the text (rank 0)
    // of item 3 at 50, has the same index and a higher rank, so it returns 1: the hit comes after
    // the caret.
    if (hitIndex != index) return hitIndex < index ? -1 : 1;
    if (WhereRank(hit.Where) != rank) return WhereRank(hit.Where) < rank ? -1 : 1;
    return hit.Start < start ? -1 : hit.Start > start ? 1 : 0;
}

// All four fields must agree, so a caret that moved or a selection whose length changed counts as
// a new position.
bool SamePosition(const TFindPosition& a, const TFindPosition& b) {
    return a.Node == b.Node && a.Where == b.Where && a.Start == b.Start && a.Length == b.Length;
}

// Where a hit lies that no pane shows.
QString UnseenNote(const TMsSearchHit& hit) {
    // Only swNotes is told apart; any other place is named as the own text.
    const QString what = hit.Where == swNotes ? QStringLiteral("the notes") : QStringLiteral("the own text");
    return " It is in " + what + " of \"" + Q(NodeCaption(hit.Node)) + "\", which no pane shows.";
}

} // namespace

// What the worker hands back: the plan and the snapshot, or why it stopped.
struct TFindController::TWorkResult {
    TReplaceAllJob Job;
    std::string Error;
    bool PatternProblem = false;
};

TFindController::TFindController(TFindHost& host, TFindQuestions& questions, QObject* parent)
    : QObject(parent), Host(host), Ask(questions) {}

TFindController::~TFindController() = default;

void TFindController::SetQuery(const std::string& find, const std::string& replacement,
                               TMsSearchOptions options) {
    FindText = find;
    Replacement = replacement;
    // Options is a bitmask; clearing soTitles here means no step ever searches titles, whatever
    // the window passes.
    Options = options & ~TMsSearchOptions(soTitles); // titles are the outline's business
}

void TFindController::SetStatus(const QString& text, const QString& path) {
    StatusText = text;
    emit StatusChanged(text, path);
}

void TFindController::Prepare(TMsProject* book) {
    // The list is filled once per book object. Calling Prepare again with the same book keeps the
    // writer's ticks, while a different book refills the list with the default ticks.
    if (Scope && (!Filled || book != Project)) {
        Scope->Fill(book, false);
        Filled = true;
    }
    Project = book;
    // Clearing ConfirmedFind means an empty Replace box asks again before deleting each time the
    // window is prepared.
    ConfirmedFind.clear();
    LastShown = {};
    SetStatus({});
}

void TFindController::StructureChanged() {
    if (Project && Scope) Scope->Fill(Project, true);
}

void TFindController::SetCurrentNode(const TMsNode* node) {
    CurrentNodeId = node ? node->Id() : std::string();
}

void TFindController::CheckAll(bool flag) {
    if (Scope) Scope->CheckAll(flag);
}

void TFindController::CheckCurrentOnly() {
    // The shown item is found again by id, so an item deleted since SetCurrentNode gives nullptr
    // and the writer is asked to pick one.
    TMsNode* current = Project && !CurrentNodeId.empty() ? Project->FindById(CurrentNodeId) : nullptr;
    if (!current) {
        Ask.ShowNothingShown();
        return;
    }
    if (Scope) Scope->CheckOnly(current);
}

std::vector<TMsNode*> TFindController::TickedItems(const std::vector<TMsNode*>& order) const {
    // Only items found in the book as it is now: a row left over from an item
    // deleted since is never followed.
    const std::unordered_set<const TMsNode*> inBook(order.begin(), order.end());
    std::vector<TMsNode*> ticked;
    if (!Scope) return ticked;
    // Keeps the scope's own order while dropping any ticked row whose node is no longer in the
    // book order.
    for (TMsNode* node : Scope->GetChecked())
        if (inBook.count(node)) ticked.push_back(node);
    return ticked;
}

bool TFindController::CollectHits(TMsSearchHits& hits, bool replacing) {
    hits.clear();
    if (!Project || FindText.empty()) {
        SetStatus("Type something to find.");
        return false;
    }
    const std::vector<TMsNode*> ticked = TickedItems(BookOrder(*Project));
    if (ticked.empty()) {
        SetStatus("Nothing is ticked under \"Search in\".");
        return false;
    }
    // CheckReplacement and SearchNodes report a bad pattern or template as EMsSearch; hits are
    // cleared so the caller never gets a partial list.
    try {
        // A replacement the template rules refuse is told before any question.
        if (replacing) CheckReplacement(FindText, Replacement, Options);
        hits = SearchNodes(ticked, FindText, Options);
    } catch (const EMsSearch& e) {
        hits.clear();
        SetStatus("The search pattern has a problem.");
        Ask.ShowPatternProblem(e.what());
        return false;
    }
    return true;
}

void TFindController::ShowHit(const TMsSearchHit& hit) {
    emit AboutToShowHit();
    Host.ShowHit(hit.Node, hit.Where, hit.Start, hit.Length);
    // LastShown keeps the node's id, not the pointer, plus the position the host reports right
    // after showing; StartingPoint later compares that with the caret to see if it stayed put.
    LastShown = {hit.Node->Id(), hit.Where, hit.Start, hit.Length, hit.Unseen, Host.GetSearchPosition()};
    emit HitShown();
}

void TFindController::JumpTo(bool forward, int index, int rank, int start, bool inclusive,
                             const QString& prefix) {
    TMsSearchHits hits;
    if (!CollectHits(hits)) return;
    if (hits.empty()) {
        SetStatus(prefix + "Not found.");
        return;
    }
    // Book order is read again here, so items added or moved since the last step are placed where
    // they now are.
    const auto indexes = IndexesOf(BookOrder(*Project));
    int chosen = -1;
    // Forward takes the first hit in list order that compares after the position, or equal to it
    // when inclusive; backward scans from the end for the first hit strictly before it.
    if (forward) {
        for (size_t i = 0; i < hits.size() && chosen < 0; ++i) {
            const int c = CompareHit(hits[i], IndexIn(indexes, hits[i].Node), index, rank, start);
            if (c > 0 || (inclusive && c == 0)) chosen = static_cast<int>(i);
        }
    } else {
        for (size_t i = hits.size(); i-- > 0 && chosen < 0;)
            if (CompareHit(hits[i], IndexIn(indexes, hits[i].Node), index, rank, start) < 0)
                chosen = static_cast<int>(i);
    }
    // No hit on that side wraps to the first hit going forward or the last going back. With 3 hits
    // all before the caret, Find Next shows "Match 1 of 3. (Carried on from the beginning.)".
    const bool wrapped = chosen < 0;
    if (wrapped) chosen = forward ? 0 : static_cast<int>(hits.size()) - 1;
    const TMsSearchHit& hit = hits[size_t(chosen)];
    ShowHit(hit);
    QString status = prefix + QString("Match %1 of %2.").arg(chosen + 1).arg(hits.size());
    // A single hit is always reached again by wrapping, so it gets no carried-on note.
    if (wrapped && hits.size() > 1)
        status += forward ? " (Carried on from the beginning.)" : " (Carried on from the end.)";
    if (hit.Unseen) status += UnseenNote(hit);
    SetStatus(status);
}

void TFindController::StartingPoint(const std::vector<TMsNode*>& order, int& index, int& rank, int& start,
                                    int& length) {
    const TFindPosition pos = Host.GetSearchPosition();
    const auto indexes = IndexesOf(order);
    // A hit no pane can show leaves the caret where it was: go on from the hit,
    // or the same hit would come round again and again.
    if (LastShown.Unseen && SamePosition(pos, LastShown.After)) {
        // If the unseen hit's item was deleted since, the lookup fails and the caret's position is
        // used instead.
        if (TMsNode* node = Project->FindById(LastShown.NodeId)) {
            index = IndexIn(indexes, node);
            rank = WhereRank(LastShown.Where);
            start = LastShown.Start;
            length = LastShown.Length;
            return;
        }
    }
    // -2 tells the callers nothing is shown. A node missing from book order gets -1 instead, which
    // still works as a position before every item.
    index = pos.Node ? IndexIn(indexes, pos.Node) : -2; // -2: nothing shown
    rank = WhereRank(pos.Where);
    start = pos.Start;
    length = pos.Length;
}

void TFindController::DoFindNext(const QString& prefix) {
    if (!Project) {
        SetStatus("Type something to find.");
        return;
    }
    int index, rank, start, length;
    StartingPoint(BookOrder(*Project), index, rank, start, length);
    // With nothing shown, Find Next starts before every item and inclusive, so the book's first
    // hit is taken.
    if (index == -2)
        JumpTo(true, -1, 0, 0, true, prefix);
    else // with a selection (or a match shown) the search moves past it
        JumpTo(true, index, rank, start, length == 0, prefix);
}

void TFindController::FindPrevious() {
    if (!Project) {
        SetStatus("Type something to find.");
        return;
    }
    int index, rank, start, length;
    StartingPoint(BookOrder(*Project), index, rank, start, length);
    // With nothing shown, INT_MAX places the position after every item, so Find Previous takes the
    // last hit.
    if (index == -2)
        JumpTo(false, INT_MAX, 0, 0, false, {});
    else
        JumpTo(false, index, rank, start, false, {});
}

bool TFindController::ConfirmDelete() {
    // A non-empty replacement needs no question. An empty one asks once per find text, and the
    // answer holds until the find text changes or Prepare runs.
    if (!Replacement.empty() || ConfirmedFind == FindText) return true;
    if (!Ask.ConfirmDeleteOne(FindText)) return false;
    ConfirmedFind = FindText;
    return true;
}

void TFindController::Replace() {
    const TFindPosition pos = Host.GetSearchPosition();
    TMsSearchHits hits;
    if (!CollectHits(hits, true)) return;
    const TMsSearchHit* match = nullptr;
    // The selection must equal a hit exactly in node, place, start and length. A bare caret never
    // matches, so the first Replace press only moves to a match.
    if (pos.Node && pos.Length >= 1)
        for (const TMsSearchHit& hit : hits)
            if (hit.Node == pos.Node && hit.Where == pos.Where && hit.Start == pos.Start &&
                hit.Length == pos.Length)
                match = &hit;
    if (!match) {
        DoFindNext(RetryPrefix); // the selection is not a match: move to the next one
        return;
    }
    if (!ConfirmDelete()) return;
    TMsNode* node = match->Node;
    const bool notes = match->Where == swNotes;
    const std::string& old = notes ? node->Notes() : node->Text();
    bool done = false;
    // ReplaceOneAt changes only the match at Start. When the text there no longer matches, done
    // stays false and the next match is shown instead.
    const std::string replaced = ReplaceOneAt(old, FindText, Replacement, Options, match->Start, done);
    if (!done) {
        DoFindNext(RetryPrefix);
        return;
    }
    // Example: old "cat sat", find "cat", replacement "tiger", Start 1, Length 3. Delta is 5 - 3 =
    // 2, and after is 1 + 3 + 2 = 6, just past "tiger", so the search goes on after the new text.
    const int delta = CodePointCount(replaced) - CodePointCount(old);
    const int after = match->Start + match->Length + delta;
    const int index = IndexIn(IndexesOf(BookOrder(*Project)), node);
    const int rank = WhereRank(match->Where);
    if (notes)
        node->SetNotes(replaced);
    else
        node->SetText(replaced);
    // The host shows its node again so the editors hold the new text before the next hit is marked
    // in them.
    Host.TextsReplaced();
    // Inclusive, so a match that starts right where the replacement ends is still found.
    JumpTo(true, index, rank, after, true, "Replaced. ");
}

void TFindController::ReplaceAll() {
    if (Busy()) return;
    TMsSearchHits hits;
    if (!CollectHits(hits, true)) return;
    if (hits.empty()) {
        SetStatus("Not found.");
        return;
    }
    // The item count for the question is the number of distinct nodes with at least one hit.
    std::unordered_set<const TMsNode*> distinct;
    for (const TMsSearchHit& hit : hits)
        distinct.insert(hit.Node);
    const int items = static_cast<int>(distinct.size());
    const int count = static_cast<int>(hits.size());
    const bool confirmed = Replacement.empty() ? Ask.ConfirmDeleteAll(count, FindText, items)
                                               : Ask.ConfirmReplaceAll(count, items, Replacement);
    if (!confirmed) return;
    // The snapshot is made from the book's folder: it must hold the last typing.
    if (ReplaceNeedsSnapshot(hits) && !Host.SaveBeforeSnapshot()) {
        SetStatus("Nothing was replaced: the book could not be saved before its snapshot.");
        return;
    }

    // The worker sees copies only: the texts, the settings and the folder path.
    auto texts =
        std::make_shared<const std::vector<TMsItemTexts>>(CopyItemTexts(TickedItems(BookOrder(*Project))));
    // Folder, lock, settings and query are copied into locals so the worker lambda captures
    // values, never members of this controller.
    const std::string folder = Project->Folder();
    const TBookLock lock = Project->BookLock();
    const TAppSettings settings = Host.FindSettings();
    const std::string find = FindText, replacement = Replacement;
    const TMsSearchOptions options = Options;
    // Shared by the worker, which fills it, and the continuation, which reads it; the worker gets
    // copies of the texts, not the book.
    auto result = std::make_shared<TWorkResult>();
    // Running makes Busy() true, so a second Replace All returns at once until the continuation
    // clears it.
    Running = true;
    SetStatus("Replacing...");
    emit BusyChanged(true);
    // Nothing is written before the continuation: stopping the job loses nothing.
    Host.FindJobs().Start(
        {"Replacing...", true, true},
        [=](TJobToken& token) {
            // A pattern problem met while planning is kept in the result, so it is reported as a
            // pattern problem rather than a general failure.
            try {
                result->Job = PrepareReplaceAll(
                    *texts, find, replacement, options,
                    [&] { return SilentBackup(folder, settings, LocalNow(), lock); }, &token);
            } catch (const EMsSearch& e) {
                result->Error = e.what();
                result->PatternProblem = true;
            }
        },
        [this, result](std::exception_ptr failure) {
            Running = false;
            emit BusyChanged(false);
            try {
                // RethrowFailure turns the job's outcome back into an exception. A cancelled job
                // ends with nothing replaced, and any other exception becomes the result's Error,
                // reported by FinishReplaceAll.
                RethrowFailure(failure);
            } catch (const EJobCancelled&) {
                SetStatus("Nothing was replaced.");
                emit ReplaceAllDone();
                return;
            } catch (const std::exception& e) {
                result->Error = e.what();
            }
            // What the writer typed meanwhile is in the model before the plan
            // is checked against it.
            Host.CommitEdits();
            FinishReplaceAll(std::move(*result));
            emit ReplaceAllDone();
        });
}

void TFindController::FinishReplaceAll(TWorkResult result) {
    // A planning error stops here, before the book is touched; the pattern flag picks which box is
    // shown.
    if (!result.Error.empty()) {
        SetStatus(result.PatternProblem ? "The search pattern has a problem." : "Nothing was replaced.");
        if (result.PatternProblem)
            Ask.ShowPatternProblem(result.Error);
        else
            Ask.ShowFailure("Could not replace:", result.Error);
        return;
    }
    TReplaceAllOutcome outcome;
    std::string failure;
    try {
        // The plan and Ask go to aq::FinishReplaceAll, which writes to the book and can put its
        // own questions to the writer through Ask.
        outcome = aq::FinishReplaceAll(*Project, result.Job, Ask);
    } catch (const std::exception& e) {
        failure = e.what(); // every text is as it was: the plan is written whole or not at all
    }
    // The final step, whatever was written: the panes show the book as it is.
    Host.TextsReplaced();
    if (!failure.empty() || outcome.Cancelled) {
        SetStatus("Nothing was replaced.");
        if (!failure.empty()) Ask.ShowFailure("Could not replace:", failure);
        return;
    }
    QString status = QString("Replaced %1.").arg(outcome.Replaced);
    QString folder;
    if (outcome.Backup.Made()) {
        const std::string& snapshot = outcome.Backup.Snapshot;
        // The folder is the snapshot path up to its last '/', and it goes out as the status path
        // so the window keeps it whole. A path with no '/' gives the whole string, since rfind
        // returns npos.
        folder = Q(snapshot.substr(0, snapshot.rfind('/')));
        status += " The book as it was is in the snapshot \"" + Q(ExtractFileName(snapshot)) + "\" in " +
                  folder + ".";
    }
    SetStatus(status, folder);
}
