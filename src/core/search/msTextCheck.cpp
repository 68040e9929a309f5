#include "msTextCheck.h"
#include "model/msUtf8.h"

#include "markup/msParagraphMarks.h"

#include <QString>
#include <algorithm>

namespace aq {

namespace {

constexpr char16_t OpenDouble = u'\u201C';  // “
constexpr char16_t CloseDouble = u'\u201D'; // ”
constexpr char16_t OpenSingle = u'\u2018';  // ‘
constexpr char16_t CloseSingle = u'\u2019'; // ’

bool IsBlankChar(char16_t c) {
    return c == u' ' || c == u'\t';
}

// A paragraph of a text: its first unit and its length, 1-based UTF-16.
struct TLine {
    int Start = 1;
    int Length = 0;
};
using TLines = std::vector<TLine>;

// Every piece between line feeds is a paragraph; a final line feed leaves an
// empty last one.
TLines SplitLines(QStringView s) {
    TLines lines;
    qsizetype start = 0;
    for (qsizetype lf = s.indexOf(u'\n'); lf >= 0; lf = s.indexOf(u'\n', start)) {
        lines.push_back({int(start) + 1, int(lf - start)});
        start = lf + 1;
    }
    lines.push_back({int(start) + 1, int(s.size() - start)});
    return lines;
}

bool TrimmedEmpty(QStringView p) {
    for (QChar c : p)
        if (c.unicode() > 32) return false;
    return true;
}

// Blank: nothing but spaces and control characters, or nothing after the
// first-line or centring mark. A new scene starts with a paragraph that is
// only "<-"; it holds no speech and must not end one.
bool IsBlankParagraph(QStringView p) {
    return TrimmedEmpty(p) || FirstTextIndex(p) == 0;
}

// A break line or a divider line. Both start with one of their own symbols
// (after blanks, for a break), so most paragraphs are answered without
// re-encoding them for the line tests.
bool IsBreakOrDivider(QStringView p) {
    qsizetype i = 0;
    while (i < p.size() && IsBlankChar(p[i].unicode()))
        ++i;
    if (i >= p.size()) return false;
    const char16_t c = p[i].unicode();
    const bool breakSymbol = c == u'#' || c == u'*' || c == u'+' || c == u'~';
    if (!breakSymbol && !(i == 0 && c == u'\u2500')) return false;
    const std::string line = p.toUtf8().toStdString();
    return IsBreakLine(line) || IsDividerLine(line);
}

// Code-point positions of UTF-16 positions: a position moves back by the low
// surrogates before it. Counted only once a problem needs it, and not at all
// for a text without characters beyond the Basic Multilingual Plane.
class TCharIndex {
public:
    explicit TCharIndex(QStringView text) : Text(text) {}
    int operator()(int p16) {
        if (!Counted) Count();
        return Lows.empty() ? p16 : p16 - Lows[size_t(p16 - 1)];
    }

private:
    void Count() {
        Counted = true;
        bool any = false;
        for (QChar c : Text)
            if (c.isLowSurrogate()) {
                any = true;
                break;
            }
        if (!any) return;
        // Lows[k]: low surrogates among units 1..k.
        Lows.assign(size_t(Text.size()) + 2, 0);
        for (qsizetype k = 0; k < Text.size(); ++k)
            Lows[size_t(k) + 1] = Lows[size_t(k)] + (Text[k].isLowSurrogate() ? 1 : 0);
        Lows[size_t(Text.size()) + 1] = Lows[size_t(Text.size())];
    }
    QStringView Text;
    bool Counted = false;
    std::vector<int> Lows;
};

struct TMessages {
    const char* Continued;
    const char* Unclosed;
};
const TMessages DoubleMessages = {
    "No closing ” (fine if the same person speaks on in the next paragraph)",
    "No closing ” before the paragraph ends",
};
const TMessages SingleMessages = {
    "No closing ’ (fine if the same person speaks on in the next paragraph)",
    "No closing ’ (or is the ‘ an apostrophe, as in ’em?)",
};

class TQuoteChecker {
public:
    TQuoteChecker(QStringView text, bool single)
        : Text(text), Single(single), Open(single ? OpenSingle : OpenDouble), Straight(single ? u'\'' : u'"'),
          Messages(single ? SingleMessages : DoubleMessages), CharIndex(text) {}

    TQuoteProblems Run() {
        for (const TLine& line : SplitLines(Text))
            Paragraph(line);
        if (Pending) Add(PendingFrom, PendingTo, Messages.Unclosed);
        return std::move(Problems);
    }

private:
    void Paragraph(const TLine& line) {
        const QStringView p = Text.mid(line.Start - 1, line.Length);
        const bool blank = IsBlankParagraph(p);
        if (blank || IsBreakOrDivider(p)) {
            // Blank paragraphs between the parts of a speech do not matter; a
            // break or a divider ends it.
            if (Pending && !blank) {
                Add(PendingFrom, PendingTo, Messages.Unclosed);
                Pending = false;
            }
            return;
        }
        if (Pending) {
            const char16_t first = p[FirstTextIndex(p) - 1].unicode();
            Add(PendingFrom, PendingTo,
                first == Open || first == Straight ? Messages.Continued : Messages.Unclosed);
            Pending = false;
        }
        Base = line.Start - 1;
        IsOpen = false;
        AheadEnd = 0;
        const int n = int(p.size());
        for (int j = 1; j <= n; ++j) {
            const char16_t c = p[j - 1].unicode();
            if (Single)
                SingleMark(p, j, c);
            else
                DoubleMark(j, c);
        }
        if (IsOpen) {
            Pending = true;
            PendingFrom = Base + OpenedAt;
            PendingTo = Base + n;
        }
    }

