// aqtool backup and aqtool verify as a writer or a script calls them: where
// snapshots go, what is pruned, what is printed, and the reasons for failing.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "backup/msBackup.h"
#include "model/msPaths.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

using namespace aq;

namespace fs = std::filesystem;

namespace {

// The settings and the Documents folder of a scratch user, never the real ones.
std::vector<std::string> ScratchUser(const TScratchDir& scratch) {
    // Environment entries for the run that put HOME and XDG_CONFIG_HOME inside the scratch folder,
    // so settings and the default Documents folder are looked for there.
    return {"HOME=" + scratch / "home", "XDG_CONFIG_HOME=" + scratch / "config"};
}

// A small book whose picture fills the middle of its snapshot with stored bytes.
std::string MakeBook(const TScratchDir& scratch) {
    const std::string book = scratch / "Novel.aqproj";
    WriteAll(book + "/project.xml", "<project/>\n");
    WriteAll(book + "/content/scene.txt", "It was a dark and stormy night.\n");
    // A fixed seed gives the same picture bytes on every run.
    std::mt19937 random(11);
    std::string picture(100000, '\0');
    for (char& b : picture)
        b = static_cast<char>(random());
    // 100000 picture bytes, with the 32-byte scene and the 11-byte project.xml, make the 100043
    // bytes verify reports.
    WriteAll(book + "/pictures/photo.jpg", picture);
    return book;
}

// The snapshot aqtool printed, checked to be a snapshot of Novel in folder.
std::string PrintedSnapshot(const TRun& run, const std::string& folder) {
    // The output must be one path inside folder, ending in a newline.
    EXPECT_EQ(run.Out.rfind(folder + "/", 0), 0u) << run.Out;
    EXPECT_TRUE(!run.Out.empty() && run.Out.back() == '\n') << run.Out;
    const std::string path = run.Out.substr(0, run.Out.size() - 1);
    TSnapshotTime time;
    // The file name must parse as a snapshot of Novel with its time.
    EXPECT_TRUE(TryParseSnapshotTime(path, "Novel", time)) << path;
    return path;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AqtoolBackupTest, MakesACheckedSnapshotPrunesAndPrintsItsPath) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch), folder = scratch / "Backups";
    // Two older snapshots of Novel and one of Novel Two: with --keep 2 the new one and the later
    // old one stay, the earliest goes, and Novel Two's is left although its name begins the same.
    for (const char* name :
         {"Novel 2020-01-04 100000.zip", "Novel 2020-02-04 100000.zip", "Novel Two 2020-01-04 100000.zip"})
        WriteAll(folder + "/" + name, "old");

    // The trailing slash on the book path still gives the name Novel.
    const TRun run = RunAqtool({"backup", book + "/", "--folder", folder, "--keep", "2"}, "/dev/null",
                               ScratchUser(scratch));
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const std::string snapshot = PrintedSnapshot(run, folder);
    EXPECT_EQ(ListDir(folder), Sorted({ExtractFileName(snapshot), "Novel 2020-02-04 100000.zip",
                                       "Novel Two 2020-01-04 100000.zip"}));

    const TRun verify = RunAqtool({"verify", snapshot});
    EXPECT_EQ(verify.Code, 0) << verify.Err;
    EXPECT_EQ(verify.Err, "");
    // Three files, the entries of the book MakeBook wrote.
    EXPECT_EQ(verify.Out, snapshot + ": 3 files, 100043 bytes, every entry read whole and its CRC correct\n");
}

