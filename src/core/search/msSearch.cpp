#include "search/msSearch.h"

#include "model/msProject.h"
#include "search/msTextUnits.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>

namespace aq {

namespace {

// Limits on one match attempt. The match limit stops catastrophic backtracking
// (JIT and interpreter alike) within a fraction of a second; depth and heap
// bound the interpreter, which runs only where JIT compiling is not possible;
// the JIT stack bounds the memory JIT code may use for deep patterns.
constexpr uint32_t MatchLimit = 10'000'000;
constexpr uint32_t DepthLimit = 1'000'000;
constexpr PCRE2_SIZE HeapLimitKiB = 128 * 1024;
constexpr PCRE2_SIZE JitStackStart = 32 * 1024;
constexpr PCRE2_SIZE JitStackMax = 8 * 1024 * 1024;

const char* const ProblemPrefix = "Search pattern problem: ";

std::string EngineMessage(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (n < 0) return "error " + std::to_string(code);
    return UnitsToUtf8(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
}

[[noreturn]] void Problem(const std::string& what) {
    throw EMsSearch(ProblemPrefix + what);
}

const char16_t* Units(const std::u16string& s) {
    return s.data();
}
PCRE2_SPTR Sptr(const std::u16string& s) {
    return reinterpret_cast<PCRE2_SPTR>(s.data());
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// One character of a literal find text as expression text.
void AppendLiteral(std::u16string& pattern, char16_t c) {
    switch (c) {
    case u'"':
    case u'\u201C':
    case u'\u201D':
        pattern += u"[\"\u201C\u201D]";
        return;
    case u'\'':
    case u'\u2018':
    case u'\u2019':
        pattern += u"['\u2018\u2019]";
        return;
    default:
        break;
    }
    // Every ASCII character that is not a letter or digit may be escaped in
    // PCRE2 and then stands for itself; everything else does so unescaped.
    if (c < 0x80 && c > 0x20 && !IsAsciiAlnum(c)) pattern += u'\\';
    pattern += c;
}

// The unit after the character at `at`.
size_t NextChar(const std::u16string& s, size_t at) {
    return at + (IsHighSurrogate(s[at]) && at + 1 < s.size() && IsLowSurrogate(s[at + 1]) ? 2 : 1);
}

} // namespace

std::vector<TMsNode*> BookOrder(const TMsProject& project) {
    std::vector<TMsNode*> order;
    const auto add = [&](TMsNode* n) { order.push_back(n); };
    for (int i = 0; i < project.GetChapterCount(); ++i)
        ForEachNode(project.GetChapter(i), add);
    ForEachNode(project.Research(), add);
    ForEachNode(project.Unused(), add);
    return order;
}

bool ShownInPane(const TMsNode* node, TMsSearchWhere where) {
    if (!node) return false;
    switch (where) {
    case swTitle:
        return true; // the outline shows every title
    case swText:
        return node->Kind() == nkScene || node->Kind() == nkNote;
    case swNotes:
        return node->Kind() != nkNote && node->Kind() != nkPart && node->Kind() != nkRoot;
    }
    return false;
}

std::u16string BuildPattern(const std::u16string& find, TMsSearchOptions options) {
    std::u16string p;
    if (options & soRegex) {
        p = find;
    } else {
        p.reserve(find.size() * 2);
        for (char16_t c : find)
            AppendLiteral(p, c);
    }
    if (options & soWholeWord) p = u"(?<![\\w\\p{M}])(?:" + p + u")(?![\\w\\p{M}])";
    return p;
}

// ---- the compiled pattern ----------------------------------------------------------

struct TMsSearchPattern::TImpl {
    pcre2_code* Code = nullptr;
    pcre2_match_data* Data = nullptr;
    pcre2_match_context* Context = nullptr;
    pcre2_jit_stack* Stack = nullptr;

    ~TImpl() {
        pcre2_match_data_free(Data);
        pcre2_match_context_free(Context);
        pcre2_jit_stack_free(Stack);
        pcre2_code_free(Code);
    }

    static pcre2_code* Compile(const std::u16string& pattern, uint32_t options) {
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        if (!context) Problem("out of memory");
        pcre2_set_newline(context, PCRE2_NEWLINE_LF);
        int code = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* compiled = pcre2_compile(Sptr(pattern), pattern.size(), options, &code, &offset, context);
        pcre2_compile_context_free(context);
        if (!compiled) Problem(EngineMessage(code));
        return compiled;
    }

    // The next match at or after unit `from`: false when there is none. The
    // match is at Start..End (units); groups are in the match data.
    bool Match(const std::u16string& subject, size_t from, uint32_t flags) {
        const int rc =
            pcre2_match(Code, Sptr(subject), subject.size(), from, flags | PCRE2_NO_UTF_CHECK, Data, Context);
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        if (rc < 0) Problem(EngineMessage(rc));
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data);
        Start = ov[0];
        End = ov[1];
        return true;
    }

    // Calls onMatch(start, end) for every non-empty match in order.
    template <class F> void ForEachMatch(const std::u16string& subject, F&& onMatch) {
        size_t from = 0;
        while (from <= subject.size() && Match(subject, from, PCRE2_NOTEMPTY)) {
            if (End > Start) onMatch(Start, End);
            // \K can report a match that ends where the search began; never stay put.
            from = End > from ? End : from < subject.size() ? NextChar(subject, from) : subject.size() + 1;
        }
    }

    // Group g of the last match as UTF-8; empty when it took no part.
    void AppendGroup(std::string& out, const std::u16string& subject, int g) const {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data);
        const PCRE2_SIZE a = ov[2 * g], b = ov[2 * g + 1];
        if (a == PCRE2_UNSET || b == PCRE2_UNSET || b <= a) return;
        out += UnitsToUtf8(Units(subject) + a, b - a);
    }

