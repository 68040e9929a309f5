/*
 * Converts between the stored inline markup and plain text carrying one 16-bit format word per
 * UTF-16 unit. Parse reads the markup once and opens a marker only when TCloserIndex finds a
 * matching closer ahead. It records each output character's format and source position; HasCloser
 * and HasUnderCloser are the forward-scan forms of the same look-aheads. Serialize goes the other
 * way, writing closers and then openers wherever the format changes, and MarkupFromFormatted
 * checks its result by parsing it back. CharToUTF16 and UTF16ToChar convert between code-point
 * indices and 1-based unit positions.
 */
#include "msMarkup.h"
#include "model/msUtf8.h"

#include <algorithm>
#include <array>

namespace aq {

const char* const TextColourNames[ColourCount + 1] = {"", "red", "blue", "green", "orange", "purple"};
const uint32_t TextColourRGB[ColourCount + 1] = {0, 0xD01C1C, 0x1A5FD0, 0x1B8A2E, 0xE06A00, 0x8A2BB0};
const char* const HighlightNames[ColourCount + 1] = {"", "yellow", "green", "pink", "blue", "orange"};
const uint32_t HighlightRGB[ColourCount + 1] = {0, 0xFFEB5A, 0xAEF0A8, 0xFFB8DC, 0xA8DCFF, 0xFFC27A};
const char* const HighlightWordNames[ColourCount + 1] = {"", "yellow", "green", "magenta", "cyan", ""};

namespace {

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

char16_t LowerAscii(char16_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c - 'A' + 'a') : c;
}

// 1-based access; everything outside the text counts as a space.
struct TText {
    const char16_t* Data;
    int Length;
    explicit TText(const QString& s)
        : Data(reinterpret_cast<const char16_t*>(s.utf16())), Length(int(s.size())) {}
    // Positions 0 and Length+1 read as a space, so the before and after tests in Parse need no
    // bounds checks and treat both ends of the text like spaces.
    char16_t At(int i) const { return (i >= 1 && i <= Length) ? Data[i - 1] : u' '; }
    bool SpaceAt(int i) const { return IsSpaceW(At(i)); }
    int RunLength(int i, char16_t c) const {
        int n = 0;
        while (i + n <= Length && Data[i + n - 1] == c)
            ++n;
        return n;
    }
};

// Answers to every closer look-ahead of one text, computed right to left in a
// single pass, so that a long paragraph full of unclosed markers parses in
// linear time. Each answer equals the forward scan's from the same position.
class TCloserIndex {
public:
    explicit TCloserIndex(const TText& s) : S(s) {}

