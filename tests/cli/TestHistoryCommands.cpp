// aqtool snapshots, diff and restore as a writer or a script calls them: what
// is listed and printed, the word-diff form, the exit codes, and that nothing
// is ever written over.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "backup/msBackup.h"
#include "history/msSnapshotList.h"
#include "lifecycle/msWordCounts.h"
#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace aq;

namespace fs = std::filesystem;

namespace {

// A scratch user whose snapshots go to <scratch>/Backups, with TZ fixed so
// that the times' offsets are known.
struct TUser {
    // Scratch is declared first because Backups and Book are built from it in declaration order;
    // every path the test touches lies under it.
    TScratchDir Scratch;
    std::string Backups = Scratch / "Backups";
    std::string Book = Scratch / "Novel.aqproj";
    // Ids of the two scenes, set by the constructor; after Change reloads the book, FindById with
    // these reaches the same scenes again.
    std::string SceneA, SceneB;

    TUser() {
        // This Settings.ini sits under the folder that Env gives as XDG_CONFIG_HOME, so every
        // aqtool run through Aqtool writes and lists its snapshots in Backups.
        WriteAll(Scratch / "config/Alderquill/Settings.ini", "[Backups]\nFolder=" + Backups + "\n");
        TMsProject project;
        MakeNewBook(project, "Novel");
        TMsNode* a = project.GetChapter(0)->GetChild(0);
        // Word counts: 7 words in the first sentence and 5 in the second make 12, and scene B adds
        // 5, so the first snapshot shows 17 words; the listing test's change to scene B makes 7
        // words there and 19 in all.
        a->SetText("It was a dark and stormy night.\nThe rain fell in torrents.");
        // Index -1 appends the scene after the scene that MakeNewBook put in chapter 0.
        TMsNode* b = project.GetChapter(0)->AddScene("The Inn", -1);
        b->SetText("Nobody came to the inn.");
        SceneA = a->Id();
        SceneB = b->Id();
        // The book now exists on disk at Book; Snapshot and Change work from this folder, not from
        // the in-memory project.
        CreateBookFolder(project, Book);
    }
    std::vector<std::string> Env() const {
        // HOME and XDG_CONFIG_HOME point into the scratch folder so aqtool reads the settings
        // written above; TZ fixes the offset printed in snapshot times.
        return {"HOME=" + Scratch / "home", "XDG_CONFIG_HOME=" + Scratch / "config", "TZ=Europe/Paris"};
    }
    // Standard input is /dev/null, so no command reads anything from it.
    TRun Aqtool(const std::vector<std::string>& words) const { return RunAqtool(words, "/dev/null", Env()); }
    std::string Snapshot(int day) const {
        // Every snapshot is taken at the same clock time and only the day differs, so listings can
        // be predicted exactly; it returns the path of the new zip.
        return CreateSnapshot(Book, Backups, MakeSnapshotTime(2026, 7, day, 14, 5, 9));
    }
    // Loads the saved book, applies the edit and saves it, as an edit between two snapshots
    // reaches the disk.
    void Change(const std::function<void(TMsProject&)>& change) const {
        TMsProject project;
        project.LoadFromFolder(Book);
        change(project);
        project.Save();
    }
};

} // namespace

// ---- snapshots ------------------------------------------------------------------------

