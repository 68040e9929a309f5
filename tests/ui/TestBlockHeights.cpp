// The tree of paragraph heights behind the editor's layout, driven by
// thousands of random edits and checked after each against a plain vector.
// Heights are multiples of a quarter, so every sum is exact and compared with ==.
#include "editor/BlockHeights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct TPara {
    double Height = 0;
    bool Pending = true;
};

// The same paragraphs kept the obvious way.
struct TModel {
    std::vector<TPara> Paras;

    int Size() const { return int(Paras.size()); }
    // The top of every paragraph, and the total height last.
    std::vector<double> Tops() const {
        std::vector<double> tops{0};
        for (const TPara& p : Paras)
            tops.push_back(tops.back() + p.Height);
        return tops;
    }
    int Pending() const {
        return int(std::count_if(Paras.begin(), Paras.end(), [](const TPara& p) { return p.Pending; }));
    }
    int FirstPending() const {
        for (int i = 0; i < Size(); ++i)
            if (Paras[size_t(i)].Pending) return i;
        return -1;
    }
};

// The first paragraph that ends below y (the last one past the end), by tops.
int ParagraphAt(const std::vector<double>& tops, double y) {
    const int count = int(tops.size()) - 1;
    if (count == 0) return -1;
    const auto bottom = std::upper_bound(tops.begin() + 1, tops.end(), std::max(y, 0.0));
    return std::min(int(bottom - tops.begin()) - 1, count - 1);
}

class TRandomHeights {
public:
    explicit TRandomHeights(unsigned seed) : Random(seed) {}

    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
    // Mostly ordinary line heights, with some empty and some tall paragraphs.
    double Height() {
        switch (Int(0, 9)) {
        case 0:
            return 0;
        case 1:
            return Int(1, 4000) * 0.25;
        default:
            return Int(60, 80) * 0.25;
        }
    }

    std::mt19937 Random;
};

void ExpectSame(const TBlockHeights& tree, const TModel& model, TRandomHeights& random, bool everything,
                int step) {
    SCOPED_TRACE("after step " + std::to_string(step));
    const int size = model.Size();
    const std::vector<double> tops = model.Tops();
    ASSERT_EQ(tree.Size(), size);
    ASSERT_EQ(tree.Total(), tops.back());
    ASSERT_EQ(tree.PendingCount(), model.Pending());
    ASSERT_EQ(tree.FirstPending(), model.FirstPending());

    std::vector<int> indexes = {-1, 0, size - 1, size, size + 3};
    if (everything) {
        for (int i = 0; i < size; ++i)
            indexes.push_back(i);
    } else {
        for (int k = 0; k < 12; ++k)
            indexes.push_back(random.Int(0, std::max(0, size - 1)));
    }
    for (int i : indexes) {
        const bool inside = i >= 0 && i < size;
        ASSERT_EQ(tree.Height(i), inside ? model.Paras[size_t(i)].Height : 0) << "height of " << i;
        ASSERT_EQ(tree.Pending(i), inside && model.Paras[size_t(i)].Pending) << "pending " << i;
        if (i >= 0) {
            ASSERT_EQ(tree.Before(i), tops[size_t(std::min(i, size))]) << "before " << i;
        }
    }

    // Heights on every boundary and inside paragraphs, and outside the text.
    std::vector<double> ys = {-10, 0, tops.back(), tops.back() + 7.5};
    for (int k = 0; k < 8; ++k) {
        const double top = tops[size_t(random.Int(0, size))];
        ys.push_back(top);
        ys.push_back(top + random.Int(0, 80) * 0.25);
    }
    for (double y : ys) {
        double top = -1;
        const int expected = ParagraphAt(tops, y);
        ASSERT_EQ(tree.At(y, top), expected) << "at y " << y;
        if (expected >= 0) {
            ASSERT_EQ(top, tops[size_t(expected)]) << "top at y " << y;
        }
    }
}

