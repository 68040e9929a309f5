#include "msWordDiff.h"

#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"
#include "model/msText.h"
#include "model/msUtf8.h"

#include <QChar>
#include <dtl/dtl.hpp>

#include <algorithm>
#include <unordered_map>

namespace aq {

namespace {

bool IsSpaceCode(char32_t cp) {
    return cp != U'\n' && (cp < 0x20 || QChar::isSpace(cp));
}

bool IsWordCode(char32_t cp) {
    return QChar::isLetterOrNumber(cp) || QChar::isMark(cp);
}

bool IsApostrophe(char32_t cp) {
    return cp == U'\'' || cp == U'\u2019';
}

// A colour or highlight tag at text[at] ("{red}", "{/=yellow}"): its length, else 0.
size_t TagLength(std::string_view text, size_t at) {
    const size_t close = text.substr(at, 14).find('}');
    if (close == std::string_view::npos || close < 2) return 0;
    std::string word = LowerAscii(std::string(text.substr(at + 1, close - 1)));
    if (!word.empty() && word[0] == '/') word.erase(0, 1);
    const bool highlight = !word.empty() && word[0] == '=';
    if (highlight) word.erase(0, 1);
    for (int i = 1; i <= ColourCount; ++i)
        if (word == (highlight ? HighlightNames[i] : TextColourNames[i])) return close + 1;
    return 0;
}

// Lines read as one mark on the page: dividers, scene breaks and pictures.
bool IsWholeLine(std::string_view line) {
    const std::string text(line);
    return IsDividerLine(text) || IsBreakLine(text) || IsPictureLine(text);
}

// The token starting at text[at] inside a line; its length.
size_t TokenLength(std::string_view text, size_t at) {
    const char c = text[at];
    const auto follows = [&](size_t i, char ch) { return i < text.size() && text[i] == ch; };
    if (c == '\\' && (follows(at + 1, '*') || follows(at + 1, '_') || follows(at + 1, '{'))) return 2;
    if (c == '{')
        if (const size_t tag = TagLength(text, at)) return tag;
    if (c == '*') {
        size_t end = at;
        while (end < text.size() && text[end] == '*')
            ++end;
        return end - at;
    }
    if ((c == '_' && follows(at + 1, '_')) || (c == '<' && follows(at + 1, '-')) ||
        (c == '-' && follows(at + 1, '>')))
        return 2;
    size_t next = at;
    const char32_t cp = NextCodePoint(text, next);
    if (IsSpaceCode(cp)) {
        size_t end = next;
        for (size_t probe = end; probe < text.size(); end = probe)
            if (!IsSpaceCode(NextCodePoint(text, probe))) break;
        return end - at;
    }
    if (!IsWordCode(cp)) return next - at;
    // A word: letters, digits and marks, with apostrophes between letters ("don't").
    size_t end = next;
    while (end < text.size()) {
        size_t probe = end;
        const char32_t more = NextCodePoint(text, probe);
        if (IsWordCode(more)) {
            end = probe;
            continue;
        }
        size_t after = probe;
        if (IsApostrophe(more) && probe < text.size() && IsWordCode(NextCodePoint(text, after))) {
            end = after;
            continue;
        }
        break;
    }
    return end - at;
}

bool IsBlank(std::string_view token) {
    size_t i = 0;
    while (i < token.size())
        if (!IsSpaceCode(NextCodePoint(token, i))) return false;
    return true;
}

void Append(TDiffPieces& pieces, TDiffKind kind, std::string_view text) {
    if (text.empty()) return;
    if (!pieces.empty() && pieces.back().Kind == kind)
        pieces.back().Text += text;
    else
        pieces.push_back({kind, std::string(text)});
}

using TScript = std::vector<std::pair<TDiffKind, std::string_view>>;

// How well a run placed at start reads: whole paragraphs (ending in a line
// break) best, then paragraphs starting with their break, then anything else.
int PlaceScore(const TScript& script, size_t start, size_t length) {
    if (script[start + length - 1].second == "\n") return 2;
    return script[start].second == "\n" ? 1 : 0;
}

// An insertion or a deletion between equal tokens can often sit in more than
// one place ("torrents{+. Then it stopped+}." or "torrents.{+ Then it
// stopped.+}"); each is put where it reads as whole paragraphs when it can,
// else as far down as it goes, as diff does with lines.
void PlaceRun(TScript& script, size_t start, size_t length) {
    const auto up = [&] {
        std::swap(script[start - 1].first, script[start + length - 1].first);
        --start;
    };
    while (start > 0 && script[start - 1].first == dkSame &&
           script[start - 1].second == script[start + length - 1].second)
        up();
    size_t best = start;
    int bestScore = PlaceScore(script, start, length);
    while (start + length < script.size() && script[start + length].first == dkSame &&
           script[start + length].second == script[start].second) {
        std::swap(script[start].first, script[start + length].first);
        ++start;
        if (const int score = PlaceScore(script, start, length); score >= bestScore) {
            best = start;
            bestScore = score;
        }
    }
    while (start > best)
        up();
}

// Every run of insertions alone or deletions alone, placed.
void PlaceRuns(TScript& script) {
    for (size_t i = 0; i < script.size();) {
        if (script[i].first == dkSame) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < script.size() && script[end].first == script[i].first)
            ++end;
        const bool alone = (i == 0 || script[i - 1].first == dkSame) &&
                           (end == script.size() || script[end].first == dkSame);
        if (alone) PlaceRun(script, i, end - i);
        i = end;
    }
}

} // namespace

