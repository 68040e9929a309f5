// aqtool's snapshot commands: backup (a checked snapshot, then pruning, as the
// window's Back Up Now does) and verify (the full check of any snapshot).
#include "CliArgs.h"
#include "Commands.h"

#include "backup/msBackup.h"
#include "model/msPaths.h"
#include "settings/msSettings.h"

#include <charconv>
#include <iostream>

using namespace aq;

namespace {

int32_t KeepOption(const std::string& word) {
    int32_t keep = -1;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), keep);
    if (ec != std::errc() || end != word.data() + word.size() || keep < 0)
        throw EUsage("--keep takes a whole number of snapshots, 0 for no limit");
    return keep;
}

} // namespace

int CmdBackup(const TWords& words) {
    TArgs args = ParseArgs(words, {"--folder", "--keep"}, {}, 1, 1);
    const std::string book = ExcludeTrailingSeparator(args.Positional[0]);
    TAppSettings settings;
    settings.Load();
    int32_t keep = settings.Keep;
    if (args.Values.count("--keep")) keep = KeepOption(args.Value("--keep"));
    std::string folder = settings.BackupFolderInUse();
    if (args.Values.count("--folder")) {
        folder = args.Value("--folder");
        if (folder.empty()) throw EUsage("--folder needs a folder");
        // A folder chosen here is a setting just made: refused like one (inside
        // any book). The snapshot itself refuses a folder inside this book,
        // wherever the folder came from.
        if (const std::string refusal = BackupFolderRefusal(folder, book); !refusal.empty())
            throw EMsBackup(refusal);
    }

    // The snapshot reads the book with a reading lock of its own.
    const TBackupOutcome outcome = BackupBook(book, folder, keep, LocalNow());
    std::cout << outcome.Snapshot << "\n";
    if (!outcome.PruneProblem.empty())
        std::cerr << "aqtool backup: the snapshot was made, but older ones could not all be removed: "
                  << outcome.PruneProblem << "\n";
    return 0;
}

int CmdVerify(const TWords& words) {
    TArgs args = ParseArgs(words, {}, {}, 1, 1);
    const std::string& path = args.Positional[0];
    const TSnapshotCheck check = VerifySnapshot(path);
    std::cout << path << ": " << check.Entries << (check.Entries == 1 ? " file" : " files") << ", "
              << check.Bytes << " bytes, every entry read whole and its CRC correct\n";
    return 0;
}
