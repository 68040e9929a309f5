// Backup snapshots: their names, what goes into them, the check that proves
// they can be restored, the retry rule, the pruning policy, and what a failure
// at any step leaves in the backup folder.
#include "TestHelpers.h"

#include "backup/msBackup.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msSafeFile.h"
#include "platform/msPlatform.h"
#include "settings/msSettings.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <optional>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace aq;

namespace fs = std::filesystem;

namespace {

TSnapshotTime At(int year, int month, int day, int hour, int minute, int second) {
    return MakeSnapshotTime(year, month, day, hour, minute, second);
}

// "yyyy-mm-dd hhnnss" as the tables write snapshot times.
TSnapshotTime Stamp(const std::string& stamp) {
    TSnapshotTime time;
    // The stamp is wrapped into a snapshot name with the base "N", so the real parser reads it. A
    // stamp the parser rejects marks the test as failed and returns a default-constructed time.
    if (!TryParseSnapshotTime("N " + stamp + ".zip", "N", time)) ADD_FAILURE() << "bad stamp " << stamp;
    return time;
}

std::string Incompressible(size_t size, unsigned seed) {
    // The same seed gives the same bytes on every run. Each byte is the low 8 bits of a Mersenne
    // Twister output, so deflate cannot shrink the result and the archive is expected to store it.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

void SetFileTime(const std::string& path, time_t mtime) {
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    // Access and modification times are both set. AT_SYMLINK_NOFOLLOW gives a link its own times,
    // not its target's.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

time_t FileTime(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link reports its target's time. A missing file gives -1.
    if (::stat(path.c_str(), &st) != 0) return -1;
    return st.st_mtime;
}

// Waits between attempts, recorded instead of slept, with what the backup
// folder held at that moment.
struct TWaitLog {
    // One recorded wait holds the delay and reason handed to the callback, plus the backup
    // folder's listing at that moment, so tests can see what a failed attempt left before the next
    // one started.
    struct TWait {
        int DelayMs;
        std::string Reason;
        std::vector<std::string> FolderHeld;
    };
    std::string Folder;
    std::vector<TWait> Waits;
    TRetryWait Recorder() {
        // The lambda captures this, so the log must outlive the CreateSnapshot or BackupBook call
        // that receives the callback.
        return [this](int delayMs, const std::string& reason) {
            Waits.push_back({delayMs, reason, ListDir(Folder)});
        };
    }
};

// ---- reading archives back ------------------------------------------------------------

struct TZipEntry {
    std::string Name;
    std::string Data;
    // Filled from libzip's mtime for the entry. The tests expect the two-second resolution of the
    // DOS field here.
    time_t DosTime = 0;
    // Stays -1 until read. Later compared with ZIP_CM_STORE or ZIP_CM_DEFLATE.
    int32_t Method = -1;
    std::optional<uint32_t> ExactTime; // the extended timestamp, when present
};

// Every entry through libzip, read whole.
std::vector<TZipEntry> ReadEntries(const std::string& path) {
    std::vector<TZipEntry> entries;
    int err = 0;
    // On failure, err receives libzip's error code. The test is marked failed and carries on with
    // an empty list.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!archive) {
        ADD_FAILURE() << "libzip cannot open " << path << ": error " << err;
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        // ZIP_FL_ENC_RAW returns the name bytes as stored, without conversion, so they can be
        // compared byte for byte with the hand-read central directory.
        zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st);
        TZipEntry entry;
        entry.Name = st.name;
        entry.DosTime = st.mtime;
        entry.Method = st.comp_method;
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        char buffer[4096];
        // A null handle or a negative read count ends the loop early. The content comparisons then
        // report the short Data.
        for (zip_int64_t n; file && (n = zip_fread(file, buffer, sizeof buffer)) > 0;)
            entry.Data.append(buffer, static_cast<size_t>(n));
        if (file) zip_fclose(file);
        zip_uint16_t length = 0;
        const zip_uint8_t* field =
            zip_file_extra_field_get_by_id(archive, index, 0x5455, 0, &length, ZIP_FL_CENTRAL);
        if (field && length >= 5 && (field[0] & 1))
            entry.ExactTime = field[1] | field[2] << 8 | field[3] << 16 | uint32_t(field[4]) << 24;
        entries.push_back(entry);
    }
    // zip_discard closes the archive without writing anything back.
    zip_discard(archive);
    return entries;
}

// The central directory read by hand, independently of libzip.
struct TCentralEntry {
    std::string Name;
    // These are the general-purpose bit flags. Bit 11 (0x800) marks a UTF-8 name.
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t CompressedSize = 0;
    // Offset of the entry's local header from the file's start. Used to find the entry's data and
    // to aim damage at its local name.
    uint32_t LocalOffset = 0;
};

// Reads size bytes at at as a little-endian number, taking the highest byte first and shifting the
// rest in. For example, 0x34 0x12 with size 2 gives 0x1234.
uint32_t Le(const std::string& bytes, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

std::vector<TCentralEntry> CentralDirectory(const std::string& path) {
    const std::string bytes = ReadAll(path);
    std::vector<TCentralEntry> entries;
    // The end-of-central-directory record sits at the archive's tail, so searching from the end
    // finds it.
    const size_t end = bytes.rfind(std::string("PK\5\6", 4));
    if (end == std::string::npos) {
        ADD_FAILURE() << "no end of central directory in " << path;
        return entries;
    }
    // Offset 16 of that record holds where the central directory starts; offset 10 holds the total
    // number of entries.
    size_t at = Le(bytes, end + 16, 4);
    for (uint32_t n = Le(bytes, end + 10, 2); n > 0; --n) {
        // Every central header starts with PK followed by bytes 1 and 2. A mismatch means the walk
        // has lost its place.
        EXPECT_EQ(bytes.substr(at, 4), std::string("PK\1\2", 4));
        TCentralEntry e;
        // Fixed offsets within a central header: flags at 8, method at 10, compressed size at 20,
        // name length at 28, extra and comment lengths at 30 and 32, local header offset at 42,
        // and the name at 46.
        e.Flags = static_cast<uint16_t>(Le(bytes, at + 8, 2));
        e.Method = static_cast<uint16_t>(Le(bytes, at + 10, 2));
        e.CompressedSize = Le(bytes, at + 20, 4);
        e.LocalOffset = Le(bytes, at + 42, 4);
        const size_t nameLength = Le(bytes, at + 28, 2);
        e.Name = bytes.substr(at + 46, nameLength);
        // Steps past the 46 fixed bytes, the name, the extra field and the comment to reach the
        // next header.
        at += 46 + nameLength + Le(bytes, at + 30, 2) + Le(bytes, at + 32, 2);
        entries.push_back(e);
    }
    return entries;
}

// Where an entry's stored or deflated bytes begin.
size_t DataOffset(const std::string& path, const TCentralEntry& entry) {
    const std::string bytes = ReadAll(path);
    // A local header has 30 fixed bytes, then the name and the extra field, whose lengths sit at
    // offsets 26 and 28. The local extra field may differ in length from the central one, so both
    // lengths are read here from the local header.
    return entry.LocalOffset + 30 + Le(bytes, entry.LocalOffset + 26, 2) +
           Le(bytes, entry.LocalOffset + 28, 2);
}

void FlipByte(const std::string& path, size_t at) {
    std::string bytes = ReadAll(path);
    // XOR with a nonzero constant always changes the byte, whatever it held.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    WriteAll(path, bytes);
}

// ---- the fixture book -------------------------------------------------------------------

const std::string SceneId = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
// FixtureEntries below builds names from both IDs. Within one translation unit they are
// initialized in order of definition, so they are ready before it.
const std::string NoteId = "0a1b2c3d-0000-4000-8000-00000000abcd";

// A book with everything the walk must take or pass by. Returns its folder.
std::string MakeFixtureBook(const TScratchDir& scratch) {
    // With the .aqproj folder, the base name is Novel and every entry is named "Novel.aqproj/...".
    const std::string book = scratch / "Novel.aqproj";
    WriteAll(book + "/project.xml", "<?xml version=\"1.0\"?>\n<project version=\"2\"/>\n");
    WriteAll(book + "/content/" + SceneId + ".txt", "<- It was a dark and stormy night.\n");
    // An empty file must still become an entry.
    WriteAll(book + "/content/empty.txt", "");
    WriteAll(book + "/content/Café – ñ.txt", "accents\n");
    // Files ending in .tmp, in either letter case, must stay out of the snapshot.
    WriteAll(book + "/content/draft.tmp", "half-saved");
    WriteAll(book + "/content/OLD.TMP", "half-saved");
    // Finder litter at any depth must stay out.
    WriteAll(book + "/content/.DS_Store", "finder");
    WriteAll(book + "/.DS_Store", "finder");
    WriteAll(book + "/notes/" + NoteId + ".txt", "a note\n");
    // Only files are judged by their extension, so this folder's file goes in.
    WriteAll(book + "/notes.tmp/inside.txt", "a folder's name is no file's extension\n");
    // 200000 random bytes, which the archive is expected to store rather than deflate.
    WriteAll(book + "/pictures/photo.jpg", Incompressible(200000, 7));
    WriteAll(book + "/trash/deleted.txt", "deleted but kept\n");
    WriteAll(book + "/日本語/メモ.txt", "memo\n");
    // An empty folder yields no entry, since the archive holds no folder entries.
    fs::create_directories(book + "/empty-folder");
    WriteAll(scratch / "Elsewhere/outside.txt", "not the book's\n");
    // A relative link to a file inside the book becomes an entry holding that file's bytes.
    fs::create_symlink("content/" + SceneId + ".txt", book + "/linked.txt");
    // A link to a file outside the book, the linked folder, the device, the dangling link and the
    // FIFO below must all be passed by.
    fs::create_symlink(scratch / "Elsewhere/outside.txt", book + "/content/key.txt");
    fs::create_symlink(scratch / "Elsewhere", book + "/linked-folder");
    fs::create_symlink("/dev/null", book + "/null");
    fs::create_symlink(scratch / "nowhere", book + "/dangling");
    EXPECT_EQ(::mkfifo((book + "/pipe").c_str(), 0644), 0);
    return book;
}

// The fixture's entries, in the order of the walk, and the files they come from.
const std::vector<std::pair<std::string, std::string>> FixtureEntries = {
    {"Novel.aqproj/content/" + SceneId + ".txt", "content/" + SceneId + ".txt"},
    {"Novel.aqproj/content/Café – ñ.txt", "content/Café – ñ.txt"},
    {"Novel.aqproj/content/empty.txt", "content/empty.txt"},
    {"Novel.aqproj/linked.txt", "content/" + SceneId + ".txt"},
    {"Novel.aqproj/notes/" + NoteId + ".txt", "notes/" + NoteId + ".txt"},
    {"Novel.aqproj/notes.tmp/inside.txt", "notes.tmp/inside.txt"},
    {"Novel.aqproj/pictures/photo.jpg", "pictures/photo.jpg"},
    {"Novel.aqproj/project.xml", "project.xml"},
    {"Novel.aqproj/trash/deleted.txt", "trash/deleted.txt"},
    {"Novel.aqproj/日本語/メモ.txt", "日本語/メモ.txt"},
};

// Keeps archive order, so the result can be compared with FixtureEntries as a list.
std::vector<std::string> Names(const std::vector<TZipEntry>& entries) {
    std::vector<std::string> names;
    for (const TZipEntry& e : entries)
        names.push_back(e.Name);
    return names;
}

// A snapshot of the test books or a piece of one: what a failed attempt must not leave.
bool IsSnapshotFile(const std::string& path) {
    const std::string name = ExtractFileName(path);
    // Any .part file counts, whatever its name, since a failed attempt must leave none.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) return true;
    TSnapshotTime time;
    // A well-formed name of this book counts only as a regular file. A folder named like a
    // snapshot, which one retry case creates on purpose, is not a leftover.
    return TryParseSnapshotTime(name, "Novel", time) && fs::is_regular_file(path);
}

class BackupTest : public testing::Test {
protected:
    // TearDown also runs after an ASSERT ends a test early, so injected faults cannot reach the
    // next test.
    void TearDown() override { ClearFileFaults(); }
    // Each test gets its own scratch folder.
    TScratchDir Scratch;
};

// ---- names ---------------------------------------------------------------------------------

TEST_F(BackupTest, SnapshotNamesComeFromTheFolderNameAndTheTime) {
    // Each row gives a folder, its expected base name, a time and the expected file name. The rows
    // cover a trailing slash, inner dots kept in the base, and year 999 padded to four digits.
    struct TCase {
        const char* Folder;
        const char* Base;
        TSnapshotTime Time;
        const char* Name;
    } cases[] = {
        {"/books/Novel.aqproj", "Novel", At(2026, 3, 2, 14, 5, 9), "Novel 2026-03-02 140509.zip"},
        {"/books/Novel.msproj/", "Novel", At(2026, 12, 31, 23, 59, 59), "Novel 2026-12-31 235959.zip"},
        {"My.Long Book.aqproj", "My.Long Book", At(999, 1, 1, 0, 0, 0), "My.Long Book 0999-01-01 000000.zip"},
        {"/books/Draft", "Draft", At(2024, 2, 29, 7, 0, 1), "Draft 2024-02-29 070001.zip"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder);
        EXPECT_EQ(ProjectBaseName(c.Folder), c.Base);
        EXPECT_EQ(SnapshotFileName(c.Base, c.Time), c.Name);
        TSnapshotTime back;
        EXPECT_TRUE(TryParseSnapshotTime(c.Name, c.Base, back));
        // Parsing the generated name must give back the same time, so naming and parsing agree.
        EXPECT_EQ(back, c.Time);
    }
}

TEST_F(BackupTest, OnlyThisBooksWellFormedNamesAreSnapshots) {
    struct TCase {
        const char* Name;
        const char* Base;
        std::optional<TSnapshotTime> Time; // nothing: not a snapshot of this book
    } cases[] = {
        {"Novel 2026-03-02 140509.zip", "Novel", At(2026, 3, 2, 14, 5, 9)},
        {"/backups/Novel 2026-03-02 140509.zip", "Novel", At(2026, 3, 2, 14, 5, 9)},
        {"Novel 2026-03-02 140509.ZIP", "Novel", At(2026, 3, 2, 14, 5, 9)},
        {"My Novel 2024-02-29 000000.zip", "My Novel", At(2024, 2, 29, 0, 0, 0)},
        {"Novel 0001-01-01 235959.zip", "Novel", At(1, 1, 1, 23, 59, 59)},
        {"Novel 2026-02-30 120000.zip", "Novel", {}}, // no such day
        {"Novel 2025-02-29 120000.zip", "Novel", {}}, // not a leap year
        {"Novel 2026-13-01 120000.zip", "Novel", {}}, // no such month
        {"Novel 2026-00-01 120000.zip", "Novel", {}}, // nor this
        {"Novel 0000-01-01 120000.zip", "Novel", {}}, // nor this year
        {"Novel 2026-03-02 240000.zip", "Novel", {}}, // no such hour
        {"Novel 2026-03-02 126000.zip", "Novel", {}}, // no such minute
        {"Novel 2026-03-02 120060.zip", "Novel", {}}, // no such second
        {"Novel 2026-03-02 14050a.zip", "Novel", {}}, // not a number
        {"Novel 2026-+3-02 140509.zip", "Novel", {}}, // nor a sign
        {"Novel 2026/03/02 140509.zip", "Novel", {}}, // wrong separators
        {"Novel 2026-03-02-140509.zip", "Novel", {}}, // wrong separator
        {"Novel 2026-03-02 140509.txt", "Novel", {}}, // not a zip
        {"Novel 2026-03-02 140509.zip.part", "Novel", {}},
        {"novel 2026-03-02 140509.zip", "Novel", {}},     // letter case matters
        {"Novel_2026-03-02 140509.zip", "Novel", {}},     // no space after the name
        {"Novel  2026-03-02 140509.zip", "Novel", {}},    // one character too many
        {"Novel Two 2026-03-02 140509.zip", "Novel", {}}, // another book whose name starts alike
        {"Novel 2026-03-02 140509.zip", "Novel Two", {}},
        {"Novel 2026-03-02 140509.zip", "", {}},
        // Later snapshots of the same second.
        {"Novel 2026-03-02 140509 2.zip", "Novel", At(2026, 3, 2, 14, 5, 9)},
        {"Novel 2026-03-02 140509 999.ZIP", "Novel", At(2026, 3, 2, 14, 5, 9)},
        {"Novel 2026-03-02 140509 1.zip", "Novel", {}},
        {"Novel 2026-03-02 140509 02.zip", "Novel", {}},
        {"Novel 2026-03-02 140509 1000.zip", "Novel", {}},
        {"Novel 2026-03-02 140509  2.zip", "Novel", {}},
        {"Novel 2026-03-02 140509 2 3.zip", "Novel", {}},
        {"Novel 2026-03-02 140509 x.zip", "Novel", {}},
        {"Novel 2026-03-02 140509-2.zip", "Novel", {}},
        {"Novel 2026-03-02 140509 .zip", "Novel", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " for \"" + c.Base + "\"");
        // The output starts at a non-default time, so the next check shows that a rejected name
        // resets it to a default TSnapshotTime rather than leaving it untouched.
        TSnapshotTime time = At(2000, 1, 1, 0, 0, 0);
        EXPECT_EQ(TryParseSnapshotTime(c.Name, c.Base, time), c.Time.has_value());
        EXPECT_EQ(time, c.Time.value_or(TSnapshotTime{}));
    }
}

// ---- what goes into a snapshot ------------------------------------------------------------

TEST_F(BackupTest, ArchiveHoldsEveryFileOfTheBookAndNothingElse) {
    const std::string book = MakeFixtureBook(Scratch);
    const std::string snapshot = CreateSnapshot(book, Scratch / "Backups", At(2026, 3, 2, 14, 5, 9));
    EXPECT_EQ(snapshot, Scratch / "Backups/Novel 2026-03-02 140509.zip");
    // Only the finished zip remains; no .part or other temporary file is left in the folder.
    EXPECT_EQ(ListDir(Scratch / "Backups"), std::vector<std::string>{"Novel 2026-03-02 140509.zip"});

    // No .tmp or .DS_Store files, no folder entries, nothing behind the linked
    // folder, the FIFO, the device, the dangling link or the link to a file
    // outside the book; the trash and the empty file are there, and a link to a
    // file of the book holds that file.
    const std::vector<TZipEntry> entries = ReadEntries(snapshot);
    std::vector<std::string> expected;
    for (const auto& [name, file] : FixtureEntries)
        expected.push_back(name);
    // In the expected order, "notes" sorts before "notes.tmp" even though '.' is below '/' in byte
    // order. The ID-named scene, which starts with a digit, comes before Café.
    ASSERT_EQ(Names(entries), expected);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].Name);
        // linked.txt must hold the same bytes as the scene file, because FixtureEntries maps both
        // entries to that file.
        EXPECT_EQ(entries[i].Data, ReadAll(book + "/" + FixtureEntries[i].second));
    }
    // The picture, which deflate cannot shrink, is stored; text is deflated.
    EXPECT_EQ(entries[6].Method, ZIP_CM_STORE);
    EXPECT_EQ(entries[7].Method, ZIP_CM_DEFLATE);

    const TSnapshotCheck check = VerifySnapshot(snapshot);
    // The check's entry count and byte total must match what libzip read: the number of entries
    // and the sum of their uncompressed sizes.
    EXPECT_EQ(check.Entries, static_cast<int64_t>(expected.size()));
    uint64_t bytes = 0;
    for (const TZipEntry& e : entries)
        bytes += e.Data.size();
    EXPECT_EQ(check.Bytes, bytes);
    if (HasFailure()) return; // links out of the book are followed: the one below never ends

    // A link to a file without end (its size says 0) is out of the book too.
    fs::create_symlink("/proc/self/pagemap", book + "/content/endless.txt");
    // Adding the link must not change the set of entries at all.
    EXPECT_EQ(Names(ReadEntries(CreateSnapshot(book, Scratch / "Backups", At(2026, 3, 2, 14, 6, 0)))),
              expected);
}

