/*
 * Turns QTextEdit into the manuscript editor: plain text only, laid out by TManuscriptLayout,
 * styled paragraph by paragraph, with its own undo history and, while marks are hidden, its own
 * editing around them. Every change of the text reaches ContentsChange, which keeps Shadow in step
 * with the document, trims Qt's report to the units that really changed, emits TextEdited, records
 * the writer's changes in History, styles the touched blocks at once and starts StyleTimer for the
 * delayed DoRestyle. Changer tells ContentsChange who made a change. Keys go to Undo or Redo
 * first, then to EditAsSeen, then to Qt; the public API's code-point positions are converted to
 * the document's UTF-16 positions with a shift of one.
 */
#include "ManuscriptMemo.h"

#include "ManuscriptLayout.h"
#include "base/QtEdge.h"
#include "markup/msSmartTyping.h"
#include "spelling/msSpelling.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace aq;

namespace {

constexpr int StyleDelay = 400;       // ms of quiet before the delayed restyle
constexpr int CaretDelay = 150;       // ms between looks at the caret's paragraph
constexpr qint64 TypingPause = 2000;  // ms without typing that ends an undo run
constexpr double MinimumBaseSize = 4; // points; smaller fonts get no inline styling

// Qt separates paragraphs in raw and selected text with U+2029; the rest of the code expects line
// feeds.
QString Paragraphs(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

bool IsUndoKey(const QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier, shift = e->modifiers() & Qt::ShiftModifier;
    // Ctrl+Z counts as Undo whatever the platform's own Undo key is.
    return e->matches(QKeySequence::Undo) || (ctrl && !shift && e->key() == Qt::Key_Z);
}

bool IsRedoKey(const QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier, shift = e->modifiers() & Qt::ShiftModifier;
    return e->matches(QKeySequence::Redo) || (ctrl && shift && e->key() == Qt::Key_Z);
}

// Keys whose edits belong to a typing run: characters, deleting and new paragraphs.
bool IsTypingKey(const QKeyEvent* e) {
    // With Control or Meta held, a key is a command, never typing.
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        // Any printable character counts, with Shift or Alt held or not.
        return !e->text().isEmpty() && e->text()[0].isPrint();
    }
}

// An arrow key that steps over a character or a word, and which way.
TCaretStep StepOf(const QKeyEvent* e) {
    // The selecting forms count too, so a growing selection steps over marks just as the caret
    // does.
    for (const auto key : {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
                           QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord})
        if (e->matches(key)) return csBack;
    for (const auto key : {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
                           QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord})
        if (e->matches(key)) return csForward;
    return csNone;
}

// Where a position of the text before a change is after it.
int MapThroughChange(int pos, int from, int removed, int added) {
    // With 3 units removed and 1 added at 5, position 10 becomes 8, 3 stays 3, and 6, inside the
    // removed units, becomes 5.
    if (pos < from) return pos;
    if (pos >= from + removed) return pos - removed + added;
    return from;
}

} // namespace

TManuscriptMemo::TManuscriptMemo(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    // Set before anything is laid out, so Qt's own layout never runs on this document.
    document()->setDocumentLayout(new TManuscriptLayout(document()));
    // Styling sets block formats, which Qt's own history would record (and so
    // wipe Redo); the writer's changes are recorded by History instead.
    document()->setUndoRedoEnabled(false);
    // The colours of the markup are chosen for their page's ink and paper.
    SetPagePalette(*this, FColours);
    setTabStopDistance(PointsToPixels(FBlockIndent));

    StyleTimer.setSingleShot(true);
    StyleTimer.setInterval(StyleDelay);
    GuardedConnect(&StyleTimer, &QTimer::timeout, this,
                   "Something went wrong:", [this] { StyleTimerTimer(); });
    CaretTimer.setInterval(CaretDelay);
    GuardedConnect(&CaretTimer, &QTimer::timeout, this,
                   "Something went wrong:", [this] { CaretTimerTimer(); });
    // Every content change, including those that styling makes, goes through ContentsChange.
    connect(document(), &QTextDocument::contentsChange, this, &TManuscriptMemo::ContentsChange);
    connect(this, &QTextEdit::cursorPositionChanged, this, &TManuscriptMemo::CursorMoved);
    connect(this, &QTextEdit::selectionChanged, this, &TManuscriptMemo::KeepCaretInText);
    // Clock times the pauses that end a typing run.
    Clock.start();
    CaptureBaseFont();
}

TManuscriptMemo::~TManuscriptMemo() = default;

// ---- text ---------------------------------------------------------------------------

QString TManuscriptMemo::RawText() const {
    return Paragraphs(document()->toRawText());
}

std::string TManuscriptMemo::Text() const {
    return RawText().toStdString();
}

std::string TManuscriptMemo::TextRange16(int start, int length) const {
    // characterCount counts the final paragraph separator, which is no part of the text.
    const int size = document()->characterCount() - 1;
    start = std::clamp(start, 0, size);
    length = std::clamp(length, 0, size - start);
    QTextCursor span(document());
    span.setPosition(start);
    span.setPosition(start + length, QTextCursor::KeepAnchor);
    return Paragraphs(span.selectedText()).toStdString();
}

void TManuscriptMemo::SetText(const std::string& text) {
    FoundStart = FoundLength = FoundStart16 = FoundLength16 = 0;
    // Changer is chProgram only around setPlainText: ContentsChange then reports a fresh text and
    // leaves Shadow alone, so Shadow is reset here.
    Changer = chProgram;
    setPlainText(QString::fromStdString(text));
    Changer = chWriter;
    Shadow.Reset(RawText());
    ForgetUndo();
    // An empty stored layout makes the next restyle a full one.
    StoredLayout.clear();
    StoredText.clear();
    CaretPara = -1;
    Restyle();
    KeepCaretInText(); // Qt put it at the very start, in front of any first-line mark
}

