/*
 * Turns formatting commands into rewrites of the stored markup text. Each command cuts the text
 * into lines with SplitLines, compares the selection bounds a and b with their 1-based UTF-16
 * Start and End, and rewrites only the lines it must. It then rejoins the lines and lets Finish
 * turn the new selection back into code points. Character formats parse and reserialize each
 * line's inner text, which SplitParagraphMarks cuts out, so paragraph marks stay as they were.
 * Paragraph marks and indents rebuild whole lines using the line tests.
 */
#include "msSelectionEdits.h"
#include "model/msUtf8.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace aq {

const char* const TangledFormattingMessage =
    "The formatting there is too tangled to change automatically. Please adjust the marks by hand.";

namespace {

// A paragraph of the text with its 1-based UTF-16 start and the position of
// its line feed (or Length + 1 for the last one).
struct TLine {
    QString Text;
    int Start = 0;
    int End = 0;
};

// Splitting "ab\ncd" gives Start 1, End 3 and Start 4, End 6. An empty text still gives one empty
// line, because QString::split keeps empty parts.
std::vector<TLine> SplitLines(const QString& s) {
    std::vector<TLine> lines;
    int start = 1;
    for (const QString& part : s.split(u'\n')) {
        lines.push_back({part, start, start + int(part.size())});
        start += int(part.size()) + 1;
    }
    return lines;
}

QString JoinLines(const std::vector<TLine>& lines) {
    QString out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += u'\n';
        out += lines[i].Text;
    }
    return out;
}

// The result that leaves everything as it was.
TSelectionEdit Unchanged(const std::string& text, int selStart, int selLength) {
    TSelectionEdit r;
    r.Text = text;
    r.SelStart = selStart;
    r.SelLength = selLength;
    return r;
}

// Changed compares the bytes, so a rewrite that reproduces the old text reports no change.
TSelectionEdit Finish(const std::string& oldText, const QString& newText, int startPos, int endPos) {
    TSelectionEdit r;
    r.Text = newText.toStdString();
    r.Changed = r.Text != oldText;
    r.SelStart = UTF16ToChar(newText, startPos);
    r.SelLength = UTF16ToChar(newText, endPos) - r.SelStart;
    return r;
}

// A line that can take paragraph marks and indents. A line with no byte above the space byte
// (empty, or only spaces, tabs or CRs) is excluded, and so are break and divider lines.
bool Eligible(const std::string& line) {
    const bool blank =
        std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
    return !blank && !IsBreakLine(line) && !IsDividerLine(line);
}

// With no selection, the line whose range holds the caret counts, its LF position included.
// Otherwise a line counts when it starts before b and ends at or after a, so a selection that
// starts on a line's LF still takes that line.
bool Affected(const TLine& line, int a, int b, bool emptySelection) {
    return emptySelection ? (line.Start <= a && a <= line.End) : (line.Start < b && line.End >= a);
}

struct TTouched {
    size_t Line;
    QString Prefix, Inner, Suffix;
    TParsed Parsed;
    // First 1 and Last 0 form an empty range, used for a touched line where no character is
    // selected.
    int First = 1, Last = 0; // plain-character indexes inside the selection
};

} // namespace

// Positions are 1-based through at, which gives 0 outside the line. The prefix is the leading
// spaces and tabs, two arrow characters and the spaces after them. For a centred line, the suffix
// mirrors this from the end; a flush line has no suffix. For "\t-> hi <-" this gives "\t-> ", "hi"
// and " <-".
void SplitParagraphMarks(const QString& line, QString& prefix, QString& inner, QString& suffix) {
    prefix.clear();
    suffix.clear();
    inner = line;
    const std::string utf8 = line.toStdString();
    const bool centred = IsCentredLine(utf8);
    if (!centred && !IsFlushLine(utf8)) return;
    const int n = int(line.size());
    auto at = [&](int p) { return (p >= 1 && p <= n) ? line[p - 1].unicode() : u'\0'; };
    int s = 1;
    while (s <= n && (at(s) == u' ' || at(s) == u'\t'))
        ++s;
    s += 2;
    while (s <= n && at(s) == u' ')
        ++s;
    s = std::min(s, n + 1);
    int z = n;
    if (centred) {
        while (z >= 1 && (at(z) == u' ' || at(z) == u'\t'))
            --z;
        z -= 2;
        while (z >= s && at(z) == u' ')
            --z;
    }
    // Keeps inner's length from going negative when no text lies between the marks. For example,
    // "-> <-" gives "-> ", an empty inner and "<-".
    if (z < s - 1) z = s - 1;
    prefix = line.left(s - 1);
    inner = line.mid(s - 1, z - s + 1);
    suffix = line.mid(z);
}

