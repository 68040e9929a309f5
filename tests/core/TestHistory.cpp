// A book's history: its snapshots listed with their word counts and the cache
// that keeps them, a snapshot opened in memory within its limits and refused
// whole when damaged, the word-by-word differences between two texts, the
// comparison of a book with its snapshot item by item, and a snapshot restored
// as a new book.
#include "DocxTestFiles.h"
#include "TestHelpers.h"

#include "backup/msBackup.h"
#include "history/msBookCompare.h"
#include "history/msSnapshotBook.h"
#include "history/msSnapshotList.h"
#include "history/msWordDiff.h"
#include "lifecycle/msCaptions.h"
#include "markup/msParagraphMarks.h"
#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msText.h"
#include "model/msUtf8.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace aq;

namespace fs = std::filesystem;

namespace {

// Shorthand for a snapshot time in year, month, day, hour, minute, second order; hour 14, minute
// 5, second 9 show up as 140509 in a snapshot's file name.
TSnapshotTime At(int year, int month, int day, int hour, int minute, int second) {
    return MakeSnapshotTime(year, month, day, hour, minute, second);
}

// The model's divider line, which the diff tests expect to stay one token and one change.
std::string Divider() {
    return DividerLine();
}

// A book on disk: one chapter of two scenes, a note and a picture.
struct TBook {
    // Path of the book folder on disk.
    std::string Folder;
    // Ids rather than pointers: the project that made these items is gone once MakeBook returns,
    // so tests look them up again in whatever project they load.
    std::string SceneA, SceneB, Note;
};

// Builds a small book in memory, writes it to path, then adds a 70000-byte picture straight into
// the folder; the returned ids are those of the items in the saved book.
TBook MakeBook(const std::string& path) {
    TMsProject project;
    MakeNewBook(project, BookNameOf(path));
    TMsNode* chapter = project.GetChapter(0);
    // The first child of the new book's first chapter serves as scene A; the comparison test later
    // sees it captioned as Scene 1.
    TMsNode* a = chapter->GetChild(0);
    a->SetText("It was a dark and stormy night.\nThe rain fell in torrents.");
    TMsNode* b = chapter->AddScene("The Inn", -1);
    b->SetText("Nobody came to the inn that night.");
    b->SetNotes("Check the inn's name.");
    TMsNode* note = project.AddNote("Weather", -1, project.Research());
    note->SetText("Storms in March.");
    const TBook book{path, a->Id(), b->Id(), note->Id()};
    CreateBookFolder(project, path); // loads the book anew: the items above are gone
    // Random bytes, as a photograph is to deflate: stored as they are.
    std::mt19937 random(5);
    // Seed 5 gives the picture the same bytes on every run, so a failure repeats exactly.
    std::string photo(70000, '\0');
    for (char& byte : photo)
        byte = static_cast<char>(random());
    // Written after the model saved and directly to disk, so the snapshot holds a file the model
    // never wrote.
    WriteAll(path + "/pictures/photo.jpg", photo);
    return book;
}

// Changes the saved book through the model, as the window would.
void ChangeBook(const std::string& folder, const std::function<void(TMsProject&)>& change) {
    // Each call loads from disk, changes and saves, so a sequence of calls builds on the saved
    // state and later snapshots see every earlier step.
    TMsProject project;
    project.LoadFromFolder(folder);
    change(project);
    project.Save();
}

// Reads four bytes at offset at as a little-endian number; the last byte is widened to uint32_t
// before its shift by 24 so its top bit cannot overflow an int. Bytes 01 02 00 00 give 0x0201,
// that is 513.
uint32_t Le(const std::string& bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
           static_cast<unsigned char>(bytes[at + 2]) << 16 |
           uint32_t(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// Flips a byte in the middle of the named entry's stored bytes.
void DamageEntry(const std::string& zip, const std::string& name) {
    std::string bytes = ReadAll(zip);
    // Walks each ZIP local file header signature in turn, resuming four bytes past the last one
    // found.
    for (size_t at = bytes.find(std::string("PK\3\4", 4)); at != std::string::npos;
         at = bytes.find(std::string("PK\3\4", 4), at + 4)) {
        // In a local header the name length is the two bytes at offset 26 and the extra field
        // length the two at 28, hence the masks; the name starts right after the 30-byte fixed
        // header.
        const size_t nameLength = Le(bytes, at + 26) & 0xFFFF, extra = Le(bytes, at + 28) & 0xFFFF;
        // Headers of other entries are skipped, as is any signature bytes that turn up inside
        // stored data unless what follows spells the name.
        if (bytes.compare(at + 30, nameLength, name) != 0) continue;
        const size_t data = at + 30 + nameLength + extra;
        // Offset 18 holds the stored size, so data + packed / 2 is the middle of the entry's
        // bytes: 1000 stored bytes put the flip at data + 500.
        const uint32_t packed = Le(bytes, at + 18);
        // XOR with a nonzero value always changes the byte; only the first entry carrying the name
        // is damaged.
        bytes[data + packed / 2] ^= 0x5A;
        WriteAll(zip, bytes);
        return;
    }
    // Reached only when no header carries the name; the test goes on but is marked failed.
    ADD_FAILURE() << "no entry " << name << " in " << zip;
}

// The pieces that are not the same, as (removed, added) pairs with the spaces at their ends trimmed.
std::vector<std::pair<std::string, std::string>> Changes(const TDiffPieces& pieces) {
    // Drops spaces and newlines at both ends one at a time, so " dark " compares as "dark"; tabs
    // and inner spaces stay.
    const auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n'))
            s.pop_back();
        while (!s.empty() && (s.front() == ' ' || s.front() == '\n'))
            s.erase(0, 1);
        return s;
    };
    std::vector<std::pair<std::string, std::string>> changes;
    // A removed piece followed at once by an added one becomes one pair and the loop steps past
    // both: removed "dark " then added "stormy " gives ("dark", "stormy"). A removed piece alone
    // gives (text, "") and an added piece alone ("", text).
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].Kind == dkSame) continue;
        std::pair<std::string, std::string> change;
        if (pieces[i].Kind == dkRemoved) {
            change.first = trim(pieces[i].Text);
            if (i + 1 < pieces.size() && pieces[i + 1].Kind == dkAdded)
                change.second = trim(pieces[++i].Text);
        } else {
            change.second = trim(pieces[i].Text);
        }
        changes.push_back(change);
    }
    return changes;
}

