// A deliberately plain parser of the inline markup, written straight from the
// rules: every closer look-ahead is a forward scan (the public HasCloser and
// HasUnderCloser) and a colour's closer is found by searching the lower-cased
// rest of the markup. Slow on long paragraphs, which is the point: Parse must
// give exactly the same answers with its precomputed look-ups.
// Shared by the markup tests and the markup fuzz target.
#pragma once

#include "markup/msMarkup.h"

// Tags are matched ignoring the case of ASCII letters only, as ReadTag does.
inline QString LowerAscii(QString s) {
    for (QChar& c : s)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return s;
}

inline aq::TParsed ReferenceParse(const QString& s) {
    const int n = int(s.size());
    auto at = [&](int i) -> char16_t { return i >= 1 && i <= n ? s[i - 1].unicode() : u' '; };
    auto runOf = [&](int i, char16_t c) {
        int len = 0;
        while (at(i + len) == c && i + len <= n)
            ++len;
        return len;
    };
    aq::TParsed out;
    out.Fmt.push_back(0);
    out.Pos.push_back(0);
    aq::TFmt f = 0;
    auto append = [&](char16_t c, int source) {
        out.Text += QChar(c);
        out.Fmt.push_back(f);
        out.Pos.push_back(source);
    };
    for (int i = 1; i <= n;) {
        const char16_t c = at(i);
        if (c == u'\\' && i < n && (at(i + 1) == u'*' || at(i + 1) == u'_' || at(i + 1) == u'{')) {
            append(at(i + 1), i + 1);
            i += 2;
        } else if (c == u'{') {
            aq::TTag tag;
            bool used = false;
            if (aq::ReadTag(s, i, tag)) {
                const int shift = tag.Highlight ? 8 : 4;
                const int cur = tag.Highlight ? aq::HighlightOf(f) : aq::ColourOf(f);
                if (tag.Closing && tag.Index == cur) {
                    f &= aq::TFmt(~(0xF << shift));
                    used = true;
                } else if (!tag.Closing && cur == 0 &&
                           LowerAscii(s.mid(tag.Next - 1)).contains(aq::CloseTag(tag.Highlight, tag.Index))) {
                    f |= aq::TFmt(tag.Index << shift);
                    used = true;
                }
            }
            if (used) {
                i = tag.Next;
            } else {
                append(c, i);
                ++i;
            }
        } else if (c == u'_') {
            const int len = runOf(i, u'_');
            const bool before = !aq::IsSpaceW(at(i - 1)), after = !aq::IsSpaceW(at(i + len));
            if (len == 2 && before && (f & aq::fmtUnderline))
                f &= aq::TFmt(~aq::fmtUnderline);
            else if (len == 2 && after && !(f & aq::fmtUnderline) && aq::HasUnderCloser(s, i + len))
                f |= aq::fmtUnderline;
            else
                for (int k = 0; k < len; ++k)
                    append(u'_', i + k);
            i += len;
        } else if (c == u'*') {
            const int len = runOf(i, u'*');
            const aq::TFmt bits = len == 1 ? 1 : len == 2 ? 2 : 3;
            const bool before = !aq::IsSpaceW(at(i - 1)), after = !aq::IsSpaceW(at(i + len));
            const bool closes = len <= 3 && before && (len == 3 ? (f & 3) != 0 : (f & bits) != 0);
            if (closes)
                f &= aq::TFmt(~bits);
            else if (len <= 3 && after && !(f & bits) && aq::HasCloser(s, i + len, len))
                f |= bits;
            else
                for (int k = 0; k < len; ++k)
                    append(u'*', i + k);
            i += len;
        } else {
            append(c, i);
            ++i;
        }
    }
    return out;
}