    size_t Start = 0, End = 0;
};

TMsSearchPattern::TMsSearchPattern(const std::string& find, TMsSearchOptions options)
    : SearchOptions(options) {
    if (find.empty()) return;
    const std::u16string find16 = Utf8ToUnits(find);
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_NEVER_BACKSLASH_C | PCRE2_NO_UTF_CHECK;
    if (!(options & soMatchCase)) flags |= PCRE2_CASELESS;
    auto impl = std::make_unique<TImpl>();
    // The writer's own expression must stand on its own: wrapped for whole words,
    // "a)(b" would otherwise compile as a different expression than the one typed.
    if ((options & soRegex) && (options & soWholeWord)) pcre2_code_free(TImpl::Compile(find16, flags));
    impl->Code = TImpl::Compile(BuildPattern(find16, options), flags);
    // Without JIT (not built for this machine, or out of executable memory) the
    // interpreter runs the same pattern, bounded by the depth and heap limits.
    pcre2_jit_compile(impl->Code, PCRE2_JIT_COMPLETE);
    impl->Data = pcre2_match_data_create_from_pattern(impl->Code, nullptr);
    impl->Context = pcre2_match_context_create(nullptr);
    impl->Stack = pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr);
    if (!impl->Data || !impl->Context || !impl->Stack) Problem("out of memory");
    pcre2_set_match_limit(impl->Context, MatchLimit);
    pcre2_set_depth_limit(impl->Context, DepthLimit);
    pcre2_set_heap_limit(impl->Context, HeapLimitKiB);
    pcre2_jit_stack_assign(impl->Context, nullptr, impl->Stack);
    Impl = std::move(impl);
}

TMsSearchPattern::~TMsSearchPattern() = default;

bool TMsSearchPattern::FindsNothing() const {
    return !Impl;
}

