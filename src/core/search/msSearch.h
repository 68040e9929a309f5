// The search engine: finds a text in the items of a book and replaces it, on
// the stored texts (markup characters are characters like any other).
//
// Every search goes through PCRE2 (the 16-bit library, JIT-compiled, Unicode
// properties on): a literal find text is first turned into an expression one
// character at a time, so that straight and curly quotes match each other and
// whole words work the same way for literals and expressions. Matching runs
// under match, depth and heap limits: a pattern that would run away raises
// EMsSearch ("Search pattern problem: match limit exceeded") instead of
// freezing the window or passing for "no match", and nothing is changed.
//
// Positions in hits are 1-based code points in the item's text, as the editor
// counts them. No GUI calls: Replace All across a book runs on a worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace aq {

class TMsNode;
class TMsProject;

enum TMsSearchOption : uint32_t {
    soRegex = 1,     // the find text is a regular expression
    soMatchCase = 2, // case-sensitive
    soWholeWord = 4, // the match begins and ends at word boundaries
    soNotes = 8,     // also each item's notes
    soTitles = 16,   // also each item's title
};
using TMsSearchOptions = uint32_t; // a set of TMsSearchOption bits

enum TMsSearchWhere : int32_t {
    swText = 0,
    swNotes = 1,
    swTitle = 2,
};

struct TMsSearchHit {
    TMsNode* Node = nullptr; // not owned; valid only until the book's structure changes
    TMsSearchWhere Where = swText;
    int32_t Start = 0;   // 1-based code point of the first character matched
    int32_t Length = 0;  // code points matched, at least 1
    std::string Snippet; // the match with some context; only when asked for
    // No pane shows this text: the own text of a chapter, part, folder, picture
    // or root (a combined view shows only the items inside), or the notes of a
    // note, a part or the story root. The window says so instead of marking it.
    bool Unseen = false;
};
using TMsSearchHits = std::vector<TMsSearchHit>;

// A pattern the engine refuses, or a limit hit while matching.
class EMsSearch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every item in book order, as a search of the whole book takes them: each
// item of the Story followed by everything below it, then Research Notes and
// Unused Material with theirs. The story root itself is left out.
std::vector<TMsNode*> BookOrder(const TMsProject& project);

// Whether a pane shows this text of a node of this kind (see TMsSearchHit::Unseen).
bool ShownInPane(const TMsNode* node, TMsSearchWhere where);

// The expression searched for, in UTF-16. A literal is built one character at
// a time: metacharacters escaped, quotes folded into classes of their straight
// and curly forms. Whole words wrap it as (?<!W)(?:P)(?!W), where W is a word
// character or a combining mark (a mark belongs to the letter before it).
std::u16string BuildPattern(const std::u16string& find, TMsSearchOptions options);

// A compiled find text. Compiling checks the expression on its own before any
// wrapping, so "a)(b" is refused even where "(?:a)(b)" would compile. An empty
// find text compiles to a pattern that finds nothing. Not shared between
// threads: one object per thread.
class TMsSearchPattern {
public:
    TMsSearchPattern(const std::string& find, TMsSearchOptions options);
    ~TMsSearchPattern();
    TMsSearchPattern(const TMsSearchPattern&) = delete;
    TMsSearchPattern& operator=(const TMsSearchPattern&) = delete;

    bool FindsNothing() const;
    TMsSearchOptions Options() const { return SearchOptions; }
    // Capturing groups in the expression (0 for a literal).
    int GroupCount() const;

    // Every non-empty match in order, labelled with node and where; snippets are
    // built only when asked for.
    TMsSearchHits Search(const std::string& text, TMsNode* node, TMsSearchWhere where, bool snippets = false);
    // The same, appended to hits.
    void SearchInto(TMsSearchHits& hits, const std::string& text, TMsNode* node, TMsSearchWhere where,
                    bool snippets = false);

private:
    friend class TMsReplacement;
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
    TMsSearchOptions SearchOptions;
};

// A replacement text made ready for one pattern. With an expression it is a
// template: $0-$9 and ${n} insert captured groups (an unset group inserts
// nothing), \$ is a dollar sign and \\ a backslash; any other $ or \ is itself.
// A group the expression does not have, and a "${" that does not open ${n},
// are refused here, before any text is changed, so a Replace All never fails
// half way. Literal finds insert the
// replacement as typed.
class TMsReplacement {
public:
    TMsReplacement(TMsSearchPattern& pattern, const std::string& replacement);
    ~TMsReplacement();

    // Replaces every non-empty match; the number replaced. newText is the result,
    // or a copy of text, byte for byte, when nothing was replaced.
    int ReplaceAll(const std::string& text, std::string& newText);
    // Replaces the non-empty match that starts exactly at the code point `at`
    // (1-based); an empty match there is never taken. False when there is none.
    bool ReplaceAt(const std::string& text, int32_t at, std::string& newText);

private:
    struct TPiece;
    TMsSearchPattern& Pattern;
    std::vector<TPiece> Pieces;
};

// ---- the engine's operations, compiling afresh on each call ----------------------

TMsSearchHits SearchText(const std::string& text, const std::string& find, TMsSearchOptions options,
                         TMsNode* node, TMsSearchWhere where, bool snippets = false);
// All hits in the nodes, grouped by node in list order; within a node title,
// then text, then notes, each in position order. A bad pattern raises before
// any item is searched.
TMsSearchHits SearchNodes(const std::vector<TMsNode*>& nodes, const std::string& find,
                          TMsSearchOptions options, bool snippets = false);
// The same hits, handed over one node at a time (none for a node without any),
// so that a caller printing tens of thousands of them never holds them all.
void SearchNodesEach(const std::vector<TMsNode*>& nodes, const std::string& find, TMsSearchOptions options,
                     bool snippets, const std::function<void(const TMsSearchHits&)>& onNode);
// The new text and the number of places replaced.
std::string ReplaceAllInText(const std::string& text, const std::string& find, const std::string& replacement,
                             TMsSearchOptions options, int& count);
// The new text; done tells whether the match at `at` was replaced.
std::string ReplaceOneAt(const std::string& text, const std::string& find, const std::string& replacement,
                         TMsSearchOptions options, int32_t at, bool& done);

// Raises EMsSearch for a find text that does not compile or a replacement the
// template rules refuse, without searching anything: a window asks this before
// it asks the writer to confirm a replacement.
void CheckReplacement(const std::string& find, const std::string& replacement, TMsSearchOptions options);

// The match at unit `pos` (0-based) of `len` units with up to 40 UTF-16 units
// of context each side, line feeds shown as spaces, "…" where it was cut; a
// cut never splits a surrogate pair.
std::string HitSnippet(const std::u16string& text, size_t pos, size_t len);

} // namespace aq
