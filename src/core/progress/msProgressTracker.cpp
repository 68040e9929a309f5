#include "msProgressTracker.h"

#include "lifecycle/msWordCounts.h"
#include "model/msPaths.h"
#include "model/msSafeFile.h"

namespace aq {

namespace {

std::string ProgressPath(const TMsProject& book) {
    return book.Folder() + "/" + ProgressFileName;
}

} // namespace

TProgressTracker::TProgressTracker(TMsProject& book, TWordTally& tally, std::function<bool()> belowZero)
    : Book(book), Tally(tally), BelowZero(std::move(belowZero)) {
    Book.SetCompanion(this);
    Tally.SetDayWatcher(this);
}

TProgressTracker::~TProgressTracker() {
    Book.SetCompanion(nullptr);
    Tally.SetDayWatcher(nullptr);
}

void TProgressTracker::Forget() {
    Record = {};
    Owned = {};
    ConflictCopies.clear();
    Unusable = Damaged = false;
    Disk = {};
}

void TProgressTracker::BookCleared() {
    Forget();
}

void TProgressTracker::BookLoaded(std::vector<std::string>& warnings) {
    Forget();
    TProgressRead read = ReadProgressFolder(Book.Folder(), warnings);
    Record = std::move(read.History);
    ConflictCopies = std::move(read.Merged);
    Unusable = read.Unusable;
    Damaged = read.Damaged;
    Disk = StampOf(ProgressPath(Book));
    // The book's own baseline wrote its day's line before; it carries on from it.
    Tally.Recount();
    Claim(Book.Day(), TodayWords());
}

int64_t TProgressTracker::TodayWords() {
    return TodayWordCount(Tally.ManuscriptWords(), Book.DayWords(), BelowZero());
}

bool TProgressTracker::Claim(const std::string& day, int64_t todayWords) {
    if (!Owned.Day.empty() && Owned.Day == day && Owned.Baseline == Book.DayWords()) return true;
    const QDate date = ParseDayKey(day);
    if (date.isNull() || (!Record.Days.empty() && date < Record.Newest())) return false;
    const auto line = Record.Days.find(date);
    Owned = {day, Book.DayWords(), line == Record.Days.end() ? 0 : line->second.Words - todayWords};
    return true;
}

const std::string* TProgressTracker::LineDay(int64_t todayWords) {
    if (Unusable) return nullptr;
    if (Claim(Book.Day(), todayWords)) return &Owned.Day;
    const bool reKeyed = !Owned.Day.empty() && Owned.Baseline == Book.DayWords();
    return reKeyed ? &Owned.Day : nullptr;
}

void TProgressTracker::SetLine(const std::string& day, int64_t todayWords) {
    const QDate date = ParseDayKey(day);
    Record.Days[date] = {date, Owned.Carried + todayWords, Tally.BookWords(), Record.Goals.Daily};
}

TProgressDay TProgressTracker::Today(int64_t todayWords) {
    if (const std::string* day = LineDay(todayWords))
        return {ParseDayKey(*day), Owned.Carried + todayWords, Tally.BookWords(), Goals().Daily};
    return {ParseDayKey(Book.Day()), todayWords, Tally.BookWords(), Goals().Daily};
}

void TProgressTracker::SetGoals(const TProgressGoals& goals) {
    if (goals == Record.Goals) return;
    Record.Goals = goals;
    Book.Changed(true);
}

void TProgressTracker::DayEnding(const std::string&, int64_t words) {
    if (const std::string* day = LineDay(words)) SetLine(*day, words);
}

void TProgressTracker::DayStarted() {
    // Taken on now, so a day already recorded carries on from its line.
    if (!Unusable) Claim(Book.Day(), TodayWords());
}

void TProgressTracker::DayRestarted() {
    // Reset leaves a paste out of today's count: the line follows it from zero.
    if (Owned.Day == Book.Day()) Owned = {Book.Day(), Book.DayWords(), 0};
}

void TProgressTracker::MergeFromDisk(const std::string& path) {
    std::vector<std::string> ignored;
    TProgressRead disk;
    try {
        disk.History = ParseProgress(ReadFileBytes(path), ProgressFileName, ignored);
    } catch (const std::exception&) {
        return; // what cannot be read now is written over with what was read before
    }
    // The owned day's line is this baseline's; every other day keeps the larger count.
    const QDate owned = ParseDayKey(Owned.Day);
    const auto mine = Record.Days.find(owned);
    const TProgressDay kept = mine == Record.Days.end() ? TProgressDay() : mine->second;
    disk.History.Goals = {};
    MergeProgress(Record, disk.History);
    if (mine != Record.Days.end()) Record.Days[owned] = kept;
}

void TProgressTracker::AddWrites(TAtomicWriteBatch& batch) {
    if (Unusable || Book.Folder().empty()) return;
    const std::string path = ProgressPath(Book);
    const int64_t words = TodayWords();
    if (const std::string* day = LineDay(words)) SetLine(*day, words);
    const bool exists = PathExists(path);
    if (Record.Empty() && !exists) return; // a book that never kept progress stays without it
    if (exists && !(StampOf(path) == Disk)) MergeFromDisk(path);
    if (Damaged && exists) CopyIntoTrash(Book.Folder(), ProgressFileName, ReadFileBytes(path));
    Damaged = false;
    batch.Add(path, FormatProgress(Record));
}

void TProgressTracker::Written() {
    if (Unusable || Book.Folder().empty()) return;
    Disk = StampOf(ProgressPath(Book));
    // Their days are in progress.tsv now; read again they would only bring back
    // counts the writer has since lowered.
    for (const std::string& name : ConflictCopies)
        MoveIntoTrash(Book.Folder(), name);
    ConflictCopies.clear();
}

} // namespace aq
