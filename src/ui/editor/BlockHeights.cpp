/*
 * Stores the heights as an implicit treap in the Nodes vector, linked by int indexes where -1
 * means none; slots of erased nodes wait in Unused for reuse. Split and Merge, with Update
 * refreshing each node's Size, Sum and PendingCount, carry every change: Insert, Erase and
 * MarkPending cut out a range by position, act on it, and join the pieces back. The queries walk
 * down from Root, choosing a side by subtree Size, Sum or PendingCount. Priorities come from a
 * fixed-seed minstd_rand, so the same edits build the same tree shape on every run.
 */
#include "BlockHeights.h"

#include <algorithm>

// An implicit treap: nodes in paragraph order, each subtree knowing its size,
// its total height and how many of its paragraphs wait for layout.

void TBlockHeights::Clear() {
    // Unused holds indexes into Nodes, so the two are cleared together.
    Nodes.clear();
    Unused.clear();
    Root = -1;
}

int TBlockHeights::NewNode(double height) {
    TNode node;
    // Random priorities keep the expected depth logarithmic; Merge keeps higher priorities above
    // lower ones.
    node.Priority = uint32_t(Random());
    node.Height = node.Sum = height;
    if (!Unused.empty()) {
        const int i = Unused.back();
        Unused.pop_back();
        // A reused slot is overwritten whole, so no children or pending state survive from its old
        // node.
        Nodes[size_t(i)] = node;
        return i;
    }
    Nodes.push_back(node);
    return int(Nodes.size()) - 1;
}

// Reads only the node itself and its direct children, so the children must be current first; every
// caller updates from the bottom up.
void TBlockHeights::Update(int t) {
    TNode& n = Nodes[size_t(t)];
    n.Size = 1;
    n.Sum = n.Height;
    n.PendingCount = n.IsPending ? 1 : 0;
    for (int child : {n.Left, n.Right}) {
        if (child < 0) continue;
        const TNode& c = Nodes[size_t(child)];
        n.Size += c.Size;
        n.Sum += c.Sum;
        n.PendingCount += c.PendingCount;
    }
}

// The first k nodes in order go to left and the rest to right; k = 0 puts all of them in right.
void TBlockHeights::Split(int t, int k, int& left, int& right) {
    if (t < 0) {
        left = right = -1;
        return;
    }
    TNode& n = Nodes[size_t(t)];
    const int leftSize = n.Left < 0 ? 0 : Nodes[size_t(n.Left)].Size;
    // Position k lies inside the left subtree, so this node and its right subtree belong to right.
    if (k <= leftSize) {
        int inner = -1;
        Split(n.Left, k, left, inner);
        Nodes[size_t(t)].Left = inner;
        right = t;
    } else {
        int inner = -1;
        Split(n.Right, k - leftSize - 1, inner, right);
        Nodes[size_t(t)].Right = inner;
        left = t;
    }
    Update(t);
}

int TBlockHeights::Merge(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    // The higher priority becomes the parent, and every node of a stays before every node of b.
    if (Nodes[size_t(a)].Priority > Nodes[size_t(b)].Priority) {
        const int right = Merge(Nodes[size_t(a)].Right, b);
        Nodes[size_t(a)].Right = right;
        Update(a);
        return a;
    }
    const int left = Merge(a, Nodes[size_t(b)].Left);
    Nodes[size_t(b)].Left = left;
    Update(b);
    return b;
}

// Walks the subtree with its own stack and puts every node on Unused; NewNode overwrites their
// contents when they are used again.
void TBlockHeights::Release(int t) {
    std::vector<int> stack;
    if (t >= 0) stack.push_back(t);
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        for (int child : {Nodes[size_t(n)].Left, Nodes[size_t(n)].Right})
            if (child >= 0) stack.push_back(child);
        Unused.push_back(n);
    }
}

// Children are marked first, so each Update reads counts that are already current.
void TBlockHeights::MarkAll(int t) {
    if (t < 0) return;
    MarkAll(Nodes[size_t(t)].Left);
    MarkAll(Nodes[size_t(t)].Right);
    Nodes[size_t(t)].IsPending = true;
    Update(t);
}

void TBlockHeights::Insert(int at, const std::vector<double>& heights) {
    int middle = -1;
    // The new paragraphs form their own treap, in order, before being spliced in.
    for (double h : heights)
        middle = Merge(middle, NewNode(h));
    int left = -1, right = -1;
    // The clamp turns a position out of range into the front or the end; at = -3 inserts first.
    Split(Root, std::clamp(at, 0, Size()), left, right);
    Root = Merge(Merge(left, middle), right);
}