TTextSpan ParagraphTextSpan(const QString& paragraph) {
    QString prefix, inner, suffix;
    SplitParagraphMarks(paragraph, prefix, inner, suffix);
    return {int32_t(prefix.size()), int32_t(prefix.size() + inner.size())};
}

namespace {

// Both offsets are clamped into the inner texts, so a deletion never eats marks. Only first's
// prefix and suffix survive. For "-> abc <-" with from 0 and to 5, a is 0 and b is 2, giving "-> c
// <-" with the caret at 3.
TMarkedEdit DeleteBetween(const QString& first, int from, const QString& last, int to, bool same) {
    QString firstPrefix, firstInner, firstSuffix, lastPrefix, lastInner, lastSuffix;
    SplitParagraphMarks(first, firstPrefix, firstInner, firstSuffix);
    SplitParagraphMarks(last, lastPrefix, lastInner, lastSuffix);
    const qsizetype a = std::clamp<qsizetype>(from - firstPrefix.size(), 0, firstInner.size());
    // Within one paragraph, a deletion that ends before it starts deletes nothing.
    const qsizetype b = std::clamp<qsizetype>(to - lastPrefix.size(), same ? a : 0, lastInner.size());
    return {firstPrefix + firstInner.left(a) + lastInner.mid(b) + firstSuffix,
            int32_t(firstPrefix.size() + a)};
}

} // namespace

TMarkedEdit DeleteKeepingMarks(const QString& first, int from, const QString& last, int to) {
    return DeleteBetween(first, from, last, to, false);
}

TMarkedEdit DeleteKeepingMarks(const QString& paragraph, int from, int to) {
    return DeleteBetween(paragraph, from, paragraph, to, true);
}

// An unmarked paragraph is cut at at as it stands. At the text's start an empty paragraph goes
// before the whole line, and at its end one goes after it. Inside a flush line's text, the tail
// gets no prefix: "<- hello" at 5 gives "<- he" and "llo". A centred line repeats both marks on
// each half. Caret is where Second's own text begins.
TSplitParagraph SplitKeepingMarks(const QString& paragraph, int at) {
    QString prefix, inner, suffix;
    SplitParagraphMarks(paragraph, prefix, inner, suffix);
    TSplitParagraph split;
    const qsizetype a = std::clamp<qsizetype>(at - prefix.size(), 0, inner.size());
    if (prefix.isEmpty() && suffix.isEmpty()) {
        split = {paragraph.left(at), paragraph.mid(at)};
    } else if (a == 0) {
        split = {QString(), paragraph};
    } else if (a == inner.size()) {
        split = {paragraph, QString()};
    } else if (suffix.isEmpty()) {
        split = {prefix + inner.left(a), inner.mid(a)}; // what follows a flush paragraph is indented
    } else {
        split = {prefix + inner.left(a) + suffix, prefix + inner.mid(a) + suffix};
    }
    split.Caret = ParagraphTextSpan(split.Second).Start;
    return split;
}