    // Counts 1 and 3 both accept any closing run of one to three, as HasCloser does, so only count
    // 2 reads Star2. p is clamped to 1..Length+1, and the Length+1 entry stays 0, meaning no
    // closer.
    bool Asterisk(int p, int count) {
        if (Star1.empty()) BuildAsterisks();
        p = std::clamp(p, 1, S.Length + 1);
        return count == 2 ? Star2[size_t(p)] : Star1[size_t(p)];
    }
    bool Underline(int p) {
        if (Under.empty()) BuildUnderlines();
        return Under[size_t(std::clamp(p, 1, S.Length + 1))];
    }
    // Whether the closer of a tag starts at or after position p.
    bool Tag(bool highlight, int index, int p) {
        if (!TagsBuilt) BuildTags();
        // LastCloser holds the last position of each closing tag, or 0 when there is none, so a
        // closer exists at or after p exactly when that position is at least p.
        return LastCloser[highlight ? 1 : 0][size_t(index)] >= p;
    }

private:
    // Filled from the right. run[i] is the length of the asterisk run starting at i, and each
    // entry is either a closer itself or inherits the answer from where the forward scan would go
    // next: i+2 past an escaped asterisk, i+len past a run, i+1 otherwise. For "a**", i=3 gives
    // run 1, so Star1[3]=1 and Star2[3]=0; i=2 gives run 2, so both are 1.
    void BuildAsterisks() {
        const int n = S.Length;
        Star1.assign(size_t(n) + 3, 0);
        Star2.assign(size_t(n) + 3, 0);
        std::vector<int> run(size_t(n) + 2, 0);
        for (int i = n; i >= 1; --i) {
            char16_t c = S.At(i);
            if (c == u'*') run[size_t(i)] = 1 + run[size_t(i) + 1];
            if (c == u'\\' && i < n && S.At(i + 1) == u'*') {
                Star1[size_t(i)] = Star1[size_t(i) + 2];
                Star2[size_t(i)] = Star2[size_t(i) + 2];
            } else if (c == u'*') {
                int len = run[size_t(i)];
                bool closes = i >= 2 && !S.SpaceAt(i - 1) && len <= 3;
                Star1[size_t(i)] = closes || Star1[size_t(i + len)];
                Star2[size_t(i)] = (closes && len >= 2) || Star2[size_t(i + len)];
            } else {
                Star1[size_t(i)] = Star1[size_t(i) + 1];
                Star2[size_t(i)] = Star2[size_t(i) + 1];
            }
        }
    }
    void BuildUnderlines() {
        const int n = S.Length;
        Under.assign(size_t(n) + 3, 0);
        std::vector<int> run(size_t(n) + 2, 0);
        for (int i = n; i >= 1; --i) {
            char16_t c = S.At(i);
            if (c == u'_') run[size_t(i)] = 1 + run[size_t(i) + 1];
            if (c == u'\\' && i < n && S.At(i + 1) == u'_') {
                Under[size_t(i)] = Under[size_t(i) + 2];
            } else if (c == u'_') {
                int len = run[size_t(i)];
                bool closes = len == 2 && i >= 2 && !S.SpaceAt(i - 1);
                Under[size_t(i)] = closes || Under[size_t(i + len)];
            } else {
                Under[size_t(i)] = Under[size_t(i) + 1];
            }
        }
    }
    void BuildTags() {
        TagsBuilt = true;
        for (auto& row : LastCloser)
            row.fill(0);
        QString copy = QString::fromRawData(reinterpret_cast<const QChar*>(S.Data), S.Length);
        for (int i = 1; i <= S.Length; ++i) {
            TTag tag;
            if (S.At(i) == u'{' && ReadTag(copy, i, tag) && tag.Closing)
                LastCloser[tag.Highlight ? 1 : 0][size_t(tag.Index)] = i;
        }
    }

    const TText& S;
    std::vector<char> Star1, Star2, Under;
    bool TagsBuilt = false;
    std::array<std::array<int, ColourCount + 1>, 2> LastCloser{};
};

} // namespace

bool IsSpaceW(char16_t c) {
    return c < 33 || c == 0xA0;
}

// Highlight names get an "=" prefix, so "{=yellow}" is a highlight and "{red}" a text colour; an
// index outside 1..ColourCount gives an empty name.
QString TagName(bool highlight, int index) {
    if (index < 1 || index > ColourCount) return {};
    return highlight ? QStringLiteral("=") + QLatin1String(HighlightNames[index])
                     : QString::fromLatin1(TextColourNames[index]);
}

QString OpenTag(bool highlight, int index) {
    return "{" + TagName(highlight, index) + "}";
}

QString CloseTag(bool highlight, int index) {
    return "{/" + TagName(highlight, index) + "}";
}

// On failure Next stays at p and Closing is false. The closing brace must come within 13 units of
// p, so the name, with any "/", is at most 12 units. It is compared in lowercase against every
// name. For "{/Red}" at p=1 this gives Closing true, Highlight false, red's index and Next = 7.
bool ReadTag(const QString& s, int p, TTag& tag) {
    const TText t(s);
    tag = TTag{};
    tag.Next = p;
    if (p < 1 || p > t.Length || t.At(p) != u'{') return false;
    int i = p + 1;
    for (;; ++i) {
        if (i > t.Length || i - p > 13) return false;
        if (t.At(i) == u'}') break;
    }
    std::u16string word;
    for (int k = p + 1; k < i; ++k)
        word += LowerAscii(t.At(k));
    if (!word.empty() && word[0] == u'/') {
        tag.Closing = true;
        word.erase(0, 1);
    }
    for (int k = 1; k <= ColourCount; ++k) {
        if (word == TagName(false, k).toStdU16String()) {
            tag.Highlight = false;
            tag.Index = k;
        } else if (word == TagName(true, k).toStdU16String()) {
            tag.Highlight = true;
            tag.Index = k;
        }
    }
    if (tag.Index == 0) {
        tag.Closing = false;
        return false;
    }
    tag.Next = i + 1;
    return true;
}

