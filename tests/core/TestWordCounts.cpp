// The rules behind the word counts: which writing day a moment belongs to,
// today's figure with and without counts below zero, how numbers are written,
// and what status panel 0 says for each kind of item.
#include "TestHelpers.h"
#include "lifecycle/msWordCounts.h"
#include "model/msProject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace aq;

namespace {

// Builds a wall-clock moment from calendar parts, with the seconds left at zero.
QDateTime At(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// A moment before the start hour belongs to the day before: with a start hour of 3, 02:30 on 5 May
// gives 2026-05-04, but 03:00 exactly gives 2026-05-05. Other cases cross a year end, and a month
// end where 1 March steps back to 28 February because 2026 is not a leap year. Start hours of 99
// and -4 are expected to give the calendar day itself for these moments.
TEST(WordCountsDay, TheWritingDayStartsAtTheStartHour) {
    struct TCase {
        QDateTime Now;
        int StartHour;
        const char* Day;
    } const cases[] = {
        {At(2026, 5, 5, 2, 30), 3, "2026-05-04"},  {At(2026, 5, 5, 3, 0), 3, "2026-05-05"},
        {At(2026, 5, 5, 0, 0), 0, "2026-05-05"},   {At(2026, 1, 1, 5, 59), 6, "2025-12-31"},
        {At(2026, 3, 1, 0, 30), 1, "2026-02-28"},  {At(2026, 5, 5, 6, 30), 99, "2026-05-05"},
        {At(2026, 5, 5, 0, 30), -4, "2026-05-05"},
    };
    // The message carries the moment and the hour so that a failing case can be told apart.
    for (const TCase& c : cases)
        EXPECT_EQ(WritingDayKey(c.Now, c.StartHour), c.Day)
            << c.Now.toString().toStdString() << " " << c.StartHour;
}

// Today is the manuscript count minus the day's baseline: 1000 - 960 = 40 and 960 - 1000 = -40,
// and a negative result shows only when BelowZero is set, otherwise 0. The extreme rows expect
// exact results past the 32-bit range (0 - INT32_MIN = 2147483648). Where the true difference
// passes the int64 range, they expect it held at the int64 maximum or minimum.
TEST(WordCountsToday, BelowZeroDecidesWhetherDeletionsShow) {
    // These are the int64 limits that the out-of-range rows are expected to stop at.
    constexpr int64_t Big = std::numeric_limits<int64_t>::max(), Small = std::numeric_limits<int64_t>::min();
    struct TCase {
        int64_t Manuscript, DayWords;
        bool BelowZero;
        int64_t Today;
    } const cases[] = {
        {1000, 960, true, 40},
        {960, 1000, true, -40},
        {960, 1000, false, 0},
        // Hostile stored baselines: no wrap-around in either direction.
        {0, std::numeric_limits<int32_t>::min(), true, 2147483648LL},
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), true, 4294967295LL},
        {10, Small, true, Big},
        {-10, Big, true, Small},
        {-10, Big, false, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TodayWordCount(c.Manuscript, c.DayWords, c.BelowZero), c.Today)
            << c.Manuscript << " " << c.DayWords;
}

// The int64 minimum has no positive int64 counterpart, so its row checks grouping at the one value
// whose sign cannot be flipped within the type.
TEST(WordCountsText, NumbersAreGroupedWithCommas) {
    struct TCase {
        int64_t Value;
        const char* Text;
    } const cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GroupedNumber(c.Value), c.Text);
}

// Exactly 1 and -1 take "word", and every other count, 0 included, takes "words". As the table
// expects, -1 keeps the ASCII hyphen, while -40 and -1,234 use the Unicode minus sign U+2212.
TEST(WordCountsText, TodaysLabelWritesOneAndMinusOnePlainly) {
    struct TCase {
        int64_t Words;
        const char* Text;
    } const cases[] = {
        {0, "Today: 0 words"},
        {1, "Today: 1 word"},
        {-1, "Today: -1 word"},
        {2, "Today: 2 words"},
        {1234, "Today: 1,234 words"},
        {-40, "Today: \u221240 words"},
        {-1234, "Today: \u22121,234 words"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TodayText(c.Words), c.Text);
}

// The item and book counts are fixed at 1,200 and 12,345, so each case checks only the wording
// chosen for the kind of item. No item and the root show the book total alone. Scenes, chapters
// and parts show the item over the book. Notes, folders, pictures and everything under Research or
// Unused Material show the item's own count, then the book's separately.
TEST(WordCountsText, StatusPanelNamesWhereTheItemStands) {
    TScratchDir scratch;
    TMsProject book;
    book.SaveAs(scratch.Path() + "/Book.aqproj"); // pictures need a book folder
    // Only this file's path is handed to AddPicture below; its bytes are not an image.
    WriteAll(scratch.Path() + "/map.png", "not really a picture");
    TMsNode* chapter = book.AddChapter("One", -1);
    TMsNode* scene = chapter->AddScene("a", -1);
    TMsNode* part = book.AddPart("Part", -1);
    TMsNode* folder = book.AddNoteFolder("Places", -1, nullptr);
    TMsNode* note = book.AddNote("Bath", -1, folder);
    TMsNode* picture = book.AddPicture("Map", scratch.Path() + "/map.png", -1, folder);
    TMsNode* unusedChapter = book.AddChapter("Spare", -1);
    TMsNode* unusedScene = unusedChapter->AddScene("b", -1);
    // The scene moves with its chapter, so both rows below are labelled as unused.
    book.MoveNode(unusedChapter, book.Unused(), -1);
    struct TCase {
        const TMsNode* Shown;
        const char* Text;
    } const cases[] = {
        {nullptr, "   12,345 words"},
        {book.Root(), "   12,345 words"},
        {scene, "   1,200 / 12,345 words"},
        {chapter, "   Chapter: 1,200 / 12,345 words"},
        {part, "   1,200 / 12,345 words"},
        {note, "   Note: 1,200 words     Book: 12,345 words"},
        {folder, "   Folder: 1,200 words     Book: 12,345 words"},
        {picture, "   Picture: 1,200 words     Book: 12,345 words"},
        {unusedChapter, "   Unused chapter: 1,200 words     Book: 12,345 words"},
        {unusedScene, "   Unused scene: 1,200 words     Book: 12,345 words"},
        {book.Research(), "   Research Notes: 1,200 words     Book: 12,345 words"},
        {book.Unused(), "   Unused Material: 1,200 words     Book: 12,345 words"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(WordCountsText(book, c.Shown, 1200, 12345), c.Text);
}

} // namespace
