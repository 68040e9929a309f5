// The text tools over part of a book: which items the selected item stands
// for, how places and scopes are named in messages, the speech-mark check of
// every item in scope as rows of a results list, and tidying their spaces.
// Shared by the Text Tools windows and aqtool; no widgets.
#pragma once

#include "jobs/msJobToken.h"

#include "msTextCheck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aq {

class TMsNode;
class TMsProject;

enum TTextCheckKind : int32_t { tcDouble = 0, tcSingle = 1 };

// The items to check or tidy for the selected item: the whole story when it
// is null or the story root, else the item and everything below it. Only
// chapters, scenes and notes are taken; parts, folders, pictures and the roots
// are passed through.
std::vector<TMsNode*> CollectScope(const TMsProject& book, TMsNode* item);
// "the whole book", "chapter “One”", "scene “a”", "note “Bath”" or "“Places”".
std::string ScopeName(const TMsProject& book, const TMsNode* item);
// An item's title, after its chapter's or folder's title and " / ".
std::string ItemPlace(const TMsNode* item);

// One place worth a look. Rows keep the item's id, never the item: the book
// may change while a results list is shown.
struct TTextCheckRow {
    std::string Id;
    std::string Place; // ItemPlace
    TQuoteProblem Problem;
    std::string Snippet; // the paragraph around the problem
    // "Place:  message  —  snippet", as the results list shows it.
    std::string Caption() const;
};
using TTextCheckRows = std::vector<TTextCheckRow>;

// Every problem of every item in scope, in book order.
TTextCheckRows CheckScope(const TMsProject& book, TMsNode* item, TTextCheckKind kind);

// What a check reads of one item, copied out of the book, so that the check
// can run on a worker while the writer goes on typing.
struct TCheckedText {
    std::string Id;
    std::string Place; // ItemPlace
    std::string Text;
};
// The texts of the items in scope (CollectScope), in book order.
std::vector<TCheckedText> ScopeTexts(const TMsProject& book, TMsNode* item);
// Every problem of the texts, in their order; CheckScope over copies. Its time
// grows with the length of the texts and the number of places, not their product.
// With a token, it reports texts done of all and stops (EJobCancelled) between
// texts when asked to.
TTextCheckRows CheckTexts(const std::vector<TCheckedText>& texts, TTextCheckKind kind,
                          TJobToken* token = nullptr);
// "double speech marks (“ ”)" or "single speech marks (‘ ’)".
std::string CheckedMarks(TTextCheckKind kind);
// "3 places worth a look for double speech marks (“ ”) in the whole book." or
// "No problems found with ... in ...".
std::string CheckSummary(size_t rows, TTextCheckKind kind, const std::string& scopeName);

// Tidies the text (not the notes) of every item in scope; the number of
// places changed. Items with nothing to tidy are left untouched.
int TidyScope(TMsProject& book, TMsNode* item, const TTidyOptions& options);

// TidyScope in two steps, so that the tidying runs on copies off the book's
// thread: PlanTidy works out the new texts of ScopeTexts (on any thread; with
// a token it reports progress and stops between texts when asked), ApplyTidy
// writes them on the book's thread. An item that has gone, or whose text is no
// longer the one planned from (the writer typed on meanwhile), is left as it
// is: ApplyTidy gives the places it did change.
struct TTidyChange {
    std::string Id;
    std::string OldText, NewText;
    int Count = 0;
};
std::vector<TTidyChange> PlanTidy(const std::vector<TCheckedText>& texts, const TTidyOptions& options,
                                  TJobToken* token = nullptr);
int ApplyTidy(TMsProject& book, const std::vector<TTidyChange>& plan);
// "Tidied 3 places in chapter “One”." or "There were no spaces to tidy in ...".
std::string TidySummary(int total, const std::string& scopeName);
// How many of n: "1 place", "2 places".
std::string Places(int64_t n);

} // namespace aq
