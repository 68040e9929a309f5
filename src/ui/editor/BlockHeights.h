// The heights of the editor's paragraphs in order, for its document layout:
// sums over any prefix, the paragraph at a height, and which paragraphs still
// wait to be laid out, each in logarithmic time so that a change costs the
// same wherever it is in a long chapter. Paragraph indexes are 0-based.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

class TBlockHeights {
public:
    int Size() const { return Root < 0 ? 0 : Nodes[size_t(Root)].Size; }
    void Clear();
    // New paragraphs (still to be laid out) with estimated heights, before
    // paragraph at (clamped to 0..Size()).
    void Insert(int at, const std::vector<double>& heights);
    // Paragraphs at..at+count-1 (at in 0..Size()), as many of them as there are.
    void Erase(int at, int count);
    double Height(int i) const;     // 0 outside 0..Size()-1
    bool Pending(int i) const;      // false outside 0..Size()-1
    void Set(int i, double height); // laid out; nothing outside 0..Size()-1
    void MarkPending(int first, int last);
    double Before(int i) const; // the heights of paragraphs 0..i-1
    double Total() const { return Root < 0 ? 0 : Nodes[size_t(Root)].Sum; }
    // The first paragraph that ends below height y (y < its top + its height;
    // the last one when y is past the end, -1 when there is none) and its top.
    int At(double y, double& top) const;
    int FirstPending() const; // -1 when every paragraph is laid out
    int PendingCount() const { return Root < 0 ? 0 : Nodes[size_t(Root)].PendingCount; }

private:
    struct TNode {
        int Left = -1, Right = -1;
        uint32_t Priority = 0;
        int Size = 1;
        int PendingCount = 1;
        bool IsPending = true;
        double Height = 0, Sum = 0;
    };
    int NewNode(double height);
    void Update(int t);
    void Split(int t, int k, int& left, int& right);
    int Merge(int a, int b);
    void Release(int t);
    void MarkAll(int t);
    int Node(int i, std::vector<int>* path) const;

    std::vector<TNode> Nodes;
    std::vector<int> Unused;
    int Root = -1;
    std::minstd_rand Random{20240607u};
};
