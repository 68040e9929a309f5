// aqtool search and aqtool replace as a writer or a script calls them: the
// lines printed, the snapshot taken before replacing, and a book left exactly
// as it was whenever the job fails.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "backup/msBackup.h"
#include "model/msBookLock.h"
#include "model/msBookPaths.h"
#include "model/msProject.h"

#include <filesystem>

using namespace aq;

namespace fs = std::filesystem;

namespace {

// Search counts these four bytes as one position. That is why the first "cat" in Inn is reported
// at text 7: the Emoji is 1, the space 2, "The" 3 to 5, the space 6.
const std::string Emoji = "\xF0\x9F\x98\x80";

// A scratch user (settings and Documents folder) and a saved book: chapter
// "Arrival" with scenes "Inn" and "Road", a research note, and the chapter's
// own text, which no pane shows.
struct TSearchFixture {
    // Declared first, so the scratch folder exists before the paths below are built from it, since
    // members are initialised in declaration order.
    TScratchDir Scratch;
    std::string Book = Scratch / "Novel.aqproj";
    // Environment for RunAqtool that points home and settings into the scratch folder, so
    // snapshots and any Settings.ini stay inside it.
    std::vector<std::string> User = {"HOME=" + Scratch / "home", "XDG_CONFIG_HOME=" + Scratch / "config"};
    // The snapshot folder under the scratch home, which the tests list or expect never to have
    // been created.
    std::string Backups = Scratch / "home/Documents/Alderquill Backups";

    TSearchFixture() {
        TMsProject project;
        TMsNode* chapter = project.AddChapter("Arrival", -1);
        chapter->SetText("A cat, said the chapter.");
        TMsNode* inn = chapter->AddScene("Inn", -1);
        inn->SetText(Emoji + " The cat sat.\nA category of cats; the cat ran.");
        inn->SetNotes("cat notes");
        TMsNode* road = chapter->AddScene("Road", -1);
        road->SetText("No animals here.");
        TMsNode* note = project.AddNote("Cats", -1, nullptr);
        note->SetText("My cat's name");
        CreateBookFolder(project, Book);
    }
    // Reloads the book from disk, so it sees what aqtool saved. Returns the text of the last node
    // in the story or research tree with that title, or an empty string when no title matches.
    std::string TextOf(const std::string& title) const {
        TMsProject project;
        project.LoadFromFolder(Book);
        std::string text;
        for (TMsNode* root : {project.Root(), project.Research()})
            ForEachNode(root, [&](TMsNode* n) {
                if (n->Title() == title) text = n->Text();
            });
        return text;
    }
    // Every file of the book and its bytes, to show that nothing changed. The
    // lock file is the one file that taking the book may create.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(Book))
            if (e.is_regular_file() && e.path().filename() != LockFileName)
                files[e.path().string()] = ReadAll(e.path().string());
        return files;
    }
};