void TManuscriptMemo::ReplaceText(const std::string& text, bool asStep) {
    if (!Formatted()) {
        SetText(text);
        return;
    }
    const QString now = QString::fromStdString(text), old = RawText();
    if (now == old) return;
    // The common head and tail, which never overlap: from "cat" to "cart", p = 2 and q = 1, so
    // nothing is removed at unit 2 and "r" is inserted there.
    const int shorter = int(std::min(now.size(), old.size()));
    int p = 0;
    while (p < shorter && now[p] == old[p])
        ++p;
    int q = 0;
    while (q < shorter - p && now[now.size() - 1 - q] == old[old.size() - 1 - q])
        ++q;
    // A head that ends on a high surrogate, or a tail that starts on a low one, gives one unit
    // back, so no surrogate pair is split.
    if (p > 0 && old[p - 1].isHighSurrogate()) --p;
    if (q > 0 && old[old.size() - q].isLowSurrogate()) --q;

    if (FoundLength16 > 0) { // its paint goes with it
        const int start = FoundStart16, length = FoundLength16;
        FoundStart = FoundLength = FoundStart16 = FoundLength16 = 0;
        StyleRange16(start, length);
    }
    // What is drawn may be ahead of the last delayed restyle (paragraphs styled
    // as they were typed): settle it first, so that the restyle after the
    // replacement compares with what is on screen.
    DoRestyle(false);
    // The scroll position is taken before the replacement and restored after it, so the view does
    // not jump.
    const int top = GetScrollTop(this);
    // chReplace keeps ContentsChange from recording history or styling; both are done here
    // instead.
    Changer = chReplace;
    const bool replaced = ReplaceRange16(this, p, int(old.size()) - q - p, now.mid(p, now.size() - q - p));
    Changer = chWriter;
    // A replacement Qt refused, or one that did not give the expected text, falls back to SetText,
    // which drops the undo history.
    if (replaced && RawText() == now) {
        if (asStep) {
            // The whole replacement becomes one undo step, never joined to typing.
            History.Record(p, old.mid(p, old.size() - q - p), now.mid(p, now.size() - q - p), false);
            RunOpen = false; // typing after it is a step of its own
        }
        DoRestyle(false);
        if (top >= 0 && GetScrollTop(this) != top) SetScrollTop(this, top);
    } else {
        SetText(text);
    }
}

// ---- properties -----------------------------------------------------------------------

void TManuscriptMemo::SetProperty(int& field, int value) {
    // A display property restyles only when its value really changes.
    if (field == value) return;
    field = value;
    Restyle();
}

void TManuscriptMemo::SetProperty(bool& field, bool value) {
    if (field == value) return;
    field = value;
    Restyle();
}

void TManuscriptMemo::SetFirstLineIndent(int points) {
    SetProperty(FFirstLineIndent, std::max(points, 0));
}
void TManuscriptMemo::SetShowMarks(bool show) {
    SetProperty(FShowMarks, show);
    // Hiding marks may leave the caret inside one.
    KeepCaretInText();
}
void TManuscriptMemo::SetFitDividers(bool fit) {
    SetProperty(FFitDividers, fit);
}
void TManuscriptMemo::SetLineSpacing(int percent) {
    SetProperty(FLineSpacing, std::clamp(percent, 100, 300));
}

void TManuscriptMemo::SetBlockIndent(int points) {
    // The indent is at least 4 points, and the tab stops follow it before the restyle.
    points = std::max(points, 4);
    if (points == FBlockIndent) return;
    setTabStopDistance(PointsToPixels(points));
    SetProperty(FBlockIndent, points);
}

void TManuscriptMemo::SetFormatted(bool formatted) {
    if (formatted == FFormatted) return;
    FFormatted = formatted;
    if (formatted) {
        Restyle();
        return;
    }
    // Unformatted, both timers stop and the styles go; clearing the stored layout makes turning
    // formatting back on restyle everything.
    StyleTimer.stop();
    CaretTimer.stop();
    ClearParagraphStyles(document());
    StoredLayout.clear();
    StoredText.clear();
    CaretPara = -1;
}

void TManuscriptMemo::SetSpeller(TMsSpeller* speller) {
    if (speller == FSpeller) return;
    FSpeller = speller;
    // Taking the speller away happens as its owner goes (the window closing):
    // the underlines drawn stay until the next restyle rather than cost one now.
    if (FCheckSpelling && speller) Restyle();
}

void TManuscriptMemo::SetCheckSpelling(bool check) {
    SetProperty(FCheckSpelling, check);
}

std::optional<TWordSpan> TManuscriptMemo::MisspeltWordAt(int position16) const {
    if (!FSpeller) return std::nullopt;
    const QTextBlock block = document()->findBlock(position16);
    // Dividers are never checked for spelling.
    if (!block.isValid() || KindOfBlock(block) == plDivider) return std::nullopt;
    const int offset = position16 - block.position();
    // A word matches from its first unit through the unit just past its end, so a click at the
    // word's end counts; the span is returned in document positions.
    for (TWordSpan w :
         Misspellings(block.text(), [this](const QString& word) { return FSpeller->IsCorrect(word); }))
        if (offset >= w.Start && offset <= w.Start + w.Len) {
            w.Start += block.position();
            return w;
        }
    return std::nullopt;
}