// A run closes when it is at most three long and not preceded by a space; count 2 also needs two
// or more. Escaped asterisks are skipped in pairs, and a run that cannot close is skipped whole,
// so its inner units are never tested.
bool HasCloser(const QString& s, int p, int count) {
    const TText t(s);
    for (int q = std::max(p, 1); q <= t.Length;) {
        char16_t c = t.At(q);
        if (c == u'\\' && t.At(q + 1) == u'*' && q < t.Length) {
            q += 2;
        } else if (c == u'*') {
            int n = t.RunLength(q, u'*');
            if (q >= 2 && !t.SpaceAt(q - 1) && n <= 3 && (count == 3 || n >= count)) return true;
            q += n;
        } else {
            ++q;
        }
    }
    return false;
}

bool HasUnderCloser(const QString& s, int p) {
    const TText t(s);
    for (int q = std::max(p, 1); q <= t.Length;) {
        char16_t c = t.At(q);
        if (c == u'\\' && t.At(q + 1) == u'_' && q < t.Length) {
            q += 2;
        } else if (c == u'_') {
            int n = t.RunLength(q, u'_');
            if (n == 2 && q >= 2 && !t.SpaceAt(q - 1)) return true;
            q += n;
        } else {
            ++q;
        }
    }
    return false;
}

// Index 0 of Fmt and Pos is a placeholder, so both are 1-based like the text. f is the format in
// force, and append gives each plain character the current f and its source position.
TParsed Parse(const QString& markup) {
    const TText s(markup);
    TCloserIndex closers(s);
    TParsed out;
    out.Text.reserve(s.Length);
    out.Fmt.reserve(size_t(s.Length) + 1);
    out.Pos.reserve(size_t(s.Length) + 1);
    out.Fmt.push_back(0);
    out.Pos.push_back(0);
    TFmt f = 0;
    auto append = [&](char16_t c, int source) {
        out.Text.append(QChar(c));
        out.Fmt.push_back(f);
        out.Pos.push_back(source);
    };

    int i = 1;
    while (i <= s.Length) {
        const char16_t c = s.At(i);
        // A backslash escapes only "*", "_" and "{"; the character is kept as text with Pos
        // pointing at it rather than at the backslash. Any other backslash is ordinary text.
        if (c == u'\\' && i < s.Length) {
            char16_t next = s.At(i + 1);
            if (next == u'*' || next == u'_' || next == u'{') {
                append(next, i + 1);
                i += 2;
                continue;
            }
        }
        if (c == u'{') {
            TTag tag;
            if (ReadTag(markup, i, tag)) {
                const int shift = tag.Highlight ? 8 : 4;
                const int cur = tag.Highlight ? HighlightOf(f) : ColourOf(f);
                // A closing tag counts only for the colour now in force. An opening one counts
                // only when none of its kind is open and a matching closer lies ahead. Any other
                // "{" becomes text, and the rest of the tag is read as plain characters.
                if (tag.Closing && tag.Index == cur) {
                    f &= tag.Highlight ? 0xF0FF : 0xFF0F;
                    i = tag.Next;
                    continue;
                }
                if (!tag.Closing && cur == 0 && closers.Tag(tag.Highlight, tag.Index, tag.Next)) {
                    f |= TFmt(tag.Index << shift);
                    i = tag.Next;
                    continue;
                }
            }
            append(c, i);
            ++i;
            continue;
        }
        if (c == u'_') {
            const int len = s.RunLength(i, u'_');
            const bool before = !s.SpaceAt(i - 1), after = !s.SpaceAt(i + len);
            // Only exactly "__" toggles underline: it closes after a non-space while underline is
            // on, or opens before a non-space with a closer ahead. Any other underscore run stays
            // in the text as written.
            if (len == 2 && before && (f & fmtUnderline)) {
                f &= TFmt(~fmtUnderline);
            } else if (len == 2 && after && !(f & fmtUnderline) && closers.Underline(i + len)) {
                f |= fmtUnderline;
            } else {
                for (int k = 0; k < len; ++k)
                    append(u'_', i + k);
            }
            i += len;
            continue;
        }
        if (c == u'*') {
            const int len = s.RunLength(i, u'*');
            const TFmt bits = len == 1 ? fmtItalic : len == 2 ? fmtBold : TFmt(fmtItalic | fmtBold);
            const bool before = !s.SpaceAt(i - 1), after = !s.SpaceAt(i + len);
            // A run of three closes when either italic or bold is on and clears both; one or two
            // close only their own bit. "**a**" opens bold at 1 because a closer follows the a,
            // giving Text "a" with Fmt[1] bold and Pos[1] = 3, then closes at 4.
            if (len <= 3 && before && ((len == 3 && (f & 3)) || (len < 3 && (f & bits)))) {
                f &= TFmt(~bits);
            } else if (len <= 3 && after && !(f & bits) && closers.Asterisk(i + len, len)) {
                f |= bits;
            } else {
                for (int k = 0; k < len; ++k)
                    append(u'*', i + k);
            }
            i += len;
            continue;
        }
        append(c, i);
        ++i;
    }
    return out;
}