TEST(AqtoolSearchTest, PrintsEveryMatchWithItsPlaceAndASnippetThenTheCount) {
    TSearchFixture f;
    // --whole keeps "category" and "cats" out, and --notes adds Inn's notes, giving 5.
    const TRun run = RunAqtool({"search", f.Book, "cat", "--whole", "--notes"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // Positions count characters from 1 within each item's text, newlines included. The second
    // "cat" in Inn is at 40 because the first paragraph and its newline take 15. The snippet joins
    // the paragraphs with a space where the newline was.
    EXPECT_EQ(run.Out, "Arrival, text 3 (not shown in the window): A cat, said the chapter.\n"
                       "Arrival  /  Inn, text 7: " +
                           Emoji +
                           " The cat sat. A category of cats; the cat ran.\n"
                           "Arrival  /  Inn, text 40: " +
                           Emoji +
                           " The cat sat. A category of cats; the cat ran.\n"
                           "Arrival  /  Inn, notes 1: cat notes\n"
                           "Research Notes  /  Cats, text 4: My cat's name\n"
                           "5 matches\n");
}

TEST(AqtoolSearchTest, OptionsChangeWhatMatches) {
    TSearchFixture f;
    // Plain search ignores case and looks only in texts, not in notes or titles. Each case
    // compares just the final count line.
    const struct {
        std::vector<std::string> Words;
        std::string LastLine;
    } cases[] = {
        {{"cat"}, "6 matches\n"},                       // inside "category" and "cats" too
        {{"cat", "--whole"}, "4 matches\n"},            // notes left out
        {{"Cat", "--case"}, "0 matches\n"},             // "Cats" is a title
        {{"Cat", "--case", "--titles"}, "1 match\n"},   // the note's title
        {{"^A c", "--regex"}, "2 matches\n"},           // paragraph starts
        {{"cat\xE2\x80\x99s", "--whole"}, "1 match\n"}, // a curly apostrophe finds the straight one
        {{"c.t", "--whole"}, "0 matches\n"},            // a literal full stop
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"search", f.Book};
        words.insert(words.end(), c.Words.begin(), c.Words.end());
        const TRun run = RunAqtool(words);
        EXPECT_EQ(run.Code, 0) << c.Words[0] << run.Err;
        // Finds the start of the last line by searching back from before the final newline. npos
        // means the output is a single line, as with "0 matches\n", so the whole output is
        // compared.
        const size_t last = run.Out.rfind('\n', run.Out.size() - 2);
        EXPECT_EQ(run.Out.substr(last == std::string::npos ? 0 : last + 1), c.LastLine) << c.Words[0];
    }
}

TEST(AqtoolSearchTest, MistakesAndBadPatternsAreReportedInPlainWords) {
    TSearchFixture f;
    // Usage mistakes exit 2, while problems met while working, such as a bad pattern or a missing
    // book, exit 1.
    const struct {
        std::vector<std::string> Words;
        int Code;
        std::string ErrStart;
    } cases[] = {
        {{"search", f.Book}, 2, "aqtool search: missing argument\n"},
        {{"search", f.Book, ""}, 2, "aqtool search: the text to find is empty\n"},
        {{"search", f.Book, "cat", "--words"}, 2, "aqtool search: unknown option --words\n"},
        {{"search", f.Book, "(", "--regex"}, 1, "aqtool search: Search pattern problem: "},
        {{"search", f.Scratch / "Missing.aqproj", "cat"}, 1, "aqtool search: "},
        {{"replace", f.Book, "cat"}, 2, "aqtool replace: missing argument\n"},
        {{"replace", f.Book, "(cat)", "$2", "--regex"},
         1,
         "aqtool replace: Search pattern problem: the replacement refers to group 2, but the expression has "
         "only "
         "1 group\n"},
        {{"replace", f.Book, "(cat)", "${1", "--regex"},
         1,
         "aqtool replace: Search pattern problem: in the replacement, \"${\" must be followed by a group "
         "number and \"}\", as in ${1}; write \\$ for a dollar sign\n"},
    };
    // The book's bytes are read once before the loop, so the check after it proves that no case,
    // the replaces included, wrote anything.
    const auto before = f.Files();
    for (const auto& c : cases) {
        // The scratch user keeps any snapshot attempt inside f.Backups, which must still be absent
        // afterwards.
        const TRun run = RunAqtool(c.Words, "/dev/null", f.User);
        EXPECT_EQ(run.Code, c.Code) << run.Err;
        // rfind from 0 is a starts-with test, since the tail of some messages is not fixed here.
        EXPECT_EQ(run.Err.rfind(c.ErrStart, 0), 0u) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_EQ(f.Files(), before);
    EXPECT_FALSE(fs::exists(f.Backups));
}

TEST(AqtoolReplaceTest, TakesASnapshotThenReplacesAndSaves) {
    TSearchFixture f;
    // The chapter, Inn twice and the note's "cat's" make 4 in 3 items, while --whole leaves
    // "category" and "cats" alone.
    const TRun run = RunAqtool({"replace", f.Book, "cat", "dog", "--whole"}, "/dev/null", f.User);
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // Exactly one snapshot exists, named after the book, and its path is the one printed.
    const std::vector<std::string> snapshots = ListSnapshots(f.Backups, "Novel");
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(run.Out, "Replaced 4 in 3 items.\nSnapshot taken first: " + snapshots[0] + "\n");
    EXPECT_EQ(f.TextOf("Inn"), Emoji + " The dog sat.\nA category of cats; the dog ran.");
    EXPECT_EQ(f.TextOf("Arrival"), "A dog, said the chapter.");
    EXPECT_EQ(f.TextOf("Cats"), "My dog's name");

    // The snapshot holds the book as it was, read back by Info-ZIP.
    const TRun listed = RunProgram("unzip", {"-p", snapshots[0], "Novel.aqproj/project.xml"});
    ASSERT_EQ(listed.Code, 0) << listed.Err;
    TMsProject old;
    old.ReadStructureXml(listed.Out);
    // Content files are named by node id, so Inn's id is read from the snapshot's own structure:
    // first chapter, first child.
    const std::string innId = old.GetChapter(0)->GetChild(0)->Id();
    const TRun inn = RunProgram("unzip", {"-p", snapshots[0], "Novel.aqproj/content/" + innId + ".txt"});
    EXPECT_EQ(inn.Out, Emoji + " The cat sat.\nA category of cats; the cat ran.");
}

TEST(AqtoolReplaceTest, TemplatesAndOneItemWithoutASnapshot) {
    TSearchFixture f;
    // In "The cat sat" the groups are The, cat and sat, so the result is "sat $catThe". \$ is a
    // literal dollar, and ${2} is braced so it can sit right before $1.
    const TRun run =
        RunAqtool({"replace", f.Book, "(\\w+) (cat) (\\w+)", "$3 \\$${2}$1", "--regex"}, "/dev/null", f.User);
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, "Replaced 2 in 1 item.\n"); // one item: no snapshot needed
    EXPECT_EQ(f.TextOf("Inn"), Emoji + " sat $catThe.\nA category of cats; ran $catthe.");
    // With only one item changed, no snapshot folder appears.
    EXPECT_FALSE(fs::exists(f.Backups));
}

TEST(AqtoolReplaceTest, FailuresLeaveTheBookAsItWas) {
    // Each case starts from a fresh fixture. It must exit 1, print nothing on standard output and
    // leave every file byte for byte.
    const struct {
        const char* Name;
        std::vector<std::string> Words;
        std::string Settings; // Settings.ini; empty: none
        std::string Err;
        bool OpenInWindow = false; // another process holds the book's lock
    } cases[] = {
        {"no snapshot can be made",
         {"cat", "dog"},
         "[Backups]\nFolder={scratch}/blocked/Backups\n",
         "aqtool replace: no snapshot of the book could be made first, so nothing was replaced: "},
        {"a runaway pattern",
         {"(\\w+\\s?)+$", "x", "--regex"},
         "",
         "aqtool replace: Search pattern problem: match limit exceeded\n"},
        {"the book is open in the window",
         {"cat", "dog"},
         "",
         "aqtool replace: The book is open in Alderquill. Close it there first, so that neither overwrites "
         "the "
         "other's changes.\n",
         true},
    };
    for (const auto& c : cases) {
        TSearchFixture f;
        // A long line of words that the pattern cannot finish: it backtracks without end.
        {
            TMsProject project;
            project.LoadFromFolder(f.Book);
            std::string line;
            for (int i = 0; i < 40; ++i)
                line += "word ";
            // Overwrites the note "Cats", so in every case "cat" occurs only in the chapter and
            // Inn, which is still two items.
            project.Research()->GetChild(0)->SetText(line + "!");
            project.Save();
        }
        // A plain file named blocked, so the Backups folder that the first case configures beneath
        // it cannot be created.
        WriteAll(f.Scratch / "blocked", "a file where a folder should be");
        if (!c.Settings.empty()) {
            std::string settings = c.Settings;
            // 9 is the length of "{scratch}". Only its first occurrence is replaced.
            settings.replace(settings.find("{scratch}"), 9, f.Scratch.Path());
            WriteAll(f.Scratch / "config/Alderquill/Settings.ini", settings);
        }
        // Taken after setup and before aqtool runs, so only aqtool's writes would show as a
        // difference.
        const auto before = f.Files();
        std::vector<std::string> words = {"replace", f.Book};
        words.insert(words.end(), c.Words.begin(), c.Words.end());
        std::vector<std::string> env = f.User;
        // The window's lock is seen whatever the runtime folder of each process.
        env.push_back("XDG_RUNTIME_DIR=" + f.Scratch.Path());
        // Left empty unless the case asks. When taken, the lock is held by this test process until
        // the iteration ends, so it covers the whole aqtool run.
        TBookLock lock;
        if (c.OpenInWindow) lock = TBookLock::ForChanges(f.Book, ProgramAlderquill);
        const TRun run = RunAqtool(words, "/dev/null", env);
        EXPECT_EQ(run.Code, 1) << c.Name;
        EXPECT_EQ(run.Err.rfind(c.Err, 0), 0u) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << c.Name;
        EXPECT_EQ(f.Files(), before) << c.Name;
    }
}

} // namespace
