/*
 * Styles a QTextDocument's paragraphs for display and offers small helpers for the editor's view.
 * StyleParagraphs walks the paragraph list alongside the document's blocks. Paragraph styles go
 * through a batching styler as block formats. Marks, formatted text, misspellings, the found range
 * and change marks become format ranges on each block's layout, which draw over the text without
 * changing it. The other functions scroll, reveal or replace a range, move a window off a range
 * and read the format a position shows.
 */
#include "StyledDisplay.h"

#include "spelling/msSpelling.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>

using namespace aq;

namespace {

// Deeper tab runs indent no further than eight block indents.
constexpr int MaxTabLevel = 8;
constexpr double DividerSpacing = 6; // points above and below a divider line

using TRanges = QList<QTextLayout::FormatRange>;

// 1 to 3 digits, a period and a space at unit p of the paragraph: the digit count, else 0.
int NumberWidthAt(const QString& para, int p) {
    int digits = 0;
    // The loop may count a fourth digit so that longer numbers are rejected: "\t12. x" at 1 gives
    // 2, "1234. x" gives 0, and "12." at the paragraph's end gives 0 because a space must follow
    // the period.
    while (p + digits < para.size() && digits <= 3 && para[p + digits] >= u'0' && para[p + digits] <= u'9')
        ++digits;
    if (digits < 1 || digits > 3) return 0;
    if (p + digits + 1 >= para.size() || para[p + digits] != u'.' || para[p + digits + 1] != u' ') return 0;
    return digits;
}

int LeadingTabCount(const QString& para) {
    int n = 0;
    while (n < para.size() && para[n] == u'\t')
        ++n;
    return n;
}

// The paragraph style of a kind; tabs and number width make it a block style.
// Qt measures tab stops from where the first line starts, so a block style
// starts its first line at the margin (a negative indent as wide as the block)
// and lets the tabs carry it in, as wrapped lines line up under the block.
QTextBlockFormat ParagraphStyle(TParaKind kind, int tabs, int numberWidth, const TDisplayOptions& o) {
    QTextBlockFormat f;
    f.setAlignment(kind == plCentred ? Qt::AlignHCenter : Qt::AlignLeft);
    double head = 0, first = kind == plNormal ? o.FirstIndent : 0;
    if ((kind == plNormal || kind == plFlush) && o.BlockIndent > 0 && tabs > 0) {
        // Two tabs, BlockIndent 18 and a one-digit number with Hang[1] 12 give a left margin of 48
        // and a first-line indent of -48.
        head = std::min(tabs, MaxTabLevel) * o.BlockIndent + (numberWidth > 0 ? o.Hang[numberWidth] : 0);
        first = -head;
    }
    // PointsToPixels returns its argument, so points are used as pixels.
    f.setLeftMargin(PointsToPixels(head));
    f.setTextIndent(PointsToPixels(first));
    if (kind == plDivider) {
        f.setTopMargin(PointsToPixels(DividerSpacing));
        f.setBottomMargin(PointsToPixels(DividerSpacing));
    } else {
        f.setTopMargin(0);
        f.setBottomMargin(0);
        // A line height of 1.5 becomes 150 % proportional height; 1 or less leaves Qt's default.
        if (o.LineHeight > 1) f.setLineHeight(o.LineHeight * 100, QTextBlockFormat::ProportionalHeight);
    }
    return f;
}

// The formats of one styling call, made once.
struct TPalette {
    QTextCharFormat ShownMark, HiddenMark, Divider, Found, Misspelt, Removed, Added;
    QHash<TFmt, QTextCharFormat> Text; // by format word, made on first use
    const TPageColours& Page;

    // Without page colours in the options, the light page is used; it is built once and shared by
    // every palette.
    explicit TPalette(const TDisplayOptions& o) : Page(o.Colours ? *o.Colours : LightColours()) {
        ShownMark.setForeground(RGBColour(Page.Marks));
        // Hidden marks keep the line's font size, so the caret beside them is
        // full height, but take no room: 1 % wide letters, 1 % spacing, no ink.
        HiddenMark.setFontStretch(1);
        HiddenMark.setFontLetterSpacingType(QFont::PercentageSpacing);
        HiddenMark.setFontLetterSpacing(1);
        HiddenMark.setForeground(QColor(Qt::transparent));
        Divider.setForeground(RGBColour(Page.Marks));
        if (o.DividerKern != 0) {
            Divider.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            Divider.setFontLetterSpacing(PointsToPixels(o.DividerKern));
        }
        Found.setBackground(RGBColour(Page.FoundBack));
        Found.setForeground(RGBColour(Page.FoundInk));
        Misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        Misspelt.setUnderlineColor(RGBColour(Page.Misspelt));
        Removed.setFontStrikeOut(true);
        Removed.setForeground(RGBColour(Page.Text[1])); // the markup's red
        Added.setForeground(RGBColour(Page.Text[3]));   // the markup's green
    }

