// Hostile markup: the input is read both as UTF-8 and as raw UTF-16 units (so
// unpaired surrogates turn up). Nothing may crash or read outside the text;
// Parse must agree with the plain reading of the rules, written markup must
// read back and settle, and layouts, spans and positions must add up.
#include "../tests/core/MarkupReference.h"
#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace aq;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Same(const TParsed& a, const TParsed& b) {
    return a.Text == b.Text && a.Fmt == b.Fmt && a.Pos == b.Pos;
}

void CheckParse(const QString& markup) {
    const TParsed p = Parse(markup);
    const size_t n = size_t(p.Text.size());
    Check(p.Fmt.size() == n + 1 && p.Pos.size() == n + 1 && p.Fmt[0] == 0 && p.Pos[0] == 0);
    for (size_t i = 1; i <= n; ++i)
        Check(p.Pos[i] > p.Pos[i - 1] && p.Pos[i] <= markup.size());
    if (markup.size() <= 512) Check(Same(p, ReferenceParse(markup)));

    // Written markup reads back whenever SameParse says so, and a second round settles.
    TIntArray map;
    const QString written = Serialize(p.Text, p.Fmt, true, map);
    Check(map.size() == n + 2 && map.back() == written.size() + 1);
    for (size_t i = 1; i <= n; ++i) {
        Check(map[i] > map[i - 1] && map[i] <= written.size());
        // never a marker between the halves of a pair
        if (i > 1 && p.Text[i - 1].isLowSurrogate() && p.Text[i - 2].isHighSurrogate())
            Check(map[i] == map[i - 1] + 1);
    }
    const TParsed second = Parse(written);
    const bool same = SameParse(written, p.Text, p.Fmt);
    Check(same == (second.Text == p.Text && second.Fmt == p.Fmt));
    const QString again = Serialize(second.Text, second.Fmt, true, map);
    if (same) Check(again == written);
    const TParsed third = Parse(again);
    Check(Serialize(third.Text, third.Fmt, true, map) == again);

    // Caret positions: code-point boundaries convert both ways and never split a
    // pair. Each conversion walks from the start of the text, so a text longer
    // than 64 code points is checked at 64 places spread over it: checking every
    // place made one input of 4 KB take seconds, and the fuzzer crawl.
    const int points = UTF16ToChar(markup, int(markup.size()) + 1);
    const int stride = std::max(1, points / 64);
    for (int k = 0;; k = std::min(k + stride, points)) {
        const int u = CharToUTF16(markup, k);
        Check(u >= 1 && u <= markup.size() + 1);
        Check((u == markup.size() + 1) == (k == points));
        Check(!(u >= 2 && u <= markup.size() && markup[u - 1].isLowSurrogate() &&
                markup[u - 2].isHighSurrogate()));
        Check(UTF16ToChar(markup, u) == k);
        if (k == points) break;
    }
}

void CheckParagraphs(const QString& text) {
    const std::string utf8 = text.toStdString();
    const QString units = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    const TParaInfos infos = ParagraphLayout(utf8);
    Check(!infos.empty());
    int32_t next = 0;
    for (size_t i = 0; i < infos.size(); ++i) {
        const TParaInfo& info = infos[i];
        Check(info.Start == next && info.Len >= 0 && info.Kind >= plNormal && info.Kind <= plDivider);
        next += info.Len;
        const bool last = i + 1 == infos.size();
        Check(last || (info.Len >= 1 && units[next - 1] == '\n'));
        const QString paragraph = units.mid(info.Start, info.Len - (last ? 0 : 1));
        Check(!paragraph.contains('\n'));
        int32_t covered = 0;
        const bool may = MayHaveMarks(paragraph);
        for (const TMarkSpan& span : ParagraphSpans(paragraph)) {
            Check(span.Start == covered && span.Len >= 1 && (may || !span.IsMark));
            covered += span.Len;
        }
        Check(covered == 0 || covered == paragraph.size());
    }
    Check(next == units.size());

    // Plain text is never longer than what it came from.
    const int count = UTF16ToChar(units, int(units.size()) + 1);
    const std::string plain = PlainTextOf(utf8, 0, count + 1);
    Check(QString::fromUtf8(plain.data(), qsizetype(plain.size())).size() <= units.size());
    PlainTextOf(utf8, count / 3, count / 2);
    Check(PlainTextOf(utf8, count / 3, INT_MAX) == PlainTextOf(utf8, count / 3, count));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString asUtf8 = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString asUnits(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    for (const QString& s : {asUtf8, asUnits}) {
        CheckParse(s);
        CheckParagraphs(s);
        ParseRuns(s.toStdString());
    }

    // Formatted text from anywhere comes back as markup that reads back to the same text.
    std::vector<TFmt> formats;
    for (size_t i = 0; i < size; ++i)
        formats.push_back(TFmt((data[i] & 7) | (((data[i] >> 3) % 6) << 4) | (((data[i] >> 6) % 4) << 8)));
    bool lost = false;
    const std::string markup = MarkupFromFormatted(asUtf8, formats, lost);
    const TParsed back = Parse(QString::fromUtf8(markup.data(), qsizetype(markup.size())));
    Check(back.Text == asUtf8);
    for (size_t i = 1; lost && i < back.Fmt.size(); ++i)
        Check(back.Fmt[i] == 0);
    return 0;
}