void TManuscriptMemo::ReplaceWord(int start16, int length16, const QString& text) {
    if (isReadOnly()) return;
    // Both flags are cleared first, so the replacement is recorded as an undo step of its own.
    RunOpen = false;
    TypingKey = false;
    if (!ReplaceRange16(this, start16, length16, text)) return;
    QTextCursor c = textCursor();
    c.setPosition(start16 + int(text.size()));
    setTextCursor(c);
    RunOpen = false; // typing after it is a step of its own
}

void TManuscriptMemo::SetRevealAtCursor(bool reveal) {
    if (reveal == FRevealAtCursor) return;
    FRevealAtCursor = reveal;
    // The caret's paragraph is polled only while the editor has focus and is formatted.
    if (reveal && hasFocus() && Formatted())
        CaretTimer.start();
    else
        CaretTimer.stop();
    Restyle();
}

void TManuscriptMemo::SetPageColours(const TPageColours& colours) {
    if (colours == FColours) return;
    FColours = colours;
    SetPagePalette(*this, FColours);
    Restyle();
}

// ---- restyling ------------------------------------------------------------------------

void TManuscriptMemo::BeginUpdateStyle() {
    // Updates nest; restyles asked for in between wait for the outermost EndUpdateStyle, which
    // does one full restyle.
    ++UpdateDepth;
}

void TManuscriptMemo::EndUpdateStyle() {
    if (UpdateDepth > 0) --UpdateDepth;
    if (UpdateDepth == 0 && RestylePending) {
        RestylePending = false;
        DoRestyle(true);
    }
}

// Restyles what differs from the stored paragraph layout. Unless full, it drops the paragraphs
// that match at both ends (same kind, length and text) and styles the rest, then the caret's
// paragraph, then fitted dividers whose kern changed. With 10 paragraphs before and after and only
// the fifth changed, j = 4 and k = 5, so only paragraph 4 is styled; with nothing changed, first
// passes last and only the caret's paragraph is restyled.
void TManuscriptMemo::DoRestyle(bool full) {
    if (!Formatted()) return;
    if (UpdateDepth > 0) {
        RestylePending = true;
        return;
    }
    StyleTimer.stop();
    const QString text = RawText();
    TParaInfos layout = ParagraphLayout(QStringView(text));
    const int count = int(layout.size()), stored = int(StoredLayout.size());
    const bool all = full || FullRestyle || StoredLayout.empty();
    int first = 0, last = count - 1;
    if (!all) {
        const auto same = [&](int i, int s) {
            const TParaInfo &a = layout[size_t(i)], &b = StoredLayout[size_t(s)];
            return a.Kind == b.Kind && a.Len == b.Len &&
                   QStringView(text).mid(a.Start, a.Len) == QStringView(StoredText).mid(b.Start, b.Len);
        };
        int j = 0, k = 0;
        while (j < count && j < stored && same(j, j))
            ++j;
        while (k < count - j && k < stored - j && same(count - 1 - k, stored - 1 - k))
            ++k;
        // The tail is bounded by count − j, so it never overlaps the head: a paragraph inserted at
        // index 4 of 10 gives j = 4 and k = 6, and only paragraph 4 is styled.
        first = j;
        last = count - k - 1;
    }
    FullRestyle = false;
    StoredLayout = std::move(layout);
    StoredText = text;
    HasDividers = std::any_of(StoredLayout.begin(), StoredLayout.end(),
                              [](const TParaInfo& p) { return p.Kind == plDivider; });

    CaretPara = CaretParagraph();
    TDisplayOptions options = Options(CaretPara);
    if (HasDividers) options.DividerKern = DividerKern();
    const QFont* base = BaseFont ? &*BaseFont : nullptr;
    int styled = 0;
    if (first <= last) styled += StyleParagraphs(document(), StoredLayout, first, last, options, base);
    // The caret's paragraph is restyled even when its text did not change, because the options
    // name it as the caret's paragraph.
    if (CaretPara >= 0 && (CaretPara < first || CaretPara > last))
        styled += StyleParagraphs(document(), StoredLayout, CaretPara, CaretPara, options, base);
    // A new width (or font) moves the fitted dividers; only they are restyled for it.
    if (!all && HasDividers && options.DividerKern != LastKern) {
        for (int i = 0; i < int(StoredLayout.size()); ++i)
            if (StoredLayout[size_t(i)].Kind == plDivider && (i < first || i > last))
                styled += StyleParagraphs(document(), StoredLayout, i, i, options, base);
    }
    LastKern = options.DividerKern;
    if (all)
        ++Counts.FullRestyles;
    else
        Counts.Delayed += styled;
}

void TManuscriptMemo::StyleTimerTimer() {
    StyleTimer.stop();
    // FullRestyle, set when a change could not be followed, is passed on; DoRestyle checks it as
    // well.
    DoRestyle(FullRestyle);
}

// The kind a block was last styled with; a block Qt has just made (by a new
// paragraph) has none yet and is judged with its neighbour above until the
// delayed restyle sees the whole text.
TParaKind TManuscriptMemo::KindOfBlock(const QTextBlock& block) const {
    const int state = block.userState();
    // A fresh block has Qt's default user state of -1, outside the stored kinds.
    if (state >= plNormal && state <= plDivider) return TParaKind(state);
    const QTextBlock above = block.previous();
    const QString lines = above.isValid() ? above.text() + u'\n' + block.text() : block.text();
    return ParagraphLayout(QStringView(lines)).back().Kind;
}

