// The running word counts of the open book: the shown item's words, the
// story's, and the manuscript's (which today's words compare with the day's
// baseline). It follows the book's change notifications: a text edit adjusts
// the counts by that item's change alone; a change of the book's shape makes
// the next question recount the whole book once.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace aq {

class TMsNode;
class TMsProject;
struct TMsChange;

// Told when today's baseline moves, so a record of the days can follow today's count.
class IDayWatcher {
public:
    virtual ~IDayWatcher() = default;
    // A new writing day is about to start: `words` is what today's count showed
    // for `day`, the day that is ending.
    virtual void DayEnding(const std::string& day, int64_t words) = 0;
    // The new writing day's baseline is in the book.
    virtual void DayStarted() = 0;
    // The writer's Reset started today's count again from the manuscript as it is.
    virtual void DayRestarted() = 0;
};

class TWordTally {
public:
    explicit TWordTally(TMsProject& book);
    ~TWordTally();
    TWordTally(const TWordTally&) = delete;
    TWordTally& operator=(const TWordTally&) = delete;

    // The item whose words ItemWords gives (it and everything below it); null: none.
    void SetShown(const TMsNode* node);
    const TMsNode* Shown() const { return ShownNode; }
    // Counts everything afresh (after loading, saving, and once a minute).
    void Recount();

    int64_t ItemWords();
    int64_t BookWords();
    int64_t ManuscriptWords();
    // Status panel 0 for the shown item.
    std::string StatusText();

    // Today's words for the writing day `dayKey`. A book whose baseline belongs
    // to another day starts the day from its count now; that baseline is kept
    // quietly (saved with the next change), so looking never changes the book.
    int64_t Today(const std::string& dayKey, bool belowZero);
    // The writer's Reset: today starts again from the manuscript as it is now.
    void ResetToday(const std::string& dayKey);
    // The day's start hour moved: a baseline of the old day key is re-keyed to
    // the new one, keeping its words.
    void DayKeyChanged(const std::string& oldKey, const std::string& newKey);
    // The one watcher of the day's baseline (null: none).
    void SetDayWatcher(IDayWatcher* watcher) { Watcher = watcher; }

private:
    void Observe(const TMsChange& change);
    void TextEdited(const TMsNode* node);
    void EnsureCounted();

    TMsProject& Book;
    int Observer = 0;
    IDayWatcher* Watcher = nullptr;
    const TMsNode* ShownNode = nullptr;
    bool Stale = true;
    int64_t ItemCount = 0;
    int64_t BookCount = 0;
    int64_t ManuscriptCount = 0;
    std::unordered_map<const TMsNode*, int32_t> Counted; // each item's own words at the last count
};

} // namespace aq