TEST_F(BackupTest, EntriesCarryTheFileTimesAndUtf8Names) {
    const std::string book = MakeFixtureBook(Scratch);
    // Odd seconds too: the DOS time keeps two-second steps, the extended timestamp the second.
    time_t t = 1771061443; // 2026-02-14, far from any daylight-saving change
    for (const auto& [name, file] : FixtureEntries)
        if (name != "Novel.aqproj/linked.txt") SetFileTime(book + "/" + file, t += 3 * 3600 + 1);
    const std::string snapshot = CreateSnapshot(book, Scratch / "Backups", At(2026, 3, 2, 14, 5, 9));

    const std::vector<TZipEntry> entries = ReadEntries(snapshot);
    const std::vector<TCentralEntry> central = CentralDirectory(snapshot);
    ASSERT_EQ(entries.size(), FixtureEntries.size());
    ASSERT_EQ(central.size(), FixtureEntries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].Name);
        const time_t fileTime = FileTime(book + "/" + FixtureEntries[i].second);
        // For an odd time such as 1771083049, the DOS field holds 1771083048, one second lower.
        EXPECT_EQ(entries[i].DosTime, fileTime - fileTime % 2);
        ASSERT_TRUE(entries[i].ExactTime.has_value());
        // The extended timestamp must keep the exact second, odd or even.
        EXPECT_EQ(*entries[i].ExactTime, static_cast<uint32_t>(fileTime));
        const bool ascii = std::all_of(central[i].Name.begin(), central[i].Name.end(),
                                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        // libzip's raw name and the hand-read name must be the same bytes.
        EXPECT_EQ(central[i].Name, entries[i].Name);
        // ASCII names may leave the flag unset, so only the other names are checked.
        if (!ascii) {
            EXPECT_TRUE(central[i].Flags & 0x800) << "the name is not marked as UTF-8";
        }
    }
}