int TManuscriptMemo::StyleBlocks(int firstBlock, int lastBlock) {
    // Styles blocks firstBlock..lastBlock from their own kinds, without the whole-text paragraph
    // layout, and returns what StyleParagraphs counts.
    if (!Formatted() || firstBlock < 0 || lastBlock < firstBlock) return 0;
    QTextDocument* doc = document();
    TParaInfos layout;
    layout.reserve(size_t(lastBlock - firstBlock + 1));
    const int caretBlock = CaretParagraph();
    int caretIndex = -1;
    bool divider = false;
    QTextBlock block = doc->findBlockByNumber(firstBlock);
    for (int n = firstBlock; n <= lastBlock && block.isValid(); ++n, block = block.next()) {
        const TParaKind kind = KindOfBlock(block);
        // Each length counts the block's line feed, except for the last block, which has none in
        // the text.
        const int length = int(block.text().size()) + (block.next().isValid() ? 1 : 0);
        layout.push_back({block.position(), length, kind});
        // The caret's block is passed as its index within this list.
        if (n == caretBlock) caretIndex = int(layout.size()) - 1;
        divider = divider || kind == plDivider;
    }
    TDisplayOptions options = Options(caretIndex);
    if (divider) options.DividerKern = DividerKern();
    return StyleParagraphs(doc, layout, 0, int(layout.size()) - 1, options, BaseFont ? &*BaseFont : nullptr);
}

void TManuscriptMemo::StyleRange16(int start, int length) {
    QTextDocument* doc = document();
    const int first = doc->findBlock(start).blockNumber();
    // A zero length still styles the block at start.
    const int last = doc->findBlock(start + std::max(length, 1) - 1).blockNumber();
    // blockNumber is -1 when start lies outside the document.
    if (first < 0) return;
    Counts.Immediate += StyleBlocks(first, std::max(first, last));
}

void TManuscriptMemo::StyleSome(int first, int last) {
    Counts.Immediate += StyleBlocks(first, last);
}

int TManuscriptMemo::ParagraphAt(int offset16) const {
    if (StoredLayout.empty()) return -1;
    // The paragraph holding offset16 is the one before the first that starts after it: with starts
    // 0, 10 and 25, an offset of 12 gives 1, and a negative offset gives -1.
    const auto after = std::upper_bound(StoredLayout.begin(), StoredLayout.end(), offset16,
                                        [](int offset, const TParaInfo& p) { return offset < p.Start; });
    return int(after - StoredLayout.begin()) - 1;
}

// Qt keeps block numbers for us; they are the stored paragraph indexes
// whenever the stored layout is current, and right when it is not.
int TManuscriptMemo::CaretParagraph() const {
    // -1 means no paragraph is revealed: the editor has no focus, or reveal is off.
    if (!hasFocus() || !FRevealAtCursor) return -1;
    return textCursor().block().blockNumber();
}

TDisplayOptions TManuscriptMemo::Options(int caretPara) {
    // Hang is measured lazily, after a font change has cleared HangMeasured.
    if (!HangMeasured) MeasureHang();
    TDisplayOptions o;
    o.FirstIndent = FFirstLineIndent;
    o.ShowMarks = FShowMarks;
    o.CaretPara = caretPara;
    o.LineHeight = FLineSpacing / 100.0;
    o.BlockIndent = FBlockIndent;
    o.FoundStart = FoundStart16;
    o.FoundLen = FoundLength16;
    for (int n = 1; n <= 3; ++n)
        o.Hang[n] = Hang[n];
    if (FCheckSpelling) o.Speller = FSpeller;
    o.TypingAt = TypingAt;
    o.Colours = &FColours;
    return o;
}

void TManuscriptMemo::MeasureHang() {
    const QFontMetricsF metrics(font());
    const double zero = metrics.horizontalAdvance(QStringLiteral("0"));
    // For n digits, the width of n zeros, a full stop and a space: "00. 0" less "0" is the width
    // of "00. ". Index 0 is not set.
    for (int n = 1; n <= 3; ++n)
        Hang[n] = metrics.horizontalAdvance(QString(n, u'0') + QStringLiteral(". 0")) - zero;
    HangMeasured = true;
}

double TManuscriptMemo::DividerKern() const {
    if (!FFitDividers) return 0;
    const double width = QFontMetricsF(font()).horizontalAdvance(QString::fromStdString(DividerLine()));
    const double room = std::nearbyint((viewport()->width() - 10) * 0.96); // halves to even
    if (width <= 0 || room <= 0) return 0;
    return (room - width) / 30;
}

void TManuscriptMemo::CaptureBaseFont() {
    // Below the minimum there is no base font, and MarksHidden is then false.
    if (QFontInfo(font()).pointSizeF() >= MinimumBaseSize)
        BaseFont = font();
    else
        BaseFont.reset();
}

// ---- the writer's changes -------------------------------------------------------------

