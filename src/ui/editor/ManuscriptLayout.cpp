/*
 * Lays the document out paragraph by paragraph and keeps each block's height in Heights, where a
 * block is either laid out or pending with an estimated height. documentChanged updates the
 * heights of the blocks a change touched, lays small changes out at once and starts Idle, whose
 * IdleStep lays pending blocks out a few milliseconds at a time. Every query that needs a position
 * (draw, hitTest, blockBoundingRect) first lays out what lies above it, so the tops it uses are
 * exact. ReportSize announces the document size only when the total height has changed, and defers
 * the signal when it is called from a paint or a query.
 */
#include "ManuscriptLayout.h"

#include "base/QtEdge.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

// ---- the layout -------------------------------------------------------------------------

namespace {

constexpr int ImmediateBlocks = 64; // a change this small is laid out before it is drawn
constexpr int IdleMilliseconds = 4; // layout work per pause of the event loop
constexpr double Unwrapped = 1e7;   // the line width when the document has no page width

} // namespace

TManuscriptLayout::TManuscriptLayout(QTextDocument* doc) : QAbstractTextDocumentLayout(doc) {
    Idle.setSingleShot(true);
    // An interval of 0 fires once the event loop has handled what is waiting; IdleStep starts the
    // timer again while blocks remain.
    Idle.setInterval(0);
    GuardedConnect(&Idle, &QTimer::timeout, this, "Something went wrong:", [this] { IdleStep(); });
}

double TManuscriptLayout::PageWidth() const {
    return std::max(0.0, document()->pageSize().width());
}

double TManuscriptLayout::Margin() const {
    return document()->documentMargin();
}

// With a page of 800, a margin of 4 and a column of 600, the lines start at 4 + (800 − 8 − 600) /
// 2 = 100; a column of 0, or one that does not fit, leaves just the margin.
double TManuscriptLayout::SideRoom() const {
    const double page = PageWidth(), margin = Margin();
    if (Column <= 0 || page - 2 * margin <= Column) return margin;
    return margin + (page - 2 * margin - Column) / 2;
}

double TManuscriptLayout::LineWidth(const QTextBlockFormat& format) const {
    // With no page width nothing wraps: every paragraph is one long line.
    if (PageWidth() <= 0) return Unwrapped;
    return std::max(1.0, PageWidth() - 2 * SideRoom() - format.leftMargin() - format.rightMargin());
}

void TManuscriptLayout::SetRoomBelow(double room) {
    room = std::max(0.0, room);
    if (room == RoomBelow) return;
    RoomBelow = room;
    ReportedHeight = -1; // the size changed though the paragraphs did not
    ReportSize(true);
}

void TManuscriptLayout::SetColumnWidth(double width) {
    width = std::max(0.0, width);
    if (width == Column) return;
    Column = width;
    Relayout();
}

void TManuscriptLayout::SetFadeOthers(bool fade) {
    if (fade == Fade) return;
    Fade = fade;
    // Fading changes only the opacity used when painting, so every paragraph is repainted and none
    // is laid out again.
    emit update(QRectF(0, 0, Unwrapped, Unwrapped));
}

// Every paragraph again, as after a new page width.
void TManuscriptLayout::Relayout() {
    // The whole text is reported as one change that keeps its length: with the same block count
    // every height is kept for comparison and marked pending, and beyond ImmediateBlocks
    // paragraphs the rest are laid out while idle.
    const int length = document()->characterCount();
    documentChanged(0, length, length);
}

double TManuscriptLayout::Estimate(const QTextBlock& block, const QFontMetricsF& metrics) const {
    const double width = LineWidth(QTextBlockFormat());
    // A rough height from the default format's line width: 300 units at an average of 7 pixels in
    // a 600-pixel line give ceil(3.5) = 4 lines.
    const double lines = std::max(1.0, std::ceil(block.length() * metrics.averageCharWidth() / width));
    return lines * metrics.height();
}

// Lines one below the other within the block's margins, the first moved by the
// block's first-line indent; positions are relative to the block's top left.
double TManuscriptLayout::LayoutBlock(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(direction);
    // Leading and trailing alignments are resolved to left or right for the paragraph's direction.
    option.setAlignment(QStyle::visualAlignment(direction, format.alignment()));
    if (!format.tabPositions().isEmpty()) option.setTabs(format.tabPositions());
    layout->setTextOption(option);

    const double margin = SideRoom();
    const double left = format.leftMargin(), indent = format.textIndent();
    const double width = LineWidth(format);
    // Only a proportional line height counts: 150 spaces each line by 1.5, and any other kind
    // leaves the factor at 1.
    const double factor =
        format.lineHeightType() == QTextBlockFormat::ProportionalHeight && format.lineHeight() > 0
            ? format.lineHeight() / 100
            : 1.0;
    double y = format.topMargin();
    layout->beginLayout();
    for (bool first = true;; first = false) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        const double shift = first ? indent : 0;
        line.setLineWidth(std::max(1.0, width - shift));
        // Left to right, the indent moves the first line to the right; right to left, the narrower
        // width alone leaves the room at the line's right, where that text starts.
        line.setPosition(QPointF(margin + left + (direction == Qt::RightToLeft ? 0 : shift), y));
        y += line.height() * factor;
    }
    layout->endLayout();
    // Line positions stay relative to the block; draw supplies the block's top as the offset.
    layout->setPosition(QPointF());
    return y + format.bottomMargin();
}

