// The manuscript editor's document layout. Qt's own layout moves every
// paragraph below a change on each key (measured: typing in the middle of a
// 100,000-word chapter cost six times what it costs in a 1,000-word scene),
// so the editor lays its plain document out itself: paragraphs one below the
// other, each with the alignment, margins, first-line indent and line height
// of its block format, their heights kept in a balanced tree so that a change
// costs the same wherever it is. Paragraphs not yet seen are laid out on
// demand (drawing, a caret rectangle, a click) and otherwise a little at a
// time while the writer pauses.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTimer>
#include <cstdint>
#include <random>
#include <vector>

// The heights of the paragraphs in order, with sums over any prefix, finding
// the paragraph at a height, and the paragraphs still to be laid out.
class TBlockHeights {
public:
    int Size() const { return Root < 0 ? 0 : Nodes[size_t(Root)].Size; }
    void Clear();
    // New paragraphs (still to be laid out) with estimated heights.
    void Insert(int at, const std::vector<double>& heights);
    void Erase(int at, int count);
    double Height(int i) const;
    bool Pending(int i) const;
    void Set(int i, double height); // laid out
    void MarkPending(int first, int last);
    double Before(int i) const; // the heights of paragraphs 0..i-1
    double Total() const { return Root < 0 ? 0 : Nodes[size_t(Root)].Sum; }
    // The paragraph holding height y (clamped to the first and last) and its top.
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

class TManuscriptLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    explicit TManuscriptLayout(QTextDocument* doc);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Paragraphs still waiting to be laid out.
    int PendingBlocks() const { return Heights.PendingCount(); }
    // Lays out every waiting paragraph now.
    void FinishLayout();

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    double PageWidth() const;
    double Margin() const;
    double Estimate(const QTextBlock& block, const QFontMetricsF& metrics) const;
    double LayoutBlock(const QTextBlock& block) const;
    void LayoutAt(int index) const;
    void EnsureUpTo(int index) const;
    int BlockAtY(double y, double& top) const;
    void Rebuild();
    void IdleStep();
    void ReportSize(bool now) const;

    mutable TBlockHeights Heights;
    mutable double ReportedHeight = -1;
    QTimer Idle;
};