// Inserting, erasing, laying out and re-marking paragraphs in random order,
// with runs that let the text grow to hundreds of paragraphs and shrink again.
TEST(BlockHeights, FollowsAVectorThroughRandomEdits) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TRandomHeights random(seed);
        TBlockHeights tree;
        TModel model;
        for (int step = 0; step < 6000; ++step) {
            const int size = model.Size();
            const int op = random.Int(0, 99);
            if (op < 30) { // a change that adds paragraphs (at is clamped)
                const int at = random.Int(-2, size + 2);
                std::vector<double> heights(size_t(random.Int(0, op < 3 ? 60 : 4)));
                for (double& h : heights)
                    h = random.Height();
                tree.Insert(at, heights);
                std::vector<TPara> added;
                for (double h : heights)
                    added.push_back({h, true});
                const int where = std::clamp(at, 0, size);
                model.Paras.insert(model.Paras.begin() + where, added.begin(), added.end());
            } else if (op < 50) { // a change that removes paragraphs, maybe past the end
                const int at = random.Int(0, size);
                const int count = random.Int(0, 6);
                tree.Erase(at, count);
                const int gone = std::min(count, size - at);
                model.Paras.erase(model.Paras.begin() + at, model.Paras.begin() + at + gone);
            } else if (op < 80) { // a paragraph laid out
                const int i = random.Int(-1, size);
                const double h = random.Height();
                tree.Set(i, h);
                if (i >= 0 && i < size) model.Paras[size_t(i)] = {h, false};
            } else if (op < 95) { // paragraphs changed in place
                const int first = random.Int(0, size);
                const int last = first + random.Int(-1, 5);
                tree.MarkPending(first, std::min(last, size - 1));
                for (int i = first; i <= std::min(last, size - 1); ++i)
                    model.Paras[size_t(i)].Pending = true;
            } else if (op < 99) { // the writer pauses: the first waiting paragraph laid out
                const int i = tree.FirstPending();
                if (i >= 0) {
                    tree.Set(i, 20);
                    model.Paras[size_t(i)] = {20, false};
                }
            } else if (random.Int(0, 9) == 0) { // a new text
                tree.Clear();
                model.Paras.clear();
            }
            ExpectSame(tree, model, random, model.Size() <= 40 || step % 200 == 0, step);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// The nodes of erased paragraphs are used again: a tree that is emptied and
// refilled many times still answers from its own paragraphs only.
TEST(BlockHeights, ReusedNodesStartAfresh) {
    TBlockHeights tree;
    for (int round = 0; round < 50; ++round) {
        tree.Insert(0, std::vector<double>(size_t(20 + round), 10.0));
        tree.Set(3, 25);
        ASSERT_EQ(tree.Size(), 20 + round);
        ASSERT_EQ(tree.Total(), 10.0 * (19 + round) + 25);
        ASSERT_EQ(tree.PendingCount(), 19 + round);
        ASSERT_EQ(tree.FirstPending(), 0);
        tree.Erase(0, tree.Size());
        ASSERT_EQ(tree.Size(), 0);
        ASSERT_EQ(tree.Total(), 0);
        ASSERT_EQ(tree.FirstPending(), -1);
    }
}

// A whole chapter inserted at once and laid out from the top, as the layout
// does after a new text; the positions of the last paragraphs stay exact.
TEST(BlockHeights, LongChapterLaidOutFromTheTop) {
    constexpr int count = 20000;
    TBlockHeights tree;
    tree.Insert(0, std::vector<double>(count, 18.0));
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(tree.FirstPending(), i);
        tree.Set(i, 16.0 + (i % 4) * 0.5);
    }
    double top = 0;
    for (int i = 0; i < count; ++i)
        top += 16.0 + (i % 4) * 0.5;
    EXPECT_EQ(tree.Total(), top);
    EXPECT_EQ(tree.PendingCount(), 0);
    double found = -1;
    EXPECT_EQ(tree.At(top - 0.25, found), count - 1);
    EXPECT_EQ(found, top - tree.Height(count - 1));
    EXPECT_EQ(tree.Before(count / 2), (count / 2 / 4) * (16.0 + 16.5 + 17.0 + 17.5));
}

} // namespace