// The text on one side of a diff: the same pieces and those of that side.
std::string Side(const TDiffPieces& pieces, TDiffKind kind) {
    // Joining the same pieces with those of one kind must rebuild that side exactly, which checks
    // that the pieces cover both texts in order with nothing lost or doubled.
    std::string text;
    for (const TDiffPiece& p : pieces)
        if (p.Kind == dkSame || p.Kind == kind) text += p.Text;
    return text;
}

// Steps one sequence at a time by the length ValidSequenceLength reports; a zero anywhere fails
// the whole text, and an empty text passes.
bool ValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = ValidSequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Each test gets a scratch folder of its own, removed when the test object is destroyed, so books
// and backups never carry over between tests.
class HistoryTest : public testing::Test {
protected:
    TScratchDir Scratch;
};

} // namespace

// ---- the word diff ------------------------------------------------------------------

TEST(WordDiffTest, EditsShowAsTheWordsRemovedAndAdded) {
    const std::string divider = Divider();
    struct TCase {
        const char* Name;
        std::string Before, After;
        std::vector<std::pair<std::string, std::string>> Changes; // (removed, added), trimmed
    } cases[] = {
        {"one word", "It was a dark night.", "It was a stormy night.", {{"dark", "stormy"}}},
        {"a word put in", "It was a night.", "It was a cold night.", {{"", "cold"}}},
        {"a word taken out", "It was a very cold night.", "It was a cold night.", {{"very", ""}}},
        {"neighbouring words are one change",
         "the quick brown fox",
         "the slow red fox",
         {{"quick brown", "slow red"}}},
        {"punctuation on its own", "Hello, world.", "Hello; world!", {{",", ";"}, {".", "!"}}},
        {"an apostrophe inside a word", "I don't know.", "I won\u2019t know.", {{"don't", "won\u2019t"}}},
        {"tags stay whole",
         "a {red}word{/red} b",
         "a {blue}word{/blue} b",
         {{"{red}", "{blue}"}, {"{/red}", "{/blue}"}}},
        {"a tag taken off",
         "a {=yellow}lit{/=yellow} lamp",
         "a lit lamp",
         {{"{=yellow}", ""}, {"{/=yellow}", ""}}},
        {"asterisk runs stay whole", "*word* here", "**word** here", {{"*", "**"}, {"*", "**"}}},
        {"surrogate pairs stay whole",
         "I \U0001F600 you",
         "I \U0001F622 you",
         {{"\U0001F600", "\U0001F622"}}},
        {"a divider line is one token", "a\n" + divider + "\nb", "a\n* * *\nb", {{divider, "* * *"}}},
        {"a paragraph taken out", "one\ntwo\nthree", "one\nthree", {{"two", ""}}},
        {"a paragraph taken out whole",
         "It stays.\nIt goes.\nIt stays too.",
         "It stays.\nIt stays too.",
         {{"It goes.", ""}}},
        {"a sentence added at the end stays whole", "The end.", "The end. And after.", {{"", "And after."}}},
        {"a paragraph added at the end stays whole", "One.\nTwo.", "One.\nTwo.\nThree.", {{"", "Three."}}},
        {"letters of other scripts", "Он пришёл домой.", "Он ушёл домой.", {{"пришёл", "ушёл"}}},
        {"nothing changed", "Same text.\nSame.", "Same text.\nSame.", {}},
        {"from nothing", "", "New words.", {{"", "New words."}}},
        {"to nothing", "Old words.", "", {{"Old words.", ""}}},
    };
    // SCOPED_TRACE puts the case name on every failure reported in this pass.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDiffPieces pieces = WordDiff(c.Before, c.After);
        EXPECT_EQ(Changes(pieces), c.Changes);
        // HasChanges must agree with the pairs, including the unchanged case that yields no pairs.
        EXPECT_EQ(HasChanges(pieces), !c.Changes.empty());
        // Each side reads back as its text, and no piece cuts a character.
        EXPECT_EQ(Side(pieces, dkRemoved), c.Before);
        EXPECT_EQ(Side(pieces, dkAdded), c.After);
        for (const TDiffPiece& p : pieces)
            EXPECT_TRUE(ValidUtf8(p.Text)) << p.Text;
    }
}

