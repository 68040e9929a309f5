/*
 * Recognises sync tools' conflict copies of a book's files by their names and finds them on disk.
 * Each tool's regular expression has a {stem} placeholder. The table is compiled once per original
 * stem and cached per thread. ParseConflictName removes any trash sweep stamp and takes the first
 * row that matches, giving the original name, the tool and an ISO date. The finders list the
 * regular files of the book's folders in name order. Trash copies already offered are kept in a
 * list file, read before an offer and appended to after it.
 */
#include "msConflictCopies.h"

#include "model/msPaths.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <QRegularExpression>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace aq {

// Matches an item id as five dash-separated groups of lowercase hex digits (8-4-4-4-12). It is
// spliced in as a regex fragment in place of {stem}, not taken as a literal name.
const char* const ItemStem = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}";

// Each tool's own words, with a name it really writes (the id is one of ours).
// "{stem}" stands for the original's name without its extension.
const std::vector<TConflictPattern>& ConflictPatterns() {
    // ParseConflictName keeps the first row that matches, so a name that two rows could both match
    // is given the tool of the earlier row.
    static const std::vector<TConflictPattern> patterns = {
        {"Dropbox",
         R"(^(?<stem>{stem}) \((?:[^()]*'s )?conflicted copy(?: (?<date>\d{4}-\d{2}-\d{2}))?(?: \(\d+\))?\)(?<ext>\.[A-Za-z0-9]+)$)",
         "0f8b2c1e-5a3d-4e6f-9b7a-2c4d6e8f0a1b (Anne's conflicted copy 2026-12-14).txt"},
        {"Nextcloud",
         R"(^(?<stem>{stem}) \(conflicted copy (?<date>\d{4}-\d{2}-\d{2}) \d{6}\)(?<ext>\.[A-Za-z0-9]+)$)",
         "0f8b2c1e-5a3d-4e6f-9b7a-2c4d6e8f0a1b (conflicted copy 2026-12-14 101112).txt"},
        {"ownCloud", R"(^(?<stem>{stem})_conflict-(?<date>\d{8})-\d{6}(?<ext>\.[A-Za-z0-9]+)$)",
         "0f8b2c1e-5a3d-4e6f-9b7a-2c4d6e8f0a1b_conflict-20261214-101112.txt"},
        {"Syncthing",
         R"(^(?<stem>{stem})\.sync-conflict-(?<date>\d{8})-\d{6}-[A-Z0-9]{7}(?<ext>\.[A-Za-z0-9]+)$)",
         "0f8b2c1e-5a3d-4e6f-9b7a-2c4d6e8f0a1b.sync-conflict-20261214-101112-ABCDEF7.txt"},
        {"Seafile",
         R"(^(?<stem>{stem}) \(SFConflict [^()]+ (?<date>\d{4}-\d{2}-\d{2})-\d{2}-\d{2}-\d{2}\)(?<ext>\.[A-Za-z0-9]+)$)",
         "0f8b2c1e-5a3d-4e6f-9b7a-2c4d6e8f0a1b (SFConflict anne@example.com 2026-12-14-10-11-12).txt"},
        {"OneDrive", R"(^(?<stem>{stem})-[A-Za-z0-9][A-Za-z0-9-]{0,62}(?<ext>\.[A-Za-z0-9]+)$)",
         "0f8b2c1e-5a3d-4e6f-9b7a-2c4d6e8f0a1b-DESKTOP-4H2K9QF.txt"},
        {"iCloud Drive", R"(^(?<stem>{stem}) (?:[2-9]|[1-9][0-9])(?<ext>\.[A-Za-z0-9]+)$)",
         "0f8b2c1e-5a3d-4e6f-9b7a-2c4d6e8f0a1b 2.txt"},
    };
    return patterns;
}