TEST(AqtoolBackupTest, FolderAndKeepComeFromTheSettingsUnlessGiven) {
    // Each case gives the settings, the options, where the snapshot must land and whether the old
    // snapshot put there first outlives pruning: Keep 1 removes it, 0 and the default 20 leave it.
    struct TCase {
        const char* Name;
        std::string Settings; // Settings.ini; empty: no file at all
        std::vector<std::string> Options;
        std::string Folder; // below the scratch folder
        bool OldOneStays;   // the earlier snapshot survives the pruning
    } cases[] = {
        {"the settings' folder and Keep", "[Backups]\nFolder={scratch}/Saved\nKeep=1\n", {}, "Saved", false},
        {"--keep over the settings' Keep",
         "[Backups]\nFolder={scratch}/Saved\nKeep=1\n",
         {"--keep", "0"},
         "Saved",
         true},
        {"--folder over the settings' folder",
         "[Backups]\nFolder={scratch}/Saved\nKeep=1\n",
         {"--folder", "{scratch}/Given"},
         "Given",
         false},
        {"no settings: Documents in the home folder, Keep 20",
         "",
         {},
         "home/Documents/Alderquill Backups",
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScratchDir scratch;
        auto expand = [&](std::string text) {
            // Replaces the first {scratch}, nine characters, with the scratch path.
            if (auto at = text.find("{scratch}"); at != std::string::npos)
                text.replace(at, 9, scratch.Path());
            return text;
        };
        // Settings go under the scratch config folder, where XDG_CONFIG_HOME points.
        if (!c.Settings.empty()) WriteAll(scratch / "config/Alderquill/Settings.ini", expand(c.Settings));
        const std::string book = MakeBook(scratch), folder = scratch / c.Folder;
        // An earlier snapshot in the folder the new one must go to, for the pruning to act on.
        WriteAll(folder + "/Novel 2020-01-04 100000.zip", "old");
        std::vector<std::string> words{"backup", book};
        for (const std::string& option : c.Options)
            words.push_back(expand(option));

        const TRun run = RunAqtool(words, "/dev/null", ScratchUser(scratch));
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        const std::string snapshot = PrintedSnapshot(run, folder);
        std::vector<std::string> expected{ExtractFileName(snapshot)};
        if (c.OldOneStays) expected.push_back("Novel 2020-01-04 100000.zip");
        EXPECT_EQ(ListDir(folder), Sorted(expected));
    }
}

TEST(AqtoolBackupTest, FailuresSayWhyAndLeaveNoSnapshot) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    const std::string file = scratch / "a file";
    WriteAll(file, "not a folder");
    struct TCase {
        const char* Name;
        std::vector<std::string> Words;
        std::string Err;
    } cases[] = {
        {"missing book",
         {"backup", scratch / "Gone.aqproj", "--folder", scratch / "Backups"},
         "aqtool backup: Project folder \"" + scratch / "Gone.aqproj" + "\" not found\n"},
        {"a folder inside the book",
         {"backup", book, "--folder", book + "/Backups"},
         "aqtool backup: Snapshots cannot be kept inside a book folder: each one would hold all the earlier "
         "ones. "
         "Please choose a folder outside \"" +
             book + "\".\n"},
        {"a file where the folder should be",
         {"backup", book, "--folder", file},
         "aqtool backup: Could not create folder \"" + file + "\": File exists\n"},
        // A hand-edited settings file: snapshots without any scene text would pass the check.
        {"the settings name the book's content folder",
         {"backup", book},
         "aqtool backup: Snapshots cannot be kept inside a book folder: each one would hold all the earlier "
         "ones. Please choose a folder outside \"" +
             book + "\".\n"},
    };
    // Written before any run and read by every case; only the last case passes no --folder and so
    // meets this setting, while the others give --folder, which takes precedence.
    WriteAll(scratch / "config/Alderquill/Settings.ini", "[Backups]\nFolder=" + book + "/content\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = RunAqtool(c.Words, "/dev/null", ScratchUser(scratch));
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, c.Err);
        // No Backups folder or other file is left in the scratch folder.
        EXPECT_EQ(ListDir(scratch.Path()), (std::vector<std::string>{"Novel.aqproj", "a file", "config"}));
        // Reading the book may make its lock file, and no other.
        std::vector<std::string> files = ListDir(book);
        std::erase(files, ".aqlock");
        // The book keeps its own three entries, and content gained nothing.
        EXPECT_EQ(files, (std::vector<std::string>{"content", "pictures", "project.xml"}));
        EXPECT_EQ(ListDir(book + "/content"), std::vector<std::string>{"scene.txt"});
        EXPECT_EQ(ReadAll(file), "not a folder");
    }
}