// Removed words print as [-...-] and added words as {+...+}, the form of git's plain word diff. In
// the second case the removed piece is "b " with its space and the added one " d", so spaces stay
// where the texts had them.
TEST(WordDiffTest, PlainFormIsGitsWordDiff) {
    EXPECT_EQ(PlainWordDiff(WordDiff("It was a dark night.", "It was a stormy night.")),
              "It was a [-dark-]{+stormy+} night.");
    EXPECT_EQ(PlainWordDiff(WordDiff("a b c", "a c d")), "a [-b -]c{+ d+}");
    EXPECT_EQ(PlainWordDiff(WordDiff("same", "same")), "same");
}

TEST(WordDiffTest, TokensJoinIntoTheTextAndNeverCutItsMarks) {
    // Escapes, tags, asterisk and underscore runs, an emoji, the divider and a picture line are
    // packed into one text so each kind of token is checked at once.
    const std::string text = "\t<- Says \"hi\" \\*not\\* {red}*loud*{/red} __under__ \U0001F600x\n" +
                             Divider() + "\n\u25A3 Picture: cat\n";
    // The tokens are views into text, so text must outlive them.
    const std::vector<std::string_view> tokens = DiffTokens(text);
    std::string joined;
    for (std::string_view t : tokens)
        joined += t;
    // Joining every token back must give the text byte for byte, so no character or mark is lost
    // or split.
    EXPECT_EQ(joined, text);
    // Quotes and words split apart, while each escaped asterisk, tag, mark run, the emoji, the
    // divider and the whole picture line stay single tokens.
    const std::vector<std::string> expected = {"\t",
                                               "<-",
                                               " ",
                                               "Says",
                                               " ",
                                               "\"",
                                               "hi",
                                               "\"",
                                               " ",
                                               "\\*",
                                               "not",
                                               "\\*",
                                               " ",
                                               "{red}",
                                               "*",
                                               "loud",
                                               "*",
                                               "{/red}",
                                               " ",
                                               "__",
                                               "under",
                                               "__",
                                               " ",
                                               "\U0001F600",
                                               "x",
                                               "\n",
                                               Divider(),
                                               "\n",
                                               "\u25A3 Picture: cat",
                                               "\n"};
    EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), expected);
}

TEST(WordDiffTest, ALongSceneWithAFewEditsDiffsExactly) {
    // The corpus novel's first 10,000 words, ten of them changed.
    std::string text = ReadAll(AQ_CORPUS).substr(0, 60000);
    std::string edited = text;
    std::vector<std::string> removed;
    // Each search starts 5000 bytes past the previous match and rewrites the three letters of the
    // next " the " as THAT, so the ten edits sit far apart; a match at 5012 rewrites bytes 5013 to
    // 5015 and the next search starts at 10012.
    for (size_t at = 5000, n = 0; n < 10; at += 5000, ++n) {
        at = edited.find(" the ", at);
        // Running out of " the " stops the test here, before replace would get npos.
        ASSERT_NE(at, std::string::npos);
        edited.replace(at + 1, 3, "THAT");
    }
    const TDiffPieces pieces = WordDiff(text, edited);
    const auto changes = Changes(pieces);
    // Exactly ten pairs shows that no edit was merged with a neighbour or spread onto the words
    // around it.
    ASSERT_EQ(changes.size(), 10u);
    for (const auto& change : changes)
        EXPECT_EQ(change, std::make_pair(std::string("the"), std::string("THAT")));
    // The after side must still rebuild the whole edited text.
    EXPECT_EQ(Side(pieces, dkAdded), edited);
}

// ---- listing and counting ---------------------------------------------------------------

