// aqtool's search commands: search (every match in the book, one line each)
// and replace (a snapshot first, then every match replaced and the book saved).
// Both search every item in book order, containers' own texts included.
#include "CliArgs.h"
#include "Commands.h"

#include "backup/msBackup.h"
#include "model/msProject.h"
#include "search/msReplaceAll.h"
#include "search/msSearch.h"
#include "settings/msSettings.h"

#include <iostream>

using namespace aq;

namespace {

const std::set<std::string> SearchFlags = {"--regex", "--whole", "--case", "--notes", "--titles"};

TMsSearchOptions OptionsOf(const TArgs& args) {
    TMsSearchOptions options = 0;
    if (args.Has("--regex")) options |= soRegex;
    if (args.Has("--whole")) options |= soWholeWord;
    if (args.Has("--case")) options |= soMatchCase;
    if (args.Has("--notes")) options |= soNotes;
    if (args.Has("--titles")) options |= soTitles;
    return options;
}

std::string FindTextOf(const TArgs& args) {
    const std::string& find = args.Positional[1];
    if (find.empty()) throw EUsage("the text to find is empty");
    return find;
}

// The item's title, or "(untitled)", after those of the items above it below
// the story root, as the window's captions show it.
std::string PlaceOf(const TMsNode* node) {
    std::string place;
    for (const TMsNode* n = node; n && n->Kind() != nkRoot; n = n->Parent()) {
        const std::string caption = n->Title().empty() ? "(untitled)" : n->Title();
        place = place.empty() ? caption : caption + "  /  " + place;
    }
    return place.empty() ? "Story" : place;
}

const char* WhereWord(TMsSearchWhere where) {
    switch (where) {
    case swNotes:
        return "notes";
    case swTitle:
        return "title";
    case swText:
        break;
    }
    return "text";
}

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// aqtool cannot ask: without a snapshot it replaces nothing.
struct TRefuseWithoutSnapshot : TReplaceQuestions {
    bool ReplaceWithoutSnapshot(const std::string&) override { return false; }
};

} // namespace

int CmdSearch(const TWords& words) {
    TArgs args = ParseArgs(words, {}, SearchFlags, 2, 2);
    const std::string find = FindTextOf(args);
    TMsProject project;
    ReadBook(project, args.Positional[0]);
    // Printed item by item: a book can hold tens of thousands of matches.
    int count = 0;
    std::string out;
    SearchNodesEach(BookOrder(project), find, OptionsOf(args), true, [&](const TMsSearchHits& hits) {
        const std::string place = PlaceOf(hits.front().Node);
        for (const TMsSearchHit& hit : hits) {
            out += place;
            out += ", ";
            out += WhereWord(hit.Where);
            out += ' ';
            out += std::to_string(hit.Start);
            if (hit.Unseen) out += " (not shown in the window)";
            out += ": ";
            out += hit.Snippet;
            out += '\n';
        }
        count += static_cast<int>(hits.size());
        if (out.size() >= 1 << 16) {
            std::cout << out;
            out.clear();
        }
    });
    std::cout << out << Plural(count, "match", "matches") << "\n";
    return 0;
}

int CmdReplace(const TWords& words) {
    std::set<std::string> flags = SearchFlags;
    flags.insert("--force");
    TArgs args = ParseArgs(words, {}, flags, 3, 3);
    const std::string find = FindTextOf(args);
    const std::string& book = args.Positional[0];
    TMsProject project;
    const TBookLock lock = OpenBookForChanges(project, book, args.Has("--force"));
    TAppSettings settings;
    settings.Load();
    // The book was just read from its folder, so the snapshot holds exactly
    // what the replacements start from.
    const TSnapshotMaker snapshot = [&] {
        TBackupOutcome outcome;
        try {
            outcome = BackupBook(project.Folder(), settings.BackupFolderInUse(), settings.Keep, LocalNow(),
                                 SleepBeforeRetry, lock);
        } catch (const std::exception& e) {
            outcome.Failure = e.what();
        }
        return outcome;
    };
    TRefuseWithoutSnapshot ask;
    const TReplaceAllOutcome outcome = ReplaceAllInBook(project, BookOrder(project), find, args.Positional[2],
                                                        OptionsOf(args), snapshot, ask);
    if (outcome.Cancelled)
        throw EMsBackup("no snapshot of the book could be made first, so nothing was replaced: " +
                        outcome.Backup.Failure);
    if (outcome.Replaced > 0) project.Save();
    std::cout << "Replaced " << outcome.Replaced << " in " << Plural(outcome.Items, "item", "items") << ".\n";
    if (outcome.Backup.Made()) std::cout << "Snapshot taken first: " << outcome.Backup.Snapshot << "\n";
    if (!outcome.Backup.PruneProblem.empty())
        std::cerr << "aqtool replace: the snapshot was made, but older ones could not all be removed: "
                  << outcome.Backup.PruneProblem << "\n";
    return 0;
}