// Fmt is 1-based, so a run from start to end covers QString indices start-1 .. end-1.
TFmtRuns ParseRuns(const std::string& markup) {
    const TParsed parsed = Parse(ToQString(markup));
    TFmtRuns runs;
    const int n = int(parsed.Text.size());
    for (int start = 1; start <= n;) {
        int end = start;
        while (end + 1 <= n && parsed.Fmt[size_t(end) + 1] == parsed.Fmt[size_t(start)])
            ++end;
        runs.push_back(
            {parsed.Text.mid(start - 1, end - start + 1).toStdString(), parsed.Fmt[size_t(start)]});
        start = end + 1;
    }
    return runs;
}

QString Asterisks(TFmt f) {
    static const QString stars[] = {"", "*", "**", "***"};
    return stars[f & 3];
}

// Closes asterisks, then underline, colour and highlight, while OpenMarkers opens in the reverse
// order, so markers nest. Only what changes is written: going from bold italic to bold closes just
// "*".
QString CloseMarkers(TFmt oldFmt, TFmt newFmt) {
    QString m = Asterisks(oldFmt & ~newFmt);
    if ((oldFmt & fmtUnderline) && !(newFmt & fmtUnderline)) m += "__";
    if (ColourOf(oldFmt) && ColourOf(newFmt) != ColourOf(oldFmt)) m += CloseTag(false, ColourOf(oldFmt));
    if (HighlightOf(oldFmt) && HighlightOf(newFmt) != HighlightOf(oldFmt))
        m += CloseTag(true, HighlightOf(oldFmt));
    return m;
}

QString OpenMarkers(TFmt oldFmt, TFmt newFmt) {
    QString m;
    if (HighlightOf(newFmt) && HighlightOf(newFmt) != HighlightOf(oldFmt))
        m += OpenTag(true, HighlightOf(newFmt));
    if (ColourOf(newFmt) && ColourOf(newFmt) != ColourOf(oldFmt)) m += OpenTag(false, ColourOf(newFmt));
    if ((newFmt & fmtUnderline) && !(oldFmt & fmtUnderline)) m += "__";
    m += Asterisks(newFmt & ~oldFmt);
    return m;
}

TFmt Shared(TFmt a, TFmt b) {
    TFmt r = a & b & 7;
    if (ColourOf(a) == ColourOf(b)) r |= a & fmtColourMask;
    if (HighlightOf(a) == HighlightOf(b)) r |= a & fmtHighlightMask;
    return r;
}

// A format change beside a space could not pair, since an opener needs a non-space after it and a
// closer a non-space before it. So a space run keeps only what its neighbours share, and a run at
// either end of the text loses everything. In "a b" with a bold and b bold italic, the space
// becomes bold.
void TidySpaceFormats(const QString& text, TFmtWords& fmt) {
    const TText t(text);
    if (fmt.size() < size_t(t.Length) + 1) fmt.resize(size_t(t.Length) + 1, 0);
    for (int i = 1; i <= t.Length;) {
        if (!IsSpaceW(t.At(i))) {
            ++i;
            continue;
        }
        int end = i;
        while (end + 1 <= t.Length && IsSpaceW(t.At(end + 1)))
            ++end;
        const TFmt left = i > 1 ? fmt[size_t(i) - 1] : 0;
        const TFmt right = end < t.Length ? fmt[size_t(end) + 1] : 0;
        const TFmt shared = Shared(left, right);
        for (int k = i; k <= end; ++k)
            fmt[size_t(k)] = shared;
        i = end + 1;
    }
}