// Nothing happens for a collapsed selection. Each line overlapping the selection is parsed, and
// source (innerStart + Pos[k] - 1) places plain character k in the whole text, so First and Last
// are the characters whose markup lies in [a, b).
TSelectionEdit ChangeFormat(const std::string& text, int selStart, int selLength, TFmt mask, TFmt bits) {
    if (selLength <= 0) return Unchanged(text, selStart, selLength);
    const QString s = ToQString(text);
    const int a = CharToUTF16(s, selStart), b = CharToUTF16(s, selStart + selLength);
    std::vector<TLine> lines = SplitLines(s);

    std::vector<TTouched> touched;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TLine& line = lines[i];
        // Unlike Affected, this test leaves out a line whose LF is the first selected unit.
        if (!(line.Start < b && line.End > a)) continue;
        TTouched t;
        t.Line = i;
        SplitParagraphMarks(line.Text, t.Prefix, t.Inner, t.Suffix);
        t.Parsed = Parse(t.Inner);
        const int innerStart = line.Start + int(t.Prefix.size());
        int first = 0, last = 0;
        for (int k = 1; k <= int(t.Parsed.Text.size()); ++k) {
            const int source = innerStart + t.Parsed.Pos[size_t(k)] - 1;
            if (source >= a && source < b) {
                if (first == 0) first = k;
                last = k;
            }
        }
        if (first > 0) {
            t.First = first;
            t.Last = last;
        }
        touched.push_back(std::move(t));
    }

    // Only non-space characters decide whether the bits are cleared. A selection made only of
    // spaces or marks changes nothing.
    bool allSet = true, anyChar = false;
    for (const TTouched& t : touched) {
        for (int k = t.First; k <= t.Last; ++k) {
            if (IsSpaceW(t.Parsed.Text[k - 1].unicode())) continue;
            anyChar = true;
            if ((t.Parsed.Fmt[size_t(k)] & mask) != bits) allSet = false;
        }
    }
    if (!anyChar) return Unchanged(text, selStart, selLength);

    int startPos = 0, endPos = 0;
    int shift = 0; // how far the lines after a rewritten one have moved
    for (TTouched& t : touched) {
        TLine& line = lines[t.Line];
        // Earlier rewritten lines may have grown or shrunk, so Start becomes a position in the new
        // text before base is taken.
        line.Start += shift;
        if (t.First > t.Last) continue;
        TFmtWords fmt = t.Parsed.Fmt;
        // If every visible character already had bits under mask, they are cleared; otherwise they
        // are set. With a colour, choosing the same colour again therefore removes it.
        for (int k = t.First; k <= t.Last; ++k)
            fmt[size_t(k)] = allSet ? TFmt(fmt[size_t(k)] & ~mask) : TFmt((fmt[size_t(k)] & ~mask) | bits);
        TidySpaceFormats(t.Parsed.Text, fmt);
        TIntArray map;
        bool escaped = false;
        // Plain markup is tried first and escaped markup second. If neither parses back to the
        // same text and formats, the whole command is refused, and lines already rewritten in this
        // loop are dropped with the local copy.
        QString markup = Serialize(t.Parsed.Text, fmt, false, map);
        if (!SameParse(markup, t.Parsed.Text, fmt)) {
            escaped = true;
            markup = Serialize(t.Parsed.Text, fmt, true, map);
            if (!SameParse(markup, t.Parsed.Text, fmt)) {
                TSelectionEdit refused = Unchanged(text, selStart, selLength);
                refused.Message = TangledFormattingMessage;
                return refused;
            }
        }
        const QString rebuilt = t.Prefix + markup + t.Suffix;
        const int base = line.Start + int(t.Prefix.size()) - 1;
        // The selection runs from the first selected character of the first rewritten line to just
        // past the last one of the last line. map places each character in the new markup, and
        // base makes that a whole-text position.
        if (startPos == 0) startPos = base + map[size_t(t.First)];
        const char16_t lastChar = t.Parsed.Text[t.Last - 1].unicode();
        const bool lastEscaped = escaped && (lastChar == u'*' || lastChar == u'_' || lastChar == u'{');
        endPos = base + map[size_t(t.Last)] + 1 + (lastEscaped ? 1 : 0);
        shift += int(rebuilt.size()) - int(line.Text.size());
        line.Text = rebuilt;
    }
    return Finish(text, JoinLines(lines), startPos, endPos);
}

TSelectionEdit ToggleFormat(const std::string& text, int selStart, int selLength, TFmt bit) {
    return ChangeFormat(text, selStart, selLength, bit, bit);
}

TSelectionEdit SetTextColour(const std::string& text, int selStart, int selLength, int index) {
    // An out-of-range index becomes 0, which clears the colour. Index 3 gives bits 48; highlights
    // below use 256, so index 3 gives 768.
    if (index < 0 || index > ColourCount) index = 0;
    return ChangeFormat(text, selStart, selLength, fmtColourMask, TFmt(index * 16));
}

TSelectionEdit SetHighlight(const std::string& text, int selStart, int selLength, int index) {
    if (index < 0 || index > ColourCount) index = 0;
    return ChangeFormat(text, selStart, selLength, fmtHighlightMask, TFmt(index * 256));
}

// fkToggle, and any kind not listed, reaches ToggleFormat with value as the bit.
TSelectionEdit FormatEdit(const std::string& text, int selStart, int selLength, TFormatKind kind, int value) {
    switch (kind) {
    case fkTextColour:
        return SetTextColour(text, selStart, selLength, value);
    case fkHighlight:
        return SetHighlight(text, selStart, selLength, value);
    case fkToggle:
        break;
    }
    return ToggleFormat(text, selStart, selLength, TFmt(value));
}

