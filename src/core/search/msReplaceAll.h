// Replace All across many items of a book, all or nothing.
//
// Every new text is worked out first (PlanReplaceAll, which only reads the
// book and may run on a worker thread); only then are they written, all of
// them (ApplyReplacePlan, on the thread that owns the book). A bad pattern, a
// template that names a missing group or a match limit hit while planning
// leaves the book untouched; a failure while writing puts back every text
// already written.
//
// The safety policy: a Replace All that changes more than one item first takes
// a checked snapshot of the book, so that one Replace All of the wrong word can
// never cost a writer a novel. When the snapshot cannot be made the caller is
// asked whether to go on without it. The window and aqtool both go through
// PrepareReplaceAll and FinishReplaceAll, so the policy lives here once.
#pragma once

#include "backup/msBackup.h"
#include "jobs/msJobToken.h"
#include "search/msSearch.h"

#include <functional>
#include <string>
#include <vector>

namespace aq {

class TMsProject;

// One text of one item as it is and as it will be.
struct TMsReplaceChange {
    std::string NodeId;
    TMsSearchWhere Where = swText;
    std::string OldText; // what the plan was worked out from
    std::string NewText;
    int Count = 0; // places replaced in this text
};

// The texts of one item, copied on the book's thread, so that planning on a
// worker thread never touches the model.
struct TMsItemTexts {
    std::string NodeId, Title, Text, Notes;
};
std::vector<TMsItemTexts> CopyItemTexts(const std::vector<TMsNode*>& nodes);

struct TMsReplacePlan {
    std::vector<TMsReplaceChange> Changes; // only texts that change, in list order
    int Count() const;                     // places replaced in all
    int Items() const;                     // items changed
};

// Works out the new texts of the items' texts (and titles and notes as the
// options say) without changing anything. Throws EMsSearch.
TMsReplacePlan PlanReplaceAll(const std::vector<TMsItemTexts>& items, const std::string& find,
                              const std::string& replacement, TMsSearchOptions options);
TMsReplacePlan PlanReplaceAll(const std::vector<TMsNode*>& nodes, const std::string& find,
                              const std::string& replacement, TMsSearchOptions options);
// Writes every change of the plan through the model, or none: refused with
// EMsSearch when an item is gone or its text is no longer what the plan was
// made from; when a write fails the texts already written are put back and
// the failure is passed on.
void ApplyReplacePlan(TMsProject& project, const TMsReplacePlan& plan);

// ---- the snapshot policy ------------------------------------------------------------

// More than one item changes: a snapshot comes first.
bool ReplaceNeedsSnapshot(const TMsReplacePlan& plan);
// The same rule told from the hits of a search, before any plan: matches in
// more than one item. A window saves the book before such a Replace All, so
// that the snapshot holds the last typing.
bool ReplaceNeedsSnapshot(const TMsSearchHits& hits);

// Makes the snapshot and never throws: a failure is reported in the outcome
// (SilentBackup for the window, BackupBook caught for aqtool).
using TSnapshotMaker = std::function<TBackupOutcome()>;

// What the caller decides when no snapshot could be made.
class TReplaceQuestions {
public:
    virtual ~TReplaceQuestions() = default;
    // True to replace all the same.
    virtual bool ReplaceWithoutSnapshot(const std::string& failure) = 0;
};

// The worker's part: the plan and, when the policy asks for one, the snapshot.
struct TReplaceAllJob {
    TMsReplacePlan Plan;
    bool SnapshotNeeded = false;
    TBackupOutcome Backup; // the snapshot made, or why none was
};
// With a token, a stop asked for before the snapshot ends it (EJobCancelled):
// nothing has been written then.
TReplaceAllJob PrepareReplaceAll(const std::vector<TMsItemTexts>& items, const std::string& find,
                                 const std::string& replacement, TMsSearchOptions options,
                                 const TSnapshotMaker& snapshot, TJobToken* token = nullptr);

struct TReplaceAllOutcome {
    int Replaced = 0;       // places
    int Items = 0;          // items changed
    bool Cancelled = false; // no snapshot, and the caller chose not to go on
    TBackupOutcome Backup;  // the snapshot made before replacing, if any
};
// The owning thread's part: asks when the snapshot failed, then applies.
TReplaceAllOutcome FinishReplaceAll(TMsProject& project, const TReplaceAllJob& job, TReplaceQuestions& ask);

// Both parts in turn, for callers that do everything on one thread.
TReplaceAllOutcome ReplaceAllInBook(TMsProject& project, const std::vector<TMsNode*>& nodes,
                                    const std::string& find, const std::string& replacement,
                                    TMsSearchOptions options, const TSnapshotMaker& snapshot,
                                    TReplaceQuestions& ask);

} // namespace aq