namespace {

struct TCompiled {
    const TConflictPattern* Row;
    QRegularExpression Expression;
};

// The table's patterns for one original stem, compiled once per stem.
const std::vector<TCompiled>& CompiledFor(const std::string& stem) {
    // The cache is keyed by stem and searched linearly. Being thread_local, it needs no locking.
    static thread_local std::vector<std::pair<std::string, std::vector<TCompiled>>> cache;
    for (const auto& [known, compiled] : cache)
        if (known == stem) return compiled;
    std::vector<TCompiled> compiled;
    for (const TConflictPattern& row : ConflictPatterns()) {
        QString pattern = QString::fromUtf8(row.Pattern);
        // The stem goes in as it is, so it acts as part of the pattern: ItemStem matches any id,
        // while "project" matches only that word.
        pattern.replace("{stem}", QString::fromStdString(stem));
        compiled.push_back({&row, QRegularExpression(pattern)});
    }
    cache.emplace_back(stem, std::move(compiled));
    return cache.back().second;
}

// The sweep of orphans adds "-yyyyMMdd-hhmmsszzz" (and "-2", "-3"...) before
// the extension of a name already in the trash.
QString WithoutTrashStamp(const QString& name) {
    // For example, "x-20261214-101112123-2.txt" gives "x.txt": eight date digits, nine time
    // digits, an optional "-n" counter, then the kept extension. A name without the stamp comes
    // back unchanged.
    static const QRegularExpression stamp(R"(^(.*)-\d{8}-\d{9}(?:-\d+)?(\.[A-Za-z0-9]+)$)");
    const QRegularExpressionMatch m = stamp.match(name);
    return m.hasMatch() ? m.captured(1) + m.captured(2) : name;
}

std::string IsoDate(const QString& date) {
    // Eight digits become "2026-12-14" from "20261214". Dashed dates, and the empty capture of a
    // dateless match, pass through unchanged.
    if (date.size() == 8) return (date.left(4) + "-" + date.mid(4, 2) + "-" + date.mid(6, 2)).toStdString();
    return date.toStdString();
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            struct stat st {};
            // Dot files, entries lstat cannot read, and anything not a regular file are skipped.
            // Links are skipped too, since lstat does not follow them. A folder that cannot be
            // opened gives an empty list.
            if (name.empty() || name[0] == '.' || ::lstat((folder + "/" + name).c_str(), &st) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
            names.push_back(name);
        }
        ::closedir(dir);
    }
    // Sorting gives callers the name order that readdir does not.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool ParseConflictName(const std::string& name, const std::string& originalStem, TConflictName& parsed,
                       bool inTrash) {
    // Cleared first, so a false result leaves no fields from an earlier call.
    parsed = {};
    QString text = QString::fromStdString(name);
    if (inTrash) text = WithoutTrashStamp(text);
    for (const TCompiled& c : CompiledFor(originalStem)) {
        const QRegularExpressionMatch m = c.Expression.match(text);
        if (!m.hasMatch()) continue;
        parsed.Original = (m.captured("stem") + m.captured("ext")).toStdString();
        parsed.Tool = c.Row->Tool;
        parsed.Date = IsoDate(m.captured("date"));
        return true;
    }
    return false;
}

bool IsItemConflictCopy(const std::string& name) {
    TConflictName parsed;
    return ParseConflictName(name, ItemStem, parsed);
}

std::vector<TFoundCopy> FindItemConflictCopies(const std::string& bookFolder, bool inTrash) {
    std::vector<TFoundCopy> found;
    for (const char* sub : {"content", "notes", "pictures"}) {
        const std::string relativeFolder = (inTrash ? "trash/" : "") + std::string(sub);
        for (const std::string& name : FilesIn(bookFolder + "/" + relativeFolder)) {
            TConflictName parsed;
            if (!ParseConflictName(name, ItemStem, parsed, inTrash)) continue;
            // The original name minus its extension is the item id, e.g. "<id>.txt" gives "<id>".
            const std::string id =
                parsed.Original.substr(0, parsed.Original.size() - ExtractFileExt(parsed.Original).size());
            found.push_back({relativeFolder + "/" + name, sub, id, parsed});
        }
    }
    return found;
}

std::vector<std::string> FindStructureConflictCopies(const std::string& bookFolder) {
    std::vector<std::string> found;
    for (const std::string& name : FilesIn(bookFolder)) {
        TConflictName parsed;
        // The ext group accepts any extension, so the original must also be exactly project.xml.
        if (ParseConflictName(name, "project", parsed) && parsed.Original == "project.xml")
            found.push_back(name);
    }
    return found;
}

namespace {
const char* const OfferedFile = "trash/.aqoffered";
} // namespace

std::vector<TFoundCopy> TrashCopiesNotOffered(const std::string& bookFolder) {
    std::string listed;
    try {
        listed = ReadFileBytes(bookFolder + "/" + OfferedFile);
    } catch (const EFileError&) {
        // Unreadable: the copies are offered again, which loses nothing.
    }
    const std::vector<std::string> offered = SplitAt(listed, '\n');
    std::vector<TFoundCopy> found;
    for (TFoundCopy& copy : FindItemConflictCopies(bookFolder, true))
        if (std::find(offered.begin(), offered.end(), copy.Relative) == offered.end()) found.push_back(copy);
    return found;
}

void RecordOffered(const std::string& bookFolder, const std::vector<TFoundCopy>& copies) {
    const std::string path = bookFolder + "/" + OfferedFile;
    try {
        // Reads the list, adds one relative path per line and writes the whole text back
        // atomically. An EFileError from either step means nothing is added.
        std::string listed = ReadFileBytes(path);
        for (const TFoundCopy& copy : copies)
            listed += copy.Relative + "\n";
        AtomicWriteString(path, listed);
    } catch (const EFileError&) {
        // Not remembered: offered once more next time.
    }
}

} // namespace aq
