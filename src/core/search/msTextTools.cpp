/*
 * Turns a selected item into the chapters, scenes and notes it stands for, copies their ids,
 * places and texts, and runs the speech-mark check or the space tidy over those copies. CheckTexts
 * decodes each text once and makes paragraph extracts only for texts that have problems. Tidying
 * runs in two stages: PlanTidy computes new texts from the copies, and ApplyTidy finds nodes by id
 * and writes only where the text still matches the one planned from. The summary helpers build the
 * messages for a scope.
 */
#include "msTextTools.h"
#include "model/msUtf8.h"

#include "model/msProject.h"

#include <QString>
#include <unordered_map>

namespace aq {

namespace {

// The longest extract, in characters, that each result row shows.
constexpr int SnippetLength = 60;

// A null item counts as the story root, so callers may pass no selection.
bool IsStoryRoot(const TMsProject& book, const TMsNode* item) {
    return !item || item == book.Root();
}

// Pre-order depth-first walk, so the list follows book order. Children of nodes that are not
// taken, such as parts and folders, are still visited.
void AddScopeTree(TMsNode* node, std::vector<TMsNode*>& list) {
    const TMsNodeKind kind = node->Kind();
    if (kind == nkChapter || kind == nkScene || kind == nkNote) list.push_back(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        AddScopeTree(node->GetChild(i), list);
}

std::string InCurlyQuotes(const std::string& title) {
    return "“" + title + "”";
}

} // namespace

std::vector<TMsNode*> CollectScope(const TMsProject& book, TMsNode* item) {
    std::vector<TMsNode*> list;
    // IsStoryRoot rules out a null item before it is dereferenced.
    AddScopeTree(IsStoryRoot(book, item) ? book.Root() : item, list);
    return list;
}

std::string ScopeName(const TMsProject& book, const TMsNode* item) {
    if (IsStoryRoot(book, item)) return "the whole book";
    switch (item->Kind()) {
    case nkChapter:
        return "chapter " + InCurlyQuotes(item->Title());
    case nkScene:
        return "scene " + InCurlyQuotes(item->Title());
    case nkNote:
        return "note " + InCurlyQuotes(item->Title());
    default:
        return InCurlyQuotes(item->Title());
    }
}

std::string ItemPlace(const TMsNode* item) {
    const TMsNode* parent = item->Parent();
    // Only a chapter or folder parent adds a prefix: a scene "a" in chapter "One" gives "One / a",
    // while a chapter under a part gives just its own title.
    if (parent && (parent->Kind() == nkChapter || parent->Kind() == nkFolder))
        return parent->Title() + " / " + item->Title();
    return item->Title();
}

std::string TTextCheckRow::Caption() const {
    return Place + ":  " + Problem.Message + "  —  " + Snippet;
}

std::vector<TCheckedText> ScopeTexts(const TMsProject& book, TMsNode* item) {
    std::vector<TCheckedText> texts;
    for (const TMsNode* node : CollectScope(book, item))
        texts.push_back({node->Id(), ItemPlace(node), node->Text()});
    return texts;
}

TTextCheckRows CheckTexts(const std::vector<TCheckedText>& texts, TTextCheckKind kind, TJobToken* token) {
    TTextCheckRows rows;
    for (size_t i = 0; i < texts.size(); ++i) {
        const TCheckedText& item = texts[i];
        if (token) {
            // Called before each text, so cancelling stops between texts; Report gets the texts
            // finished so far, starting at 0 of n.
            token->CheckCancel();
            token->Report(int64_t(i), int64_t(texts.size()));
        }
        // Decoded once for the check and every extract of it.
        const QString text = ToQString(item.Text);
        TQuoteProblems problems = CheckQuotes(QStringView(text), kind == tcSingle);
        if (problems.empty()) continue;
        // The extractor keeps a view into text, which lives only for this iteration, so it must
        // not be kept beyond the loop body.
        TParagraphSnippets snippets(text, SnippetLength);
        rows.reserve(rows.size() + problems.size());
        for (TQuoteProblem& problem : problems) {
            std::string snippet = snippets.At(problem.Start);
            // The problem is moved only after At has read its Start.
            rows.push_back({item.Id, item.Place, std::move(problem), std::move(snippet)});
        }
    }
    return rows;
}

TTextCheckRows CheckScope(const TMsProject& book, TMsNode* item, TTextCheckKind kind) {
    return CheckTexts(ScopeTexts(book, item), kind);
}

std::string CheckedMarks(TTextCheckKind kind) {
    return kind == tcSingle ? "single speech marks (‘ ’)" : "double speech marks (“ ”)";
}

// Only exactly 1 is singular: 0 gives "0 places".
std::string Places(int64_t n) {
    return std::to_string(n) + (n == 1 ? " place" : " places");
}

std::string CheckSummary(size_t rows, TTextCheckKind kind, const std::string& scopeName) {
    if (rows == 0) return "No problems found with " + CheckedMarks(kind) + " in " + scopeName + ".";
    return Places(int64_t(rows)) + " worth a look for " + CheckedMarks(kind) + " in " + scopeName + ".";
}

int TidyScope(TMsProject& book, TMsNode* item, const TTidyOptions& options) {
    return ApplyTidy(book, PlanTidy(ScopeTexts(book, item), options));
}

std::vector<TTidyChange> PlanTidy(const std::vector<TCheckedText>& texts, const TTidyOptions& options,
                                  TJobToken* token) {
    std::vector<TTidyChange> plan;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (token) {
            token->CheckCancel();
            token->Report(int64_t(i), int64_t(texts.size()));
        }
        // Count starts at 0 and TidySpaces fills it, so only texts with at least one fix join the
        // plan.
        TTidyChange change{texts[i].Id, texts[i].Text, {}, 0};
        change.NewText = TidySpaces(change.OldText, options, change.Count);
        if (change.Count > 0) plan.push_back(std::move(change));
    }
    return plan;
}

int ApplyTidy(TMsProject& book, const std::vector<TTidyChange>& plan) {
    std::unordered_map<std::string, TMsNode*> byId;
    // Nodes from the research and unused trees can be found too. On a repeated id, emplace keeps
    // the first node seen.
    for (TMsNode* root : {book.Root(), book.Research(), book.Unused()})
        ForEachNode(root, [&byId](TMsNode* node) { byId.emplace(node->Id(), node); });
    int total = 0;
    for (const TTidyChange& change : plan) {
        const auto found = byId.find(change.Id);
        TMsNode* node = found == byId.end() ? nullptr : found->second;
        // Skips nodes that have been removed or whose text changed after planning, so newer typing
        // is never overwritten; their counts stay out of the total.
        if (!node || node->Text() != change.OldText) continue;
        node->SetText(change.NewText);
        total += change.Count;
    }
    return total;
}

std::string TidySummary(int total, const std::string& scopeName) {
    if (total == 0) return "There were no spaces to tidy in " + scopeName + ".";
    return "Tidied " + Places(total) + " in " + scopeName + ".";
}

} // namespace aq