TEST_F(HistoryTest, ListingIsThisBooksSnapshotsOnly) {
    const TBook book = MakeBook(Scratch / "Novel.aqproj");
    const std::string folder = Scratch / "Backups";
    // CreateSnapshot names the file from the time, as the expected list shows; the two copies that
    // follow, one with an upper-case extension and one with a " 2" suffix, must both be listed.
    const std::string good = CreateSnapshot(book.Folder, folder, At(2026, 3, 2, 14, 5, 9));
    fs::copy_file(good, folder + "/Novel 2026-03-01 090000.ZIP");
    fs::copy_file(good, folder + "/Novel 2026-03-01 090000 2.zip");
    // A file that is not a zip is still listed: only its name decides.
    WriteAll(folder + "/Novel 2026-02-01 080000.zip", "not a zip at all");
    // Not this book's, or not snapshots at all.
    for (const char* name : {"novel 2026-03-03 100000.zip", "Novel Two 2026-03-03 100000.zip",
                             "Novel 2026-02-30 100000.zip", "Novel 2026-03-03 100000.zip.part", "Novel.zip"})
        WriteAll(folder + "/" + name, "other");
    // A folder named like a snapshot is left out too.
    fs::create_directory(folder + "/Novel 2026-03-04 100000.zip");

    const std::vector<TSnapshotEntry> entries = ListBookSnapshots(folder, "Novel");
    std::vector<std::string> names;
    for (const TSnapshotEntry& e : entries) {
        names.push_back(ExtractFileName(e.Path));
        // Bytes must match the file's size on disk.
        EXPECT_EQ(e.Bytes, fs::file_size(e.Path));
        EXPECT_FALSE(e.Known()) << "listing opens nothing";
    }
    // Newest first; of the two copies with the same time, the " 2" one comes first, and the file
    // that is not a zip keeps its place by its time.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Novel 2026-03-02 140509.zip", "Novel 2026-03-01 090000 2.zip",
                                        "Novel 2026-03-01 090000.ZIP", "Novel 2026-02-01 080000.zip"}));
    // The time is read from the file name.
    EXPECT_EQ(entries[0].Time, At(2026, 3, 2, 14, 5, 9));
}