    void DoubleMark(int j, char16_t c) {
        if (c == u'"') {
            if (IsOpen)
                IsOpen = false;
            else
                OpenAt(j);
        } else if (c == OpenDouble) {
            if (IsOpen) Add(Base + OpenedAt, Base + j, "A ” is missing before this “");
            OpenAt(j);
        } else if (c == CloseDouble) {
            if (IsOpen)
                IsOpen = false;
            else
                Add(Base + j, Base + j, "” with no “ before it");
        }
    }

    void SingleMark(QStringView p, int j, char16_t c) {
        if (c != u'\'' && c != CloseSingle && c != OpenSingle) return;
        const int n = int(p.size());
        const bool prevWord = j > 1 && IsWordChar(p[j - 2].unicode());
        const bool nextWord = j < n && IsWordChar(p[j].unicode());
        if (c == OpenSingle) {
            if (prevWord) {
                Add(Base + j, Base + j, "‘ in a word: should it be ’ (an apostrophe)?");
                return;
            }
            if (IsOpen) Add(Base + OpenedAt, Base + j, "A ’ may be missing before this ‘");
            OpenAt(j);
            return;
        }
        if (prevWord && nextWord) return; // don't, it’s
        if (!prevWord && nextWord) {
            // A straight mark at a word's start opens a speech; a curly one
            // there is an elision (’em, ’tis).
            if (c == u'\'') {
                if (IsOpen) Add(Base + OpenedAt, Base + j, "A ' may be missing before this one");
                OpenAt(j);
            }
            return;
        }
        if (IsOpen) {
            // After a word the mark may be an apostrophe ending it (the dogs’
            // bowls) when a proper closing mark comes later.
            if (!prevWord || !ClosingQuoteAhead(p, j)) IsOpen = false;
        } else if (!prevWord) {
            Add(Base + j, Base + j, "A closing ’ with no ‘ before it");
        }
    }

    // Whether a closing mark after punctuation follows j in the paragraph
    // before any opening mark. The scan stops where it found its answer, and
    // every mark before that point has the same answer, so each paragraph is
    // scanned once however many apostrophes it holds.
    bool ClosingQuoteAhead(QStringView p, int j) {
        if (j < AheadEnd) return AheadResult;
        const int n = int(p.size());
        for (int k = j + 1; k <= n; ++k) {
            const char16_t c = p[k - 1].unicode();
            if (c == OpenSingle) return Remember(k, false);
            if (c == CloseSingle || c == u'\'') {
                const char16_t before = p[k - 2].unicode();
                const bool wordAfter = k < n && IsWordChar(p[k].unicode());
                if (!IsWordChar(before) && !IsSpaceW(before) && !wordAfter) return Remember(k, true);
            }
        }
        return Remember(n + 1, false);
    }
    bool Remember(int end, bool result) {
        AheadEnd = end;
        AheadResult = result;
        return result;
    }

    void OpenAt(int j) {
        IsOpen = true;
        OpenedAt = j;
    }

    void Add(int from, int to, const char* message) {
        const int start = CharIndex(from);
        Problems.push_back({start, CharIndex(to + 1) - start, message});
    }

