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

#include "BlockHeights.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTimer>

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
    // Lays out the waiting paragraphs down to paragraph `index` now.
    void LayoutThrough(int index);

    // ---- focus and typewriter scrolling (TFocusView) ----
    // Empty room below the last paragraph, in pixels, so that the last lines
    // can be scrolled up the view.
    void SetRoomBelow(double room);
    // The lines' width, centred on the page; 0 or wider than the page: the page's width.
    void SetColumnWidth(double width);
    double ColumnWidth() const { return Column; }
    // Every paragraph but the one holding the caret drawn at FadedInk of its ink.
    static constexpr double FadedInk = 0.4;
    void SetFadeOthers(bool fade);
    bool FadeOthers() const { return Fade; }
    void SetCaretPosition(int position) { Caret = position; }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    double PageWidth() const;
    double Margin() const;
    double SideRoom() const; // left and right of the lines
    double LineWidth(const QTextBlockFormat& format) const;
    void Relayout();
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
    double RoomBelow = 0;
    double Column = 0;
    bool Fade = false;
    int Caret = -1;
    QTimer Idle;
};
