/*
 * Reads and writes the record of writing days, a tab-separated text file. Its first line can hold
 * "# goal= target= deadline=" words, and each other line holds a date, words, total and goal.
 * ParseProgress builds a date-keyed history with warnings for damaged lines, and FormatProgress
 * writes it back in the same shape. ReadProgressFolder reads the main file, then merges any
 * progress*.tsv conflict copies found beside it. MoveIntoTrash and CopyIntoTrash set files aside
 * under numbered names in the book's trash folder.
 */
#include "msProgressFile.h"

#include "model/msPaths.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <sys/stat.h>

namespace aq {

const char* const ProgressFileName = "progress.tsv";

namespace {

// More warnings than this about one file say nothing more; the rest are counted.
constexpr size_t WarningsShown = 5;
// A record of fifty years of days is a few megabytes at most.
constexpr int64_t LargestFile = 16 * 1024 * 1024;
// A day's words may be negative, down to -LargestWords.
constexpr int64_t LargestWords = 100'000'000;

bool ReadWhole(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    int64_t read = 0;
    const auto [end, error] = std::from_chars(first, last, read);
    // The whole text must be consumed: "12x" and " 12" both fail, because from_chars neither skips
    // spaces nor accepts trailing text.
    if (error != std::errc() || end != last || read < low || read > high) return false;
    value = read;
    return true;
}

std::string Quoted(const std::string& text) {
    // Shortened to 40 characters and cleaned, so a damaged value cannot flood a warning.
    return "\"" + CleanValue(TruncateChars(text, 40)) + "\"";
}

// Shows the first five warnings about a file and counts the rest; the destructor adds one summary
// line. Example: 8 damaged lines give 5 messages and then "Skipped 3 more damaged lines of ...".
class TWarnings {
public:
    TWarnings(const std::string& fileName, std::vector<std::string>& out) : File(fileName), Out(out) {}
    ~TWarnings() {
        if (Hidden > 0)
            Out.push_back("Skipped " + std::to_string(Hidden) + " more damaged " +
                          (Hidden == 1 ? "line" : "lines") + " of " + File);
    }
    void Add(const std::string& text) {
        Any = true;
        if (Shown < WarningsShown) {
            Out.push_back(text);
            ++Shown;
        } else {
            ++Hidden;
        }
    }
    void Line(size_t number, const std::string& why) {
        Add("Skipped line " + std::to_string(number) + " of " + File + ": " + why);
    }
    // A reference to the caller's name, so the object must not outlive it.
    const std::string& File;
    bool Any = false;

private:
    std::vector<std::string>& Out;
    size_t Shown = 0;
    size_t Hidden = 0;
};

void ReadHeader(const std::string& line, TProgressGoals& goals, TWarnings& warnings) {
    // substr(1) drops the '#'; the rest is split into space-separated key=value words.
    for (const std::string& raw : SplitAt(line.substr(1), ' ')) {
        const std::string word = Trim(raw);
        const auto equals = word.find('=');
        if (word.empty() || equals == std::string::npos) continue;
        const std::string key = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        int64_t number = 0;
        if (key == "goal") {
            // A value that is out of range or not a number leaves the goal as it was, and only
            // warns.
            if (ReadWhole(value, 0, MaxDailyGoal, number))
                goals.Daily = int32_t(number);
            else
                warnings.Add("The daily goal " + Quoted(value) + " in " + warnings.File +
                             " is not a number of words; it is left unset");
        } else if (key == "target") {
            if (ReadWhole(value, 0, MaxTarget, number))
                goals.Target = number;
            else
                warnings.Add("The target " + Quoted(value) + " in " + warnings.File +
                             " is not a number of words; it is left unset");
        } else if (key == "deadline") {
            // An unreadable deadline is still stored, as a null date.
            goals.Deadline = ParseDayKey(value);
            if (goals.Deadline.isNull())
                warnings.Add("The deadline " + Quoted(value) + " in " + warnings.File +
                             " is not a date; it is left unset");
        }
        // Other words are for later versions; they are passed over.
    }
}

bool ReadDay(const std::string& line, TProgressDay& day, std::string& why) {
    const std::vector<std::string> fields = SplitAt(line, '\t');
    if (fields.size() != 4) {
        why = "it is not a date, words, total and goal separated by tabs";
        return false;
    }
    day.Date = ParseDayKey(fields[0]);
    int64_t goal = 0;
    // The checks run in field order, and the first failure names the reason.
    if (day.Date.isNull())
        why = Quoted(fields[0]) + " is not a date";
    else if (!ReadWhole(fields[1], -LargestWords, LargestWords, day.Words))
        why = "the words " + Quoted(fields[1]) + " are not a whole number";
    else if (!ReadWhole(fields[2], 0, MaxTarget, day.Total))
        why = "the total " + Quoted(fields[2]) + " is not a whole number";
    else if (!ReadWhole(fields[3], 0, MaxDailyGoal, goal))
        why = "the goal " + Quoted(fields[3]) + " is not a whole number";
    else {
        day.Goal = int32_t(goal);
        return true;
    }
    return false;
}

void MergeDay(std::map<QDate, TProgressDay>& days, const TProgressDay& day) {
    // emplace keeps an existing day, which is replaced only by a day with strictly more words.
    // Example: two lines for one date with 300 and 450 words keep the 450 line; equal counts keep
    // the first.
    auto [at, added] = days.emplace(day.Date, day);
    if (!added && day.Words > at->second.Words) at->second = day;
}

bool IsConflictCopyName(const std::string& name) {
    const std::string lower = LowerAscii(name);
    // Case is ignored. Example: "Progress (conflict).tsv" qualifies; "PROGRESS.TSV" is exactly 12
    // characters long, so it is excluded like the main file.
    return lower != ProgressFileName && lower.size() > 12 && lower.rfind("progress", 0) == 0 &&
           lower.compare(lower.size() - 4, 4, ".tsv") == 0;
}

// The bytes of a plain file of the book; false when something else is there
// (a link that could lead anywhere, a folder, a file too big to be a record).
bool ReadPlainFile(const std::string& path, std::string& bytes, std::string& why) {
    struct stat st {};
    // lstat is used, so a symbolic link is seen as a link and refused rather than followed; any
    // lstat failure counts as a missing file.
    if (::lstat(path.c_str(), &st) != 0) return true; // missing: empty
    if (!S_ISREG(st.st_mode)) {
        why = "it is not a plain file";
        return false;
    }
    if (st.st_size > LargestFile) {
        why = "it is too large to be a record of writing days";
        return false;
    }
    try {
        bytes = ReadFileBytes(path);
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    return true;
}

// The n-th name tried for a file in the book's trash: the name itself, then
// " 2", " 3"... before its extension.
std::string TrashPath(const std::string& folder, const std::string& name, int n) {
    const std::string ext = ExtractFileExt(name);
    const std::string stem = name.substr(0, name.size() - ext.size());
    // Example: name "progress.tsv" with n 2 gives folder/trash/progress 2.tsv.
    return folder + "/trash/" + stem + (n == 1 ? "" : " " + std::to_string(n)) + ext;
}

} // namespace

QDate ParseDayKey(const std::string& text) {
    int year = 0, month = 0, day = 0;
    // Only the exact yyyy-MM-dd shape passes, with digits in every place.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !ReadDigits(text, 0, 4, year) ||
        !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day))
        return {};
    return QDate(year, month, day); // null when it is no real date
}