    static const TPageColours& LightColours() {
        static const TPageColours light = LightPage(0);
        return light;
    }

    // One format is cached per format word, so each distinct word is built once per styling call.
    const QTextCharFormat& Of(TFmt fmt) {
        if (auto it = Text.constFind(fmt); it != Text.constEnd()) return *it;
        const int colour = ColourOf(fmt), highlight = HighlightOf(fmt);
        const bool inRange = colour >= 0 && colour <= ColourCount;
        const bool highlighted = highlight >= 1 && highlight <= ColourCount;
        QTextCharFormat& f = Text[fmt];
        if (fmt & fmtItalic) f.setFontItalic(true);
        if (fmt & fmtBold) f.setFontWeight(QFont::Bold);
        if (fmt & fmtUnderline) f.setFontUnderline(true);
        // On a highlight the page's own ink may not read (light ink on a light
        // highlight of the dark page): it is named only when it differs.
        const auto& ink = highlighted ? Page.TextOnHighlight : Page.Text;
        // Colour 0 sets a foreground only when the chosen table's entry 0 differs from the page's
        // Ink. Colours outside 0 to ColourCount set none, and highlights outside 1 to ColourCount
        // set no background.
        if (inRange && (colour >= 1 || ink[0] != Page.Ink)) f.setForeground(RGBColour(ink[size_t(colour)]));
        if (highlighted) f.setBackground(RGBColour(Page.Highlight[size_t(highlight)]));
        return f;
    }
};

// The inline formats of one paragraph (text without its line feed).
TRanges InlineFormats(const QString& para, TParaKind kind, bool reveal, bool inlineStyles,
                      TPalette& palette) {
    TRanges ranges;
    if (para.isEmpty()) return ranges;
    // A divider paragraph is drawn wholly in the divider format and gets no mark ranges.
    if (kind == plDivider) {
        ranges.append({0, int(para.size()), palette.Divider});
        return ranges;
    }
    // Without inline styles, or when MayHaveMarks is false, the span parse is skipped; spans with
    // format word 0 get no range either.
    if (!inlineStyles || !MayHaveMarks(para)) return ranges;
    for (const TMarkSpan& span : ParagraphSpans(para)) {
        if (span.IsMark)
            ranges.append({span.Start, span.Len, reveal ? palette.ShownMark : palette.HiddenMark});
        else if (span.Fmt != 0)
            ranges.append({span.Start, span.Len, palette.Of(span.Fmt)});
    }
    return ranges;
}

// Consecutive blocks that need the same paragraph style get it in one call.
class TBlockStyler {
public:
    explicit TBlockStyler(QTextDocument* doc) : Doc(doc) {}
    // Any open run is written on destruction, so the owner's scope decides when the last run
    // lands.
    ~TBlockStyler() { Flush(); }
    // A block already in the wanted format is left alone and closes any open run. A block that
    // starts exactly where the run's last block ended, with the same format, extends the run.
    // Anything else writes the run and opens a new one.
    void Add(const QTextBlock& block, const QTextBlockFormat& format) {
        if (block.blockFormat() == format) {
            Flush();
            return;
        }
        if (Open && format == Format && block.position() == NextPos) {
            LastPos = block.position();
            NextPos = LastPos + block.length();
            return;
        }
        Flush();
        Open = true;
        Format = format;
        FirstPos = LastPos = block.position();
        NextPos = LastPos + block.length();
    }
    void Flush() {
        if (!Open) return;
        QTextCursor c(Doc);
        c.setPosition(FirstPos);
        // The selection ends at the last block's start, which is enough for setBlockFormat to
        // cover every block from first to last.
        c.setPosition(LastPos, QTextCursor::KeepAnchor);
        c.setBlockFormat(Format);
        Open = false;
    }

private:
    QTextDocument* Doc;
    bool Open = false;
    QTextBlockFormat Format;
    int FirstPos = 0, LastPos = 0, NextPos = 0;
};

// Right and bottom edges are exclusive, so rectangles that only touch do not overlap.
bool Overlap(const QRect& a, const QRect& b) {
    return a.left() < b.left() + b.width() && b.left() < a.left() + a.width() &&
           a.top() < b.top() + b.height() && b.top() < a.top() + a.height();
}

// The screen rectangle of the first line of a range.
QRect FirstLineRect(QTextEdit* edit, int start, int length) {
    QTextDocument* doc = edit->document();
    QTextCursor c(doc);
    c.setPosition(start);
    const QRect first = edit->cursorRect(c);
    const QTextBlock block = doc->findBlock(start);
    QRect r = first;
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(start - block.position());
        const int endInBlock =
            std::min(start + length - block.position(), line.textStart() + line.textLength());
        c.setPosition(block.position() + std::max(endInBlock, start - block.position()));
        const QRect last = edit->cursorRect(c);
        // When the end caret lies on another line, the rectangle stays the start's caret.
        if (last.top() == first.top()) r = first.united(last);
    }
    // Cursor rectangles are in viewport coordinates; the result is in global screen coordinates so
    // it can be compared with window frames.
    return QRect(edit->viewport()->mapToGlobal(r.topLeft()), r.size());
}

} // namespace