TEST(AqtoolVerifyTest, DamagedOrMissingSnapshotsFailWithTheReason) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    const TRun made =
        RunAqtool({"backup", book, "--folder", scratch / "Backups"}, "/dev/null", ScratchUser(scratch));
    ASSERT_EQ(made.Code, 0) << made.Err;
    // One good snapshot made once; each case damages a copy of it, or makes none.
    const std::string good = PrintedSnapshot(made, scratch / "Backups");
    const std::string copy = scratch / "copy.zip";
    struct TCase {
        const char* Name;
        std::function<void()> Damage;
        std::string Err;
    } cases[] = {
        {"a flipped byte in the stored picture",
         [&] {
             std::string bytes = ReadAll(good);
             // Inverting every bit of the middle byte, which falls in the picture's stored bytes,
             // so the damage shows as that entry's CRC error.
             bytes[bytes.size() / 2] = static_cast<char>(~bytes[bytes.size() / 2]);
             WriteAll(copy, bytes);
         },
         "aqtool verify: The entry \"Novel.aqproj/pictures/photo.jpg\" of \"" + copy +
             "\" is damaged: CRC error\n"},
        {"a letter", [&] { WriteAll(copy, "Dear diary,\n"); },
         "aqtool verify: \"" + copy + "\" is not a readable zip archive: Not a zip archive\n"},
        {"nothing there", [] {},
         "aqtool verify: Unable to open file \"" + copy + "\": No such file or directory\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts without the copy; the last one relies on that to find nothing.
        fs::remove(copy);
        c.Damage();
        const TRun run = RunAqtool({"verify", copy});
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, c.Err);
    }
}

TEST(AqtoolBackupTest, WrongCallsExitWithTwoAndChangeNothing) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch);
    struct TCase {
        std::vector<std::string> Words;
        std::string Err; // the start of standard error
    } cases[] = {
        {{"backup"},
         "aqtool backup: missing argument\nusage: aqtool backup PATH [--folder DIR] [--keep N]\n"},
        {{"backup", book, book}, "aqtool backup: too many arguments\n"},
        {{"backup", book, "--keep"}, "aqtool backup: option --keep needs a value\n"},
        {{"backup", book, "--folder"}, "aqtool backup: option --folder needs a value\n"},
        {{"backup", book, "--folder", ""}, "aqtool backup: --folder needs a folder\n"},
        {{"backup", book, "--keep", "-1"},
         "aqtool backup: --keep takes a whole number of snapshots, 0 for no limit\n"},
        {{"backup", book, "--keep", "1.5"}, "aqtool backup: --keep takes a whole number"},
        {{"backup", book, "--keep", "many"}, "aqtool backup: --keep takes a whole number"},
        {{"backup", book, "--json"}, "aqtool backup: unknown option --json\n"},
        {{"verify"}, "aqtool verify: missing argument\nusage: aqtool verify FILE.zip\n"},
        {{"verify", "a.zip", "b.zip"}, "aqtool verify: too many arguments\n"},
    };
    for (const TCase& c : cases) {
        std::string call;
        for (const std::string& w : c.Words)
            call += " " + w;
        SCOPED_TRACE("aqtool" + call);
        const TRun run = RunAqtool(c.Words, "/dev/null", ScratchUser(scratch));
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.substr(0, c.Err.size()), c.Err) << run.Err;
        // Only the book remains: a wrong call makes no folder and no settings.
        EXPECT_EQ(ListDir(scratch.Path()), std::vector<std::string>{"Novel.aqproj"});
    }
}

} // namespace