std::string DayKeyOf(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

TProgressHistory ParseProgress(const std::string& bytes, const std::string& fileName,
                               std::vector<std::string>& warnings) {
    TProgressHistory history;
    TWarnings found(fileName, warnings);
    // Line endings are normalised first, so a CR never ends up in the last field.
    const std::vector<std::string> lines = SplitAt(NormaliseLineEndings(bytes), '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Blank lines are skipped silently but still count toward line numbers.
        if (Trim(line).empty()) continue;
        if (line[0] == '#') {
            // The first line holds the goals; any later one is a remark.
            if (i == 0) ReadHeader(line, history.Goals, found);
            continue;
        }
        TProgressDay day;
        std::string why;
        if (ReadDay(line, day, why))
            MergeDay(history.Days, day);
        else
            found.Line(i + 1, why);
    }
    return history;
}

std::string GoalsText(const TProgressGoals& goals) {
    std::string text;
    const auto add = [&](const std::string& word) { text += (text.empty() ? "" : " ") + word; };
    // A zero or null goal is left out, so a history with no goals gets a bare "#" header.
    if (goals.Daily > 0) add("goal=" + std::to_string(goals.Daily));
    if (goals.Target > 0) add("target=" + std::to_string(goals.Target));
    if (goals.Deadline.isValid()) add("deadline=" + DayKeyOf(goals.Deadline));
    return text;
}

std::string FormatProgress(const TProgressHistory& history) {
    const std::string goals = GoalsText(history.Goals);
    // The header line is always written, so the first line is always a '#' line.
    std::string text = goals.empty() ? "#\n" : "# " + goals + "\n";
    text.reserve(text.size() + history.Days.size() * 32);
    // The map is ordered by date, so the days are written in chronological order.
    for (const auto& [date, day] : history.Days)
        text += DayKeyOf(date) + "\t" + std::to_string(day.Words) + "\t" + std::to_string(day.Total) + "\t" +
                std::to_string(day.Goal) + "\n";
    return text;
}

void MergeProgress(TProgressHistory& into, const TProgressHistory& other) {
    for (const auto& [date, day] : other.Days)
        MergeDay(into.Days, day);
    // The other history's goals only fill in goals that are still unset; the goals already in into
    // win.
    if (into.Goals.Daily == 0) into.Goals.Daily = other.Goals.Daily;
    if (into.Goals.Target == 0) into.Goals.Target = other.Goals.Target;
    if (into.Goals.Deadline.isNull()) into.Goals.Deadline = other.Goals.Deadline;
}

std::vector<std::string> ProgressConflictCopies(const std::string& bookFolder) {
    std::vector<std::string> names;
    // A folder that cannot be opened yields no copies.
    if (DIR* dir = ::opendir(bookFolder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (IsConflictCopyName(entry->d_name)) names.push_back(entry->d_name);
        ::closedir(dir);
    }
    // Sorting fixes the merge order; since ties keep the earlier day, the main file wins, then the
    // copies in name order.
    std::sort(names.begin(), names.end());
    return names;
}

TProgressRead ReadProgressFolder(const std::string& bookFolder, std::vector<std::string>& warnings) {
    TProgressRead read;
    std::string bytes, why;
    // A main file that cannot be read stops everything, and no copies are merged.
    if (!ReadPlainFile(bookFolder + "/" + ProgressFileName, bytes, why)) {
        warnings.push_back(std::string("The writing progress was not read: ") + ProgressFileName + " " + why +
                           "; it is left as it is");
        read.Unusable = true;
        return read;
    }
    const size_t before = warnings.size();
    read.History = ParseProgress(bytes, ProgressFileName, warnings);
    for (const std::string& name : ProgressConflictCopies(bookFolder)) {
        std::string copy;
        // An unreadable copy is skipped and is not listed in Merged.
        if (!ReadPlainFile(bookFolder + "/" + name, copy, why)) continue; // left where it is
        MergeProgress(read.History, ParseProgress(copy, name, warnings));
        read.Merged.push_back(name);
    }
    // Damaged is set when parsing the main file or any copy added a warning.
    read.Damaged = warnings.size() > before;
    return read;
}

void MoveIntoTrash(const std::string& folder, const std::string& name) {
    try {
        EnsureDir(folder + "/trash");
    } catch (const EFileError&) {
        // If the trash folder cannot be made, the file stays where it is.
        return;
    }
    for (int n = 1; n < 1000; ++n)
        if (MoveNoReplace(folder + "/" + name, TrashPath(folder, name, n)) == 0 || errno != EEXIST) return;
}

void CopyIntoTrash(const std::string& folder, const std::string& name, const std::string& bytes) {
    // Unlike MoveIntoTrash, a trash folder that cannot be made throws to the caller.
    EnsureDir(folder + "/trash");
    for (int n = 1; n < 1000; ++n) {
        const std::string to = TrashPath(folder, name, n);
        // The first name not yet taken is written; when all 999 are taken, nothing is written.
        if (PathExists(to)) continue;
        AtomicWriteString(to, bytes);
        return;
    }
}

} // namespace aq