TEST_F(HistoryTest, CountingOpensEachSnapshotWholeOrCallsItDamaged) {
    const TBook book = MakeBook(Scratch / "Novel.aqproj");
    const std::string good = CreateSnapshot(book.Folder, Scratch / "Backups", At(2026, 3, 2, 14, 5, 9));
    const auto copy = [&](const std::string& name) {
        const std::string path = Scratch / name;
        fs::copy_file(good, path);
        return path;
    };
    // Three copies of the good snapshot, each damaged in its own way below.
    const std::string crc = copy("crc.zip"), cut = copy("cut.zip"), picture = copy("picture.zip");
    DamageEntry(crc, "Novel.aqproj/content/" + book.SceneA + ".txt");
    // Pictures are no part of the count, but a snapshot is whole or not opened.
    DamageEntry(picture, "Novel.aqproj/pictures/photo.jpg");
    // Cutting the last 30 bytes removes the end of the archive, where the zip format keeps its
    // directory, so it cannot be opened at all.
    fs::resize_file(cut, fs::file_size(cut) - 30);

    // The good snapshot counts 12 + 7 words: scene A's two sentences have 7 and 5 and scene B's
    // has 7, while notes add nothing. Reason is matched as a part, so the first damaged case
    // checks only the entry's name and leaves the rest of its message open.
    struct TCase {
        std::string Path;
        std::optional<int32_t> Words;
        std::string Reason; // part of it
    } cases[] = {
        {good, 12 + 7, ""}, // the story's words only: two scenes
        {crc, std::nullopt, "\"Novel.aqproj/content/" + book.SceneA + ".txt\" is damaged: "},
        {picture, std::nullopt, "\"Novel.aqproj/pictures/photo.jpg\" is damaged: CRC error"},
        {cut, std::nullopt, "it is not a readable zip archive"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        TSnapshotEntry entry;
        entry.Path = c.Path;
        // CountSnapshot reads the archive and sets Words, or Damaged with a Reason.
        CountSnapshot(entry);
        EXPECT_EQ(entry.Words, c.Words);
        EXPECT_EQ(entry.Damaged, !c.Words);
        // Passing is false here: these files were read and judged, unlike the missing file below.
        EXPECT_FALSE(entry.Passing);
        EXPECT_NE(entry.Reason.find(c.Reason), std::string::npos) << entry.Reason;
    }
    // A file that cannot be read now is damaged for now, never remembered so.
    TSnapshotEntry missing;
    missing.Path = Scratch / "gone.zip";
    CountSnapshot(missing);
    EXPECT_TRUE(missing.Damaged);
    EXPECT_TRUE(missing.Passing);
}

TEST_F(HistoryTest, CountsAreCachedByNameSizeAndTime) {
    const TBook book = MakeBook(Scratch / "Novel.aqproj");
    const std::string folder = Scratch / "Backups", settings = Scratch / "config";
    // Two real snapshots a day apart and a damaged file, which must be counted and cached as
    // damaged.
    CreateSnapshot(book.Folder, folder, At(2026, 3, 1, 9, 0, 0));
    CreateSnapshot(book.Folder, folder, At(2026, 3, 2, 9, 0, 0));
    WriteAll(folder + "/Novel 2026-03-03 090000.zip", "damaged");
    std::vector<TSnapshotEntry> entries = ListBookSnapshots(folder, "Novel");
    ASSERT_EQ(entries.size(), 3u);
    {
        // In its own scope so this cache object is gone before the second one loads: what follows
        // reads only the saved file.
        TSnapshotCounts counts(settings);
        counts.Load();
        for (TSnapshotEntry& e : entries) {
            // The cache starts empty, so no entry fills and each is counted and recorded.
            EXPECT_FALSE(counts.Fill(e));
            CountSnapshot(e);
            counts.Record(e);
        }
        // Another book's counts in the file stay.
        WriteAll(settings + "/" + TSnapshotCounts::FileName, "Other 2026-01-01 000000.zip\t10\t20\t5\t\n");
        // The other book's line was written after Load, yet the check further down finds it after
        // Save, so Save keeps other books' lines found in the file.
        counts.Save("Novel", entries);
    }

    TSnapshotCounts counts(settings);
    counts.Load();
    std::vector<TSnapshotEntry> again = ListBookSnapshots(folder, "Novel");
    for (size_t i = 0; i < again.size(); ++i) {
        // Same names, sizes and times as when recorded, so every entry fills from the cache with
        // the same words, damage and reason.
        EXPECT_TRUE(counts.Fill(again[i]));
        EXPECT_EQ(again[i].Words, entries[i].Words);
        EXPECT_EQ(again[i].Damaged, entries[i].Damaged);
        EXPECT_EQ(again[i].Reason, entries[i].Reason);
    }
    // Index 0 is the newest, the damaged file; index 1 is the newer real snapshot with its 19
    // words.
    EXPECT_TRUE(again[0].Damaged);
    EXPECT_EQ(again[1].Words, 19);
    EXPECT_NE(ReadAll(counts.FilePath()).find("Other 2026-01-01 000000.zip\t10\t20\t5\t\n"),
              std::string::npos);

    // A snapshot replaced under the same name, or touched, is counted again.
    WriteAll(again[0].Path, "damaged, differently");
    // Access and modified times both set to 2000000000 seconds after the epoch; the size stays, so
    // only the time differs.
    const timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, again[1].Path.c_str(), later, 0), 0);
    std::vector<TSnapshotEntry> changed = ListBookSnapshots(folder, "Novel");
    // The first two no longer match their cached size or time and must be counted again; the
    // untouched third still fills.
    EXPECT_FALSE(counts.Fill(changed[0]));
    EXPECT_FALSE(counts.Fill(changed[1]));
    EXPECT_TRUE(counts.Fill(changed[2]));

    // A snapshot gone from the folder leaves the cache at its next save.
    fs::remove(changed[2].Path);
    changed.pop_back();
    counts.Save("Novel", changed);
    EXPECT_EQ(ReadAll(counts.FilePath()).find(ExtractFileName(entries[2].Path)), std::string::npos);
}

TEST_F(HistoryTest, AHandEditedCacheIsOnlyAShortcut) {
    const std::string settings = Scratch / "config";
    // Each of the first five lines is off in one place: a word where a number belongs, a negative
    // number, or a missing last tab. Only the sixth is well formed.
    WriteAll(settings + "/" + TSnapshotCounts::FileName, "Novel 2026-03-01 090000.zip\tbig\t1\t5\t\n"
                                                         "Novel 2026-03-01 090001.zip\t1\t1\tmany\t\n"
                                                         "Novel 2026-03-01 090002.zip\t1\t1\t-3\t\n"
                                                         "Novel 2026-03-01 090003.zip\t1\t1\tdamaged\t\n"
                                                         "Novel 2026-03-01 090004.zip\t1\t1\t7\n"
                                                         "Novel 2026-03-01 090005.zip\t1\t1\t7\t\n");
    TSnapshotCounts counts(settings);
    counts.Load();
    for (int second = 0; second <= 5; ++second) {
        TSnapshotEntry entry;
        entry.Path = Scratch / ("Novel 2026-03-01 09000" + std::to_string(second) + ".zip");
        // Bytes and Modified are 1 to match the 1s in the lines, so only a line's form decides
        // whether Fill succeeds.
        entry.Bytes = entry.Modified = 1;
        // A line the cache cannot read is never taken.
        EXPECT_EQ(counts.Fill(entry), second == 5) << second;
    }
}