// map[i] is taken before any escaping backslash, so it points at the backslash when there is one.
// The text ends by closing every format still open.
QString Serialize(const QString& text, const TFmtWords& fmt, bool escape, TIntArray& map) {
    const TText t(text);
    map.assign(size_t(t.Length) + 2, 0);
    QString out;
    out.reserve(t.Length + t.Length / 8 + 8);
    TFmt current = 0;
    for (int i = 1; i <= t.Length; ++i) {
        const char16_t c = t.At(i);
        TFmt f = size_t(i) < fmt.size() ? fmt[size_t(i)] : 0;
        // Never put a marker between the two halves of a surrogate pair.
        if (IsLow(c) && i > 1 && IsHigh(t.At(i - 1))) f = current;
        if (f != current) {
            out += CloseMarkers(current, f);
            out += OpenMarkers(current, f);
            current = f;
        }
        map[size_t(i)] = int(out.size()) + 1;
        if (escape && (c == u'*' || c == u'_' || c == u'{')) out += QChar(u'\\');
        out += QChar(c);
    }
    out += CloseMarkers(current, 0);
    map[size_t(t.Length) + 1] = int(out.size()) + 1;
    return out;
}

bool SameParse(const QString& markup, const QString& text, const TFmtWords& fmt) {
    const TParsed parsed = Parse(markup);
    if (parsed.Text != text) return false;
    for (int i = 1; i <= int(text.size()); ++i) {
        TFmt expected = size_t(i) < fmt.size() ? fmt[size_t(i)] : 0;
        if (parsed.Fmt[size_t(i)] != expected) return false;
    }
    return true;
}

// formats is 0-based and may be short; it is shifted into the 1-based f, with missing entries 0.
// Only the last fallback, which drops every format, sets lost.
std::string MarkupFromFormatted(const QString& text, const std::vector<TFmt>& formats, bool& lost) {
    lost = false;
    const TText t(text);
    TFmtWords f(size_t(t.Length) + 1, 0);
    for (int i = 1; i <= t.Length; ++i) {
        f[size_t(i)] = size_t(i) - 1 < formats.size() ? formats[size_t(i) - 1] : 0;
        // Both halves of a surrogate pair are one character with one format.
        if (IsLow(t.At(i)) && i > 1 && IsHigh(t.At(i - 1))) f[size_t(i)] = f[size_t(i) - 1];
    }
    TidySpaceFormats(text, f);
    TIntArray map;
    QString m = Serialize(text, f, false, map);
    if (!SameParse(m, text, f)) {
        m = Serialize(text, f, true, map);
        if (!SameParse(m, text, f)) {
            std::fill(f.begin(), f.end(), 0);
            m = Serialize(text, f, true, map);
            lost = true;
        }
    }
    return m.toStdString();
}

// With an empty format array every character has format 0, so no markers are written and only the
// escapes are added.
std::string EscapeMarkup(const std::string& plain) {
    TIntArray map;
    return Serialize(ToQString(plain), {}, true, map).toStdString();
}

// first and end are 0-based bounds of the enclosed part. For two spaces, "hi", a space and a
// backslash, they are 2 and 4, so the markers wrap only "hi".
std::string EnclosePlain(const std::string& plain, const std::string& open, const std::string& close) {
    const QString text = ToQString(plain);
    qsizetype first = 0, end = text.size();
    while (first < end && IsSpaceW(text[first].unicode()))
        ++first;
    while (end > first && (IsSpaceW(text[end - 1].unicode()) || text[end - 1] == u'\\'))
        --end;
    if (first == end) return EscapeMarkup(plain);
    return EscapeMarkup(text.left(first).toStdString()) + open +
           EscapeMarkup(text.mid(first, end - first).toStdString()) + close +
           EscapeMarkup(text.mid(end).toStdString());
}

// Steps over n code points, two units for a surrogate pair, and stops at Length+1 if the text ends
// first. In a, an astral character, b (four units), n=2 gives 4.
int CharToUTF16(const QString& s, int n) {
    const TText t(s);
    int p = 1;
    for (int k = 0; k < n && p <= t.Length; ++k)
        p += (IsHigh(t.At(p)) && p < t.Length && IsLow(t.At(p + 1))) ? 2 : 1;
    return p;
}

// Subtracts each low half that completes a pair before p, with p capped at Length+1; in the same
// four units, p=4 gives 2.
int UTF16ToChar(const QString& s, int p) {
    const TText t(s);
    if (p <= 1) return 0;
    p = std::min(p, t.Length + 1);
    int lows = 0;
    for (int i = 2; i <= p - 1; ++i)
        if (IsLow(t.At(i)) && IsHigh(t.At(i - 1))) ++lows;
    return p - 1 - lows;
}

} // namespace aq
