/*
 * Builds and reads the snapshot names "<base> yyyy-mm-dd hhnnss[ N].zip", lists one book's
 * snapshots newest first and deletes those the pruning policy drops. ListSnapshots keeps only the
 * names that TryParseSnapshotName accepts, and it sorts them. PruneSnapshots then walks that
 * sorted list, so its "newest this many" and "newest of each day or week" rules depend on that
 * order. All times are local wall-clock seconds with no time zone attached.
 */
#include "msSnapshotPruning.h"

#include "model/msPaths.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace aq {

using namespace std::chrono;

namespace {

// 30 December 1899, where the week numbering of the pruning policy starts (a
// Saturday, so weeks run from Saturday to Friday), is this many days before 1970.
constexpr int64_t DaysFrom1899To1970 = 25569;
// " 2" to " 999": the digits of a snapshot's number within its second.
constexpr size_t MaxSequenceDigits = 3;

// Rounds toward minus infinity for a positive b, so days before 1970 still fall into the right
// week: FloorDiv(-1, 7) is -((1 + 6) / 7) = -1, where plain division would give 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Uses lstat rather than stat, so a symbolic link carrying a snapshot's name is neither listed nor
// pruned.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// ---- times and names --------------------------------------------------------------

TSnapshotTime LocalNow() {
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
    return MakeSnapshotTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min, local.tm_sec);
}

TSnapshotTime MakeSnapshotTime(int year, int month, int day, int hour, int minute, int second) {
    const local_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                          std::chrono::day{static_cast<unsigned>(day)}};
    return date + hours{hour} + minutes{minute} + seconds{second};
}

std::string ProjectBaseName(const std::string& folder) {
    return ChangeFileExt(ExtractFileName(ExcludeTrailingSeparator(folder)), "");
}

std::string SnapshotFileName(const std::string& baseName, TSnapshotTime time) {
    const local_days date = floor<days>(time);
    const year_month_day ymd{date};
    // Seconds since local midnight, 0 to 86399. For 14:05:09 this is 50709, which prints as 14,
    // 05, 09, giving "140509". The stamp is always 17 characters.
    const auto secs = static_cast<int>((time - date).count());
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u %02d%02d%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), secs / 3600,
                  secs / 60 % 60, secs % 60);
    return baseName + " " + stamp + ".zip";
}

bool TryParseSnapshotName(const std::string& fileOrPath, const std::string& baseName, TSnapshotTime& time,
                          int& sequence) {
    time = TSnapshotTime{};
    sequence = 0;
    const std::string name = ExtractFileName(fileOrPath);
    // 22 is the space, the 17-character stamp and ".zip". For base "Novel" the shortest accepted
    // name has 27 characters.
    if (name.size() < baseName.size() + 22) return false;
    // The base must match exactly and in case, and the space after it keeps "Novel" from claiming
    // "Novel2 ..." files.
    if (name.compare(0, baseName.size(), baseName) != 0 || name[baseName.size()] != ' ') return false;
    if (LowerAscii(name.substr(name.size() - 4)) != ".zip") return false;
    const std::string stamp = name.substr(baseName.size() + 1, 17);
    if (stamp[4] != '-' || stamp[7] != '-' || stamp[10] != ' ') return false;
    int year, month, day, hour, minute, second;
    if (!ReadDigits(stamp, 0, 4, year) || !ReadDigits(stamp, 5, 2, month) || !ReadDigits(stamp, 8, 2, day) ||
        !ReadDigits(stamp, 11, 2, hour) || !ReadDigits(stamp, 13, 2, minute) ||
        !ReadDigits(stamp, 15, 2, second))
        return false;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // date.ok() rejects days such as 30 February, and year < 1 rejects "0000".
    if (year < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59) return false;
    // " 2", " 3"... for later snapshots of the same second: a number from 2 on, without leading zeros.
    int number = 1;
    // The text between the stamp and ".zip". For "Novel 2026-03-02 140509 12.zip" (30 characters)
    // it starts at 23 and is 30 - 5 - 22 = 3 long: " 12".
    const std::string suffix = name.substr(baseName.size() + 18, name.size() - baseName.size() - 22);
    if (!suffix.empty()) {
        const size_t digits = suffix.size() - 1;
        // Rejects a bare space, " 1", leading zeros such as " 02", and more than three digits.
        if (suffix[0] != ' ' || digits == 0 || digits > MaxSequenceDigits || suffix[1] == '0' ||
            !ReadDigits(suffix, 1, digits, number) || number < 2)
            return false;
    }
    time = MakeSnapshotTime(year, month, day, hour, minute, second);
    sequence = number;
    return true;
}