// ---- opening a snapshot in memory ----------------------------------------------------------

TEST_F(HistoryTest, ASnapshotOpensAsTheBookItHolds) {
    const TBook book = MakeBook(Scratch / "Novel.aqproj");
    const std::string path = CreateSnapshot(book.Folder, Scratch / "Backups", At(2026, 3, 2, 14, 5, 9));
    const std::unique_ptr<TSnapshotBook> snapshot = TSnapshotBook::Open(path);
    const TMsProject& then = snapshot->Book();
    // The book lives only in memory, with no folder on disk.
    EXPECT_TRUE(then.Folder().empty());
    EXPECT_EQ(then.Title(), "Novel");
    EXPECT_EQ(then.FindById(book.SceneA)->Text(),
              "It was a dark and stormy night.\nThe rain fell in torrents.");
    EXPECT_EQ(then.FindById(book.SceneB)->Notes(), "Check the inn's name.");
    // The outline caption joins names with two spaces on each side of the slash.
    EXPECT_EQ(PathCaption(then.FindById(book.SceneB)), "Chapter 1  /  The Inn");
    EXPECT_EQ(snapshot->FolderName(), "Novel.aqproj");
    EXPECT_EQ(snapshot->Time(), At(2026, 3, 2, 14, 5, 9));
    // Files lists entry names relative to the book folder, including the picture the model never
    // wrote.
    EXPECT_NE(std::find(snapshot->Files().begin(), snapshot->Files().end(), "pictures/photo.jpg"),
              snapshot->Files().end());
}