std::vector<std::string_view> DiffTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t at = 0;
    while (at < text.size()) {
        size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        const std::string_view line = text.substr(at, lineEnd - at);
        if (!line.empty() && IsWholeLine(line)) {
            tokens.push_back(line);
        } else {
            for (size_t i = 0; i < line.size();) {
                const size_t length = TokenLength(line, i);
                tokens.push_back(line.substr(i, length));
                i += length;
            }
        }
        if (lineEnd < text.size()) tokens.push_back(text.substr(lineEnd, 1));
        at = lineEnd + 1;
    }
    return tokens;
}

TDiffPieces WordDiff(std::string_view before, std::string_view after) {
    const std::vector<std::string_view> a = DiffTokens(before), b = DiffTokens(after);
    // The common start and end need no edit script.
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;

    // Tokens as numbers: dtl compares them many times.
    std::unordered_map<std::string_view, int> numbers;
    const auto number = [&](std::string_view token) {
        return numbers.emplace(token, static_cast<int>(numbers.size())).first->second;
    };
    std::vector<int> x, y;
    for (size_t i = head; i < a.size() - tail; ++i)
        x.push_back(number(a[i]));
    for (size_t i = head; i < b.size() - tail; ++i)
        y.push_back(number(b[i]));

    // The middle as one list of (kind, token).
    // The common start and end join the script as they are, so that a change
    // may still be placed across them.
    TScript script;
    for (size_t i = 0; i < head; ++i)
        script.emplace_back(dkSame, a[i]);
    if (x.empty() || y.empty()) {
        for (size_t i = head; i < a.size() - tail; ++i)
            script.emplace_back(dkRemoved, a[i]);
        for (size_t i = head; i < b.size() - tail; ++i)
            script.emplace_back(dkAdded, b[i]);
    } else {
        dtl::Diff<int> diff(x, y);
        diff.compose();
        for (const auto& [element, info] : diff.getSes().getSequence()) {
            if (info.type == dtl::SES_DELETE)
                script.emplace_back(dkRemoved, a[head + static_cast<size_t>(info.beforeIdx) - 1]);
            else if (info.type == dtl::SES_ADD)
                script.emplace_back(dkAdded, b[head + static_cast<size_t>(info.afterIdx) - 1]);
            else
                script.emplace_back(dkSame, a[head + static_cast<size_t>(info.beforeIdx) - 1]);
        }
    }

    for (size_t i = a.size() - tail; i < a.size(); ++i)
        script.emplace_back(dkSame, a[i]);
    PlaceRuns(script);

    TDiffPieces pieces;
    // A change is a run of edits, with the blanks alone between two edits taken
    // into it; its removed tokens are written before its added ones.
    for (size_t i = 0; i < script.size();) {
        if (script[i].first == dkSame) {
            Append(pieces, dkSame, script[i].second);
            ++i;
            continue;
        }
        std::string removed, added;
        size_t end = i;
        while (end < script.size()) {
            if (script[end].first == dkRemoved) {
                removed += script[end].second;
                ++end;
            } else if (script[end].first == dkAdded) {
                added += script[end].second;
                ++end;
            } else {
                size_t blanks = end;
                while (blanks < script.size() && script[blanks].first == dkSame &&
                       IsBlank(script[blanks].second))
                    ++blanks;
                if (blanks == end || blanks == script.size() || script[blanks].first == dkSame) break;
                for (; end < blanks; ++end) {
                    removed += script[end].second;
                    added += script[end].second;
                }
            }
        }
        Append(pieces, dkRemoved, removed);
        Append(pieces, dkAdded, added);
        i = end;
    }
    return pieces;
}

bool HasChanges(const TDiffPieces& pieces) {
    return std::any_of(pieces.begin(), pieces.end(), [](const TDiffPiece& p) { return p.Kind != dkSame; });
}

std::string PlainWordDiff(const TDiffPieces& pieces) {
    std::string out;
    for (const TDiffPiece& piece : pieces) {
        if (piece.Kind == dkRemoved)
            out += "[-" + piece.Text + "-]";
        else if (piece.Kind == dkAdded)
            out += "{+" + piece.Text + "+}";
        else
            out += piece.Text;
    }
    return out;
}

} // namespace aq
