/*
 * Decides what dropping dragged outline items on a row would do, then does it. PlanDrop first
 * normalises the drag with DraggedInTreeOrder. It lets Choose apply the kind rules of the first
 * item, turns that choice into a parent and indexes, and asks the model's CanMoveTo about every
 * item. It then words the move with PlacementText and KindChanges. DropNodes takes the same plan,
 * checks every move again and performs them. The plan's indexes count the tree as it stood when
 * planned, so it must be used before anything else moves.
 */
#include "msDropPlan.h"

#include "lifecycle/msCaptions.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <algorithm>
#include <set>

namespace aq {

namespace {

// The three roots in the order the outline shows them.
int RootRank(const TMsNode* root) {
    switch (root->Kind()) {
    case nkRoot:
        return 0;
    case nkResearch:
        return 1;
    default:
        return 2;
    }
}

// Where a node stands in the outline: its root's rank, then its index at every level.
std::vector<int> TreePosition(const TMsNode* node) {
    std::vector<int> position;
    const TMsNode* up = node;
    // Indexes are gathered from the node upward, and the root's rank is added last before
    // reversing. Scene 3 of chapter 1 in Story gives {0, 1, 3}. That sorts before anything under
    // Research Notes, {1, ...}, and after its own chapter, {0, 1}.
    for (; up->Parent(); up = up->Parent())
        position.push_back(up->IndexInParent());
    position.push_back(RootRank(up));
    std::reverse(position.begin(), position.end());
    return position;
}

bool IsInside(const TMsNode* node, const std::set<const TMsNode*>& others) {
    // Only ancestors are checked, not the node itself. DraggedInTreeOrder uses this to leave out
    // items whose parent is also dragged, since they travel with it.
    for (const TMsNode* up = node->Parent(); up; up = up->Parent())
        if (others.count(up)) return true;
    return false;
}

// The placement chosen by the kinds involved, before the model is asked.
struct TChoice {
    TDropPlace Place = dpNone;
    TMsNode* Target = nullptr;
    const char* Reason = "";
};

TChoice Refuse(const char* reason) {
    return {dpNone, nullptr, reason};
}

TChoice Choose(const TMsProject& book, const TMsNode* dragged, TMsNode* target, TRowSpot spot) {
    // The top quarter and the upper half both mean "before"; only the byQuarters choice tells the
    // quarters apart.
    const bool upper = spot == rsTopQuarter || spot == rsUpperHalf;
    const TChoice beside{upper ? dpBefore : dpAfter, target};
    const TChoice into{dpInto, target};
    // Folders are cut in quarters: the middle half drops into them.
    const TChoice byQuarters{spot == rsTopQuarter      ? dpBefore
                             : spot == rsBottomQuarter ? dpAfter
                                                       : dpInto,
                             target};
    const TMsNodeKind kind = target->Kind();
    TMsNode* holder = target->Parent();
    const bool inChapter = holder && holder->Kind() == nkChapter;
    const bool inUnused = holder == book.Unused();
    const bool noteSide = kind == nkNote || kind == nkFolder || kind == nkPicture;

    switch (dragged->Kind()) {
    case nkChapter:
    case nkPart:
        if (kind == nkRoot || kind == nkUnused) return into;
        if (kind == nkChapter || kind == nkPart) return beside;
        // Over a chapter's scenes and pictures a chapter goes after that chapter.
        if (kind == nkScene && inChapter) return holder == dragged ? TChoice{} : TChoice{dpAfter, holder};
        if (kind == nkPicture && inChapter && holder != dragged) return {dpAfter, holder};
        if ((kind == nkScene || noteSide) && inUnused) return beside;
        // Every remaining target, Research Notes and its items included, gets this one refusal.
        return Refuse("Chapters can't go into Research Notes");
    case nkScene:
        if (kind == nkRoot) return Refuse("Scenes go into a chapter");
        if (kind == nkChapter || kind == nkResearch || kind == nkUnused) return into;
        if (kind == nkScene || kind == nkNote || kind == nkPicture) return beside;
        if (kind == nkFolder) return byQuarters;
        return Refuse("A part holds no scenes: drop it on a chapter");
    default: // notes, folders and pictures
        if (kind == nkRoot || kind == nkPart) return Refuse("Drop a note on a chapter to make it a scene");
        // Notes and pictures may go into a chapter or beside its scenes; only folders are stopped
        // here.
        if (dragged->Kind() == nkFolder && (kind == nkChapter || (kind == nkScene && inChapter)))
            return Refuse("A folder can't go into a chapter");
        if (kind == nkChapter || kind == nkResearch || kind == nkUnused) return into;
        if (kind == nkFolder) return byQuarters;
        // Roots and parts were refused above, and chapters and the note roots take "into", so what
        // is left is placed beside.
        return beside; // a scene, note or picture
    }
}

std::string PlacementText(TDropPlace place, const TMsNode* target) {
    switch (place) {
    case dpInto:
        return "to the end of " + Quoted(NodeCaption(target));
    case dpAfter:
        return "after " + Quoted(NodeCaption(target));
    // dpBefore lands here; PlanDrop never calls this with dpNone.
    default:
        return "before " + Quoted(NodeCaption(target));
    }
}

// What happens to the items' kinds on the way, told of as many items as it
// concerns: "it becomes a scene" for one, "they become notes" for all of
// several, "the 2 notes become scenes" for some of them. Empty when nothing changes.
std::string KindChanges(const std::vector<TMsNode*>& nodes, const TMsNode* parent) {
    struct TChange {
        const char* One;
        const char* Many;
        const char* OneDoes;
        const char* ManyDo;
        size_t Count = 0;
    };
    TChange changes[] = {
        {"note", "notes", "becomes a scene", "become scenes"},
        {"scene", "scenes", "becomes a note", "become notes"},
        {"picture", "pictures", "goes into the manuscript there", "go into the manuscript there"},
    };
    for (const TMsNode* node : nodes) {
        const TMsNodeKind after = KindAfterMove(node->Kind(), parent->Kind());
        if (node->Kind() == nkNote && after == nkScene) ++changes[0].Count;
        if (node->Kind() == nkScene && after == nkNote) ++changes[1].Count;
        // A picture is counted by its new parent alone, not through KindAfterMove.
        if (node->Kind() == nkPicture && parent->Kind() == nkChapter) ++changes[2].Count;
    }
    std::string said;
    for (const TChange& change : changes) {
        if (change.Count == 0) continue;
        const bool one = change.Count == 1;
        std::string who;
        // A count equal to the list size means every item changes. For three notes dropped into a
        // chapter this gives "they become scenes". For two notes and a scene it gives "the 2 notes
        // become scenes".
        if (change.Count == nodes.size())
            who = one ? "it" : "they";
        else
            who = one ? std::string("the ") + change.One
                      : "the " + std::to_string(change.Count) + " " + change.Many;
        said += (said.empty() ? "" : " and ") + who + " " + (one ? change.OneDoes : change.ManyDo);
    }
    // The leading space and parentheses let the result be appended straight to the description.
    return said.empty() ? said : " (" + said + ")";
}

} // namespace

TRowSpot RowSpotAt(int top, int height, int y) {
    // For a row with top 100 and height 20, quarter is 5. The top quarter is y 100–104, the upper
    // half 105–109, the lower half 110–115 and the bottom quarter 116 and up. A row under 4 high
    // has no top quarter.
    const int quarter = height / 4;
    if (y < top + quarter) return rsTopQuarter;
    if (y < top + height / 2) return rsUpperHalf;
    if (y > top + height - quarter) return rsBottomQuarter;
    return rsLowerHalf;
}

std::vector<TMsNode*> DraggedInTreeOrder(const std::vector<TMsNode*>& nodes) {
    std::vector<std::pair<std::vector<int>, TMsNode*>> placed;
    const std::set<const TMsNode*> all(nodes.begin(), nodes.end());
    std::set<const TMsNode*> seen;
    for (TMsNode* node : nodes)
        if (node && seen.insert(node).second && !IsInside(node, all))
            placed.emplace_back(TreePosition(node), node);
    // Positions are compared lexicographically; two distinct nodes never share one.
    std::sort(placed.begin(), placed.end());
    std::vector<TMsNode*> ordered;
    for (const auto& [position, node] : placed)
        ordered.push_back(node);
    return ordered;
}

TDropPlan PlanDrop(const TMsProject& book, const std::vector<TMsNode*>& dragged, TMsNode* target,
                   TRowSpot spot) {
    const std::vector<TMsNode*> nodes = DraggedInTreeOrder(dragged);
    TDropPlan plan;
    if (nodes.empty()) return plan;
    const TMsNode* first = nodes.front();
    const bool several = nodes.size() > 1;
    for (const TMsNode* node : nodes)
        if (IsFixed(book, node)) {
            plan.Reason = "Story and the folders stay where they are";
            return plan;
        }
    // For one item only the target itself is excluded here. The loop below also excludes targets
    // at or within any dragged item when there are several.
    if (!target || target == first) return plan;
    // Nothing goes into itself: several items over one of them or inside one of them do nothing.
    if (several)
        for (const TMsNode* up = target; up; up = up->Parent())
            if (std::find(nodes.begin(), nodes.end(), up) != nodes.end()) return plan;

    const TChoice choice = Choose(book, first, target, spot);
    plan.Reason = choice.Reason;
    if (choice.Place == dpNone) return plan;
    TMsNode* parent = choice.Place == dpInto ? choice.Target : choice.Target->Parent();
    // Checked only now, because the parent is known only once the choice is made.
    if (first->Kind() == nkPart && parent != book.Root()) {
        plan.Reason = "Parts stay in Story, among the chapters";
        return plan;
    }
    // A placement beside a node with no parent has nowhere to go.
    if (!parent) return plan;

    plan.Place = choice.Place;
    plan.Target = choice.Target;
    plan.Parent = parent;
    plan.RawIndex = choice.Place == dpInto    ? parent->GetChildCount()
                    : choice.Place == dpAfter ? choice.Target->IndexInParent() + 1
                                              : choice.Target->IndexInParent();
    const bool sameParent = first->Parent() == parent;
    // Index counts after the first item has left its place. For an item at 2 dropped after the
    // sibling at 4, RawIndex is 5 and Index is 4, because leaving shifts later siblings down one.
    plan.Index = sameParent && first->IndexInParent() < plan.RawIndex ? plan.RawIndex - 1 : plan.RawIndex;
    // One item dropped where it already is: nothing to do, nothing to say.
    if (!several && sameParent && first->IndexInParent() == plan.Index) return TDropPlan{};

    plan.Ok =
        std::all_of(nodes.begin(), nodes.end(), [&](const TMsNode* n) { return book.CanMoveTo(n, parent); });
    if (!plan.Ok) return plan;
    const std::string who =
        several ? std::to_string(nodes.size()) + " " + KindsName(nodes) : Quoted(NodeCaption(first));
    plan.Description =
        "Move " + who + " " + PlacementText(plan.Place, plan.Target) + KindChanges(nodes, parent);
    return plan;
}

std::vector<TMsNode*> DropNodes(TMsProject& book, const TDropPlan& plan,
                                const std::vector<TMsNode*>& dragged) {
    const std::vector<TMsNode*> nodes = DraggedInTreeOrder(dragged);
    TMsNode* parent = plan.Parent;
    const bool allowed =
        plan.Ok && parent && !nodes.empty() &&
        std::all_of(nodes.begin(), nodes.end(), [&](const TMsNode* n) { return book.CanMoveTo(n, parent); });
    // Every item is checked before the first move, so a refusal changes nothing.
    if (!allowed) throw EMsProject("That item cannot be moved there");
    if (nodes.size() == 1) {
        book.MoveNode(nodes.front(), parent, plan.Index);
        return nodes;
    }
    // The items close up in front of the first child at or after the drop
    // point that stays where it is; with none, they go to the end.
    const TMsNode* anchor = nullptr;
    // RawIndex is clamped at 0 before being used as a child index.
    for (int i = std::max(plan.RawIndex, 0); i < parent->GetChildCount() && !anchor; ++i)
        if (std::find(nodes.begin(), nodes.end(), parent->GetChild(i)) == nodes.end())
            anchor = parent->GetChild(i);
    for (TMsNode* node : nodes) {
        const bool here = node->Parent() == parent;
        int index = 0;
        if (!anchor)
            index = parent->GetChildCount() - (here ? 1 : 0);
        else
            index =
                anchor->IndexInParent() - (here && node->IndexInParent() < anchor->IndexInParent() ? 1 : 0);
        book.MoveNode(node, parent, index);
    }
    return nodes;
}

} // namespace aq
