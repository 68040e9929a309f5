// Keeps the open book's record of writing days (progress.tsv) in step with
// today's count: each save of the book writes the writing day's line with what
// today's count shows, the book's total and the daily goal, and when the day
// rolls over the ending day's line is settled. The file goes into the save's
// own batch, so it is never written on opening and a save cut short leaves it
// consistent with project.xml.
//
// A day's line belongs to one baseline of today's count. A baseline that comes
// to a day already recorded (the clock put back and forward, the day's start
// hour moved, another machine's days synced in) carries that day's words on
// from where the line stood instead of writing over them; a day older than the
// newest recorded is never written again: a baseline moved onto one by the
// day's start hour keeps writing the day it wrote before.
#pragma once

#include "lifecycle/msWordTally.h"
#include "model/msProject.h"
#include "msProgressFile.h"

#include <functional>

namespace aq {

class TProgressTracker : public IBookCompanion, public IDayWatcher {
public:
    // belowZero: the setting of today's count, read when a figure is taken.
    TProgressTracker(TMsProject& book, TWordTally& tally, std::function<bool()> belowZero);
    ~TProgressTracker() override;
    TProgressTracker(const TProgressTracker&) = delete;
    TProgressTracker& operator=(const TProgressTracker&) = delete;

    const TProgressHistory& History() const { return Record; }
    const TProgressGoals& Goals() const { return Record.Goals; }
    // New goals; the book counts as changed, so the next save keeps them.
    void SetGoals(const TProgressGoals& goals);
    // The writing day as it stands, todayWords being today's count: its line as
    // the next save would write it (a null date without a writing day).
    TProgressDay Today(int64_t todayWords);
    // False when progress.tsv could not be read: it is then never written.
    bool Usable() const { return !Unusable; }

    // IBookCompanion
    void BookLoaded(std::vector<std::string>& warnings) override;
    void BookCleared() override;
    void AddWrites(TAtomicWriteBatch& batch) override;
    void Written() override;
    // IDayWatcher
    void DayEnding(const std::string& day, int64_t words) override;
    void DayStarted() override;
    void DayRestarted() override;

private:
    // Whether the baseline now in the book may write day's line, taking it on
    // when no other has it.
    bool Claim(const std::string& day, int64_t todayWords);
    // The day whose line today's count writes now (null: none): the baseline's
    // own day, or, for a baseline moved back onto a day already past in the
    // record (the start hour changed), the day it wrote before.
    const std::string* LineDay(int64_t todayWords);
    int64_t TodayWords();
    void SetLine(const std::string& day, int64_t todayWords);
    // Days another process wrote into the file since it was read here.
    void MergeFromDisk(const std::string& path);
    void Forget();

    TMsProject& Book;
    TWordTally& Tally;
    std::function<bool()> BelowZero;
    TProgressHistory Record;
    struct TOwned {
        std::string Day;
        int32_t Baseline = 0;
        int64_t Carried = 0; // the day's words from before this baseline
    } Owned;
    std::vector<std::string> ConflictCopies; // merged in, moved to the trash once written
    bool Unusable = false;
    bool Damaged = false; // lines were skipped: the file as it was goes to the trash first
    // The file's fingerprint when last read or written here: another
    // process's write shows as a change of it.
    TFileStamp Disk;
};

} // namespace aq
