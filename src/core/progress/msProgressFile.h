// The writing progress kept beside a book in "progress.tsv": the goals, then
// one line per writing day with the words written, the book's total and the
// daily goal of that day. Reading is forgiving (a damaged line is skipped with
// a warning); two records of the same days merge by date, the larger count kept.
#pragma once

#include <QDate>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace aq {

extern const char* const ProgressFileName; // "progress.tsv"

// The largest values a goal may take; anything larger is a damaged value.
constexpr int32_t MaxDailyGoal = 1'000'000;
constexpr int64_t MaxTarget = 1'000'000'000;

struct TProgressGoals {
    int32_t Daily = 0;  // words a day; 0: none
    int64_t Target = 0; // the book's total words; 0: none
    QDate Deadline;     // null: none

    bool operator==(const TProgressGoals&) const = default;
};

struct TProgressDay {
    QDate Date;
    int64_t Words = 0; // as today's count showed it, so negative after a day of cutting
    int64_t Total = 0; // the book's words at that moment
    int32_t Goal = 0;  // the daily goal in force that day; 0: none

    bool operator==(const TProgressDay&) const = default;
};

struct TProgressHistory {
    TProgressGoals Goals;
    std::map<QDate, TProgressDay> Days;

    bool Empty() const { return Days.empty() && Goals == TProgressGoals(); }
    // The latest day recorded; null without any.
    QDate Newest() const { return Days.empty() ? QDate() : Days.rbegin()->first; }
};

// "yyyy-mm-dd" exactly, a real date; null for anything else.
QDate ParseDayKey(const std::string& text);
std::string DayKeyOf(const QDate& date);

// The file's content. Damaged lines and values are skipped, each with a
// warning naming fileName (a few, then how many more); duplicate dates merge.
TProgressHistory ParseProgress(const std::string& bytes, const std::string& fileName,
                               std::vector<std::string>& warnings);
// The header line, then the days in date order, each line ending in LF.
std::string FormatProgress(const TProgressHistory& history);
// The header alone, as "goal=750 target=150000 deadline=2027-06-30" (absent goals left out).
std::string GoalsText(const TProgressGoals& goals);

// The other record's days join these by date; where both have a day the one
// with more words stays. Goals missing here are taken from the other.
void MergeProgress(TProgressHistory& into, const TProgressHistory& other);

// Copies of progress.tsv that file-syncing services leave at the book's root
// when two machines changed it at once ("progress (conflicted copy).tsv",
// "progress.sync-conflict-....tsv"): names, sorted.
std::vector<std::string> ProgressConflictCopies(const std::string& bookFolder);

// What a book folder holds: progress.tsv with every conflict copy merged in.
struct TProgressRead {
    TProgressHistory History;
    std::vector<std::string> Merged; // the conflict copies read (names)
    // The file is there but could not be read as a plain file of the book: it
    // must not be written over.
    bool Unusable = false;
    bool Damaged = false; // lines or values were skipped
};
TProgressRead ReadProgressFolder(const std::string& bookFolder, std::vector<std::string>& warnings);

// Moves a file of the book's root into its trash under a free name (" 2", " 3"
// before the extension when taken): nothing a record was made from is deleted.
// Best effort, like the sweep of orphans.
void MoveIntoTrash(const std::string& bookFolder, const std::string& name);
// A copy of bytes in the book's trash under a free name of the same kind: a damaged file as it was, before it
// is written without what was lost.
void CopyIntoTrash(const std::string& bookFolder, const std::string& name, const std::string& bytes);

} // namespace aq