TEST_F(BackupTest, InteropUnzipAcceptsAndRestoresTheSnapshot) {
    const std::string book = MakeFixtureBook(Scratch);
    time_t t = 1771061443;
    for (const auto& [name, file] : FixtureEntries)
        if (name != "Novel.aqproj/linked.txt") SetFileTime(book + "/" + file, t += 7201);
    const std::string snapshot = CreateSnapshot(book, Scratch / "Backups", At(2026, 3, 2, 14, 5, 9));

    // unzip runs under a UTF-8 locale so it can create the non-ASCII file names.
    const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8"};
    // unzip -t checks each entry's data without extracting anything.
    const TRun test = RunProgram("unzip", {"-t", snapshot}, "/dev/null", utf8);
    EXPECT_EQ(test.Code, 0) << test.Out << test.Err;
    EXPECT_NE(test.Out.find("No errors detected in compressed data"), std::string::npos) << test.Out;

    const TRun restore = RunProgram("unzip", {"-q", snapshot, "-d", Scratch / "Restored"}, "/dev/null", utf8);
    ASSERT_EQ(restore.Code, 0) << restore.Out << restore.Err;
    std::vector<std::string> restored;
    for (const auto& e : fs::recursive_directory_iterator(Scratch / "Restored"))
        if (e.is_regular_file()) restored.push_back(e.path().string().substr((Scratch / "Restored/").size()));
    // Both lists are sorted because recursive_directory_iterator gives no set order.
    std::sort(restored.begin(), restored.end());
    std::vector<std::string> expected;
    for (const auto& [name, file] : FixtureEntries)
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(restored, expected);
    for (const auto& [name, file] : FixtureEntries) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadAll(Scratch / "Restored/" + name), ReadAll(book + "/" + file));
        // With odd seconds among the times, a match here needs the exact timestamp; the DOS time
        // alone would restore those files one second early.
        EXPECT_EQ(FileTime(Scratch / "Restored/" + name), FileTime(book + "/" + file));
    }
}