void TBlockHeights::Erase(int at, int count) {
    if (count <= 0) return;
    int left = -1, rest = -1, middle = -1, right = -1;
    Split(Root, at, left, rest);
    // A count past the end takes only what exists, since Split then leaves right empty.
    Split(rest, count, middle, right);
    Release(middle);
    Root = Merge(left, right);
}

void TBlockHeights::MarkPending(int first, int last) {
    if (last < first) return;
    int left = -1, rest = -1, middle = -1, right = -1;
    Split(Root, first, left, rest);
    // last - first + 1 paragraphs; first 2 and last 4 give 3.
    Split(rest, last - first + 1, middle, right);
    MarkAll(middle);
    Root = Merge(Merge(left, middle), right);
}

// Descends by rank; path, when given, gets every node from Root down to the one found, for Set to
// refresh.
int TBlockHeights::Node(int i, std::vector<int>* path) const {
    int t = Root;
    while (t >= 0) {
        if (path) path->push_back(t);
        const TNode& n = Nodes[size_t(t)];
        const int leftSize = n.Left < 0 ? 0 : Nodes[size_t(n.Left)].Size;
        if (i < leftSize) {
            t = n.Left;
        } else if (i == leftSize) {
            return t;
        } else {
            i -= leftSize + 1;
            t = n.Right;
        }
    }
    return -1;
}

double TBlockHeights::Height(int i) const {
    const int t = Node(i, nullptr);
    return t < 0 ? 0 : Nodes[size_t(t)].Height;
}

bool TBlockHeights::Pending(int i) const {
    const int t = Node(i, nullptr);
    return t >= 0 && Nodes[size_t(t)].IsPending;
}

void TBlockHeights::Set(int i, double height) {
    std::vector<int> path;
    const int t = Node(i, &path);
    if (t < 0) return;
    Nodes[size_t(t)].Height = height;
    Nodes[size_t(t)].IsPending = false;
    // Deepest first, so each ancestor's Sum and PendingCount see the new height.
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        Update(*it);
}

double TBlockHeights::Before(int i) const {
    double sum = 0;
    int t = Root;
    while (t >= 0) {
        const TNode& n = Nodes[size_t(t)];
        const int leftSize = n.Left < 0 ? 0 : Nodes[size_t(n.Left)].Size;
        if (i <= leftSize) {
            // Index i is exactly this node, so the whole left subtree lies before it; an i at or
            // past Size() ends at Total().
            if (i == leftSize && n.Left >= 0) return sum + Nodes[size_t(n.Left)].Sum;
            if (i == leftSize) return sum;
            t = n.Left;
        } else {
            sum += (n.Left < 0 ? 0 : Nodes[size_t(n.Left)].Sum) + n.Height;
            i -= leftSize + 1;
            t = n.Right;
        }
    }
    return sum;
}

int TBlockHeights::At(double y, double& top) const {
    top = 0;
    if (Root < 0) return -1;
    // A negative y is treated as 0, so it finds paragraph 0.
    y = std::max(y, 0.0);
    int index = 0, t = Root;
    for (;;) {
        const TNode& n = Nodes[size_t(t)];
        // Heights 10, 20 and 30 with y = 15 pass paragraph 0 (top 10, y 5) and stop at paragraph 1
        // with top 10.
        if (n.Left >= 0 && y < Nodes[size_t(n.Left)].Sum) {
            t = n.Left;
            continue;
        }
        if (n.Left >= 0) {
            y -= Nodes[size_t(n.Left)].Sum;
            top += Nodes[size_t(n.Left)].Sum;
            index += Nodes[size_t(n.Left)].Size;
        }
        // With no right subtree, a y past the end still answers the last paragraph.
        if (y < n.Height || n.Right < 0) return index;
        y -= n.Height;
        top += n.Height;
        ++index;
        t = n.Right;
    }
}

int TBlockHeights::FirstPending() const {
    // The root's count answers the empty case without a walk.
    if (PendingCount() == 0) return -1;
    int index = 0, t = Root;
    while (t >= 0) {
        const TNode& n = Nodes[size_t(t)];
        // The leftmost subtree with a pending paragraph holds the first one.
        if (n.Left >= 0 && Nodes[size_t(n.Left)].PendingCount > 0) {
            t = n.Left;
            continue;
        }
        index += n.Left < 0 ? 0 : Nodes[size_t(n.Left)].Size;
        if (n.IsPending) return index;
        ++index;
        t = n.Right;
    }
    return -1;
}
