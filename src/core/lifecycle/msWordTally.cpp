#include "msWordTally.h"

#include "model/msProject.h"
#include "model/msText.h"
#include "msWordCounts.h"

namespace aq {

namespace {

// Chapters and scenes in the story or in Unused Material: moving a scene out of
// the story must not look like words deleted.
bool CountsForToday(const TMsProject& book, const TMsNode* node, const TMsNode* root) {
    return (node->Kind() == nkChapter || node->Kind() == nkScene) &&
           (root == book.Root() || root == book.Unused());
}

const TMsNode* TopOf(const TMsNode* node) {
    while (node->Parent())
        node = node->Parent();
    return node;
}

} // namespace

TWordTally::TWordTally(TMsProject& book) : Book(book) {
    Observer = Book.AddObserver([this](const TMsChange& change) { Observe(change); });
}

TWordTally::~TWordTally() {
    Book.RemoveObserver(Observer);
}

void TWordTally::Observe(const TMsChange& change) {
    // A structural change may have removed items: their addresses must not be
    // trusted again, so everything is counted afresh when next asked.
    if (change.Structural || Stale) {
        Stale = true;
        Counted.clear();
    } else if (change.Node) {
        TextEdited(change.Node);
    }
}

void TWordTally::SetShown(const TMsNode* node) {
    ShownNode = node;
    Stale = true;
}

void TWordTally::Recount() {
    Counted.clear();
    ItemCount = BookCount = ManuscriptCount = 0;
    Stale = false;
    if (Book.Folder().empty()) return;
    // One pass over the book fills every count and each item's own words. The
    // shown item is recognised by address only: one that has left the book is
    // never read.
    TMsNode* shown = nullptr;
    for (TMsNode* root : {Book.Root(), Book.Research(), Book.Unused()}) {
        ForEachNode(root, [&](TMsNode* node) {
            const int32_t words = CountWords(node->Text());
            Counted[node] = words;
            if (node == ShownNode) shown = node;
            if (root == Book.Root()) BookCount += words;
            if (CountsForToday(Book, node, root)) ManuscriptCount += words;
        });
    }
    if (shown) ForEachNode(shown, [&](TMsNode* node) { ItemCount += Counted[node]; });
}

void TWordTally::EnsureCounted() {
    if (Stale) Recount();
}

void TWordTally::TextEdited(const TMsNode* node) {
    const auto counted = Counted.find(node);
    if (counted == Counted.end()) {
        Stale = true;
        return;
    }
    const int32_t words = CountWords(node->Text());
    const int64_t change = int64_t(words) - counted->second;
    counted->second = words;
    const TMsNode* root = TopOf(node);
    if (root == Book.Root()) BookCount += change;
    if (CountsForToday(Book, node, root)) ManuscriptCount += change;
    for (const TMsNode* up = node; up; up = up->Parent())
        if (up == ShownNode) {
            ItemCount += change;
            break;
        }
}

int64_t TWordTally::ItemWords() {
    EnsureCounted();
    return ItemCount;
}

int64_t TWordTally::BookWords() {
    EnsureCounted();
    return BookCount;
}

int64_t TWordTally::ManuscriptWords() {
    EnsureCounted();
    return ManuscriptCount;
}

std::string TWordTally::StatusText() {
    EnsureCounted();
    return WordCountsText(Book, ShownNode, ItemCount, BookCount);
}

int64_t TWordTally::Today(const std::string& dayKey, bool belowZero) {
    EnsureCounted();
    if (Book.Day() != dayKey) {
        if (Watcher && !Book.Day().empty())
            Watcher->DayEnding(Book.Day(), TodayWordCount(ManuscriptCount, Book.DayWords(), belowZero));
        Book.StartDayQuietly(dayKey, int32_t(ManuscriptCount));
        if (Watcher) Watcher->DayStarted();
    }
    return TodayWordCount(ManuscriptCount, Book.DayWords(), belowZero);
}

void TWordTally::ResetToday(const std::string& dayKey) {
    Recount();
    Book.StartDay(dayKey, int32_t(ManuscriptCount));
    if (Watcher) Watcher->DayRestarted();
}

void TWordTally::DayKeyChanged(const std::string& oldKey, const std::string& newKey) {
    if (!Book.Folder().empty() && Book.Day() == oldKey) Book.StartDay(newKey, Book.DayWords());
}

} // namespace aq