TEST_F(BackupTest, EntriesAreNamedAfterTheBookWhateverItsFolderEndsIn) {
    const std::string book = Scratch / "Old Saga.msproj";
    WriteAll(book + "/project.xml", "<project/>");
    const std::vector<TBookFile> files = CollectBookFiles(book + "/");
    ASSERT_EQ(files.size(), 1u);
    // The entry prefix is the base name plus .aqproj even though the folder ends in .msproj. The
    // trailing slash passed in does not appear in Path.
    EXPECT_EQ(files[0].EntryName, "Old Saga.aqproj/project.xml");
    EXPECT_EQ(files[0].Path, book + "/project.xml");
}

// ---- the check -------------------------------------------------------------------------------

TEST_F(BackupTest, DamagedSnapshotsFailTheCheck) {
    const std::string book = Scratch / "Novel.aqproj";
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "Line " + std::to_string(i * 7919 % 100003) + " of the draft, as the writer left it.\n";
    WriteAll(book + "/content/long.txt", text);
    WriteAll(book + "/pictures/photo.jpg", Incompressible(150000, 3));
    // This snapshot is never damaged itself; each case below works on a copy.
    const std::string good = CreateSnapshot(book, Scratch / "Backups", At(2026, 3, 2, 14, 5, 9));
    const std::vector<TCentralEntry> central = CentralDirectory(good);
    // The walk puts content/long.txt before pictures/photo.jpg, so index 0 is deflated and index 1
    // is stored, as the cases below rely on.
    ASSERT_EQ(central.size(), 2u);
    ASSERT_EQ(central[0].Method, ZIP_CM_DEFLATE);
    ASSERT_EQ(central[1].Method, ZIP_CM_STORE);

    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Damage;
        std::string Error; // part of the message
    } cases[] = {
        {"a deflated entry's bytes",
         [&](const std::string& p) {
             // A byte flipped in the middle of the deflated stream breaks inflation or the CRC,
             // and the message names the entry.
             FlipByte(p, DataOffset(p, central[0]) + central[0].CompressedSize / 2);
         },
         "The entry \"Novel.aqproj/content/long.txt\" of"},
        // Stored bytes inflate to anything: only the CRC can tell.
        {"a stored entry's bytes",
         [&](const std::string& p) {
             FlipByte(p, DataOffset(p, central[1]) + central[1].CompressedSize / 2);
         },
         "\"Novel.aqproj/pictures/photo.jpg\" of \"{path}\" is damaged: CRC error"},
        {"a local header's name", [&](const std::string& p) { FlipByte(p, central[1].LocalOffset + 31); },
         "is not a readable zip archive"},
        {"the end cut off", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); },
         "is not a readable zip archive"},
        {"an empty file", [](const std::string& p) { fs::resize_file(p, 0); },
         "is not a readable zip archive"},
        {"not a zip", [](const std::string& p) { WriteAll(p, "Dear diary,\n"); },
         "is not a readable zip archive"},
        {"missing", [](const std::string& p) { fs::remove(p); }, "Unable to open file \"{path}\""},
        {"a folder", [](const std::string& p) { fs::remove(p), fs::create_directory(p); },
         "it is not a regular file"},
        {"a FIFO", [](const std::string& p) { fs::remove(p), ::mkfifo(p.c_str(), 0644); },
         "it is not a regular file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Scratch / "damaged.zip";
        fs::remove_all(path);
        // remove_all first clears whatever the previous case left, including a folder or a FIFO,
        // before a fresh copy is made.
        fs::copy_file(good, path);
        c.Damage(path);
        std::string error = c.Error;
        // 6 is the length of "{path}", which is replaced with the copy's path.
        if (auto at = error.find("{path}"); at != std::string::npos) error.replace(at, 6, path);
        try {
            VerifySnapshot(path);
            ADD_FAILURE() << "the damaged snapshot passed the check";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(error), std::string::npos) << e.what();
        }
    }
    // The good snapshot, still untouched, passes with its two entries.
    EXPECT_EQ(VerifySnapshot(good).Entries, 2);
}

// ---- the retry rule and what failures leave behind -------------------------------------------