int TMsSearchPattern::GroupCount() const {
    uint32_t count = 0;
    if (Impl) pcre2_pattern_info(Impl->Code, PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

TMsSearchHits TMsSearchPattern::Search(const std::string& text, TMsNode* node, TMsSearchWhere where,
                                       bool snippets) {
    TMsSearchHits hits;
    SearchInto(hits, text, node, where, snippets);
    return hits;
}

void TMsSearchPattern::SearchInto(TMsSearchHits& hits, const std::string& text, TMsNode* node,
                                  TMsSearchWhere where, bool snippets) {
    if (!Impl || text.empty()) return;
    const std::u16string subject = Utf8ToUnits(text);
    const bool unseen = node && !ShownInPane(node, where);
    TTextCursor cursor(text);
    Impl->ForEachMatch(subject, [&](size_t start, size_t end) {
        TMsSearchHit hit;
        hit.Node = node;
        hit.Where = where;
        hit.Unseen = unseen;
        cursor.SeekUnit(start);
        hit.Start = static_cast<int32_t>(cursor.Char() + 1);
        cursor.SeekUnit(end);
        hit.Length = static_cast<int32_t>(cursor.Char() + 1 - hit.Start);
        if (snippets) hit.Snippet = HitSnippet(subject, start, end - start);
        hits.push_back(std::move(hit));
    });
}

// ---- replacements ------------------------------------------------------------------

struct TMsReplacement::TPiece {
    std::string Literal; // UTF-8
    int Group = -1;      // or the group inserted
};

TMsReplacement::TMsReplacement(TMsSearchPattern& pattern, const std::string& replacement) : Pattern(pattern) {
    if (!(pattern.Options() & soRegex)) {
        Pieces.push_back({replacement, -1});
        return;
    }
    const std::u16string t = Utf8ToUnits(replacement);
    const int groups = pattern.GroupCount();
    std::u16string literal;
    auto addGroup = [&](long g) {
        if (g > groups)
            Problem("the replacement refers to group " + std::to_string(g) + ", but the expression has " +
                    (groups == 0   ? std::string("no groups")
                     : groups == 1 ? std::string("only 1 group")
                                   : "only " + std::to_string(groups) + " groups"));
        if (!literal.empty()) Pieces.push_back({UnitsToUtf8(literal), -1});
        literal.clear();
        Pieces.push_back({{}, static_cast<int>(g)});
    };
    for (size_t i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        const char16_t next = i + 1 < t.size() ? t[i + 1] : 0;
        if (c == u'\\' && (next == u'$' || next == u'\\')) {
            literal += next;
            ++i;
        } else if (c == u'$' && next >= u'0' && next <= u'9') {
            addGroup(next - u'0');
            ++i;
        } else if (c == u'$' && next == u'{') {
            size_t j = i + 2;
            long g = 0;
            // Every digit is read; a number past any group there can be stays past it.
            while (j < t.size() && t[j] >= u'0' && t[j] <= u'9')
                g = std::min(g * 10 + (t[j++] - u'0'), 100000L);
            // "${" promises a group number: "${}", "${1" or "${name}" taken as
            // text would put the writer's template into the book unnoticed.
            if (j == i + 2 || j >= t.size() || t[j] != u'}')
                Problem("in the replacement, \"${\" must be followed by a group number and \"}\", as in "
                        "${1}; write \\$ for a dollar sign");
            addGroup(g);
            i = j;
        } else {
            literal += c;
        }
    }
    if (!literal.empty()) Pieces.push_back({UnitsToUtf8(literal), -1});
}

TMsReplacement::~TMsReplacement() = default;

namespace {

template <class TImpl, class TPieces>
void Expand(std::string& out, const TPieces& pieces, const TImpl& impl, const std::u16string& subject) {
    for (const auto& piece : pieces) {
        if (piece.Group < 0)
            out += piece.Literal;
        else
            impl.AppendGroup(out, subject, piece.Group);
    }
}

} // namespace

int TMsReplacement::ReplaceAll(const std::string& text, std::string& newText) {
    newText = text;
    if (Pattern.FindsNothing() || text.empty()) return 0;
    TMsSearchPattern::TImpl& impl = *Pattern.Impl;
    const std::u16string subject = Utf8ToUnits(text);
    TTextCursor cursor(text);
    std::string out;
    size_t copied = 0; // bytes of text already in out
    int count = 0;
    impl.ForEachMatch(subject, [&](size_t start, size_t end) {
        cursor.SeekUnit(start);
        out.append(text, copied, cursor.Byte() - copied);
        Expand(out, Pieces, impl, subject);
        cursor.SeekUnit(end);
        copied = cursor.Byte();
        ++count;
    });
    if (count == 0) return 0;
    out.append(text, copied, std::string::npos);
    newText = std::move(out);
    return count;
}

bool TMsReplacement::ReplaceAt(const std::string& text, int32_t at, std::string& newText) {
    newText = text;
    if (Pattern.FindsNothing() || text.empty() || at < 1) return false;
    TMsSearchPattern::TImpl& impl = *Pattern.Impl;
    const std::u16string subject = Utf8ToUnits(text);
    TTextCursor cursor(text);
    cursor.SeekChar(at - 1);
    if (cursor.Char() != at - 1) return false; // beyond the end
    const size_t p = cursor.Unit();
    // The whole text is the subject, so look-behinds and word boundaries see
    // what comes before p; an empty match at p is never taken, so Replace
    // cannot insert the replacement at the caret again and again.
    if (!impl.Match(subject, p, PCRE2_NOTEMPTY_ATSTART) || impl.Start != p || impl.End <= p) return false;
    std::string out = text.substr(0, cursor.Byte());
    Expand(out, Pieces, impl, subject);
    cursor.SeekUnit(impl.End);
    out.append(text, cursor.Byte(), std::string::npos);
    newText = std::move(out);
    return true;
}

// ---- the engine's operations ---------------------------------------------------------

TMsSearchHits SearchText(const std::string& text, const std::string& find, TMsSearchOptions options,
                         TMsNode* node, TMsSearchWhere where, bool snippets) {
    TMsSearchPattern pattern(find, options);
    return pattern.Search(text, node, where, snippets);
}

namespace {

void SearchNode(TMsSearchPattern& pattern, TMsNode* node, bool snippets, TMsSearchHits& hits) {
    const TMsSearchOptions options = pattern.Options();
    if (options & soTitles) pattern.SearchInto(hits, node->Title(), node, swTitle, snippets);
    pattern.SearchInto(hits, node->Text(), node, swText, snippets);
    if (options & soNotes) pattern.SearchInto(hits, node->Notes(), node, swNotes, snippets);
}

} // namespace

TMsSearchHits SearchNodes(const std::vector<TMsNode*>& nodes, const std::string& find,
                          TMsSearchOptions options, bool snippets) {
    TMsSearchPattern pattern(find, options); // a bad pattern raises before any item is searched
    TMsSearchHits hits;
    for (TMsNode* node : nodes)
        SearchNode(pattern, node, snippets, hits);
    return hits;
}

void SearchNodesEach(const std::vector<TMsNode*>& nodes, const std::string& find, TMsSearchOptions options,
                     bool snippets, const std::function<void(const TMsSearchHits&)>& onNode) {
    TMsSearchPattern pattern(find, options);
    TMsSearchHits hits;
    for (TMsNode* node : nodes) {
        hits.clear();
        SearchNode(pattern, node, snippets, hits);
        if (!hits.empty()) onNode(hits);
    }
}

std::string ReplaceAllInText(const std::string& text, const std::string& find, const std::string& replacement,
                             TMsSearchOptions options, int& count) {
    TMsSearchPattern pattern(find, options);
    TMsReplacement r(pattern, replacement);
    std::string result;
    count = r.ReplaceAll(text, result);
    return result;
}

std::string ReplaceOneAt(const std::string& text, const std::string& find, const std::string& replacement,
                         TMsSearchOptions options, int32_t at, bool& done) {
    TMsSearchPattern pattern(find, options);
    TMsReplacement r(pattern, replacement);
    std::string result;
    done = r.ReplaceAt(text, at, result);
    return result;
}

void CheckReplacement(const std::string& find, const std::string& replacement, TMsSearchOptions options) {
    TMsSearchPattern pattern(find, options);
    TMsReplacement check(pattern, replacement);
}

std::string HitSnippet(const std::u16string& text, size_t pos, size_t len) {
    constexpr size_t Context = 40;
    size_t from = pos >= Context ? pos - Context : 0;
    size_t to = std::min(pos + len + Context, text.size());
    if (from > 0 && IsLowSurrogate(text[from])) --from;
    if (to < text.size() && to > 0 && IsHighSurrogate(text[to - 1])) ++to;
    std::string snippet = from > 0 ? "\xE2\x80\xA6" : "";
    const size_t head = snippet.size();
    snippet += UnitsToUtf8(text.data() + from, to - from);
    // A line feed is one byte in UTF-8 and never part of another character.
    std::replace(snippet.begin() + static_cast<std::ptrdiff_t>(head), snippet.end(), '\n', ' ');
    if (to < text.size()) snippet += "\xE2\x80\xA6";
    return snippet;
}

} // namespace aq