// Blank, break and divider lines are never marked and do not count toward allHave. Toggling over a
// selection that also spans a blank line still clears the mark when every other line has it.
TSelectionEdit ApplyParagraphMark(const std::string& text, int selStart, int selLength, TParaMark target,
                                  bool toggle, bool keepCentred) {
    const QString s = ToQString(text);
    const int a = CharToUTF16(s, selStart), b = CharToUTF16(s, selStart + std::max(selLength, 0));
    const bool empty = selLength <= 0;
    std::vector<TLine> lines = SplitLines(s);

    std::vector<size_t> affected, eligible;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!Affected(lines[i], a, b, empty)) continue;
        affected.push_back(i);
        if (Eligible(lines[i].Text.toStdString())) eligible.push_back(i);
    }
    if (eligible.empty()) return Unchanged(text, selStart, selLength);
    const bool allHave = std::all_of(eligible.begin(), eligible.end(),
                                     [&](size_t i) { return MarkOf(lines[i].Text.toStdString()) == target; });
    const TParaMark apply = toggle && allHave ? pmNone : target;

    for (size_t i : eligible) {
        const std::string line = lines[i].Text.toStdString();
        const TParaMark mark = MarkOf(line);
        // With keepCentred, a centred line is never rewritten. A rebuilt line keeps its leading
        // tabs and its trimmed text, with one space between text and arrow.
        if (mark == apply || (keepCentred && mark == pmCentred)) continue;
        const std::string tabs = LeadingTabs(line), inner = UnmarkedText(line);
        std::string rebuilt = apply == pmCentred ? tabs + "-> " + inner + " <-"
                              : apply == pmFlush ? tabs + "<- " + inner
                                                 : tabs + inner;
        lines[i].Text = ToQString(rebuilt);
    }
    // Lines before the first affected one keep their place; recount the rest.
    for (size_t i = 1; i < lines.size(); ++i) {
        lines[i].Start = lines[i - 1].Start + int(lines[i - 1].Text.size()) + 1;
        lines[i].End = lines[i].Start + int(lines[i].Text.size());
    }
    // A non-empty selection covers the affected lines whole, up to the last one's LF. A caret goes
    // to its line's start, before any marks.
    const int startPos = lines[affected.front()].Start;
    const int endPos =
        empty ? startPos : lines[affected.back()].Start + int(lines[affected.back()].Text.size());
    return Finish(text, JoinLines(lines), startPos, endPos);
}

// Only eligible lines change. Indenting stops at eight tabs and outdenting at none, and if no line
// changed, the result is Unchanged.
TSelectionEdit IndentParagraphs(const std::string& text, int selStart, int selLength, int direction) {
    const QString s = ToQString(text);
    const int a = CharToUTF16(s, selStart), b = CharToUTF16(s, selStart + std::max(selLength, 0));
    const bool empty = selLength <= 0;
    std::vector<TLine> lines = SplitLines(s);

    std::vector<size_t> affected;
    std::vector<int> change(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!Affected(lines[i], a, b, empty)) continue;
        affected.push_back(i);
        const std::string line = lines[i].Text.toStdString();
        if (!Eligible(line)) continue;
        const int tabs = int(LeadingTabs(line).size());
        if (direction > 0 && tabs < 8) {
            lines[i].Text.prepend(u'\t');
            change[i] = 1;
        } else if (direction < 0 && tabs > 0) {
            lines[i].Text.remove(0, 1);
            change[i] = -1;
        }
    }
    if (affected.empty()) return Unchanged(text, selStart, selLength);
    const QString joined = JoinLines(lines);
    if (joined == s) return Unchanged(text, selStart, selLength);

    const int oldCaretLineStart = lines[affected.front()].Start;
    for (size_t i = 1; i < lines.size(); ++i)
        lines[i].Start = lines[i - 1].Start + int(lines[i - 1].Text.size()) + 1;
    if (empty) {
        const size_t caretLine = affected.front();
        const int moved = lines[caretLine].Start - oldCaretLineStart;
        // moved is 0 unless an earlier line changed. The caret follows its text by the tab added
        // or removed, but never goes before its line's start. For a line starting at 5 with the
        // caret at 5, outdenting gives max(5, 4) = 5.
        const int caret = std::max(lines[caretLine].Start, a + moved + change[caretLine]);
        return Finish(text, joined, caret, caret);
    }
    const int startPos = lines[affected.front()].Start;
    const int endPos = lines[affected.back()].Start + int(lines[affected.back()].Text.size());
    return Finish(text, joined, startPos, endPos);
}

// Lines come in order, so the scan stops at the first one starting at or after b. A line whose LF
// lies at or before a is skipped. An empty selection never counts.
bool SelectionTouchesSpecialLine(const std::string& text, int selStart, int selLength) {
    if (selLength <= 0) return false;
    const QString s = ToQString(text);
    const int a = CharToUTF16(s, selStart), b = CharToUTF16(s, selStart + selLength);
    for (const TLine& line : SplitLines(s)) {
        if (line.Start >= b) break;
        if (line.End <= a) continue;
        const std::string utf8 = line.Text.toStdString();
        if (IsDividerLine(utf8) || IsPictureLine(utf8)) return true;
    }
    return false;
}

} // namespace aq