TEST(AqtoolSnapshotsTest, ListsNewestFirstWithTheWordsOfEach) {
    TUser user;
    const std::string first = user.Snapshot(1);
    user.Change(
        [&](TMsProject& p) { p.FindById(user.SceneB)->SetText("Nobody came to the inn that night."); });
    const std::string second = user.Snapshot(2);
    // A name in the snapshot form puts this file into the listing with its time read from the
    // name; its 19 bytes are not a zip archive.
    const std::string damaged = user.Backups + "/Novel 2026-07-03 090000.zip";
    WriteAll(damaged, "PK but nothing more");

    // The damaged file's time is later than either real snapshot, so it is listed first.
    const TRun run = user.Aqtool({"snapshots", user.Book});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // GroupedNumber formats the real file size the way aqtool prints byte counts.
    const auto size = [](const std::string& path) {
        return GroupedNumber(static_cast<int64_t>(fs::file_size(path)));
    };
    // A damaged entry prints its reason where a word count would be.
    EXPECT_EQ(
        run.Out,
        "2026-07-03 09:00:00  19 bytes  damaged (it is not a readable zip archive: Not a zip archive)  " +
            damaged + "\n2026-07-02 14:05:09  " + size(second) + " bytes  19 words  " + second +
            "\n2026-07-01 14:05:09  " + size(first) + " bytes  17 words  " + first + "\n");

    // A trailing slash on the book path must not change what is listed.
    const TRun json = user.Aqtool({"snapshots", user.Book + "/", "--json"});
    ASSERT_EQ(json.Code, 0) << json.Err;
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).array();
    ASSERT_EQ(list.size(), 3);
    const QJsonObject bad = list[0].toObject(), newest = list[1].toObject();
    // Every entry carries all six keys, with null where a value does not apply.
    EXPECT_EQ(newest.keys(), (QStringList{"bytes", "damaged", "path", "reason", "time", "words"}));
    EXPECT_EQ(newest["path"].toString().toStdString(), second);
    EXPECT_EQ(newest["time"].toString(), "2026-07-02T14:05:09+02:00"); // summer time in Paris
    EXPECT_EQ(newest["bytes"].toInteger(), static_cast<qint64>(fs::file_size(second)));
    EXPECT_EQ(newest["words"].toInt(), 19);
    EXPECT_EQ(newest["damaged"], QJsonValue(false));
    EXPECT_TRUE(newest["reason"].isNull());
    // The damaged entry has no word count, and its reason is the same text as in the plain
    // listing.
    EXPECT_TRUE(bad["words"].isNull());
    EXPECT_EQ(bad["damaged"], QJsonValue(true));
    EXPECT_EQ(bad["reason"].toString(), "it is not a readable zip archive: Not a zip archive");
}

