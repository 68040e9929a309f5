/*
 * Recognises the paragraph marks of a text's lines: divider, picture, scene-break, centred ("->
 * ... <-") and flush ("<- ...") lines. It also works out which units of a line are marks rather
 * than text. The same template tests run on UTF-8 lines for stored text and on UTF-16 lines for
 * display, so both classify a line alike. ParagraphLayout gives each line's kind and extent.
 * ParagraphSpans splits one line into mark and text spans using the markup parser, and PlainTextOf
 * uses those spans to extract a range with every mark removed.
 */
#include "msParagraphMarks.h"
#include "model/msUtf8.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <type_traits>

namespace aq {

namespace {

// The line tests are written once for UTF-8 lines (what is stored) and UTF-16
// lines (what the display walks). Every character they look at is ASCII or a
// whole code point compared as a unit sequence, so both give the same answers.
template <class C> using TView = std::basic_string_view<C>;

// Widens through the unsigned unit type, so UTF-8 bytes of 0x80 and above compare above 32 and are
// never trimmed as spaces.
template <class C> unsigned Code(C c) {
    return static_cast<std::make_unsigned_t<C>>(c);
}

template <class C> struct TLiterals;
// Each literal is written once per unit type, as the same characters in UTF-8 and in UTF-16.
template <> struct TLiterals<char> {
    static constexpr std::string_view Box = "\xE2\x94\x80";
    static constexpr std::string_view Picture = "\xE2\x96\xA3 Picture: ";
    static constexpr std::string_view Arrow = "->", BackArrow = "<-";
};
template <> struct TLiterals<char16_t> {
    static constexpr std::u16string_view Box = u"\u2500";
    static constexpr std::u16string_view Picture = u"\u25A3 Picture: ";
    static constexpr std::u16string_view Arrow = u"->", BackArrow = u"<-";
};

// Trims every unit of 32 or less at both ends, so tabs and carriage returns go too.
template <class C> TView<C> TrimView(TView<C> s) {
    while (!s.empty() && Code(s.front()) <= 32)
        s.remove_prefix(1);
    while (!s.empty() && Code(s.back()) <= 32)
        s.remove_suffix(1);
    return s;
}

template <class C> bool StartsWith(TView<C> s, TView<C> p) {
    return s.substr(0, p.size()) == p;
}
template <class C> bool EndsWith(TView<C> s, TView<C> p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Exactly 30 box characters and nothing else, not even spaces; only one trailing carriage return
// is dropped first.
template <class C> bool DividerTest(TView<C> line) {
    if (!line.empty() && line.back() == C('\r')) line.remove_suffix(1);
    const auto box = TLiterals<C>::Box;
    if (line.size() != 30 * box.size()) return false;
    for (size_t i = 0; i < line.size(); i += box.size())
        if (line.substr(i, box.size()) != box) return false;
    return true;
}

template <class C> bool PictureTest(TView<C> line) {
    return StartsWith(line, TLiterals<C>::Picture);
}

// Only spaces, tabs and at least one of "#", "*", "+", "~"; an empty line, or one holding a
// carriage return, fails.
template <class C> bool BreakTest(TView<C> line) {
    bool symbol = false;
    for (C c : line) {
        if (c == C('#') || c == C('*') || c == C('+') || c == C('~'))
            symbol = true;
        else if (c != C(' ') && c != C('\t'))
            return false;
    }
    return symbol;
}

// At least four units after trimming, so the opening and closing arrows cannot overlap.
template <class C> bool CentredTest(TView<C> line) {
    TView<C> t = TrimView(line);
    return t.size() >= 4 && StartsWith(t, TLiterals<C>::Arrow) && EndsWith(t, TLiterals<C>::BackArrow);
}

template <class C> bool FlushTest(TView<C> line) {
    TView<C> t = TrimView(line);
    return t.size() >= 2 && StartsWith(t, TLiterals<C>::BackArrow) && !CentredTest(line);
}

std::string_view View(const std::string& s) {
    return s;
}

bool IsSpanSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r';
}

} // namespace

std::string DividerLine() {
    std::string line;
    for (int i = 0; i < 30; ++i)
        line += TLiterals<char>::Box;
    return line;
}

std::string PictureLine(const std::string& name) {
    return std::string(TLiterals<char>::Picture) + std::string(TrimView(View(name)));
}

bool IsDividerLine(const std::string& line) {
    return DividerTest(View(line));
}
bool IsPictureLine(const std::string& line) {
    return PictureTest(View(line));
}
bool IsBreakLine(const std::string& line) {
    return BreakTest(View(line));
}
bool IsCentredLine(const std::string& line) {
    return CentredTest(View(line));
}
bool IsFlushLine(const std::string& line) {
    return FlushTest(View(line));
}

std::string LeadingTabs(const std::string& line) {
    size_t n = 0;
    while (n < line.size() && line[n] == '\t')
        ++n;
    return line.substr(0, n);
}

std::string CentredInner(const std::string& line) {
    std::string_view t = TrimView(View(line));
    // "  -> Title <- " gives "Title"; a line that is not centred comes back only trimmed.
    if (CentredTest(View(line))) t = TrimView(t.substr(2, t.size() - 4));
    return std::string(t);
}

std::string FlushInner(const std::string& line) {
    std::string_view t = TrimView(View(line));
    if (FlushTest(View(line))) t = TrimView(t.substr(2));
    return std::string(t);
}

TParaMark MarkOf(const std::string& line) {
    if (IsCentredLine(line)) return pmCentred;
    if (IsFlushLine(line)) return pmFlush;
    return pmNone;
}

std::string UnmarkedText(const std::string& line) {
    switch (MarkOf(line)) {
    case pmCentred:
        return CentredInner(line);
    case pmFlush:
        return FlushInner(line);
    default:
        return std::string(TrimView(View(line)));
    }
}

TParaInfos ParagraphLayout(const std::string& text) {
    return ParagraphLayout(QStringView(ToQString(text)));
}

// Start and Len are in UTF-16 units, and Len includes the line feed except on the last line; an
// empty text still gives one empty entry. afterBreak makes the next line with text but no other
// mark flush: blank, picture and centred lines leave it set, a divider clears it.
// "text\n#\n\nNext" gives {0,5} normal, {5,2} centred, {7,1} normal, {8,4} flush.
TParaInfos ParagraphLayout(QStringView text) {
    const std::u16string_view all(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    TParaInfos infos;
    infos.reserve(64);
    bool afterBreak = false;
    size_t start = 0;
    for (;;) {
        size_t end = all.find(u'\n', start);
        const bool last = end == std::u16string_view::npos;
        if (last) end = all.size();
        const std::u16string_view line = all.substr(start, end - start);
        TParaKind kind = plNormal;
        if (TrimView(line).empty()) {
            kind = plNormal;
        } else if (DividerTest(line)) {
            kind = plDivider;
            afterBreak = false;
        } else if (PictureTest(line)) {
            kind = plCentred;
        } else if (BreakTest(line)) {
            kind = plCentred;
            afterBreak = true;
        } else if (CentredTest(line)) {
            kind = plCentred;
        } else if (FlushTest(line) || afterBreak) {
            kind = plFlush;
            afterBreak = false;
        }
        infos.push_back({int32_t(start), int32_t(end - start + (last ? 0 : 1)), kind});
        if (last) break;
        start = end + 1;
    }
    return infos;
}

// A quick screen: true for any unit the markup uses or a "<" or ">" beside a hyphen, so true does
// not mean a mark is there.
bool MayHaveMarks(const QString& paragraph) {
    const int n = int(paragraph.size());
    for (int i = 0; i < n; ++i) {
        const char16_t c = paragraph[i].unicode();
        if (c == u'*' || c == u'_' || c == u'{' || c == u'\\') return true;
        if (c == u'<' || c == u'>') {
            if ((i > 0 && paragraph[i - 1] == u'-') || (i + 1 < n && paragraph[i + 1] == u'-')) return true;
        }
    }
    return false;
}

// j and z are the first and last non-space units, 1-based. A centred line parses only what lies
// between its arrows, trimmed; a flush line parses from after "<-" and its spaces to the end; any
// other line parses whole. "-> *a* <-" parses units 4 to 6, giving spans {0,4} mark, {4,1} italic
// text, {5,4} mark.
TMarkSpans ParagraphSpans(const QString& paragraph) {
    const std::u16string_view line(reinterpret_cast<const char16_t*>(paragraph.utf16()),
                                   size_t(paragraph.size()));
    TMarkSpans spans;
    if (TrimView(line).empty() || BreakTest(line) || DividerTest(line)) return spans;
    const int n = int(line.size());
    auto at = [&](int p) { return line[size_t(p) - 1]; }; // 1-based
    int j = 1, z = n;
    while (j <= n && IsSpanSpace(at(j)))
        ++j;
    while (z >= 1 && IsSpanSpace(at(z)))
        --z;
    int k = 1, e = n;
    if (CentredTest(line)) {
        k = j + 2;
        while (k <= z - 2 && IsSpanSpace(at(k)))
            ++k;
        e = z - 2;
        while (e >= k && IsSpanSpace(at(e)))
            --e;
    } else if (FlushTest(line)) {
        k = j + 2;
        while (k <= z && IsSpanSpace(at(k)))
            ++k;
        e = n;
    }
    // Every unit starts as a mark; the units that became plain characters are text.
    std::vector<TFmt> fmt(size_t(n) + 1, 0);
    std::vector<char> isText(size_t(n) + 1, 0);
    if (e >= k) {
        // Pos maps each plain character to its unit in the slice, and k-1 shifts it onto the line;
        // units never reached stay marks: arrows, the spaces by them, markers and escaping
        // backslashes.
        const TParsed parsed = Parse(paragraph.mid(k - 1, e - k + 1));
        for (int i = 1; i <= int(parsed.Text.size()); ++i) {
            const int p = k - 1 + parsed.Pos[size_t(i)];
            isText[size_t(p)] = 1;
            fmt[size_t(p)] = parsed.Fmt[size_t(i)];
        }
    }
    // Spans are 0-based and merged while mark-ness and format stay the same; marks carry format 0.
    for (int p = 1; p <= n; ++p) {
        const bool mark = !isText[size_t(p)];
        const TFmt f = mark ? 0 : fmt[size_t(p)];
        if (!spans.empty() && spans.back().IsMark == mark && spans.back().Fmt == f &&
            spans.back().Start + spans.back().Len == p - 1) {
            ++spans.back().Len;
        } else {
            spans.push_back({p - 1, 1, f, mark});
        }
    }
    return spans;
}

// start and length count code points; a and b become the 1-based UTF-16 bounds of the range.
std::string PlainTextOf(const std::string& text, int start, int length) {
    if (length <= 0) return {};
    const QString s = ToQString(text);
    // "From here to the end" may come as a huge length; the sum must not overflow.
    const int end = int(std::min<int64_t>(int64_t(start) + length, INT_MAX));
    const int a = CharToUTF16(s, start), b = CharToUTF16(s, end);
    const int n = int(s.size());
    QString out;
    for (int p = 1; p <= n + 1;) {
        if (p >= b) break;
        int q = p; // the line is p .. q-1; q is its line feed or n + 1
        while (q <= n && s[q - 1] != u'\n')
            ++q;
        const bool hasFeed = q <= n;
        // Lines ending before the range are skipped unparsed.
        if (hasFeed && q < a) {
            p = q + 1;
            continue;
        }
        QString line = s.mid(p - 1, q - p);
        // The carriage return is dropped before finding marks, so it is never copied out.
        if (line.endsWith(u'\r')) line.chop(1);
        std::vector<char> mark(size_t(line.size()), 0);
        for (const TMarkSpan& span : ParagraphSpans(line))
            if (span.IsMark)
                for (int u = span.Start; u < span.Start + span.Len; ++u)
                    mark[size_t(u)] = 1;
        for (int u = 0; u < int(line.size()); ++u) {
            const int pos = p + u;
            if (pos >= a && pos < b && !mark[size_t(u)]) out += line[u];
        }
        if (hasFeed && q >= a && q < b) out += u'\n';
        if (!hasFeed) break;
        p = q + 1;
    }
    return out.toStdString();
}

// Puts "<- " after the leading tabs of the first line with text that is not centred, dropping any
// other leading white space; blank and centred lines are passed over. A break, divider or flush
// line there leaves the text unchanged, as does a text with no such line. "\t  Hello" becomes
// "\t<- Hello".
std::string AddFirstLineMark(const std::string& text) {
    size_t start = 0;
    // start <= size also visits the empty line after a final line feed; after the last line start
    // passes size.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (!TrimView(View(line)).empty() && !IsCentredLine(line)) {
            if (IsBreakLine(line) || IsDividerLine(line) || IsFlushLine(line)) return text;
            const std::string tabs = LeadingTabs(line);
            size_t rest = tabs.size();
            while (rest < line.size() && static_cast<unsigned char>(line[rest]) <= 0x20)
                ++rest;
            return text.substr(0, start) + tabs + "<- " + line.substr(rest) + text.substr(end);
        }
        start = end + 1;
    }
    return text;
}

} // namespace aq