double PointsToPixels(double points) {
    return points;
}

// These colours always come from light page 0, not from the page in use.
QColor MarkColour() {
    return RGBColour(LightPage(0).Marks);
}
QColor FoundBackground() {
    return RGBColour(LightPage(0).FoundBack);
}
QColor FoundForeground() {
    return RGBColour(LightPage(0).FoundInk);
}
QColor MisspeltColour() {
    return RGBColour(LightPage(0).Misspelt);
}
QColor RemovedColour() {
    return RGBColour(TextColourRGB[1]); // the markup's red
}
QColor AddedColour() {
    return RGBColour(TextColourRGB[3]); // the markup's green
}
// Reads 0xRRGGBB and ignores bits above 24: 0x336699 gives 51, 102, 153.
QColor RGBColour(uint32_t rgb) {
    return QColor(int((rgb >> 16) & 255), int((rgb >> 8) & 255), int(rgb & 255));
}

// Only the Base and Text roles change; the rest of the widget's palette stays.
void SetPagePalette(QWidget& editor, const TPageColours& colours) {
    QPalette palette = editor.palette();
    palette.setColor(QPalette::Base, RGBColour(colours.Paper));
    palette.setColor(QPalette::Text, RGBColour(colours.Ink));
    editor.setPalette(palette);
}

