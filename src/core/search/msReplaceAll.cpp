/*
 * Plans a replace-all over items' titles, texts and notes, working from copies of their texts,
 * then applies the plan to the book only if every field it changes still holds the text the plan
 * was made from. PlanReplaceAll turns each field with at least one match into a change that holds
 * both its old and its new text. ApplyReplacePlan finds the nodes by id across the root, research
 * and unused trees, stores the new texts, and puts the old ones back if a store throws.
 * PrepareReplaceAll makes the plan and, when more than one item changes, a snapshot.
 * FinishReplaceAll asks before replacing without that snapshot, then applies the plan.
 */
#include "search/msReplaceAll.h"

#include "model/msProject.h"

#include <unordered_map>
#include <unordered_set>

namespace aq {

namespace {

// swText breaks out to the shared return, so any value other than title or notes reads the text.
const std::string& TextOf(const TMsNode* node, TMsSearchWhere where) {
    switch (where) {
    case swTitle:
        return node->Title();
    case swNotes:
        return node->Notes();
    case swText:
        break;
    }
    return node->Text();
}

const std::string& TextOf(const TMsItemTexts& item, TMsSearchWhere where) {
    switch (where) {
    case swTitle:
        return item.Title;
    case swNotes:
        return item.Notes;
    case swText:
        break;
    }
    return item.Text;
}

// A value outside the three cases stores nothing.
void Store(TMsNode* node, TMsSearchWhere where, const std::string& text) {
    switch (where) {
    case swTitle:
        node->SetTitle(text);
        return;
    case swNotes:
        node->SetNotes(text);
        return;
    case swText:
        node->SetText(text);
        return;
    }
}

// Covers all three trees so that a change planned for a node in any of them is found; emplace
// keeps the first node met for an id.
std::unordered_map<std::string, TMsNode*> NodesById(const TMsProject& project) {
    std::unordered_map<std::string, TMsNode*> byId;
    for (TMsNode* root : {project.Root(), project.Research(), project.Unused()})
        ForEachNode(root, [&](TMsNode* n) { byId.emplace(n->Id(), n); });
    return byId;
}

} // namespace

int TMsReplacePlan::Count() const {
    int count = 0;
    for (const TMsReplaceChange& c : Changes)
        count += c.Count;
    return count;
}

// Distinct nodes, not changes: a change to A's title, one to A's text and one to B's notes give 2.
int TMsReplacePlan::Items() const {
    std::unordered_set<std::string> ids;
    for (const TMsReplaceChange& c : Changes)
        ids.insert(c.NodeId);
    return static_cast<int>(ids.size());
}

std::vector<TMsItemTexts> CopyItemTexts(const std::vector<TMsNode*>& nodes) {
    std::vector<TMsItemTexts> items;
    items.reserve(nodes.size());
    for (const TMsNode* node : nodes)
        items.push_back({node->Id(), node->Title(), node->Text(), node->Notes()});
    return items;
}

TMsReplacePlan PlanReplaceAll(const std::vector<TMsNode*>& nodes, const std::string& find,
                              const std::string& replacement, TMsSearchOptions options) {
    return PlanReplaceAll(CopyItemTexts(nodes), find, replacement, options);
}

TMsReplacePlan PlanReplaceAll(const std::vector<TMsItemTexts>& items, const std::string& find,
                              const std::string& replacement, TMsSearchOptions options) {
    TMsSearchPattern pattern(find, options);
    TMsReplacement r(pattern, replacement);
    TMsReplacePlan plan;
    // The text is always searched, titles and notes only with their options, in the order title,
    // text, notes.
    std::vector<TMsSearchWhere> wheres;
    if (options & soTitles) wheres.push_back(swTitle);
    wheres.push_back(swText);
    if (options & soNotes) wheres.push_back(swNotes);
    for (const TMsItemTexts& item : items) {
        for (TMsSearchWhere where : wheres) {
            TMsReplaceChange change;
            change.OldText = TextOf(item, where);
            // ReplaceAll writes the result into NewText and returns how many matches it replaced;
            // a field with none adds no change.
            change.Count = r.ReplaceAll(change.OldText, change.NewText);
            if (change.Count == 0) continue;
            change.NodeId = item.NodeId;
            change.Where = where;
            plan.Changes.push_back(std::move(change));
        }
    }
    return plan;
}

void ApplyReplacePlan(TMsProject& project, const TMsReplacePlan& plan) {
    const auto byId = NodesById(project);
    std::vector<TMsNode*> targets;
    targets.reserve(plan.Changes.size());
    // Every change is checked before any is stored, so a stale plan throws with the book
    // untouched.
    for (const TMsReplaceChange& c : plan.Changes) {
        const auto it = byId.find(c.NodeId);
        if (it == byId.end() || TextOf(it->second, c.Where) != c.OldText)
            throw EMsSearch(
                "The book changed while the replacements were being worked out; nothing was replaced.");
        targets.push_back(it->second);
    }
    // i lives outside the loop so the handler knows which store failed.
    size_t i = 0;
    try {
        for (; i < targets.size(); ++i)
            Store(targets[i], plan.Changes[i].Where, plan.Changes[i].NewText);
    } catch (...) {
        // The failing write may have stored its text before failing: it goes back too.
        for (size_t j = std::min(i + 1, targets.size()); j-- > 0;) {
            try {
                Store(targets[j], plan.Changes[j].Where, plan.Changes[j].OldText);
            } catch (...) {
                // Only the notification can fail once the text is stored; the text is back.
            }
        }
        // The original failure reaches the caller once the old texts are back.
        throw;
    }
}

namespace {
// One item needs no snapshot, however many matches it has; two or more do.
bool SnapshotNeededFor(int items) {
    return items > 1;
}
} // namespace

bool ReplaceNeedsSnapshot(const TMsReplacePlan& plan) {
    return SnapshotNeededFor(plan.Items());
}

bool ReplaceNeedsSnapshot(const TMsSearchHits& hits) {
    std::unordered_set<const TMsNode*> items;
    for (const TMsSearchHit& hit : hits)
        items.insert(hit.Node);
    return SnapshotNeededFor(static_cast<int>(items.size()));
}

TReplaceAllJob PrepareReplaceAll(const std::vector<TMsItemTexts>& items, const std::string& find,
                                 const std::string& replacement, TMsSearchOptions options,
                                 const TSnapshotMaker& snapshot, TJobToken* token) {
    TReplaceAllJob job;
    job.Plan = PlanReplaceAll(items, find, replacement, options);
    job.SnapshotNeeded = ReplaceNeedsSnapshot(job.Plan);
    // Cancellation is honoured after the plan is made and before the snapshot, the slowest step,
    // begins.
    if (token) token->CheckCancel();
    if (job.SnapshotNeeded) {
        if (token) token->Say("Making a snapshot before replacing...");
        job.Backup = snapshot();
        // A backup that was neither made nor given a reason gets one, so the question later asked
        // has a reason to show.
        if (!job.Backup.Made() && job.Backup.Failure.empty()) job.Backup.Failure = "no snapshot was made";
    }
    return job;
}

TReplaceAllOutcome FinishReplaceAll(TMsProject& project, const TReplaceAllJob& job, TReplaceQuestions& ask) {
    TReplaceAllOutcome outcome;
    outcome.Backup = job.Backup;
    // Without the snapshot it needed, the writer decides; declining returns Cancelled with nothing
    // replaced.
    if (job.SnapshotNeeded && !job.Backup.Made() && !ask.ReplaceWithoutSnapshot(job.Backup.Failure)) {
        outcome.Cancelled = true;
        return outcome;
    }
    ApplyReplacePlan(project, job.Plan);
    outcome.Replaced = job.Plan.Count();
    outcome.Items = job.Plan.Items();
    return outcome;
}

TReplaceAllOutcome ReplaceAllInBook(TMsProject& project, const std::vector<TMsNode*>& nodes,
                                    const std::string& find, const std::string& replacement,
                                    TMsSearchOptions options, const TSnapshotMaker& snapshot,
                                    TReplaceQuestions& ask) {
    // Both halves run at once without a token, so this path can be neither cancelled nor report
    // progress.
    return FinishReplaceAll(
        project, PrepareReplaceAll(CopyItemTexts(nodes), find, replacement, options, snapshot), ask);
}

} // namespace aq