TEST_F(BackupTest, FailedAttemptsAreRetriedAndLeaveNothingBehind) {
    // The empty expected error, which the table reads as success.
    const std::string ok = "";
    struct TCase {
        const char* Name;
        std::function<void(const std::string& book, const std::string& backups)> Setup;
        std::vector<std::pair<int, std::string>> Waits; // delay and the start of the reason
        std::string Error;                              // the start of the final error; empty: success
        // The name expected on success. Only the case where a folder already holds the plain name
        // changes it.
        std::string Made = "Novel 2026-03-02 140509.zip";
    } cases[] = {
        {"first attempt succeeds", [](auto&, auto&) {}, {}, ok},
        {"rename fails once",
         [](auto&, auto&) { InjectFileFault(ffRename, EIO, 1, 0, ".zip"); },
         {{400, "Could not rename"}},
         ok},
        {"the check cannot read the archive once",
         [](auto&, auto&) { InjectFileFault(ffOpen, EIO, 1, 1, ".zip.part"); },
         {{400, "Snapshot check failed; no snapshot was kept"}},
         ok},
        {"rename always fails",
         [](auto&, auto&) { InjectFileFault(ffRename, EIO, -1, 0, ".zip"); },
         {{400, "Could not rename"}, {800, "Could not rename"}},
         "Could not rename"},
        {"writing always fails",
         [](auto&, auto&) { InjectFileFault(ffWrite, ENOSPC, -1, 0, ".zip.part"); },
         {{400, "Could not write"}, {800, "Could not write"}},
         "Could not write"},
        {"forcing to disk always fails",
         [](auto&, auto&) { InjectFileFault(ffFsync, EIO, -1, 0, ".zip.part"); },
         {{400, "Could not flush"}, {800, "Could not flush"}},
         "Could not flush \"{backups}/Novel 2026-03-02 140509."},
        {"a folder has the snapshot's name: the next name of the second",
         [](auto&, const std::string& backups) {
             // A folder holding the plain name makes the snapshot take the " 2" name, with no wait
             // and no retry.
             fs::create_directories(backups + "/Novel 2026-03-02 140509.zip/inside");
         },
         {},
         ok,
         "Novel 2026-03-02 140509 2.zip"},
        {"the backup folder is a file",
         [](auto&, const std::string& backups) { WriteAll(backups, "x"); },
         {{400, "Could not create folder"}, {800, "Could not create folder"}},
         "Could not create folder"},
        {"the book has no files",
         [](const std::string& book, auto&) {
             fs::remove_all(book);
             // Only a .tmp file and a .DS_Store remain, and the walk leaves both out, so there is
             // nothing to archive.
             WriteAll(book + "/content/scene.tmp", "x");
             WriteAll(book + "/.DS_Store", "x");
         },
         {{400, "The project folder is empty"}, {800, "The project folder is empty"}},
         "The project folder is empty"},
        {"the book folder is missing",
         [](const std::string& book, auto&) { fs::remove_all(book); },
         {},
         "Project folder \"{book}\" not found"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case has its own scratch folder, so no case sees another's leftovers.
        TScratchDir scratch;
        const std::string book = scratch / "Novel.aqproj", backups = scratch / "Backups";
        WriteAll(book + "/project.xml", "<project/>");
        WriteAll(book + "/content/scene.txt", "Once upon a time.\n");
        // Setup runs after the two book files exist, so a case can inject faults, block the backup
        // folder or replace the book.
        c.Setup(book, backups);
        TWaitLog log{backups, {}};
        std::string error;
        try {
            const std::string made = CreateSnapshot(book, backups, At(2026, 3, 2, 14, 5, 9), log.Recorder());
            EXPECT_EQ(made, backups + "/" + c.Made);
            // A success must also give a snapshot that passes the check with both files.
            EXPECT_EQ(VerifySnapshot(made).Entries, 2);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Faults are cleared before the checks below read the folder, and before the next case
        // sets up its own.
        ClearFileFaults();

        std::string expectedError = c.Error;
        if (auto at = expectedError.find("{book}"); at != std::string::npos)
            expectedError.replace(at, 6, book);
        if (auto at = expectedError.find("{backups}"); at != std::string::npos)
            expectedError.replace(at, 9, backups);
        // Only prefixes are compared, since messages continue with system error text. When success
        // is expected, the empty prefix always matches, so the next check demands no error at all.
        EXPECT_EQ(error.substr(0, expectedError.size()), expectedError) << error;
        if (c.Error.empty()) {
            EXPECT_EQ(error, "");
        }
        // Each always-failing case expects two waits, 400 then 800 ms, which means three attempts.
        // A missing book folder fails at once with no wait.
        ASSERT_EQ(log.Waits.size(), c.Waits.size());
        for (size_t i = 0; i < c.Waits.size(); ++i) {
            EXPECT_EQ(log.Waits[i].DelayMs, c.Waits[i].first);
            EXPECT_EQ(log.Waits[i].Reason.substr(0, c.Waits[i].second.size()), c.Waits[i].second)
                << log.Waits[i].Reason;
            // Between attempts: no .part file and no half snapshot.
            for (const std::string& name : log.Waits[i].FolderHeld)
                EXPECT_FALSE(IsSnapshotFile(backups + "/" + name)) << name;
        }
        // Afterwards: the snapshot when it succeeded, otherwise nothing of it.
        for (const std::string& name : ListDir(backups)) {
            // No case, successful or not, may leave a .part file.
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
            if (!c.Error.empty()) {
                EXPECT_FALSE(IsSnapshotFile(backups + "/" + name)) << name;
            }
        }
    }
}

// A backup that fails takes back the folders it made for itself, and only those.
TEST_F(BackupTest, FailedBackupLeavesNoFolderItCreated) {
    const std::string book = Scratch / "Novel.aqproj";
    fs::create_directories(book + "/content"); // no file: every attempt fails
    fs::create_directories(Scratch / "Existing");
    struct TCase {
        const char* Folder;
        std::vector<std::string> Left; // the scratch folder afterwards
    } cases[] = {
        {"New/Deeper/Backups", {"Existing", "Novel.aqproj"}},
        {"Existing/Backups", {"Existing", "Novel.aqproj"}},
        {"Existing", {"Existing", "Novel.aqproj"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder);
        // The wait log lists the backup folder itself.
        TWaitLog log{Scratch / c.Folder, {}};
        EXPECT_THROW(CreateSnapshot(book, Scratch / c.Folder, At(2026, 3, 2, 14, 5, 9), log.Recorder()),
                     EMsBackup);
        // Two waits mean three attempts before the error.
        EXPECT_EQ(log.Waits.size(), 2u);
        // New, New/Deeper and New/Deeper/Backups are all gone. Existing stays because the backup
        // did not create it, and it stays empty even when it was the backup folder itself.
        EXPECT_EQ(ListDir(Scratch.Path()), c.Left);
        EXPECT_TRUE(ListDir(Scratch / "Existing").empty());
    }
}

TEST_F(BackupTest, FailedRenameKeepsTheSnapshotOfTheSameSecond) {
    const std::string book = Scratch / "Novel.aqproj", backups = Scratch / "Backups";
    WriteAll(book + "/content/scene.txt", "First version.\n");
    const std::string first = CreateSnapshot(book, backups, At(2026, 3, 2, 14, 5, 9));
    const std::string before = ReadAll(first);

    WriteAll(book + "/content/scene.txt", "Second version, never kept.\n");
    // From here on, every rename to a .zip name fails.
    InjectFileFault(ffRename, EIO, -1, 0, ".zip");
    TWaitLog log{backups, {}};
    // This failure surfaces as EInOutError, where the empty book above raised EMsBackup.
    EXPECT_THROW(CreateSnapshot(book, backups, At(2026, 3, 2, 14, 5, 9), log.Recorder()), EInOutError);
    ClearFileFaults();

    EXPECT_EQ(log.Waits.size(), 2u);
    // The failed retries left the first snapshot alone: same name, same bytes, and still the first
    // version of the scene.
    EXPECT_EQ(ListDir(backups), std::vector<std::string>{"Novel 2026-03-02 140509.zip"});
    EXPECT_EQ(ReadAll(first), before);
    EXPECT_EQ(ReadEntries(first).at(0).Data, "First version.\n");
}

// Snapshots made in the same second, by one process or several at once, each
// get a name of their own; none replaces another, and each is listed and pruned.
TEST_F(BackupTest, SnapshotsOfTheSameSecondAreNumbered) {
    const std::string book = MakeFixtureBook(Scratch), backups = Scratch / "Backups";
    const TSnapshotTime second = At(2026, 3, 2, 14, 5, 9);
    for (const char* name :
         {"Novel 2026-03-02 140509.zip", "Novel 2026-03-02 140509 2.zip", "Novel 2026-03-02 140509 3.zip"})
        EXPECT_EQ(CreateSnapshot(book, backups, second), backups + "/" + name);
    // Newest first, and the number counts before the name's letters.
    EXPECT_EQ(ListSnapshots(backups, "Novel"),
              (std::vector<std::string>{backups + "/Novel 2026-03-02 140509 3.zip",
                                        backups + "/Novel 2026-03-02 140509 2.zip",
                                        backups + "/Novel 2026-03-02 140509.zip"}));
    TMsPrunePolicy keepTwo = DefaultPrunePolicy();
    keepTwo.MaxKeep = 2;
    // Keeping two deletes one: the plain-named snapshot, which ranks oldest in the listing above.
    EXPECT_EQ(PruneSnapshots(backups, "Novel", keepTwo, second), 1);
    EXPECT_EQ(ListDir(backups),
              (std::vector<std::string>{"Novel 2026-03-02 140509 2.zip", "Novel 2026-03-02 140509 3.zip"}));

    // Four processes at once, all in the same second.
    fs::remove_all(backups);
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        // Each child is a copy of the test process. It makes one snapshot and leaves through
        // _exit, which skips atexit handlers and stdio flushing, so gtest in the child reports and
        // writes nothing.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                // The retry callback exits with status 3, so a child that needed even one retry
                // shows a non-zero status. Success exits with 0 and a thrown error with 2.
                CreateSnapshot(book, backups, second, [](int, const std::string&) { ::_exit(3); });
                ::_exit(0);
            } catch (...) {
                ::_exit(2);
            }
        }
        // All children start before any is waited for, so they race for names within the same
        // second.
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A zero exit status means the child made its snapshot on the first attempt.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a snapshot failed or had to try again";
    }
    const std::vector<std::string> made = ListDir(backups);
    // The four names fill the plain name and 2 to 4, with none lost. The plain name lists last
    // because the space before a number sorts below '.'.
    EXPECT_EQ(made,
              (std::vector<std::string>{"Novel 2026-03-02 140509 2.zip", "Novel 2026-03-02 140509 3.zip",
                                        "Novel 2026-03-02 140509 4.zip", "Novel 2026-03-02 140509.zip"}));
    for (const std::string& name : made)
        EXPECT_EQ(VerifySnapshot(backups + "/" + name).Entries, static_cast<int64_t>(FixtureEntries.size()));
}