int StyleParagraphs(QTextDocument* doc, const TParaInfos& layout, int first, int last,
                    const TDisplayOptions& options, const QFont* baseFont) {
    // first and last are clamped into the paragraph list; a first paragraph starting past the
    // text's end styles nothing.
    if (!doc || layout.empty()) return 0;
    first = std::max(first, 0);
    last = std::min(last, int(layout.size()) - 1);
    const int length = doc->characterCount() - 1; // without Qt's final separator
    if (first > last || layout[size_t(first)].Start > length) return 0;

    TPalette palette(options);
    // Document signals are held back for the whole call, so styling raises no change reports, and
    // the block format changes form one edit block.
    const QSignalBlocker hold(doc);
    QTextCursor batch(doc);
    batch.beginEditBlock();
    int styled = 0;
    size_t nextChange = 0;
    {
        // The styler lives in this inner scope so its destructor writes the last run before
        // endEditBlock.
        TBlockStyler styler(doc);
        QTextBlock block = doc->findBlock(layout[size_t(first)].Start);
        for (int i = first; i <= last; ++i) {
            const TParaInfo& info = layout[size_t(i)];
            if (info.Start > length) break;
            // Blocks are followed with next(); a paragraph whose start does not match the current
            // block is looked up afresh, and a missing block ends the pass.
            if (!block.isValid() || block.position() != info.Start) block = doc->findBlock(info.Start);
            if (!block.isValid()) break;
            const QString para = block.text();
            int tabs = 0, number = 0;
            if ((info.Kind == plNormal || info.Kind == plFlush) && options.BlockIndent > 0) {
                tabs = LeadingTabCount(para);
                if (tabs > 0) {
                    number = NumberWidthAt(para, tabs);
                    // A number whose hang width is not set counts as plain text, so the block
                    // indent carries no hang.
                    if (number > 0 && options.Hang[number] <= 0) number = 0;
                }
            }
            styler.Add(block, ParagraphStyle(info.Kind, tabs, number, options));

            // With ShowMarks, marks show everywhere; without it, they show only in the caret's
            // paragraph.
            const bool reveal = options.ShowMarks || i == options.CaretPara;
            // baseFont is only tested for null: without it, no mark or format ranges are made.
            TRanges ranges = InlineFormats(para, info.Kind, reveal, baseFont != nullptr, palette);
            if (options.Speller && info.Kind != plDivider) {
                // TypingAt becomes an offset in this block, or -1 when there is none; it is not
                // clamped to the block.
                const int typing = options.TypingAt >= 0 ? options.TypingAt - block.position() : -1;
                const auto judge = [&](const QString& word) { return options.Speller->IsCorrect(word); };
                for (const TWordSpan& w : Misspellings(para, judge, typing))
                    ranges.append({w.Start, w.Len, palette.Misspelt});
            }
            if (options.FoundLen > 0) {
                // The found range is clipped to this block's text: FoundStart 95, FoundLen 10 and
                // a block at 100 give the range at offset 0 with length 5.
                const int from = std::max(options.FoundStart, block.position());
                const int to =
                    std::min(options.FoundStart + options.FoundLen, block.position() + int(para.size()));
                if (from < to) ranges.append({from - block.position(), to - from, palette.Found});
            }
            // Changes are in document order: those before this block are passed for good.
            const int blockEnd = block.position() + int(para.size());
            // Because nextChange never moves back, a change spanning several blocks stays in view
            // and is clipped in each block it touches.
            while (nextChange < options.Changes.size() &&
                   options.Changes[nextChange].Start + options.Changes[nextChange].Len <= block.position())
                ++nextChange;
            for (size_t c = nextChange; c < options.Changes.size() && options.Changes[c].Start < blockEnd;
                 ++c) {
                const TChangeMark& change = options.Changes[c];
                const int from = std::max(change.Start, block.position());
                const int to = std::min(change.Start + change.Len, blockEnd);
                if (from < to)
                    ranges.append(
                        {from - block.position(), to - from, change.Added ? palette.Added : palette.Removed});
            }
            QTextLayout* textLayout = block.layout();
            // Blocks whose ranges are unchanged keep their format list untouched.
            if (textLayout && textLayout->formats() != ranges) textLayout->setFormats(ranges);
            // The paragraph kind is stored as the block's user state; ClearParagraphStyles resets
            // it to -1.
            block.setUserState(info.Kind);
            ++styled;
            block = block.next();
        }
    }
    batch.endEditBlock();
    // Counts every paragraph visited, including those whose formats were already right.
    return styled;
}

// Removes StyleParagraphs' work across the whole document: layout formats are removed, user states
// set to -1 and every block given a default block format. All of this happens with signals held
// and in one edit block.
void ClearParagraphStyles(QTextDocument* doc) {
    if (!doc) return;
    const QSignalBlocker hold(doc);
    QTextCursor batch(doc);
    batch.beginEditBlock();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (QTextLayout* layout = block.layout(); layout && !layout->formats().isEmpty())
            layout->setFormats({});
        block.setUserState(-1);
    }
    batch.select(QTextCursor::Document);
    batch.setBlockFormat(QTextBlockFormat());
    batch.endEditBlock();
}

// -1 means there is nothing to read; SetScrollTop ignores negative offsets, so passing it back
// does nothing.
int GetScrollTop(const QTextEdit* edit) {
    if (!edit || !edit->verticalScrollBar()) return -1;
    return std::max(0, edit->verticalScrollBar()->value());
}

void SetScrollTop(QTextEdit* edit, int offset) {
    if (!edit || offset < 0 || !edit->verticalScrollBar()) return;
    edit->verticalScrollBar()->setValue(offset);
    edit->viewport()->update();
}