void TManuscriptMemo::ContentsChange(int from, int removed, int added) {
    if (Changer == chProgram) { // SetText starts everything afresh
        emit TextEdited(-1, 0, 0);
        return;
    }
    // Shadow still holds the text before the change; the document's count includes the final
    // separator.
    const int oldLength = Shadow.Length(), newLength = document()->characterCount() - 1;
    // Qt counts its final paragraph separator in some changes; the text never holds it.
    removed = std::min(removed, oldLength - from);
    added = std::min(added, newLength - from);
    // Lengths that do not add up mean Shadow no longer matches the document.
    if (from < 0 || removed < 0 || added < 0 || oldLength - removed + added != newLength) {
        // A change that cannot be followed: start again from the text as it is.
        emit TextEdited(-1, 0, 0);
        Shadow.Reset(RawText());
        ForgetUndo();
        FullRestyle = true;
        if (Formatted()) StyleTimer.start();
        return;
    }
    QString inserted;
    if (added > 0) {
        QTextCursor span(document());
        span.setPosition(from);
        span.setPosition(from + added, QTextCursor::KeepAnchor);
        inserted = Paragraphs(span.selectedText());
    }
    // Qt reports only counts; the removed text comes from Shadow, which now holds the new text.
    const QString gone = Shadow.Replace(from, removed, inserted);
    // Qt reports format changes, and sometimes a wider range than was typed:
    // keep only the units that really changed.
    const int shorter = int(std::min(gone.size(), inserted.size()));
    int head = 0, tail = 0;
    while (head < shorter && gone[head] == inserted[head])
        ++head;
    while (tail < shorter - head && gone[gone.size() - 1 - tail] == inserted[inserted.size() - 1 - tail])
        ++tail;
    // A pure format change removes and adds nothing, so nothing is reported or recorded.
    // Otherwise, with "abcd" gone and "abxcd" inserted at 10, a head of 2 and a tail of 2 leave
    // one unit added at 12.
    if (gone.size() == inserted.size() && head == shorter) return;
    const int pos = from + head;
    const int goneLength = int(gone.size()) - head - tail, newLength16 = int(inserted.size()) - head - tail;
    emit TextEdited(pos, goneLength, newLength16);

    if (Changer == chWriter) {
        // A typing key joins the open run when less than TypingPause has passed since the last
        // change; any other change closes the run.
        const bool join = TypingKey && RunOpen && Clock.elapsed() - RunTime < TypingPause;
        History.Record(pos, gone.mid(head, goneLength), inserted.mid(head, newLength16), join, Substituting);
        RunOpen = TypingKey;
        // CursorMoved closes the run when the caret leaves this spot.
        RunCaret = pos + newLength16;
        RunTime = Clock.elapsed();
    }

    // A found hit ends at the first change; its paragraphs lose the paint at once.
    int hitFirst = -1, hitLast = -1;
    if (FoundLength16 > 0) {
        const int start = MapThroughChange(FoundStart16, pos, goneLength, newLength16);
        // The hit's ends are mapped into the new text, so its paragraphs are found as they now
        // stand.
        const int end = MapThroughChange(FoundStart16 + FoundLength16, pos, goneLength, newLength16);
        FoundStart = FoundLength = FoundStart16 = FoundLength16 = 0;
        hitFirst = document()->findBlock(start).blockNumber();
        // end − 1 is the hit's last unit, so a hit that ends at a paragraph's end does not pull in
        // the next paragraph.
        hitLast = document()->findBlock(std::max(start, end - 1)).blockNumber();
    }
    if (!Formatted()) return;
    // Inside BeginUpdateStyle, styling waits for the outermost EndUpdateStyle.
    if (UpdateDepth > 0) {
        RestylePending = true;
        return;
    }
    if (Changer == chReplace) return; // ReplaceText styles what changed itself

    // Every paragraph the change touched, at once and before Qt lays it out,
    // so the writer never sees raw marks; kinds catch up after the delay.
    const int first = document()->findBlock(pos).blockNumber();
    const int last = std::max(first, document()->findBlock(pos + newLength16).blockNumber());
    // TypingAt marks the end of what the writer just typed, for this styling only; other changes
    // pass -1.
    const QScopedValueRollback typing(TypingAt, Changer == chWriter && TypingKey ? pos + newLength16 : -1);
    Counts.Immediate += StyleBlocks(first, last);
    if (hitFirst >= 0) {
        // Paragraphs of the ended hit that lie outside the changed ones are restyled too, and no
        // block is styled twice.
        if (hitFirst < first) Counts.Immediate += StyleBlocks(hitFirst, std::min(hitLast, first - 1));
        if (hitLast > last) Counts.Immediate += StyleBlocks(std::max(hitFirst, last + 1), hitLast);
    }
    // Restarting the timer puts the delayed restyle StyleDelay after the last change.
    StyleTimer.start();
}

void TManuscriptMemo::CursorMoved() {
    KeepCaretInText();
    const QTextCursor c = textCursor();
    // A selection, or a caret anywhere but where the last typed change left it, ends the typing
    // run.
    if (RunOpen && (c.hasSelection() || c.position() != RunCaret)) RunOpen = false;
}

void TManuscriptMemo::ForgetUndo() {
    History.Forget();
    RunOpen = false;
}