void TManuscriptLayout::LayoutAt(int index) const {
    const QTextBlock block = document()->findBlockByNumber(index);
    if (block.isValid()) Heights.Set(index, LayoutBlock(block));
}

// Positions above a paragraph are exact once every paragraph above it is laid out.
void TManuscriptLayout::EnsureUpTo(int index) const {
    // FirstPending returns a negative index once nothing is waiting, which ends the loop.
    for (int p = Heights.FirstPending(); p >= 0 && p <= index; p = Heights.FirstPending())
        LayoutAt(p);
}

int TManuscriptLayout::BlockAtY(double y, double& top) const {
    for (;;) {
        double t = 0;
        const int i = Heights.At(y - Margin(), t);
        if (i < 0) return -1;
        const int pending = Heights.FirstPending();
        // A pending block at or above i may have only an estimated height, so i can be wrong; the
        // blocks through i are laid out and the lookup is done again.
        if (pending >= 0 && pending <= i) {
            EnsureUpTo(i);
            continue;
        }
        top = Margin() + t;
        return i;
    }
}

void TManuscriptLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    Q_UNUSED(charsRemoved);
    // Qt reports a change twice when a change handler styled the text: the
    // first report covered both, the second has no range left.
    if (from < 0) return;
    QTextDocument* doc = document();
    const int count = doc->blockCount();
    // The block holding the end of the inserted text; a change that runs to the document's end
    // falls on the last block.
    QTextBlock first = doc->findBlock(from), last = doc->findBlock(from + charsAdded);
    if (!first.isValid()) first = doc->lastBlock();
    if (!last.isValid()) last = doc->lastBlock();
    const int b1 = first.blockNumber(), b2 = std::max(b1, last.blockNumber());
    const int changed = b2 - b1 + 1;
    // How many old heights the change replaces, since Heights still has the old block count. With
    // 10 blocks and Return pressed in block 3, the change covers blocks 3 and 4 of 11, so gone = 2
    // + 10 − 11 = 1 and one height gives way to two estimates; typing inside block 3 replaces 1
    // with 1.
    const int gone = std::clamp(changed + Heights.Size() - count, 0, std::max(0, Heights.Size() - b1));
    const auto span = [&] { return Heights.Before(b2 + 1) - Heights.Before(b1); };
    double heightBefore = -1; // of the changed paragraphs, when they stay the same paragraphs
    // The same paragraphs changed in place: their old heights stay as a measure and are only
    // marked pending, so it can be told afterwards whether anything below moved.
    if (Heights.Size() == count && gone == changed) {
        heightBefore = span();
        Heights.MarkPending(b1, b2);
    } else {
        // Otherwise the replaced heights go, and the new blocks carry estimates until they are
        // laid out.
        Heights.Erase(b1, gone);
        const QFontMetricsF metrics(doc->defaultFont());
        std::vector<double> estimates;
        estimates.reserve(size_t(changed));
        for (QTextBlock b = first; b.isValid() && int(estimates.size()) < changed; b = b.next())
            estimates.push_back(Estimate(b, metrics));
        Heights.Insert(b1, estimates);
    }
    if (changed <= ImmediateBlocks)
        for (int i = b1; i <= b2; ++i)
            LayoutAt(i);
    ReportSize(true);
    // A key typed inside a paragraph mostly leaves its height as it was: then
    // nothing below it moves, and only the paragraph is drawn again.
    const bool inPlace = changed <= ImmediateBlocks && heightBefore >= 0 && span() == heightBefore;
    // Repainted from the first changed block down: only its old height when nothing moved,
    // otherwise everything below it.
    emit update(QRectF(0, Margin() + Heights.Before(b1), Unwrapped, inPlace ? heightBefore : Unwrapped));
    if (Heights.PendingCount() > 0) Idle.start();
}

void TManuscriptLayout::IdleStep() {
    QElapsedTimer clock;
    clock.start();
    // The clock is checked before each block, so each step lays out at least one block.
    while (Heights.PendingCount() > 0 && clock.elapsed() < IdleMilliseconds)
        LayoutAt(Heights.FirstPending());
    ReportSize(true);
    emit update(QRectF(0, 0, Unwrapped, Unwrapped));
    if (Heights.PendingCount() > 0) Idle.start();
}

void TManuscriptLayout::FinishLayout() {
    // Size() is past every index, so every pending block is laid out.
    EnsureUpTo(Heights.Size());
    ReportSize(true);
}

void TManuscriptLayout::LayoutThrough(int index) {
    EnsureUpTo(index);
    ReportSize(true);
}