TEST_F(BackupTest, TheBooksLockAndJournalStayOut) {
    const std::string book = MakeFixtureBook(Scratch);
    WriteAll(book + "/.aqlock", "Alderquill\tdesk\t1\tjane\t2026-03-02T14:05:09Z\n");
    WriteAll(book + "/.aqjournal", "Alderquill save journal 1\n");
    // Only the top-level .aqlock and .aqjournal belong to the book itself. A file of the same name
    // in content/ is ordinary and goes into the snapshot.
    WriteAll(book + "/content/.aqlock", "not the book's own: kept");
    const std::string snapshot = CreateSnapshot(book, Scratch / "Backups", At(2026, 3, 2, 14, 5, 9));
    const std::vector<std::string> names = Names(ReadEntries(snapshot));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Novel.aqproj/.aqlock"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Novel.aqproj/.aqjournal"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Novel.aqproj/content/.aqlock"), 1);
}

TEST_F(BackupTest, StalePartsOfThisBookAreClearedFirst) {
    const std::string book = Scratch / "Novel.aqproj", backups = Scratch / "Backups";
    WriteAll(book + "/project.xml", "<project/>");
    std::vector<std::string> kept = {
        "Novel 2026-01-01 100000.zip",          // a snapshot, not a leftover
        "Novel 2026-02-30 100000.zip.part",     // not a snapshot's name
        "Novel Two 2026-01-01 100000.zip.part", // another book's, perhaps being written now
        "Novel notes.zip.part",
    };
    // Each of these must survive the clearing.
    for (const std::string& name : kept)
        WriteAll(backups + "/" + name, "x");
    // These three are stale parts of this book: a valid stamp, an upper-case extension, and a
    // stamp with an extra dotted part before .zip.part. The expected listing leaves all three out.
    WriteAll(backups + "/Novel 2025-12-31 235959.zip.part", "cut short");
    WriteAll(backups + "/Novel 2026-03-02 140509.ZIP.part", "cut short");
    WriteAll(backups + "/Novel 2026-03-02 140509.4242-1.zip.part", "cut short");
    // An attempt under way (in another process, or another thread of this one) holds its part.
    const std::string live = backups + "/Novel 2026-03-03 090000.77-3.zip.part";
    WriteAll(live, "being written");
    // The descriptor stays open, and the lock with it, until after the listing below is checked.
    const int fd = ::open(live.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(LockByte(fd, 0, blExclusive), 0);
    kept.push_back(ExtractFileName(live));

    // The new snapshot's stamp is the same second as the live part's.
    const std::string made = CreateSnapshot(book, backups, At(2026, 3, 3, 9, 0, 0));
    std::vector<std::string> expected = kept;
    expected.push_back(ExtractFileName(made));
    std::sort(expected.begin(), expected.end());
    // The stale parts are gone, while the kept files, the locked part and the new snapshot remain.
    EXPECT_EQ(ListDir(backups), expected);
    ::close(fd);
}

// ---- the backup folder inside the book -----------------------------------------------------

// However the folder is named, and whoever named it (a hand-edited settings
// file too), snapshots are never kept inside their own book: with content/ as
// the folder, they would lack every scene text and still pass the check.
TEST_F(BackupTest, BackupFolderInsideTheBookIsRefused) {
    struct TCase {
        const char* Name;
        const char* Folder; // as the setting names it
    } cases[] = {
        {"the book's content folder", "Novel.aqproj/content"},
        {"a new folder in the book", "Novel.aqproj/Backups"},
        {"named through a link to the book", "Alias/Backups"},
        {"named with a detour", "Novel.aqproj/content/../Backups/"},
        {"deep and not made yet", "Novel.aqproj/trash/a/b"},
        {"the book folder itself", "Novel.aqproj/content/.."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScratchDir scratch;
        const std::string book = scratch / "Novel.aqproj";
        WriteAll(book + "/project.xml", "<project/>");
        WriteAll(book + "/content/scene.txt", "text\n");
        WriteAll(book + "/trash/old.txt", "old\n");
        // Alias points at the book, for the case that names the folder through the link.
        fs::create_symlink(book, scratch / "Alias");
        // The log lists the refused folder; an empty log after the call shows that no retry took
        // place.
        TWaitLog log{scratch / c.Folder, {}};
        try {
            CreateSnapshot(book, scratch / c.Folder, At(2026, 3, 2, 14, 5, 9), log.Recorder());
            ADD_FAILURE() << "a snapshot was made inside its own book";
        } catch (const EMsBackup& e) {
            // Every case expects the refusal for the book itself, because each folder resolves
            // inside it, whether named through Alias, through "..", or not created yet.
            EXPECT_EQ(std::string(e.what()), BackupFolderRefusal(book, book));
        }
        EXPECT_TRUE(log.Waits.empty()); // no attempt could succeed
        // Nothing was created in the book: no Backups folder, no trash/a/b, no .part file, and the
        // existing files are untouched.
        EXPECT_EQ(ListDir(book), (std::vector<std::string>{"content", "project.xml", "trash"}));
        EXPECT_EQ(ListDir(book + "/content"), std::vector<std::string>{"scene.txt"});
        EXPECT_EQ(ListDir(book + "/trash"), std::vector<std::string>{"old.txt"});
    }
}

TEST_F(BackupTest, SettingsRefuseABackupFolderInsideABook) {
    const std::string book = Scratch / "Novel.aqproj";
    fs::create_directories(book + "/content");
    fs::create_directories(Scratch / "Other.msproj");
    fs::create_symlink(book, Scratch / "Alias");
    // The expected refusal names the book folder that contains the chosen backup folder.
    const std::string inside = "Snapshots cannot be kept inside a book folder: each one would hold all the "
                               "earlier ones. Please choose a "
                               "folder outside \"" +
                               book + "\".";
    // Folder is the setting, Book is the open book (empty, or with a trailing slash, in some
    // rows), and Refusal is the expected message, empty when the folder is accepted.
    struct TCase {
        std::string Folder, Book, Refusal;
    } cases[] = {
        {book + "/Backups", book, inside},
        {book, book + "/", inside},
        {book + "/content/../Backups", book, inside},
        {Scratch / "Alias/Backups", book, inside},
        {Scratch / "Alias/Backups", "", inside}, // no book open: still inside one
        {book + "/not/yet/made", book, inside},
        {Scratch / "Other.msproj/Backups", book,
         "Snapshots cannot be kept inside a book folder: each one would hold all the earlier ones. Please "
         "choose a "
         "folder outside \"" +
             Scratch / "Other.msproj" + "\"."},
        {Scratch / "Novel.aqproj Backups", book, ""}, // beside the book, only named alike
        {Scratch.Path(), book, ""},                   // the book's parent
        {Scratch / "Backups", book, ""},
        {"", book, ""}, // the default folder
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder + " for " + c.Book);
        // A folder inside Other.msproj is refused and that folder is named, though it is not the
        // open book and holds no files. A name merely beside the book, the book's parent, and the
        // empty default are all accepted.
        EXPECT_EQ(BackupFolderRefusal(c.Folder, c.Book), c.Refusal);
    }
}

// ---- listing and pruning -------------------------------------------------------------------

TEST_F(BackupTest, ListingIsThisBooksSnapshotsNewestFirst) {
    const std::string folder = Scratch / "Backups";
    // Only the first three names are this book's well-formed snapshots. The rest belong to another
    // book, carry an impossible day, or end in .part.
    for (const char* name : {"Novel 2026-03-01 090000.zip", "Novel 2026-03-02 080000.zip",
                             "Novel 2025-12-31 235959.ZIP", "Novel Two 2026-03-05 080000.zip",
                             "Novel 2026-02-30 080000.zip", "Novel 2026-03-04 080000.zip.part"})
        WriteAll(folder + "/" + name, "");
    fs::create_directories(folder + "/Novel 2026-03-06 080000.zip"); // a folder is no snapshot
    // The trailing slash on the folder does not double the slash in the returned paths. The
    // upper-case .ZIP is ordered by its time, oldest here.
    EXPECT_EQ(ListSnapshots(folder + "/", "Novel"),
              (std::vector<std::string>{folder + "/Novel 2026-03-02 080000.zip",
                                        folder + "/Novel 2026-03-01 090000.zip",
                                        folder + "/Novel 2025-12-31 235959.ZIP"}));
    // A folder that does not exist lists as empty rather than throwing.
    EXPECT_TRUE(ListSnapshots(Scratch / "missing", "Novel").empty());
}

TEST_F(BackupTest, PruningPolicy) {
    const TMsPrunePolicy defaults = DefaultPrunePolicy();
    EXPECT_EQ(defaults.RecentHours, 24);
    EXPECT_EQ(defaults.DailyDays, 30);
    EXPECT_EQ(defaults.WeeklyWeeks, 0);
    EXPECT_EQ(defaults.KeepNewest, 10);
    EXPECT_EQ(defaults.MaxKeep, 0);
    // Copies the defaults and changes only MaxKeep.
    auto limited = [&](int32_t keep) {
        TMsPrunePolicy p = defaults;
        p.MaxKeep = keep;
        return p;
    };
    std::vector<std::string> today;
    for (int hour = 0; hour < 12; ++hour)
        today.push_back("2026-03-15 " + std::string(hour < 10 ? "0" : "") + std::to_string(hour) + "0000");
    // Four stamps dated after now, as a clock once set ahead would leave them.
    const std::vector<std::string> clockWrong = {"2027-01-01 100000", "2027-01-02 100000",
                                                 "2027-01-03 100000", "2027-01-04 100000"};
    const TSnapshotTime now = Stamp("2026-03-15 120000"); // a Sunday

    struct TCase {
        const char* Name;
        TMsPrunePolicy Policy;
        std::vector<std::string> Existing;
        std::string JustMade; // counted first, never deleted
        std::vector<std::string> Kept;
    } cases[] = {
        {"twelve from today all stay under Keep 20", limited(20), today, "", today},
        {"Keep 5 keeps the five newest whatever their age",
         limited(5),
         {today[0], today[5], today[7], today[8], today[9], today[10], today[11], "2025-03-15 120000"},
         "",
         {today[7], today[8], today[9], today[10], today[11]}},
        {"older than a day: the newest of each day for a month",
         {24, 30, 0, 1, 0},
         {"2026-03-15 110000", "2026-03-15 000000", "2026-03-14 100000", "2026-03-14 090000",
          "2026-03-01 230000", "2026-03-01 080000"},
         "",
         {"2026-03-15 110000", "2026-03-15 000000", "2026-03-14 100000", "2026-03-01 230000"}},
        {"older than a month: the newest of each Saturday-to-Friday week, for ever",
         {24, 30, 0, 0, 0},
         {"2026-01-31 100000", "2026-01-30 200000", "2026-01-24 090000", "2026-01-23 090000",
          "2019-06-01 120000"},
         "",
         {"2026-01-31 100000", "2026-01-30 200000", "2026-01-23 090000", "2019-06-01 120000"}},
        {"weeks kept only for as many weeks as asked",
         {24, 7, 4, 0, 0},
         {"2026-03-10 100000", "2026-03-01 100000", "2026-02-28 100000", "2026-02-01 100000"},
         "",
         {"2026-03-10 100000", "2026-03-01 100000"}},
        {"the one just made survives a clock once set wrong",
         limited(3),
         clockWrong,
         "2026-03-15 120000",
         {"2026-03-15 120000", "2027-01-03 100000", "2027-01-04 100000"}},
        {"Keep 1 after a clock set wrong keeps only the one just made",
         limited(1),
         clockWrong,
         "2026-03-15 120000",
         {"2026-03-15 120000"}},
    };
    // None of these is a Novel snapshot (an impossible day, a .part, another book, the wrong
    // letter case), so every policy must leave them.
    const std::vector<std::string> bystanders = {
        "Novel 2026-02-30 120000.zip", "Novel 2026-03-15 110000.zip.part", "Novel Two 2020-01-01 120000.zip",
        "novel 2020-01-01 120000.zip"};
    // In the daily case, both stamps of the 15th are within 24 hours of now and stay. Of the
    // 14th's two, 26 and 27 hours old, only the newer 10:00 stays; of the 1st's two, only 23:00
    // stays.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScratchDir scratch;
        const std::string folder = scratch / "Backups";
        std::vector<std::string> all = c.Existing;
        // The just-made snapshot is written with the others and also passed on its own, so pruning
        // counts it first.
        if (!c.JustMade.empty()) all.push_back(c.JustMade);
        for (const std::string& stamp : all)
            WriteAll(folder + "/Novel " + stamp + ".zip", "");
        for (const std::string& name : bystanders)
            WriteAll(folder + "/" + name, "");

        // In the four-week case, the 10th is within the seven daily days and stays. The 1st is two
        // weeks old and newest in its week, so it stays, while the 28th, the Saturday that opens
        // that week, goes. The stamp six weeks old is past the four weeks and goes.
        const std::string justMade = c.JustMade.empty() ? "" : folder + "/Novel " + c.JustMade + ".zip";
        // In the weekly case, now is a Sunday, so the 31st, six weeks back, is a Saturday. The
        // 24th shares its Saturday-to-Friday week with the newer 30th and goes. The 23rd, a
        // Friday, ends the week before and stays.
        const int deleted = PruneSnapshots(folder, "Novel", c.Policy, now, justMade);

        // In the clock cases, the two newest future stamps fill the places after the one just
        // made; with a limit of 1, only the just-made snapshot stays.
        std::vector<std::string> expected = bystanders;
        for (const std::string& stamp : c.Kept)
            expected.push_back("Novel " + stamp + ".zip");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListDir(folder), expected);
        // The return value counts deletions: the files written minus the files kept, bystanders
        // aside.
        EXPECT_EQ(deleted, static_cast<int>(all.size() - c.Kept.size()));
    }
}