void TManuscriptMemo::ApplyStep(int pos, int length, const QString& text, bool selectText) {
    // chHistory keeps ContentsChange from recording the step again, while Shadow still follows it.
    Changer = chHistory;
    const bool applied = ReplaceRange16(this, pos, length, text);
    Changer = chWriter;
    RunOpen = false;
    if (!applied) return;
    // Undo gives back exactly what was there, selected, marks and all.
    const QScopedValueRollback placed(CaretPlaced, true);
    QTextCursor c = textCursor();
    // Only Undo asks for the restored text to be selected; otherwise the caret goes after the
    // text.
    c.setPosition(selectText ? pos : pos + int(text.size()));
    if (selectText) c.setPosition(pos + int(text.size()), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TManuscriptMemo::Undo() {
    if (!History.CanUndo() || isReadOnly()) return;
    const TUndoStep step = History.NextUndo();
    // A history that no longer fits the text (a replacement nobody forgot) is
    // dropped rather than applied to the wrong characters.
    if (Shadow.Mid(step.Pos, int(step.Inserted.size())) != step.Inserted) {
        ForgetUndo();
        return;
    }
    History.Undone();
    // The undo of a substitution leaves a caret, so the typed character comes back without a
    // selection.
    ApplyStep(step.Pos, int(step.Inserted.size()), step.Removed,
              !step.Removed.isEmpty() && !step.Substituted);
}

void TManuscriptMemo::Redo() {
    if (!History.CanRedo() || isReadOnly()) return;
    const TUndoStep step = History.NextRedo();
    // As in Undo: the units to be replaced again must still be there.
    if (Shadow.Mid(step.Pos, int(step.Removed.size())) != step.Removed) {
        ForgetUndo();
        return;
    }
    History.Redone();
    ApplyStep(step.Pos, int(step.Removed.size()), step.Inserted, false);
}

// ---- the found hit --------------------------------------------------------------------

void TManuscriptMemo::ShowFound(int start, int length) {
    // Takes code points; the hit is kept in both measures and is painted by styling, not shown as
    // a selection.
    ClearFound(false);
    if (length > 0 && Formatted()) {
        const QString text = RawText();
        FoundStart = start;
        FoundLength = length;
        // The conversion's results are taken down by one to get document positions.
        FoundStart16 = CharToUTF16(text, start) - 1;
        FoundLength16 = CharToUTF16(text, start + length) - 1 - FoundStart16;
        // The caret marks the hit's start, wherever the hit is.
        const QScopedValueRollback placed(CaretPlaced, true);
        QTextCursor c = textCursor();
        c.setPosition(FoundStart16);
        setTextCursor(c);
        // Styling the hit's paragraphs paints the hit; RevealRange then brings it into view.
        StyleRange16(FoundStart16, FoundLength16);
        RevealRange(this, FoundStart16, FoundLength16);
    } else {
        // Unformatted, the hit is an ordinary selection.
        SetSelection(start, length);
    }
}

bool TManuscriptMemo::FoundAtCaret() const {
    const QTextCursor c = textCursor();
    // True while the caret is still where ShowFound put it, with no selection made since.
    return FoundLength16 > 0 && !c.hasSelection() && c.position() == FoundStart16;
}

void TManuscriptMemo::ClearFound(bool restoreSelection) {
    if (FoundLength16 <= 0) return;
    const bool atCaret = FoundAtCaret();
    const int start = FoundStart16, length = FoundLength16;
    FoundStart = FoundLength = FoundStart16 = FoundLength16 = 0;
    StyleRange16(start, length);
    // The cleared hit becomes a real selection only while the caret still marks it.
    if (restoreSelection && atCaret) {
        const QScopedValueRollback placed(CaretPlaced, true);
        QTextCursor c = textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        setTextCursor(c);
    }
}

// ---- caret and selection in code points -----------------------------------------------

int TManuscriptMemo::SelStart() const {
    // Shifted by one for the conversion, as SetSelection shifts the other way.
    return UTF16ToChar(RawText(), textCursor().selectionStart() + 1);
}

int TManuscriptMemo::SelLength() const {
    const QTextCursor c = textCursor();
    const QString text = RawText();
    return UTF16ToChar(text, c.selectionEnd() + 1) - UTF16ToChar(text, c.selectionStart() + 1);
}

void TManuscriptMemo::SetSelection(int start, int length) {
    const QString text = RawText();
    start = std::max(start, 0);
    // A selection is shown as asked; a caret alone is kept out of hidden marks.
    const QScopedValueRollback placed(CaretPlaced, length > 0);
    QTextCursor c = textCursor();
    c.setPosition(CharToUTF16(text, start) - 1);
    c.setPosition(CharToUTF16(text, start + std::max(length, 0)) - 1, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

// ---- inspection -----------------------------------------------------------------------

QTextCharFormat TManuscriptMemo::FormatAt(int position16) const {
    return EffectiveFormatAt(document(), position16);
}

QTextBlockFormat TManuscriptMemo::ParagraphFormat(int paragraph) const {
    return document()->findBlockByNumber(paragraph).blockFormat();
}

// ---- events ---------------------------------------------------------------------------

void TManuscriptMemo::keyPressEvent(QKeyEvent* event) {
    // KeyHandled is emitted on every way out, after the key's change.
    const auto handled = qScopeGuard([this] { emit KeyHandled(); });
    if (IsUndoKey(event)) {
        Undo();
        event->accept();
        return;
    }
    if (IsRedoKey(event)) {
        Redo();
        event->accept();
        return;
    }
    // Set before EditAsSeen and Qt handle the key, so ContentsChange sees it while recording.
    TypingKey = IsTypingKey(event);
    if (EditAsSeen(event)) {
        event->accept();
        TypingKey = false;
        return;
    }
    // Held while Qt moves the caret, so KeepCaretInText, reached through cursorPositionChanged,
    // knows which way the caret stepped.
    const QScopedValueRollback step(Step, StepOf(event));
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ShiftModifier)) {
        // A new paragraph, never a line break inside one: a paragraph is one line.
        QKeyEvent paragraph(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                            event->text(), event->isAutoRepeat(), event->count());
        QTextEdit::keyPressEvent(&paragraph);
        event->setAccepted(paragraph.isAccepted());
    } else {
        QTextEdit::keyPressEvent(event);
        // A single character just typed may be turned into its smart form as a separate change.
        if (TypingKey && event->text().size() == 1 && (FSmartQuotes || FSmartDashes)) SubstituteTyped();
    }
    TypingKey = false;
}

// The character just typed (before the caret) becomes its curly or dashed
// form as a step of its own, so that Undo gives the typed character back.
void TManuscriptMemo::SubstituteTyped() {
    const QTextCursor c = textCursor();
    if (c.hasSelection() || isReadOnly()) return;
    const QTextBlock block = c.block();
    const int caret = c.position() - block.position();
    const auto change = SmartSubstitution(QStringView(block.text()).first(caret), FSmartQuotes, FSmartDashes);
    if (!change) return;
    TypingKey = false; // not joined to the typing run
    // Substituting marks the recorded step, so its Undo gives the typed character back as a caret,
    // not a selection.
    const QScopedValueRollback substituting(Substituting, true);
    ReplaceRange16(this, c.position() - change->Back, change->Back, change->Text);
}

void TManuscriptMemo::inputMethodEvent(QInputMethodEvent* event) {
    // Committed input-method text counts as typing; preedit text alone does not.
    TypingKey = !event->commitString().isEmpty();
    QTextEdit::inputMethodEvent(event);
    TypingKey = false;
    emit KeyHandled();
}

bool TManuscriptMemo::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override keeps Undo and Redo from going to an application shortcut, so
        // they arrive as key presses.
        if (IsUndoKey(key) || IsRedoKey(key)) {
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void TManuscriptMemo::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The hang widths depend on the font, and so does whether marks can be hidden.
        HangMeasured = false;
        CaptureBaseFont();
        Restyle();
    }
}

void TManuscriptMemo::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // Dividers are fitted to the viewport's width, so a resize refits them after the delay.
    if (FFitDividers && Formatted() && HasDividers) StyleTimer.start();
}