bool TryParseSnapshotTime(const std::string& fileOrPath, const std::string& baseName, TSnapshotTime& time) {
    int sequence = 0;
    return TryParseSnapshotName(fileOrPath, baseName, time, sequence);
}

// ---- listing and pruning -------------------------------------------------------------

TMsPrunePolicy DefaultPrunePolicy() {
    return TMsPrunePolicy{
        .RecentHours = 24, .DailyDays = 30, .WeeklyWeeks = 0, .KeepNewest = 10, .MaxKeep = 0};
}

std::vector<std::string> ListSnapshots(const std::string& backupFolder, const std::string& baseName) {
    const std::string folder = ExcludeTrailingSeparator(backupFolder);
    int err = 0;
    const std::vector<std::string> names = SortedFolderNames(folder, err);
    // A missing folder (ENOENT) is not an error; it simply yields no snapshots.
    if (err != 0 && err != ENOENT)
        throw EMsBackup(FileErrorText("Could not read the backup folder " + Quoted(folder), err));
    struct TFound {
        TSnapshotTime Time;
        int Sequence;
        std::string Name;
        // Tuple order; sorted with std::greater, this puts the newest time first, then the higher
        // sequence, then the later name.
        bool operator>(const TFound& other) const {
            return std::tie(Time, Sequence, Name) > std::tie(other.Time, other.Sequence, other.Name);
        }
    };
    std::vector<TFound> found;
    for (const std::string& name : names) {
        TSnapshotTime time;
        int sequence = 0;
        if (TryParseSnapshotName(name, baseName, time, sequence) && IsRegularFile(folder + "/" + name))
            found.push_back({time, sequence, name});
    }
    std::sort(found.begin(), found.end(), std::greater<>());
    std::vector<std::string> paths;
    for (const TFound& f : found)
        paths.push_back(folder + "/" + f.Name);
    return paths;
}

int PruneSnapshots(const std::string& backupFolder, const std::string& baseName, const TMsPrunePolicy& policy,
                   TSnapshotTime now, const std::string& justMade, std::vector<std::string>* problems) {
    std::vector<std::string> snapshots = ListSnapshots(backupFolder, baseName);
    bool newestIsJustMade = false;
    if (!justMade.empty()) {
        const std::string justName = ExtractFileName(justMade);
        auto it = std::find_if(snapshots.begin(), snapshots.end(),
                               [&](const std::string& path) { return ExtractFileName(path) == justName; });
        if (it != snapshots.end()) {
            // Moves the just-made snapshot to the front and leaves the others in their order. It
            // is matched by file name alone, not by full path.
            std::rotate(snapshots.begin(), it, it + 1);
            newestIsJustMade = true;
        }
    }

    std::set<int64_t> keptDays, keptWeeks;
    int kept = 0;
    int deleted = 0;
    for (size_t j = 0; j < snapshots.size(); ++j) {
        const std::string& path = snapshots[j];
        const bool justMadeOne = newestIsJustMade && j == 0;
        TSnapshotTime time;
        // The result is ignored because every path from ListSnapshots has already parsed.
        TryParseSnapshotTime(path, baseName, time);
        // Age in fractional days. It is negative for a snapshot dated in the future, which then
        // passes the recent test.
        const double age = duration<double, days::period>(now - time).count();
        const int64_t day = floor<days>(time).time_since_epoch().count();

        bool keep;
        // The tiers are tried in order. set::insert succeeds only for the first snapshot seen in a
        // day or week, which is the newest there because the list runs newest first. Snapshots
        // kept by the earlier tiers do not mark their day. Adding 25569 counts days from
        // 1899-12-30, so day 0 (1970-01-01) lands in week 3652. WeeklyWeeks 0 sets no age limit.
        if (justMadeOne || static_cast<int64_t>(j) < policy.KeepNewest)
            keep = true;
        else if (age <= policy.RecentHours / 24.0)
            keep = true;
        else if (age <= policy.DailyDays)
            keep = keptDays.insert(day).second;
        else if (policy.WeeklyWeeks == 0 || age <= policy.WeeklyWeeks * 7.0)
            keep = keptWeeks.insert(FloorDiv(day + DaysFrom1899To1970, 7)).second;
        else
            keep = false;
        // The cap counts every snapshot kept so far, including those kept as newest. Only the
        // just-made one is exempt, and it still counts toward kept.
        if (keep && !justMadeOne && policy.MaxKeep > 0 && kept >= policy.MaxKeep) keep = false;

        if (keep) {
            ++kept;
        } else if (::unlink(path.c_str()) == 0) {
            ++deleted;
        } else if (problems) {
            // errno is read at once, before building the message can change it.
            const int err = errno;
            problems->push_back(FileErrorText("Could not delete the old snapshot " + Quoted(path), err));
        }
    }
    return deleted;
}

} // namespace aq