void TManuscriptLayout::ReportSize(bool now) const {
    if (Heights.Total() == ReportedHeight) return;
    ReportedHeight = Heights.Total();
    // Called from const queries; only the signal needs the object to be non-const.
    auto* self = const_cast<TManuscriptLayout*>(this);
    if (now) {
        emit self->documentSizeChanged(documentSize());
        return;
    }
    // Layout done while drawing or answering a caret rectangle is reported once
    // the event loop is back, never from inside a paint.
    QMetaObject::invokeMethod(
        self, [self] { emit self->documentSizeChanged(self->documentSize()); }, Qt::QueuedConnection);
}

QSizeF TManuscriptLayout::documentSize() const {
    // The height adds the margin above and below, plus the room below set for typewriter
    // scrolling.
    return QSizeF(PageWidth(), Heights.Total() + 2 * Margin() + RoomBelow);
}

QRectF TManuscriptLayout::frameBoundingRect(QTextFrame* frame) const {
    if (frame != document()->rootFrame()) return {};
    return QRectF(QPointF(), documentSize());
}

QRectF TManuscriptLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid() || block.document() != document()) return {};
    const int n = block.blockNumber();
    // A block the heights do not cover yet, as during a change, has no rectangle.
    if (n >= Heights.Size()) return {};
    EnsureUpTo(n);
    if (Heights.Pending(n)) LayoutAt(n);
    // Layout done here may change the total height; it is reported once the event loop is back,
    // not from inside the caller.
    ReportSize(false);
    return QRectF(0, Margin() + Heights.Before(n), PageWidth(), Heights.Height(n));
}

int TManuscriptLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    double top = 0;
    const int i = BlockAtY(point.y(), top);
    if (i < 0) return -1;
    const QTextBlock block = document()->findBlockByNumber(i);
    if (Heights.Pending(i)) LayoutAt(i);
    const QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0) return block.position();
    const double local = point.y() - top;
    // The first line whose bottom lies below the point, or the last line when the point lies below
    // them all.
    QTextLine line = layout->lineAt(layout->lineCount() - 1);
    for (int k = 0; k < layout->lineCount(); ++k) {
        if (local < layout->lineAt(k).y() + layout->lineAt(k).height()) {
            line = layout->lineAt(k);
            break;
        }
    }
    // An exact hit must land within the line's drawn text; otherwise the nearest position in the
    // line counts.
    if (accuracy == Qt::ExactHit) {
        const QRectF text = line.naturalTextRect();
        if (local < line.y() || local >= line.y() + line.height() || point.x() < text.left() ||
            point.x() > text.right())
            return -1;
    }
    return block.position() + line.xToCursor(point.x());
}

void TManuscriptLayout::draw(QPainter* painter, const PaintContext& context) {
    QTextDocument* doc = document();
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(), documentSize());
    double y = 0;
    int i = BlockAtY(clip.top(), y);
    if (i < 0) return;
    const QVariant width = property("cursorWidth");
    // Read from the layout's cursorWidth property when one is set, 1 otherwise.
    const int cursorWidth = width.isValid() ? width.toInt() : 1;
    // Starts at the block under the clip's top and stops once a block's top passes the clip's
    // bottom, laying out pending blocks as they are reached.
    for (QTextBlock block = doc->findBlockByNumber(i); block.isValid() && y <= clip.bottom();
         block = block.next(), ++i) {
        if (Heights.Pending(i)) LayoutAt(i);
        QTextLayout* layout = block.layout();
        const int start = block.position(), length = block.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection& s : context.selections) {
            const int from = s.cursor.selectionStart() - start, to = s.cursor.selectionEnd() - start;
            // Each selection is clipped to this block; one that is empty or misses the block is
            // left out.
            if (to <= from || to <= 0 || from >= length) continue;
            QTextLayout::FormatRange range;
            range.start = std::max(from, 0);
            range.length = std::min(to, length) - range.start;
            range.format = s.format;
            selections.append(range);
        }
        const QPointF offset(0, y);
        painter->setPen(context.palette.color(QPalette::Text));
        // The fading costs nothing per key: it is this paint's opacity, not a format.
        const bool faded = Fade && (Caret < start || Caret >= start + length);
        if (faded) painter->setOpacity(FadedInk);
        layout->draw(painter, offset, selections, clip);
        if (faded) painter->setOpacity(1.0);
        const bool here = context.cursorPosition >= start && context.cursorPosition < start + length;
        if (here || (context.cursorPosition < -1 && !layout->preeditAreaText().isEmpty())) {
            // A cursorPosition below -1 counts into the preedit text: -3 puts the cursor one unit
            // past preeditAreaPosition.
            const int at = context.cursorPosition < -1
                               ? layout->preeditAreaPosition() - (context.cursorPosition + 2)
                               : context.cursorPosition - start;
            painter->setPen(context.palette.color(QPalette::Text));
            layout->drawCursor(painter, offset, at, cursorWidth);
        }
        // The stored heights advance y, so the drawn tops agree with blockBoundingRect.
        y += Heights.Height(i);
    }
    ReportSize(false);
}