TEST_F(HistoryTest, HostileArchivesAreRefusedWhole) {
    // A minimal project.xml, used by the cases whose fault lies elsewhere.
    const std::string book = "Novel.aqproj/project.xml";
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<manuscript version=\"1\"/>\n";
    struct TCase {
        const char* Name;
        std::function<std::string(const std::string& path)> Make;
        std::string Reason;
    } cases[] = {
        {"an entry that unpacks past its limit while claiming little",
         [](const std::string& p) {
             // Built so the entry unpacks to one byte over MaxSnapshotEntryBytes, which the reason
             // prints as 256 MiB.
             const std::string zip =
                 RepeatZip("Novel.aqproj/pictures/bomb.png", "", " ", MaxSnapshotEntryBytes + 1, "", 1000);
             WriteAll(p, zip);
             return p;
         },
         "the entry \"Novel.aqproj/pictures/bomb.png\" unpacks to more than 256 MiB"},
        {"a name leading out of the book",
         [&](const std::string& p) {
             // A name that starts in the book folder but climbs out of it with ..; the reason
             // quotes the entry name.
             WriteZip(p, {{book, xml}, {"Novel.aqproj/../../.bashrc", "evil"}});
             return p;
         },
         "its entry \"Novel.aqproj/../../.bashrc\" is not a file of one book folder"},
        {"an absolute name",
         [&](const std::string& p) {
             // An absolute path is refused even though the book itself is present.
             WriteZip(p, {{"/etc/passwd", "evil"}, {book, xml}});
             return p;
         },
         "is not a file of one book folder"},
        {"two book folders",
         [&](const std::string& p) {
             // A second .aqproj folder beside the first.
             WriteZip(p, {{book, xml}, {"Other.aqproj/project.xml", xml}});
             return p;
         },
         "its entry \"Other.aqproj/project.xml\" is not a file of one book folder"},
        {"no book in it",
         [](const std::string& p) {
             // A book folder with text but no project.xml.
             WriteZip(p, {{"Novel.aqproj/content/a.txt", "text"}});
             return p;
         },
         "it holds no book (no project.xml)"},
        {"a structure that is no book",
         [&](const std::string& p) {
             // project.xml exists but holds no manuscript, so the reason carries the reader's
             // message.
             WriteZip(p, {{book, "<html/>"}});
             return p;
         },
         "its project.xml cannot be read: This is not a manuscript project"},
        {"too many entries",
         [&](const std::string& p) {
             // project.xml plus MaxSnapshotEntries empty files is one entry over the limit: 100001
             // against 100000.
             TParts parts{{book, xml}};
             for (int64_t i = 0; i < MaxSnapshotEntries; ++i)
                 parts.push_back({"Novel.aqproj/trash/" + std::to_string(i), ""});
             WriteZip(p, parts);
             return p;
         },
         "it holds 100001 files, more than the 100000 a book's snapshot can hold"},
        {"a file over the size limit",
         [](const std::string& p) {
             WriteAll(p, "");
             fs::resize_file(p, MaxSnapshotFileBytes + 1); // sparse: nothing is written
             return p;
         },
         "it is over 1024 MiB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case writes to the same path, removed at the end of the pass so the next case
        // starts clean.
        const std::string path = c.Make(Scratch / "hostile.zip");
        try {
            // Open must throw EMsSnapshotUnreadable; reaching the next line means it opened.
            TSnapshotBook::Open(path);
            ADD_FAILURE() << "opened";
        } catch (const EMsSnapshotUnreadable& e) {
            EXPECT_NE(e.Reason().find(c.Reason), std::string::npos) << e.Reason();
            // rfind from position 0 matches only at the start, so this checks that what() begins
            // with the path and the fixed wording before the reason.
            EXPECT_EQ(std::string(e.what()).rfind("The snapshot \"" + path + "\" cannot be read: ", 0), 0u)
                << e.what();
        }
        fs::remove(path);
    }
}

// ---- what changed ----------------------------------------------------------------------

TEST_F(HistoryTest, DirectoriesTellWhichTextsChangedAndTheVersionsOfAnItem) {
    const TBook book = MakeBook(Scratch / "Novel.aqproj");
    const std::string folder = Scratch / "Backups";
    // Filled in by the third step with the new scene's id.
    std::string added;
    // Oldest first: as made, B edited, A edited and a scene added, nothing changed, B deleted.
    const std::vector<std::function<void(TMsProject&)>> steps = {
        [](TMsProject&) {},
        [&](TMsProject& p) { p.FindById(book.SceneB)->SetText("Somebody came."); },
        [&](TMsProject& p) {
            p.FindById(book.SceneA)->SetText("A new start.");
            added = p.GetChapter(0)->AddScene("Later", -1)->Id();
            p.FindById(added)->SetText("Written later.");
        },
        [](TMsProject&) {},
        [&](TMsProject& p) { p.DeleteNode(p.FindById(book.SceneB)); },
    };
    // Each new digest goes to the front, so index 4 is the book as made, 3 after B's edit, 2 after
    // A's edit and the new scene, 1 with no change and 0 after B's deletion.
    std::vector<TSnapshotDigest> digests; // newest first
    for (size_t i = 0; i < steps.size(); ++i) {
        // Each step saves the book before its snapshot, taken a day apart so each gets its own
        // name and time.
        ChangeBook(book.Folder, steps[i]);
        const std::string path = CreateSnapshot(book.Folder, folder, At(2026, 3, 1 + int(i), 9, 0, 0));
        digests.insert(digests.begin(), ReadSnapshotDigest(path));
    }
    const auto sorted = [](std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // The newer digest comes first; from index 4 to 3 only B's text changed.
    EXPECT_EQ(ChangedTexts(digests[3], digests[4]), std::vector<std::string>{book.SceneB});
    // The expected ids are sorted, so the result must come in that order.
    EXPECT_EQ(ChangedTexts(digests[2], digests[3]), sorted({book.SceneA, added}));
    // No change between 2 and 1 gives an empty list.
    EXPECT_TRUE(ChangedTexts(digests[1], digests[2]).empty());
    // A deletion counts as a changed text.
    EXPECT_EQ(ChangedTexts(digests[0], digests[1]), std::vector<std::string>{book.SceneB});

    // Each version once, at the snapshot it first appears in.
    EXPECT_EQ(ItemVersions(digests, book.SceneB), (std::vector<size_t>{3, 4}));
    // A was made at 4 and rewritten at 2.
    EXPECT_EQ(ItemVersions(digests, book.SceneA), (std::vector<size_t>{2, 4}));
    EXPECT_EQ(ItemVersions(digests, added), std::vector<size_t>{2});
    EXPECT_TRUE(ItemVersions(digests, "no-such-item").empty());

    // A file that is no zip throws rather than giving an empty digest.
    WriteAll(Scratch / "broken.zip", "no zip");
    EXPECT_THROW(ReadSnapshotDigest(Scratch / "broken.zip"), EMsSnapshotUnreadable);
}

TEST_F(HistoryTest, ItemsAreMatchedByIdWhateverTheirTitleOrPlace) {
    const TBook book = MakeBook(Scratch / "Novel.aqproj");
    const std::string path = CreateSnapshot(book.Folder, Scratch / "Backups", At(2026, 3, 1, 9, 0, 0));
    std::string added;
    ChangeBook(book.Folder, [&](TMsProject& p) {
        TMsNode* a = p.FindById(book.SceneA);
        a->SetTitle("Renamed");
        p.MoveNode(a, p.Unused(), -1); // moved and renamed, text as it was
        p.FindById(book.SceneB)->SetNotes("The inn is the Bell.");
        p.DeleteNode(p.FindById(book.Note));
        added = p.AddChapter("Chapter 2", -1)->Id();
    });
    TMsProject now;
    now.LoadFromFolder(book.Folder);
    const std::unique_ptr<TSnapshotBook> snapshot = TSnapshotBook::Open(path);

    std::map<std::string, TItemComparison> byId;
    // A removed item has no Now, so it is keyed by its Then side's id; every other item by Now's.
    for (const TItemComparison& c : CompareBooks(snapshot->Book(), now))
        byId[(c.Now ? c.Now : c.Then)->Id()] = c;
    const TItemComparison& a = byId[book.SceneA];
    // A renamed and moved item counts as changed, though its text is not.
    EXPECT_EQ(a.Change, icChanged);
    EXPECT_TRUE(a.Moved);
    EXPECT_FALSE(a.TextChanged);
    // Then keeps the place and title the item had in the snapshot.
    EXPECT_EQ(PathCaption(a.Then), "Chapter 1  /  Scene 1");
    const TItemComparison& b = byId[book.SceneB];
    EXPECT_EQ(b.Change, icChanged);
    EXPECT_TRUE(b.NotesChanged);
    // Only B's notes changed: not its text, not its place.
    EXPECT_FALSE(b.TextChanged || b.Moved);
    EXPECT_EQ(byId[book.Note].Change, icRemoved);
    EXPECT_EQ(byId[book.Note].Now, nullptr);
    EXPECT_EQ(byId[added].Change, icAdded);
    // The chapter that lost scene A and kept B is itself the same.
    EXPECT_EQ(byId[now.GetChapter(0)->Id()].Change, icSame);

    // Named by id in any case, or by the path the outline shows.
    EXPECT_EQ(ItemsNamed(now, LowerAscii(book.SceneB)).size(), 1u);
    std::string upper = book.SceneB;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(ItemsNamed(now, upper).front()->Id(), book.SceneB);
    // An outline path must be written as the caption shows it, two spaces around the slash; one
    // space finds nothing.
    EXPECT_EQ(ItemsNamed(now, "Chapter 1  /  The Inn").front()->Id(), book.SceneB);
    EXPECT_TRUE(ItemsNamed(now, "Chapter 1 / The Inn").empty());
    EXPECT_TRUE(ItemsNamed(now, "Story").empty());
}

// ---- restoring ----------------------------------------------------------------------------

TEST_F(HistoryTest, ARestoredBookHoldsTheSnapshotsFilesByteForByte) {
    const TBook book = MakeBook(Scratch / "Novel.aqproj");
    // A trash file and a folder and file with non-ASCII names must come back too.
    WriteAll(book.Folder + "/trash/content/old.txt", "deleted but kept\n");
    WriteAll(book.Folder + "/日本語/メモ.txt", "memo\n");
    const std::string path = CreateSnapshot(book.Folder, Scratch / "Backups", At(2026, 3, 1, 9, 0, 0));
    const std::unique_ptr<TSnapshotBook> snapshot = TSnapshotBook::Open(path);

    const std::string target = Scratch / "Restored.aqproj";
    snapshot->RestoreTo(target);
    std::map<std::string, std::string> original, restored;
    for (const TBookFile& f : CollectBookFiles(book.Folder))
        original[f.EntryName.substr(f.EntryName.find('/') + 1)] = ReadAll(f.Path);
    for (const auto& e : fs::recursive_directory_iterator(target))
        if (e.is_regular_file()) restored[e.path().string().substr(target.size() + 1)] = ReadAll(e.path());
    EXPECT_EQ(restored, original);
    // More than six files, so the equal maps compare a full book and not a near-empty one.
    EXPECT_GT(restored.size(), 6u);
    // Nothing of the work is left beside it.
    EXPECT_EQ(ListDir(Scratch.Path()),
              (std::vector<std::string>{"Backups", "Novel.aqproj", "Restored.aqproj"}));
    TMsProject reopened;
    reopened.LoadFromFolder(target);
    // The restored folder loads as a book with scene A's text as snapshotted.
    EXPECT_EQ(reopened.FindById(book.SceneA)->Text(),
              "It was a dark and stormy night.\nThe rain fell in torrents.");

    // Never over anything: a book, a file, even an empty folder.
    fs::create_directory(Scratch / "Empty.aqproj");
    WriteAll(Scratch / "File.aqproj", "mine");
    // target now holds the restored book, so all three paths are taken and each restore must throw
    // EMsProject.
    for (const std::string& taken : {target, Scratch / "Empty.aqproj", Scratch / "File.aqproj"}) {
        SCOPED_TRACE(taken);
        EXPECT_THROW(snapshot->RestoreTo(taken), EMsProject);
    }
    // The refused restores left the file and the empty folder as they were.
    EXPECT_EQ(ReadAll(Scratch / "File.aqproj"), "mine");
    EXPECT_TRUE(fs::is_empty(Scratch / "Empty.aqproj"));
}
