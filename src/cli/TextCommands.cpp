// aqtool's text tools over the whole story: check (the places where speech
// marks look unbalanced, as the results window lists them) and tidy (stray
// spaces removed after a snapshot, as Tidy Spaces... does).
#include "CliArgs.h"
#include "Commands.h"

#include "backup/msBackup.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "search/msTextTools.h"
#include "settings/msSettings.h"

#include <iostream>
#include <sstream>

using namespace aq;

namespace {

// The name of the scope in the summaries of check and tidy.
const char* const WholeBook = "the whole book";

// "--kinds double,trailing" and so on; all three when not given.
TTidyOptions KindsOption(const TArgs& args) {
    if (!args.Values.count("--kinds")) return {};
    // All three start off, so only the kinds named are turned on.
    TTidyOptions options{false, false, false};
    std::stringstream words(args.Value("--kinds"));
    std::string word;
    int named = 0;
    // Words are split at commas. "double,,trailing" holds an empty word and is refused, while a
    // single trailing comma ends the list. A kind named twice counts twice and is harmless.
    while (std::getline(words, word, ',')) {
        if (word == "double")
            options.DoubleSpaces = true;
        else if (word == "trailing")
            options.TrailingSpaces = true;
        else if (word == "leading")
            options.LeadingSpaces = true;
        else
            throw EUsage("--kinds takes double, trailing and leading, separated by commas");
        ++named;
    }
    // An empty --kinds value reads no word at all.
    if (named == 0) throw EUsage("--kinds needs at least one of double, trailing and leading");
    return options;
}

} // namespace

int CmdCheck(const TWords& words) {
    const TArgs args = ParseArgs(words, {}, {"--single"}, 1, 1);
    const TTextCheckKind kind = args.Has("--single") ? tcSingle : tcDouble;
    TMsProject project;
    ReadBook(project, args.Positional[0]);
    // A null scope checks the whole story.
    const TTextCheckRows rows = CheckScope(project, nullptr, kind);
    for (const TTextCheckRow& row : rows)
        std::cout << row.Place << ", at character " << row.Problem.Start << ":  " << row.Problem.Message
                  << "  —  " << row.Snippet << "\n";
    std::cout << CheckSummary(rows.size(), kind, WholeBook) << "\n";
    // The result is 1 when any place was listed, so scripts can tell a clean book from one with
    // problems.
    return rows.empty() ? 0 : 1;
}

int CmdTidy(const TWords& words) {
    const TArgs args = ParseArgs(words, {"--kinds"}, {"--force"}, 1, 1);
    const TTidyOptions options = KindsOption(args);
    const std::string book = ExcludeTrailingSeparator(args.Positional[0]);
    TMsProject project;
    const TBookLock lock = OpenBookForChanges(project, book, args.Has("--force"));

    TAppSettings settings;
    settings.Load();
    const std::string backups = settings.BackupFolderInUse();
    // The snapshot is made from the folder while the lock is held and before any change, so it
    // holds the text tidying starts from.
    const TBackupOutcome snapshot =
        BackupBook(book, backups, settings.Keep, LocalNow(), SleepBeforeRetry, lock);
    if (!snapshot.PruneProblem.empty())
        std::cerr << "aqtool tidy: the snapshot was made, but older ones could not all be removed: "
                  << snapshot.PruneProblem << "\n";

    const int total = TidyScope(project, nullptr, options);
    // The book is saved only when a space was actually removed.
    if (total > 0) project.Save();
    std::cout << TidySummary(total, WholeBook) << "\n"
              << "A snapshot was made just before: " << snapshot.Snapshot << "\n";
    return 0;
}