    QStringView Text;
    bool Single;
    char16_t Open, Straight;
    const TMessages& Messages;
    TCharIndex CharIndex;
    TQuoteProblems Problems;
    bool Pending = false;
    int PendingFrom = 0, PendingTo = 0; // whole-text positions
    int Base = 0;                       // the paragraph's start - 1
    bool IsOpen = false;
    int OpenedAt = 0; // in the paragraph
    int AheadEnd = 0;
    bool AheadResult = false;
};

// ---- tidying ------------------------------------------------------------------

std::string TidyLine(const std::string& line, const TTidyOptions& options, int& count) {
    if (IsDividerLine(line) || IsPictureLine(line)) return line;
    size_t leadEnd = 0;
    while (leadEnd < line.size() && (line[leadEnd] == ' ' || line[leadEnd] == '\t'))
        ++leadEnd;
    std::string lead = line.substr(0, leadEnd);
    std::string rest = line.substr(leadEnd);
    if (rest.empty()) {
        // A line of only blanks empties, unless a tab (an indent) is in it.
        if (!lead.empty() && (options.TrailingSpaces || options.LeadingSpaces) &&
            lead.find('\t') == std::string::npos) {
            ++count;
            return {};
        }
        return line;
    }
    if (options.LeadingSpaces && lead.find(' ') != std::string::npos) {
        std::erase(lead, ' ');
        ++count;
    }
    if (options.TrailingSpaces) {
        size_t end = rest.size();
        while (end > 0 && (rest[end - 1] == ' ' || rest[end - 1] == '\t'))
            --end;
        // A paragraph holding only the flush mark of a new scene keeps its space.
        if (end < rest.size() && rest.substr(0, end) != "<-") {
            rest.erase(end);
            ++count;
        }
    }
    if (options.DoubleSpaces) {
        for (size_t at = rest.find("  "); at != std::string::npos; at = rest.find("  ", at + 1)) {
            size_t end = at;
            while (end < rest.size() && rest[end] == ' ')
                ++end;
            if (end == rest.size() && !options.TrailingSpaces) break;
            rest.erase(at + 1, end - at - 1);
            ++count;
        }
    }
    return lead + rest;
}

// A paragraph's extract for ParagraphSnippet.
std::string SnippetOf(QStringView p, int maximum) {
    const int first = FirstTextIndex(p);
    if (first == 0) return {};
    p = p.mid(first - 1);
    if (p.endsWith(u"<-")) {
        p.chop(2);
        while (!p.isEmpty() && IsBlankChar(p.back().unicode()))
            p.chop(1);
    }
    if (p.size() <= maximum) return p.toUtf8().toStdString();
    const qsizetype space = p.left(maximum).lastIndexOf(u' ');
    qsizetype cut = space > maximum / 2 - 1 ? space : maximum / 2;
    // Never half a character.
    if (cut > 0 && p[cut - 1].isHighSurrogate()) --cut;
    return (p.left(cut).toString() + u'…').toUtf8().toStdString();
}

} // namespace

bool IsWordChar(char16_t c) {
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
    if (c >= 0x2000 && c <= 0x206F) return false;
    return c >= 192;
}

int FirstTextIndex(QStringView p) {
    const qsizetype n = p.size();
    qsizetype i = 0;
    while (i < n && IsBlankChar(p[i].unicode()))
        ++i;
    if (i + 1 < n && ((p[i] == u'<' && p[i + 1] == u'-') || (p[i] == u'-' && p[i + 1] == u'>'))) {
        i += 2;
        while (i < n && IsBlankChar(p[i].unicode()))
            ++i;
    }
    return i < n ? int(i) + 1 : 0;
}

TQuoteProblems CheckQuotes(QStringView text, bool single) {
    return TQuoteChecker(text, single).Run();
}

TQuoteProblems CheckQuotes(const std::string& text, bool single) {
    return CheckQuotes(QStringView(ToQString(text)), single);
}

TQuoteProblems CheckDoubleQuotes(const std::string& text) {
    return CheckQuotes(text, false);
}

TQuoteProblems CheckSingleQuotes(const std::string& text) {
    return CheckQuotes(text, true);
}

std::string TidySpaces(const std::string& text, const TTidyOptions& options, int& count) {
    count = 0;
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        const bool last = lf == std::string::npos;
        if (last) lf = text.size();
        out += TidyLine(text.substr(start, lf - start), options, count);
        out += '\n';
        start = lf + 1;
    }
    if (!out.empty() && (text.empty() || text.back() != '\n')) out.pop_back();
    return count == 0 ? text : out;
}

std::string ParagraphSnippet(const std::string& text, int position, int maximum) {
    const QString s = ToQString(text);
    return TParagraphSnippets(s, maximum).At(position);
}

TParagraphSnippets::TParagraphSnippets(QStringView text, int maximum) : Text(text), Maximum(maximum) {
    const qsizetype n = text.size();
    bool pairs = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\n') Feeds.push_back(i);
        pairs = pairs || text[i].isHighSurrogate();
    }
    if (pairs) {
        // A character position steps over two units at a high surrogate.
        for (qsizetype at = 0; at < n; at += text[at].isHighSurrogate() && at + 1 < n ? 2 : 1)
            UnitOfChar.push_back(at);
    }
    Read = n;
    Made.resize(Feeds.size() + 1);
    IsMade.assign(Feeds.size() + 1, 0);
}

std::string TParagraphSnippets::At(int position) {
    // The unit of the character, then the paragraph around it: after the last
    // line feed before that unit, up to the next line feed or the end.
    const qsizetype n = Text.size(), index = std::max(position, 1) - 1;
    qsizetype at = n;
    if (UnitOfChar.empty())
        at = std::min(index, n);
    else if (index < qsizetype(UnitOfChar.size()))
        at = UnitOfChar[size_t(index)];
    const size_t k = size_t(std::lower_bound(Feeds.begin(), Feeds.end(), at) - Feeds.begin());
    if (IsMade[k]) return Made[k];
    const qsizetype from = k > 0 ? Feeds[k - 1] + 1 : 0, to = k < Feeds.size() ? Feeds[k] : n;
    IsMade[k] = 1;
    Read += to - from;
    return Made[k] = SnippetOf(Text.mid(from, to - from), Maximum);
}

} // namespace aq