// ---- a whole backup ----------------------------------------------------------------------------

// Makes a file undeletable even for root, where the file system allows it;
// the mark is taken off again when the guard ends.
class TImmutableFile {
public:
    // The constructor tries to set the mark and remembers whether it took, so the destructor
    // clears only a mark this guard set.
    explicit TImmutableFile(std::string path) : Path(std::move(path)) { Marked = Set(true); }
    ~TImmutableFile() {
        if (Marked) Set(false);
    }
    // Tests check this to skip when the file system or privileges refuse the flag.
    bool Marked = false;

private:
    bool Set(bool on) {
        const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // A file that cannot be opened is left unmarked, and the result is false.
        if (fd < 0) return false;
        int flags = 0;
        // Reads the inode flags and changes only FS_IMMUTABLE_FL before writing them back, so
        // other flags are kept. ok turns false if either ioctl fails.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    std::string Path;
};

TEST_F(BackupTest, PruningProblemAfterAGoodSnapshotIsReportedApart) {
    const std::string book = Scratch / "Novel.aqproj", backups = Scratch / "Backups";
    WriteAll(book + "/content/scene.txt", "text\n");
    for (const char* stamp : {"2020-01-04 100000", "2020-02-04 100000", "2020-03-04 100000"})
        WriteAll(backups + "/Novel " + stamp + ".zip", "old");
    const std::string stuck = backups + "/Novel 2020-01-04 100000.zip";
    TImmutableFile guard(stuck);
    if (!guard.Marked) GTEST_SKIP() << "this file system cannot make a file undeletable";

    TWaitLog log{backups, {}};
    // BackupBook makes the snapshot and then prunes. Two old snapshots go, and the stuck one
    // stays.
    const TBackupOutcome outcome = BackupBook(book, backups, 1, At(2026, 3, 2, 14, 5, 9), log.Recorder());
    EXPECT_TRUE(outcome.Made());
    EXPECT_EQ(outcome.Snapshot, backups + "/Novel 2026-03-02 140509.zip");
    EXPECT_EQ(outcome.Failure, "");
    // Pruned counts the two that went. The stuck file is reported in PruneProblem and does not
    // turn the outcome into a failure.
    EXPECT_EQ(outcome.Pruned, 2);
    // rfind at position 0 is a starts-with test, since the error text after the colon varies.
    EXPECT_EQ(outcome.PruneProblem.rfind("Could not delete the old snapshot \"" + stuck + "\": ", 0), 0u)
        << outcome.PruneProblem;
    EXPECT_EQ(ListDir(backups),
              (std::vector<std::string>{"Novel 2020-01-04 100000.zip", "Novel 2026-03-02 140509.zip"}));
    // The new snapshot is intact despite the prune problem.
    EXPECT_EQ(VerifySnapshot(outcome.Snapshot).Entries, 1);
}

TEST_F(BackupTest, SilentBackupUsesTheSettingsAndNeverThrows) {
    const std::string book = Scratch / "Novel.aqproj";
    WriteAll(book + "/content/scene.txt", "text\n");
    TAppSettings settings(Scratch / "config");
    // The folder comes from the settings, given with a trailing slash, and the settings keep two
    // snapshots.
    settings.BackupFolder = Scratch / "Saved/";
    settings.Keep = 2;
    for (const char* stamp : {"2020-01-04 100000", "2020-02-04 100000", "2020-03-04 100000"})
        WriteAll(Scratch / "Saved/Novel " + stamp + ".zip", "old");

    const TBackupOutcome made = SilentBackup(book, settings, At(2026, 3, 2, 14, 5, 9));
    EXPECT_TRUE(made.Made());
    EXPECT_EQ(made.Failure, "");
    EXPECT_EQ(made.Snapshot, Scratch / "Saved/Novel 2026-03-02 140509.zip");
    // With Keep set to 2, the new snapshot and the newest old one stay, so two old ones go.
    EXPECT_EQ(made.Pruned, 2);
    EXPECT_EQ(made.PruneProblem, "");
    EXPECT_EQ(ListDir(Scratch / "Saved"),
              (std::vector<std::string>{"Novel 2020-03-04 100000.zip", "Novel 2026-03-02 140509.zip"}));

    // A missing book comes back as a failure in the outcome instead of an exception.
    const TBackupOutcome failed = SilentBackup(Scratch / "Gone.aqproj", settings, At(2026, 3, 2, 14, 6, 0));
    EXPECT_FALSE(failed.Made());
    EXPECT_EQ(failed.Failure, "Project folder \"" + Scratch / "Gone.aqproj" + "\" not found");
    // Nothing is pruned when no snapshot was made.
    EXPECT_EQ(failed.Pruned, 0);
}

} // namespace
