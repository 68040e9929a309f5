// The rules behind the word counts in the status bar and today's words: the
// writing day, today's figure, and how the numbers are written. Kept apart from
// the window so they can be checked without one.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <string>

namespace aq {

class TMsProject;
class TMsNode;

// The latest hour at which a writing day may start; later settings are clamped.
constexpr int MaxDayStartHour = 6;

// The writing day that `now` belongs to as "yyyy-mm-dd": a day that starts at
// startHour (0..6) still belongs to the day before until then.
std::string WritingDayKey(const QDateTime& now, int startHour);

// Words added today from the manuscript's count and the day's baseline. Both
// come from the book file, so a hostile baseline must not overflow.
int64_t TodayWordCount(int64_t manuscriptWords, int64_t dayWords, bool belowZero);

// "#,##0" with a comma whatever the user's locale; negatives get a hyphen-minus.
std::string GroupedNumber(int64_t value);

// The today label's text for a count.
std::string TodayText(int64_t words);

// Status panel 0 for the shown item (null: none) with its count and the book's.
std::string WordCountsText(const TMsProject& book, const TMsNode* shown, int64_t itemWords,
                           int64_t bookWords);

} // namespace aq
