/*
 * Computes the figures and texts behind the status bar's word counts and today's words.
 * WritingDayKey moves the clock back by the start hour before taking the date. TodayWordCount
 * subtracts the day's baseline, and GroupedNumber writes every figure that TodayText and
 * WordCountsText put in their labels.
 */
#include "msWordCounts.h"

#include "model/msProject.h"

#include <algorithm>

namespace aq {

std::string WritingDayKey(const QDateTime& now, int startHour) {
    // With startHour 3, 02:30 on the 5th becomes 23:30 on the 4th, so the key is the 4th. Hours
    // above 6 act as 6 and negative ones as 0.
    const int hours = std::clamp(startHour, 0, MaxDayStartHour);
    return now.addSecs(-qint64(hours) * 3600).date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

int64_t TodayWordCount(int64_t manuscriptWords, int64_t dayWords, bool belowZero) {
    // Both inputs are at most 32-bit in practice; saturate anyway so no input can wrap.
    int64_t words = 0;
    if (__builtin_sub_overflow(manuscriptWords, dayWords, &words))
        words = dayWords > 0 ? INT64_MIN : INT64_MAX;
    // Unless belowZero allows it, a drop below the baseline reads as zero.
    return !belowZero && words < 0 ? 0 : words;
}

std::string GroupedNumber(int64_t value) {
    // The magnitude as unsigned, so the most negative value has one too.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // For 1234567 the seven digits get commas before the second and fifth digits, giving
        // "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string TodayText(int64_t words) {
    // Only plus or minus one is singular; zero reads "0 words".
    if (words == 1 || words == -1) return "Today: " + std::to_string(words) + " word";
    if (words >= 0) return "Today: " + GroupedNumber(words) + " words";
    // A true minus sign (U+2212) reads better than a hyphen beside a large figure.
    const std::string magnitude = GroupedNumber(words).substr(1);
    return "Today: \u2212" + magnitude + " words";
}

namespace {

const char* OutsideLabel(const TMsProject& book, const TMsNode* node) {
    if (node == book.Research()) return "Research Notes";
    if (node == book.Unused()) return "Unused Material";
    switch (node->Kind()) {
    case nkChapter:
        return "Unused chapter";
    case nkScene:
        return "Unused scene";
    case nkPart:
        return "Unused part";
    case nkNote:
        return "Note";
    case nkFolder:
        return "Folder";
    case nkPicture:
        return "Picture";
    default:
        return "Item";
    }
}

} // namespace

std::string WordCountsText(const TMsProject& book, const TMsNode* shown, int64_t itemWords,
                           int64_t bookWords) {
    std::string text;
    // No item or the story root shows the book alone. An item in the book shows item over book,
    // with "Chapter: " for chapters. Anything else is labelled by OutsideLabel with both figures.
    if (!shown || shown == book.Root())
        text = GroupedNumber(bookWords) + " words";
    else if (book.InBook(shown))
        text = std::string(shown->Kind() == nkChapter ? "Chapter: " : "") + GroupedNumber(itemWords) + " / " +
               GroupedNumber(bookWords) + " words";
    else
        text = std::string(OutsideLabel(book, shown)) + ": " + GroupedNumber(itemWords) +
               " words     Book: " + GroupedNumber(bookWords) + " words";
    return "   " + text;
}

} // namespace aq