void RevealRange(QTextEdit* edit, int start, int length) {
    if (!edit || start < 0 || length < 0) return;
    QTextDocument* doc = edit->document();
    // Positions past the text are clamped to its end.
    const int size = doc->characterCount() - 1;
    QTextCursor c(doc);
    c.setPosition(std::min(start, size));
    const QRect top = edit->cursorRect(c);
    c.setPosition(std::min(start + length, size));
    const QRect range = top.united(edit->cursorRect(c));
    QScrollBar* bar = edit->verticalScrollBar();
    const int height = edit->viewport()->height();
    // The margin is the height of the caret at the range's start.
    const int margin = top.height();
    // A range above the view, or taller than it, scrolls so its top sits one margin below the
    // view's top. A range below the view scrolls so its bottom sits one margin above the view's
    // bottom: height 500, bottom 620 and margin 20 scroll by 140. A range already in view leaves
    // the bar alone.
    if (range.top() < 0 || range.height() > height)
        bar->setValue(bar->value() + range.top() - margin);
    else if (range.bottom() > height)
        bar->setValue(bar->value() + range.bottom() - height + margin);
}

bool InKeyWindow(const QTextEdit* edit) {
    // Without an editor or window, this answers true, as if the window were active.
    if (!edit || !edit->window()) return true;
    return edit->window()->isActiveWindow();
}

bool ReplaceRange16(QTextEdit* edit, int start, int length, const QString& text) {
    if (!edit || start < 0 || length < 0) return false;
    QTextDocument* doc = edit->document();
    // A range reaching past the text fails without change; empty text deletes the range, and other
    // text replaces it, in one edit block.
    if (doc->characterCount() - 1 < start + length) return false;
    QTextCursor c(doc);
    c.beginEditBlock();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    if (text.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(text);
    c.endEditBlock();
    return true;
}

void MoveWindowClear(QTextEdit* edit, int start, int length, QWidget* window) {
    // Nothing moves for the editor's own window, an empty range or a range past the text.
    if (!edit || !window || start < 0 || length < 1 || window == edit->window()) return;
    if (start + length > edit->document()->characterCount() - 1) return;
    QRect hit = FirstLineRect(edit, start, length);
    if (hit.width() <= 0 && hit.height() <= 0) return;
    const QRect w = window->frameGeometry();
    // The hit area is padded by 8 pixels across and 6 up and down, so a window just touching the
    // text still moves.
    hit.adjust(-8, -6, 8, 6);
    if (!Overlap(w, hit)) return;
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect v = screen->availableGeometry();

    // Screen y grows downwards here: "above" is a smaller y.
    QPoint to = w.topLeft();
    // Each candidate leaves a 30-pixel gap: a hit top of 400 and a window height of 200 put the
    // window's top at 170 when it is placed above.
    const int above = hit.top() - 30 - w.height(), below = hit.bottom() + 1 + 30;
    const int right = hit.right() + 1 + 30, left = hit.left() - 30 - w.width();
    // Above is preferred when the window's centre is not below the range's, then below, then above
    // again, then right, then left. If none fits in the screen's free area, the window stays. The
    // +1 terms turn QRect's inclusive right and bottom into exclusive bounds.
    if (w.center().y() <= hit.center().y() && above >= v.top())
        to.setY(above);
    else if (below + w.height() <= v.bottom() + 1)
        to.setY(below);
    else if (above >= v.top())
        to.setY(above);
    else if (right + w.width() <= v.right() + 1)
        to.setX(right);
    else if (left >= v.left())
        to.setX(left);
    else
        return;
    // Whichever side is chosen, x is kept on screen, and the left edge wins when the window is
    // wider than the screen.
    to.setX(std::max(std::min(to.x(), v.right() + 1 - w.width()), v.left()));
    window->move(to);
}

QTextCharFormat EffectiveFormatAt(const QTextDocument* doc, int position) {
    QTextCharFormat format;
    if (!doc) return format;
    // Starts from the character format stored in the document, then merges every display range
    // covering the position in list order, so later ranges win where they set the same property.
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid()) return format;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // A position that no fragment contains starts from an empty format.
        if (fragment.isValid() && fragment.contains(position)) {
            format = fragment.charFormat();
            break;
        }
    }
    const int offset = position - block.position();
    if (const QTextLayout* layout = block.layout())
        for (const QTextLayout::FormatRange& range : layout->formats())
            if (offset >= range.start && offset < range.start + range.length) format.merge(range.format);
    return format;
}
