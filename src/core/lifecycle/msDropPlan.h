// What dropping dragged outline items at one point would do, and doing it.
// The same plan drives the feedback while the pointer moves (insert mark,
// highlight, pointer, status text) and the drop itself, so what the status
// bar promises is what happens. Pure rules over the model: the outline turns
// the pointer into a target row and a spot on it, and draws the result.
#pragma once

#include <string>
#include <vector>

namespace aq {

class TMsNode;
class TMsProject;

// Where the pointer stands on a row: its upper or lower half, and within them
// the outer quarters (folders take items into their middle half).
enum TRowSpot { rsTopQuarter, rsUpperHalf, rsLowerHalf, rsBottomQuarter };
// The spot of y on a row that starts at top and is height high.
TRowSpot RowSpotAt(int top, int height, int y);

// How the items stand to the plan's Target once dropped.
enum TDropPlace { dpNone, dpBefore, dpAfter, dpInto };

// An empty plan (not Ok, no Parent, empty texts) does nothing and explains nothing.
struct TDropPlan {
    bool Ok = false;
    TMsNode* Parent = nullptr;
    // The position in Parent once the (first) dragged item has left its place.
    int Index = -1;
    // The same position counted in Parent's children as they stand.
    int RawIndex = -1;
    TDropPlace Place = dpNone;
    // The item the placement is said of: the row pointed at, or the chapter of
    // a scene pointed at when a chapter goes after it.
    TMsNode* Target = nullptr;
    std::string Description; // what an allowed drop does, in the writer's words
    std::string Reason;      // why a refused drop is refused; may be empty
};

// The dragged items as a drop takes them: in tree order (whatever order they
// were picked in), without repeats, none inside another.
std::vector<TMsNode*> DraggedInTreeOrder(const std::vector<TMsNode*>& nodes);

// The plan for dropping dragged (one selection group) on the row of target at
// spot; the first item in tree order decides which rules apply, and the
// model's CanMoveTo has the last word for every item.
TDropPlan PlanDrop(const TMsProject& book, const std::vector<TMsNode*>& dragged, TMsNode* target,
                   TRowSpot spot);

// Moves dragged where an allowed plan says, converting kinds as the model
// does; several items end up together in tree order, just before the first
// item at or after RawIndex that is not being moved (or at the end). Checks
// every move first: raises EMsProject and changes nothing when one is refused.
// The moved items in tree order.
std::vector<TMsNode*> DropNodes(TMsProject& book, const TDropPlan& plan,
                                const std::vector<TMsNode*>& dragged);

} // namespace aq