void TManuscriptMemo::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    if (Formatted() && FRevealAtCursor) CaretTimer.start();
}

void TManuscriptMemo::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    CaretTimer.stop();
    // Losing focus ends the reveal; the old paragraph is restyled only when marks are not shown.
    if (Formatted() && CaretPara >= 0) {
        const int old = CaretPara;
        CaretPara = -1;
        if (!FShowMarks) StyleSome(old, old);
    }
}

void TManuscriptMemo::CaretTimerTimer() {
    // Skipped while a delayed restyle is waiting, since DoRestyle styles the caret's paragraph
    // itself.
    if (!Formatted() || FShowMarks || StyleTimer.isActive()) return;
    const int now = CaretParagraph();
    if (now == CaretPara) return;
    const int old = CaretPara;
    CaretPara = now;
    // The stored layout covers the whole text only when its last paragraph ends at the document's
    // end; otherwise its indexes may be stale and Restyle runs instead.
    const bool current = !StoredLayout.empty() && StoredLayout.back().Start + StoredLayout.back().Len ==
                                                      document()->characterCount() - 1;
    if (!current) {
        Restyle();
        return;
    }
    if (old >= 0) StyleSome(old, old);
    if (now >= 0) StyleSome(now, now);
}

// A refused word under the pointer: its suggestions (when no markup runs
// through it, which a replacement would break), Learn and Ignore.
void TManuscriptMemo::AddSpellingItems(QMenu& menu, const QPoint& at) {
    if (!FCheckSpelling) return;
    const std::optional<TWordSpan> word = MisspeltWordAt(cursorForPosition(at).position());
    if (!word) return;
    // New items go before the menu's first action, above Qt's own.
    QAction* first = menu.actions().value(0);
    const auto add = [&](const QString& caption, auto slot) {
        auto* action = new QAction(caption, &menu);
        connect(action, &QAction::triggered, this, slot);
        menu.insertAction(first, action);
        return action;
    };
    if (!word->HasMarks && !isReadOnly()) {
        // At most six suggestions, each shown in bold.
        const QStringList suggestions = FSpeller->Suggestions(word->Word, 6);
        for (const QString& s : suggestions)
            add(s, [this, w = *word, s] { ReplaceWord(w.Start, w.Len, s); })->setFont([&] {
                QFont bold = menu.font();
                bold.setBold(true);
                return bold;
            }());
        // With no suggestions, a disabled item says so.
        if (suggestions.isEmpty()) add("No Guesses Found", [] {})->setEnabled(false);
        menu.insertSeparator(first);
    }
    add("Learn Spelling", [this, w = word->Word] { emit LearnWordRequested(w); });
    add("Ignore Spelling", [this, w = word->Word] { emit IgnoreWordRequested(w); });
    menu.insertSeparator(first);
}

void TManuscriptMemo::contextMenuEvent(QContextMenuEvent* event) {
    // Qt's standard menu; its actions are found by object name and rewired below.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    AddSpellingItems(*menu, event->pos());
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-delete")) {
            // Cut and Delete keep hidden marks whole, as the keys do.
            const bool cut = name == QLatin1String("edit-cut");
            // Qt's own handler is dropped, so only the removal that keeps marks whole runs.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            GuardedConnect(action, &QAction::triggered, this,
                           "Something went wrong:", [this, cut] { RemoveSelection(cut); });
            continue;
        }
        const bool undo = name == QLatin1String("edit-undo");
        if (!undo && name != QLatin1String("edit-redo")) continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        // The document's own undo is off, so the enabled state and the handler come from History.
        action->setEnabled(undo ? CanUndo() : CanRedo());
        GuardedConnect(action, &QAction::triggered, this,
                       "Something went wrong:", [this, undo] { undo ? Undo() : Redo(); });
    }
    menu->exec(event->globalPos());
}

// ---- hidden marks ---------------------------------------------------------------------

bool TManuscriptMemo::MarksHidden() const {
    // Without a base font nothing is hidden (marks keep their width), and a
    // revealed paragraph shows its own.
    return Formatted() && !FShowMarks && !FRevealAtCursor && BaseFont.has_value();
}

void TManuscriptMemo::PlaceCaret(int anchor, int position) {
    // PlacingCaret keeps KeepCaretInText, reached through the cursor signals, from moving the
    // caret again.
    const QScopedValueRollback placing(PlacingCaret, true);
    QTextCursor c = textCursor();
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(c);
    LastCaret = position;
}

// Wherever the writer's keys, clicks or commands put the caret (or the moving
// end of a selection), it is moved out of any hidden mark into the text beside it.
void TManuscriptMemo::KeepCaretInText() {
    if (PlacingCaret) return;
    const QTextCursor c = textCursor();
    // A caret the program placed, or any caret while no marks are hidden, stays where it is and is
    // only remembered as LastCaret.
    if (CaretPlaced || !MarksHidden()) {
        LastCaret = c.position();
        return;
    }
    // The end that moves; a selection's other end may lie in a mark, as an
    // edit over the selection keeps the marks whole.
    const int position = AllowedCaret(document(), c.position(), Step, LastCaret);
    const int anchor = c.hasSelection() ? c.anchor() : position;
    LastCaret = position;
    if (position != c.position() || anchor != c.anchor()) PlaceCaret(anchor, position);
}

