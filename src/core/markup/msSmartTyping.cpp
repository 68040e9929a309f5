/*
 * Decides what a just-typed quote or hyphen becomes. ReadBefore finds the visible character before
 * it, OpensQuote judges from that character whether a quote opens, and SmartSubstitution returns
 * how many units give way and to what.
 */
#include "msSmartTyping.h"

namespace aq {

namespace {

constexpr char16_t OpenDouble = u'\u201C', CloseDouble = u'\u201D';
constexpr char16_t OpenSingle = u'\u2018', CloseSingle = u'\u2019';
constexpr char16_t EmDash = u'\u2014', EnDash = u'\u2013';

// The last character before unit `end` that the reader sees: emphasis marks
// and brace tags ("{red}", "{/hl}") are looked through. 0 at the paragraph start.
char16_t ReadBefore(QStringView s, qsizetype end) {
    // Walks back past * and _, and past a } whose { lies at most 12 units before it. A } with no
    // such { is returned as it is.
    qsizetype i = end;
    while (i > 0) {
        const char16_t c = s[i - 1].unicode();
        if (c == u'*' || c == u'_') {
            --i;
            continue;
        }
        if (c == u'}') {
            const qsizetype open = s.first(i - 1).lastIndexOf(u'{');
            if (open >= 0 && i - 1 - open <= 12) {
                i = open;
                continue;
            }
        }
        return c;
    }
    return 0;
}

bool OpensQuote(char16_t before) {
    if (before == 0) return true;
    if (QChar::isSpace(before)) return true;
    switch (before) {
    case u'(':
    case u'[':
    case u'{':
    case u'<':
    case u'/':
    case u'-':
    case EmDash:
    case EnDash:
    case OpenDouble:
    case OpenSingle:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<TTypedSubstitution> SmartSubstitution(QStringView before, bool quotes, bool dashes) {
    const qsizetype n = before.size();
    if (n == 0) return std::nullopt;
    const char16_t typed = before[n - 1].unicode();
    // Back 1 replaces only the typed quote.
    if (quotes && (typed == u'"' || typed == u'\'')) {
        const bool open = OpensQuote(ReadBefore(before, n - 1));
        const char16_t curly =
            typed == u'"' ? (open ? OpenDouble : CloseDouble) : (open ? OpenSingle : CloseSingle);
        return TTypedSubstitution{1, QString(QChar(curly))};
    }
    if (!dashes) return std::nullopt;
    // Two hyphens; never a third joining an arrow or a run of them ("<--", "---").
    if (typed == u'-' && n >= 2 && before[n - 2] == u'-' &&
        (n == 2 || (before[n - 3] != u'-' && before[n - 3] != u'<')))
        return TTypedSubstitution{2, QString(QChar(EmDash))};
    // In "a - ", the hyphen and the typed space become an en dash and a space, and the earlier
    // space stays.
    if (typed == u' ' && n >= 3 && before[n - 2] == u'-' && before[n - 3] == u' ')
        return TTypedSubstitution{2, QString(QChar(EnDash)) + u' '};
    return std::nullopt;
}

} // namespace aq