TEST(AqtoolSnapshotsTest, CountsComeFromTheCacheWhileTheFileIsUnchanged) {
    TUser user;
    const std::string snapshot = user.Snapshot(1);
    ASSERT_EQ(user.Aqtool({"snapshots", user.Book}).Code, 0);
    // The word counts of snapshots are kept in this cache file, one line per snapshot, starting
    // with its file name and a tab.
    const std::string cache = user.Scratch / "config/Alderquill/Snapshot Counts.tsv";
    EXPECT_NE(ReadAll(cache).find(ExtractFileName(snapshot) + "\t"), std::string::npos);

    // The same size and time: the cache answers and the file is not read again.
    struct stat before {};
    // The times are saved so that they can be put back after the file is changed.
    ASSERT_EQ(::stat(snapshot.c_str(), &before), 0);
    std::string bytes = ReadAll(snapshot);
    // Flipping the bits of one byte in the middle damages the archive but keeps its size.
    bytes[bytes.size() / 2] ^= 0x5A;
    WriteAll(snapshot, bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Restoring the access and modification times makes the size and time look as they were when
    // the count was cached.
    ASSERT_EQ(::utimensat(AT_FDCWD, snapshot.c_str(), times, 0), 0);
    // The count still comes from the cache even though the archive is now damaged.
    EXPECT_NE(user.Aqtool({"snapshots", user.Book}).Out.find(" 17 words "), std::string::npos);

    // Touched, it is read again and found damaged.
    const timespec later[2] = {{before.st_mtim.tv_sec + 60, 0}, {before.st_mtim.tv_sec + 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, snapshot.c_str(), later, 0), 0);
    EXPECT_NE(user.Aqtool({"snapshots", user.Book}).Out.find(" damaged ("), std::string::npos);
}

TEST(AqtoolSnapshotsTest, ABookWithoutSnapshotsSaysSo) {
    TUser user;
    const TRun run = user.Aqtool({"snapshots", user.Book});
    EXPECT_EQ(run.Code, 0);
    // Having no snapshots is not an error: exit code 0 with a sentence, or an empty JSON array.
    EXPECT_EQ(run.Out, "No snapshots of \"Novel\" in \"" + user.Backups + "\".\n");
    EXPECT_EQ(user.Aqtool({"snapshots", user.Book, "--json"}).Out, "[]\n");
}

// ---- diff --------------------------------------------------------------------------------

TEST(AqtoolDiffTest, WordDifferencesOfEveryItemThatDiffers) {
    TUser user;
    const std::string snapshot = user.Snapshot(1);
    const TRun same = user.Aqtool({"diff", user.Book, snapshot});
    EXPECT_EQ(same.Code, 0) << same.Err;
    // An unchanged book gives exit code 0 and no output.
    EXPECT_EQ(same.Out, "");

    std::string added;
    // One word replaced and a line added in scene A, scene B renamed, and a new scene added.
    user.Change([&](TMsProject& p) {
        p.FindById(user.SceneA)
            ->SetText("It was a bright and stormy night.\nThe rain fell in torrents.\nThen it stopped.");
        p.FindById(user.SceneB)->SetTitle("The Bell");
        added = p.GetChapter(0)->AddScene("Morning", -1)->Id();
    });
    const TRun run = user.Aqtool({"diff", user.Book, snapshot});
    // Exit code 1 means the book and the snapshot differ.
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_EQ(run.Err, "");
    // Removed words go inside [- -] and added words inside {+ +}; an added line keeps its line
    // feed inside the marker; the renamed scene has only a header because its text is the same,
    // and the new scene has a single +++ line.
    EXPECT_EQ(run.Out, "=== Chapter 1  /  Scene 1\n"
                       "@@ paragraph 1 @@\n"
                       "It was a [-dark-]{+bright+} and stormy night.\n"
                       "The rain fell in torrents.{+\nThen it stopped.+}\n"
                       "=== Chapter 1  /  The Bell  (in the snapshot: Chapter 1  /  The Inn)\n"
                       "+++ added since the snapshot: Chapter 1  /  Morning\n");

    // One item, by its id or its path in the book now or in the snapshot.
    for (const std::string& item :
         {user.SceneB, std::string("Chapter 1  /  The Bell"), std::string("Chapter 1  /  The Inn")}) {
        SCOPED_TRACE(item);
        const TRun one = user.Aqtool({"diff", user.Book, snapshot, item});
        EXPECT_EQ(one.Code, 1) << one.Err;
        EXPECT_EQ(one.Out, "=== Chapter 1  /  The Bell  (in the snapshot: Chapter 1  /  The Inn)\n");
    }
    // Naming the chapter compares the chapter item alone and not its scenes, so the changed scenes
    // are not shown here.
    const TRun unchanged = user.Aqtool({"diff", user.Book, snapshot, "Chapter 1"});
    EXPECT_EQ(unchanged.Code, 0) << unchanged.Err;
    EXPECT_EQ(unchanged.Out, "");

    // A deleted item is found in the snapshot.
    user.Change([&](TMsProject& p) { p.DeleteNode(p.FindById(user.SceneB)); });
    // The deleted scene's id is looked up in the snapshot, since the book no longer has it.
    const TRun removed = user.Aqtool({"diff", user.Book, snapshot, user.SceneB});
    EXPECT_EQ(removed.Code, 1) << removed.Err;
    EXPECT_EQ(removed.Out, "--- removed since the snapshot: Chapter 1  /  The Inn\n");
}

TEST(AqtoolDiffTest, AWrongCallOrAnUnreadableSnapshotIsTwo) {
    TUser user;
    const std::string snapshot = user.Snapshot(1);
    // The first 100 bytes of a real snapshot make an archive that cannot be read.
    WriteAll(user.Scratch / "cut.zip", ReadAll(snapshot).substr(0, 100));
    user.Change([&](TMsProject& p) { p.FindById(user.SceneA)->SetTitle("Twin"); });
    // Both scenes are now titled Twin, so the path "Chapter 1  /  Twin" matches two items.
    user.Change([&](TMsProject& p) { p.FindById(user.SceneB)->SetTitle("Twin"); });
    struct TCase {
        std::vector<std::string> Words;
        std::string Error; // the start of standard error
    } cases[] = {
        {{"diff", user.Book}, "aqtool diff: missing argument\nusage: aqtool diff BOOK SNAPSHOT.zip [ITEM]\n"},
        {{"diff", user.Book, user.Scratch / "cut.zip"},
         "aqtool diff: The snapshot \"" + user.Scratch / "cut.zip" +
             "\" cannot be read: it is not a readable zip archive"},
        {{"diff", user.Book, user.Scratch / "none.zip"}, "aqtool diff: Unable to open file"},
        {{"diff", user.Scratch / "Nothing.aqproj", snapshot}, "aqtool diff: No project found in"},
        {{"diff", user.Book, snapshot, "Chapter 9"},
         "aqtool diff: there is no item \"Chapter 9\" in the book or in the snapshot\n"},
        {{"diff", user.Book, snapshot, "Chapter 1  /  Twin"},
         "aqtool diff: \"Chapter 1  /  Twin\" names 2 items; name one by its id:\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Error);
        const TRun run = user.Aqtool(c.Words);
        // Every wrong call and every book or snapshot that cannot be read gives exit code 2 and
        // prints nothing on standard output.
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Out, "");
        // rfind with a start of 0 returns 0 only when standard error begins with the expected
        // text.
        EXPECT_EQ(run.Err.rfind(c.Error, 0), 0u) << run.Err;
    }
}

// ---- restore -------------------------------------------------------------------------------

TEST(AqtoolRestoreTest, ANewBookBesideNeverOverAnything) {
    TUser user;
    const std::string snapshot = user.Snapshot(1);
    user.Change([&](TMsProject& p) { p.FindById(user.SceneA)->SetText("Lost words."); });

    // The target is given without .aqproj; restore adds the extension and prints the path of the
    // new book.
    const TRun run = user.Aqtool({"restore", snapshot, user.Scratch / "Back"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, user.Scratch / "Back.aqproj\n");
    const TRun plain = user.Aqtool({"plain", user.Scratch / "Back.aqproj"});
    EXPECT_NE(plain.Out.find("It was a dark and stormy night."), std::string::npos) << plain.Out;
    // The restored book is the book of the snapshot, word for word.
    EXPECT_EQ(user.Aqtool({"diff", user.Scratch / "Back.aqproj", snapshot}).Code, 0);

    // The scene file's contents are kept to check that the refused restore leaves the existing
    // book untouched.
    const std::string mine = ReadAll(user.Book + "/content/" + user.SceneA + ".txt");
    const TRun refused = user.Aqtool({"restore", snapshot, user.Book});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_EQ(
        refused.Err,
        "aqtool restore: Something called \"Novel.aqproj\" is already there. Please choose another name.\n");
    EXPECT_EQ(ReadAll(user.Book + "/content/" + user.SceneA + ".txt"), mine);

    // The book's project.xml is not a zip archive, so restore fails and creates no book.
    const TRun damaged = user.Aqtool({"restore", user.Book + "/project.xml", user.Scratch / "Other"});
    EXPECT_EQ(damaged.Code, 1);
    EXPECT_FALSE(fs::exists(user.Scratch / "Other.aqproj"));
    // Nothing but the two books, the backups and the config folder is left in the scratch folder,
    // so the failed restores leave no files behind.
    EXPECT_EQ(ListDir(user.Scratch.Path()),
              (std::vector<std::string>{"Back.aqproj", "Backups", "Novel.aqproj", "config"}));
}