bool TManuscriptMemo::ReachesMarks(int from, int to) const {
    const QTextBlock first = document()->findBlock(from);
    // A range over two paragraphs always takes in a line feed, so it counts as reaching marks.
    if (first != document()->findBlock(to)) return true;
    if (!HasMarks(first)) return false;
    const TTextSpan span = BlockTextSpan(first);
    return from < span.Start || to > span.End;
}

void TManuscriptMemo::ApplyAsSeen(const TDocEdit& edit) {
    // An edit with nothing to change only places the caret.
    if (edit.Length > 0 || !edit.Text.isEmpty()) ReplaceRange16(this, edit.Start, edit.Length, edit.Text);
    PlaceCaret(edit.Caret, edit.Caret);
    ensureCursorVisible();
}

// Handles the keys whose edits could touch hidden marks and returns true for those it has applied;
// any other key returns false and goes to Qt.
bool TManuscriptMemo::EditAsSeen(QKeyEvent* e) {
    if (!MarksHidden() || isReadOnly()) return false;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool wordBack = e->matches(QKeySequence::DeleteStartOfWord);
    const bool wordForward = e->matches(QKeySequence::DeleteEndOfWord);
    // A plain Backspace, with Shift or without, counts even where the platform's Backspace binding
    // differs.
    const bool back = wordBack || e->matches(QKeySequence::Backspace) ||
                      (e->key() == Qt::Key_Backspace && !(mods & ~Qt::ShiftModifier));
    const bool forward = wordForward || e->matches(QKeySequence::Delete);
    const bool cut = e->matches(QKeySequence::Cut);
    const bool paragraph = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                           !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier));
    // Tab is left to Qt.
    const bool typing = TypingKey && !back && !forward && !paragraph && e->key() != Qt::Key_Tab;
    if (!back && !forward && !cut && !paragraph && !typing) return false;

    QTextCursor c = textCursor();
    if (c.hasSelection()) {
        const int from = c.selectionStart(), to = c.selectionEnd();
        if (!ReachesMarks(from, to)) return false; // within one paragraph's text: as Qt does it
        if (cut) copy();
        // What is typed over the selection replaces it in the same step.
        ApplyAsSeen(ReplacementAsSeen(document(), from, to, typing ? e->text() : QString()));
        if (typing && (FSmartQuotes || FSmartDashes) && e->text().size() == 1) SubstituteTyped();
        // After a selection is replaced, Return goes on to split the paragraph at the new caret.
        if (!paragraph) return true;
        c = textCursor();
    } else if (cut) {
        // Cut with no selection is left to Qt.
        return false;
    }
    const int caret = c.position();
    const QTextBlock block = c.block();
    if (paragraph) {
        // A paragraph without marks is split by Qt.
        if (!HasMarks(block)) return false;
        ApplyAsSeen(NewParagraphAsSeen(document(), caret));
        return true;
    }
    if (typing) {
        // A caret the program left in a mark types beside it.
        if (const int at = AllowedCaret(document(), caret); at != caret) PlaceCaret(at, at);
        return false;
    }
    const TTextSpan span = BlockTextSpan(block);
    const bool edge = back ? caret <= span.Start : caret >= span.End;
    // Inside a paragraph with no marks Qt does the deletion; in one with marks every deletion is
    // made here, so a word deletion never reaches into a mark.
    if (!edge && !HasMarks(block)) return false;
    ApplyAsSeen(KeyDeletionAsSeen(document(), caret, back, wordBack || wordForward));
    return true;
}

void TManuscriptMemo::RemoveSelection(bool cut) {
    const QTextCursor c = textCursor();
    if (!c.hasSelection() || isReadOnly()) return;
    if (cut) copy();
    // With marks hidden and the selection reaching them, the removal keeps the marks whole;
    // otherwise the selected units simply go.
    if (MarksHidden() && ReachesMarks(c.selectionStart(), c.selectionEnd()))
        ApplyAsSeen(ReplacementAsSeen(document(), c.selectionStart(), c.selectionEnd(), {}));
    else
        ReplaceRange16(this, c.selectionStart(), c.selectionEnd() - c.selectionStart(), {});
}

// ---- the clipboard: plain text in and out -----------------------------------------------

bool TManuscriptMemo::canInsertFromMimeData(const QMimeData* source) const {
    // Any source with text, rich or not, is accepted; only its plain text is inserted.
    return source && source->hasText();
}

void TManuscriptMemo::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || isReadOnly()) return;
    QString text = source->text();
    // CRLF is replaced first, so it becomes one line feed, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    QTextCursor c = textCursor();
    if (MarksHidden()) {
        // Pasted or dropped over marks, or where the caret stands in one: as typed there.
        if (c.hasSelection() ? ReachesMarks(c.selectionStart(), c.selectionEnd())
                             : AllowedCaret(document(), c.position()) != c.position()) {
            const int from = c.selectionStart(), to = c.selectionEnd();
            ApplyAsSeen(ReplacementAsSeen(document(), from, to, text));
            return;
        }
    }
    // One edit block, so the paste arrives as one change.
    c.beginEditBlock();
    if (text.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(text);
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

QMimeData* TManuscriptMemo::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    // Copied text carries line feeds, as RawText does.
    data->setText(Paragraphs(textCursor().selectedText()));
    return data;
}
