// aqtool run as a user runs it: what it prints, what it leaves on disk, and its
// exit codes (0 done, 1 the job failed, 2 called wrongly).
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "import/msTextImport.h"
#include "model/msProject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace aq;

namespace fs = std::filesystem;

namespace {

// Copies a fixture book into the scratch folder and returns the copy's path, so a run that touches
// the book leaves the fixture itself as it was.
std::string FixtureBook(const TScratchDir& scratch, const std::string& name) {
    const std::string target = scratch / name;
    fs::copy(std::string(AQ_FIXTURES) + "/books/" + name, target, fs::copy_options::recursive);
    return target;
}

// Path of a fixture draft, used in place.
std::string Draft(const std::string& name) {
    return std::string(AQ_FIXTURES) + "/drafts/" + name;
}

// Kind, title and text of every item, depth first: what the writer would see.
std::vector<std::string> Outline(const TMsProject& project) {
    std::vector<std::string> lines;
    // The manuscript, research and unused trees are walked in that order, so two outlines match
    // only if every item sits in the same tree and position.
    for (TMsNode* root : {project.Root(), project.Research(), project.Unused()}) {
        ForEachNode(root, [&](TMsNode* n) {
            lines.push_back(std::to_string(n->Kind()) + " " + n->Title() + " | " + n->Text());
        });
    }
    return lines;
}

// ---- new ---------------------------------------------------------------------------

TEST(AqtoolNewTest, MakesABookOfOneChapterAndOneScene) {
    const std::string longName(240, 'L'); // its folder name is 247 bytes: within what a file system takes
    // Chosen is the path given to new, Folder the name that must appear, Title the book's title:
    // an .aqproj ending in any case is kept and cut from the title, a dot elsewhere as in v1.2 is
    // not taken for it, and a trailing slash is dropped.
    struct TCase {
        std::string Chosen, Folder, Title;
    } cases[] = {
        {"My Book", "My Book.aqproj", "My Book"},
        {"Draft.AQPROJ", "Draft.AQPROJ", "Draft"},
        {"v1.2", "v1.2.aqproj", "v1.2"},
        {"Saga.aqproj/", "Saga.aqproj", "Saga"},
        {longName, longName + ".aqproj", longName},
    };
    for (const TCase& c : cases) {
        // Only the first 20 characters, so the 240-letter name does not fill each failure message.
        SCOPED_TRACE(c.Chosen.substr(0, 20));
        // A fresh scratch folder per case, so the listing below sees only this case's book.
        TScratchDir scratch;
        const TRun run = RunAqtool({"new", scratch / c.Chosen, "--author", "Jane Doe"});
        EXPECT_EQ(run.Code, 0);
        EXPECT_EQ(run.Err, "");
        // The printed path is the folder actually made, with its .aqproj ending, not the path as
        // typed.
        EXPECT_EQ(run.Out, scratch / c.Folder + "\n");
        EXPECT_EQ(ListDir(scratch.Path()), std::vector<std::string>{c.Folder}); // nothing else left behind

        TMsProject book;
        ASSERT_NO_THROW(book.LoadFromFolder(scratch / c.Folder));
        EXPECT_EQ(book.Title(), c.Title);
        EXPECT_EQ(book.Author(), "Jane Doe");
        EXPECT_TRUE(book.Warnings().empty());
        EXPECT_FALSE(book.NeedsFirstLineMarks());
        ASSERT_EQ(book.GetChapterCount(), 1);
        EXPECT_EQ(book.GetChapter(0)->Title(), "Chapter 1");
        ASSERT_EQ(book.GetChapter(0)->GetChildCount(), 1);
        EXPECT_EQ(book.GetChapter(0)->GetChild(0)->Title(), "Scene 1");
        // The scene holds exactly these three characters, trailing space included.
        EXPECT_EQ(book.GetChapter(0)->GetChild(0)->Text(), "<- ");
    }
}

TEST(AqtoolNewTest, RefusesAPathWhereSomethingIsAlready) {
    // A dangling link counts as something there: a test that follows links, like
    // std::filesystem::exists, finds nothing at its target, yet the tool must still refuse.
    enum TThing { tFolder, tFile, tDanglingLink };
    for (TThing thing : {tFolder, tFile, tDanglingLink}) {
        SCOPED_TRACE(thing);
        TScratchDir scratch;
        const std::string there = scratch / "Book.aqproj";
        if (thing == tFolder) WriteAll(there + "/keep.txt", "precious");
        if (thing == tFile) WriteAll(there, "precious");
        if (thing == tDanglingLink) fs::create_symlink(scratch / "nowhere", there);

        // Given without its ending, the name becomes Book.aqproj and meets what was put there.
        const TRun run = RunAqtool({"new", scratch / "Book"});
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(
            run.Err,
            "aqtool new: Something called \"Book.aqproj\" is already there. Please choose another name.\n");
        // Nothing is added beside it, and what was there stays whole, as the checks below show for
        // each kind.
        EXPECT_EQ(ListDir(scratch.Path()), std::vector<std::string>{"Book.aqproj"});
        if (thing == tFolder) {
            EXPECT_EQ(ListDir(there), std::vector<std::string>{"keep.txt"});
        } else if (thing == tFile) {
            EXPECT_EQ(ReadAll(there), "precious");
        } else {
            EXPECT_TRUE(fs::is_symlink(there));
        }
    }
}

// ---- info --------------------------------------------------------------------------

TEST(AqtoolInfoTest, JsonGivesCountsWordsAndWarnings) {
    TScratchDir scratch;
    const TRun run = RunAqtool({"info", FixtureBook(scratch, "damaged.aqproj"), "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");

    // One line, every control character escaped (Qt's parser would let a raw one pass).
    ASSERT_FALSE(run.Out.empty());
    // Exactly one control byte may appear, the final newline, so the tab in the author must come
    // out escaped; bytes of multi-byte UTF-8 are 0x80 or above and never counted, whether char is
    // signed or not.
    EXPECT_EQ(std::count_if(run.Out.begin(), run.Out.end(), [](char ch) { return ch >= 0 && ch < 0x20; }), 1)
        << run.Out;
    EXPECT_EQ(run.Out.back(), '\n');

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << run.Out;
    ASSERT_TRUE(doc.isObject());
    const QJsonObject info = doc.object();
    // QJsonObject lists its keys sorted, so this is the full set in alphabetical order; a
    // conflict_copies key would fail it, and its absence for this book is part of the check.
    EXPECT_EQ(info.keys(), (QStringList{"author", "chapters", "folders", "manuscriptWords", "notes", "parts",
                                        "pictures", "scenes", "title", "warnings", "words"}));
    // A quote and a backslash in the title and a tab in the author: characters JSON must escape,
    // which the parse must bring back unchanged.
    EXPECT_EQ(info["title"].toString().toStdString(), "The \"Damaged\" Book \\ One");
    EXPECT_EQ(info["author"].toString().toStdString(), "A.\tWriter");
    const std::pair<const char*, int> counts[] = {
        {"parts", 1},   {"chapters", 1}, {"scenes", 3}, {"notes", 1},
        {"folders", 1}, {"pictures", 1}, {"words", 4},  {"manuscriptWords", 7},
    };
    // isDouble checks that each count is a JSON number, as Qt holds every number; toInt(-1) gives
    // -1 for anything not a whole number, so a wrong type cannot pass as a count.
    for (const auto& [key, value] : counts) {
        EXPECT_TRUE(info[key].isDouble()) << key;
        EXPECT_EQ(info[key].toInt(-1), value) << key;
    }
    const QJsonArray warnings = info["warnings"].toArray();
    // Eleven warnings in all; only the first and the seventh are checked word for word.
    ASSERT_EQ(warnings.size(), 11);
    EXPECT_EQ(warnings[0].toString().toStdString(), "Skipped an item with an invalid id \"bad id!\"");
    EXPECT_EQ(warnings[6].toString().toStdString(), "Skipped \"Mystery & more\": it is in the wrong place");
}

TEST(AqtoolInfoTest, TextNamesTheSameFigures) {
    TScratchDir scratch;
    const TRun run = RunAqtool({"info", FixtureBook(scratch, "damaged.aqproj")});
    ASSERT_EQ(run.Code, 0) << run.Err;
    // Each line is looked for anywhere in the output, so their order is not checked; the text form
    // prints title and author raw, quote, backslash and tab included.
    for (const char* line :
         {"Title: The \"Damaged\" Book \\ One\n", "Author: A.\tWriter\n", "Parts: 1\n", "Chapters: 1\n",
          "Scenes: 3\n", "Notes: 1\n", "Folders: 1\n", "Pictures: 1\n", "Words: 4\n", "Manuscript words: 7\n",
          "Warnings:\n", "  Skipped a duplicate item \"SCENE-A\"\n"}) {
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << "in:\n" << run.Out;
    }

    // A clean book has no warnings section.
    const TRun fresh = RunAqtool({"new", scratch / "Clean"});
    // A book made by new serves as the clean one; finding its scene count shows the output is real
    // info output, so the missing Warnings word means something.
    ASSERT_EQ(fresh.Code, 0) << fresh.Err;
    const TRun clean = RunAqtool({"info", scratch / "Clean.aqproj"});
    EXPECT_EQ(clean.Code, 0);
    EXPECT_NE(clean.Out.find("Scenes: 1\n"), std::string::npos) << clean.Out;
    EXPECT_EQ(clean.Out.find("Warnings"), std::string::npos) << clean.Out;
}

// Conflict copies left by sync tools beside the item files and of project.xml:
// counted in the text, listed by their paths in the book with --json, and
// not mentioned at all when there are none.
TEST(AqtoolInfoTest, ConflictCopiesAreCountedAndListed) {
    TScratchDir scratch;
    ASSERT_EQ(RunAqtool({"new", scratch / "Synced"}).Code, 0);
    const std::string book = scratch / "Synced.aqproj";
    const TRun none = RunAqtool({"info", book, "--json"});
    // With no copies the key is left out, not given as an empty array.
    EXPECT_EQ(none.Out.find("conflict_copies"), std::string::npos) << none.Out;
    TMsProject p;
    p.LoadFromFolder(book);
    // The id of the new book's only scene, from which the first copy's file name is built.
    const std::string id = p.GetChapter(0)->GetChild(0)->Id();
    // One conflict copy beside the scene's file and one of project.xml; the unrelated file below
    // is no copy and must not be counted, which makes the count 2.
    WriteAll(book + "/content/" + id + ".sync-conflict-20261214-101112-ABCDEF7.txt", "Syncthing's.");
    WriteAll(book + "/project (conflicted copy 2026-12-14).xml", "<manuscript/>");
    WriteAll(book + "/content/unrelated.txt", "Not a copy.");

    const TRun text = RunAqtool({"info", book});
    ASSERT_EQ(text.Code, 0) << text.Err;
    // The leading newline makes the count a whole line of its own.
    EXPECT_NE(text.Out.find("\nConflict copies: 2\n"), std::string::npos) << text.Out;
    const TRun json = RunAqtool({"info", book, "--json"});
    ASSERT_EQ(json.Code, 0) << json.Err;
    const QJsonArray copies =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.Out))["conflict_copies"].toArray();
    // Copies are listed by their path inside the book, the scene's copy before the copy of
    // project.xml.
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0].toString().toStdString(),
              "content/" + id + ".sync-conflict-20261214-101112-ABCDEF7.txt");
    EXPECT_EQ(copies[1].toString().toStdString(), "project (conflicted copy 2026-12-14).xml");
}

TEST(AqtoolInfoTest, RefusedBooksFailWithTheReason) {
    TScratchDir scratch;
    // A folder with the ending but nothing in it; its message names the full path.
    fs::create_directory(scratch / "Empty.aqproj");
    struct TCase {
        std::string Folder, Err;
    } cases[] = {
        {scratch / "Empty.aqproj", "aqtool info: No project found in \"" + scratch / "Empty.aqproj" + "\"\n"},
        {FixtureBook(scratch, "newer-version.aqproj"),
         "aqtool info: This project was saved by a newer version\n"},
        {FixtureBook(scratch, "not-manuscript.aqproj"), "aqtool info: This is not a manuscript project\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder);
        const TRun run = RunAqtool({"info", c.Folder, "--json"});
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, c.Err);
    }
    // Only part of this message is fixed, so it is looked for as a substring.
    const TRun doctype = RunAqtool({"info", FixtureBook(scratch, "doctype.aqproj")});
    EXPECT_EQ(doctype.Code, 1);
    EXPECT_EQ(doctype.Out, "");
    EXPECT_NE(doctype.Err.find("document type declaration"), std::string::npos) << doctype.Err;
}

// ---- import-text ---------------------------------------------------------------------

TEST(AqtoolImportTextTest, WritesTheImportedDraftAsABook) {
    // Without options the title comes from the book's name, Novel, and the author is empty.
    struct TCase {
        std::vector<std::string> Options;
        const char* Title;
        const char* Author;
    } cases[] = {
        {{}, "Novel", ""},
        {{"--title", "The Given Title", "--author", "A. Writer"}, "The Given Title", "A. Writer"},
    };
    // The same draft imported in memory: comparing outlines checks that the book aqtool writes
    // loads back as that import made it.
    TMsProject expected;
    ImportPlainText(expected, ReadAll(Draft("draft.txt")));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        TScratchDir scratch;
        // Options come after the book path and the draft.
        std::vector<std::string> words{"import-text", scratch / "Novel", Draft("draft.txt")};
        words.insert(words.end(), c.Options.begin(), c.Options.end());
        const TRun run = RunAqtool(words);
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        // The printed path gains the .aqproj ending that was not typed.
        EXPECT_EQ(run.Out, scratch / "Novel.aqproj\n");
        EXPECT_EQ(ListDir(scratch.Path()), std::vector<std::string>{"Novel.aqproj"});

        TMsProject book;
        ASSERT_NO_THROW(book.LoadFromFolder(scratch / "Novel.aqproj"));
        EXPECT_EQ(book.Title(), c.Title);
        EXPECT_EQ(book.Author(), c.Author);
        EXPECT_TRUE(book.Warnings().empty());
        EXPECT_FALSE(book.NeedsFirstLineMarks());
        EXPECT_EQ(Outline(book), Outline(expected));
        EXPECT_EQ(book.GetChapterCount(), 3);
    }
}

TEST(AqtoolImportTextTest, FailuresLeaveNothingBehind) {
    // How each case prepares the scratch folder before the run.
    enum TSetup { sNothing, sDraftIsFolder, sBookExists, sBinary };
    struct TCase {
        const char* Name;
        TSetup Setup;
        const char* Draft;
        std::vector<std::string> Left; // what the scratch folder holds afterwards
        std::string Err;               // the start of standard error
    } cases[] = {
        {"missing draft",
         sNothing,
         "missing.txt",
         {},
         "aqtool import-text: Unable to open file \"{scratch}/missing.txt\": No such file or directory\n"},
        {"draft is a folder",
         sDraftIsFolder,
         "drafts",
         {"drafts"},
         "aqtool import-text: Unable to open file \"{scratch}/drafts\": it is not a regular file\n"},
        // Else it would become a scene of replacement characters, hundreds of MB of them.
        {"binary draft",
         sBinary,
         "program",
         {"program"},
         "aqtool import-text: \"{scratch}/program\" is not a plain-text file: it holds NUL bytes, as binary "
         "files "
         "do\n"},
        {"book exists",
         sBookExists,
         nullptr,
         {"Novel.aqproj"},
         "aqtool import-text: Something called \"Novel.aqproj\" is already there. Please choose another "
         "name.\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScratchDir scratch;
        if (c.Setup == sDraftIsFolder) fs::create_directory(scratch / "drafts");
        if (c.Setup == sBookExists) fs::create_directory(scratch / "Novel.aqproj");
        // A copy of the aqtool program itself, a file holding NUL bytes.
        if (c.Setup == sBinary) fs::copy_file(AQTOOL, scratch / "program");
        // No draft named: the real fixture draft, so the existing book folder is the only thing
        // wrong.
        const std::string draft = c.Draft ? scratch / c.Draft : Draft("draft.txt");

        const TRun run = RunAqtool({"import-text", scratch / "Novel", draft});
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Out, "");
        std::string err = c.Err;
        // Only the first {scratch}, nine characters, is replaced with the scratch folder's path.
        if (auto at = err.find("{scratch}"); at != std::string::npos) err.replace(at, 9, scratch.Path());
        // Standard error is compared up to the length of the expected text, so anything printed
        // after it goes unchecked.
        EXPECT_EQ(run.Err.substr(0, err.size()), err) << run.Err;
        // After a failure the scratch folder holds only what the setup put there, so no half-made
        // Novel.aqproj stays.
        EXPECT_EQ(ListDir(scratch.Path()), c.Left);
        if (c.Setup == sBookExists) {
            // The folder that was already there gets nothing written into it.
            EXPECT_TRUE(ListDir(scratch / "Novel.aqproj").empty());
        }
    }
}

// A plain draft's characters come back as they were written: `aqtool plain`
// prints the draft's text. The emphasis conventions of plain-text drafts are
// read as italic and bold unless --literal.
TEST(AqtoolImportTextTest, PlainGivesTheDraftsTextBack) {
    TScratchDir scratch;
    // Texts with asterisks, underscores, braces, backslashes and arrows that must come back
    // unchanged, --literal or not.
    const std::vector<std::string> paragraphs = {
        "2*3*4 and __init__ and {red}x{/red}",
        "back\\slash, a*b, snake_case, <-- arrows -> too",
        "<-- an arrow first",
        "-> between arrows <-",
        "\xE2\x96\xA3 Picture: only words",
    };
    // The draft has its heading, then each paragraph after a blank line; plain must print the
    // heading, one blank line, then the paragraphs one per line with no blank lines between.
    std::string draft = "Chapter 1\n", plain = "Chapter 1\n\n";
    for (const std::string& paragraph : paragraphs) {
        draft += "\n" + paragraph + "\n";
        plain += paragraph + "\n";
    }
    // The last paragraph, the only one with emphasis marks, goes into the draft alone; each case
    // gives how plain must print it.
    WriteAll(scratch / "draft.txt", draft + "\n_You_ want *this* and **that**.\n");
    struct TCase {
        std::vector<std::string> Options;
        std::string Last; // the last paragraph as plain prints it
    } cases[] = {
        {{}, "You want this and that."},
        {{"--literal"}, "_You_ want *this* and **that**."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Last);
        // Each case's book is named after its expected last paragraph, so both books sit side by
        // side in one scratch folder.
        std::vector<std::string> words{"import-text", scratch / c.Last, scratch / "draft.txt"};
        words.insert(words.end(), c.Options.begin(), c.Options.end());
        const TRun imported = RunAqtool(words);
        ASSERT_EQ(imported.Code, 0) << imported.Err;
        const TRun run = RunAqtool({"plain", scratch / (c.Last + ".aqproj")});
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Out, plain + c.Last + "\n");
    }
}

// A draft or a book too big for the memory there is: a plain message, never
// the language's own words for it.
TEST(AqtoolImportTextTest, NotEnoughMemoryIsSaidInPlainWords) {
    // ulimit -v caps the address space, and a program built with AddressSanitizer reserves far
    // more than the cap when it starts.
    if (AddressSanitized)
        GTEST_SKIP() << "a memory cap cannot be put on a program built with AddressSanitizer";
    TScratchDir scratch;
    const std::string draft = scratch / "huge.txt";
    const std::string book = scratch / "Book.aqproj";
    ASSERT_EQ(RunAqtool({"new", book}).Code, 0);
    std::string scene;
    // The scene's file is the non-empty file under content; were there several, the last one
    // listed would be used.
    for (const auto& entry : fs::directory_iterator(book + "/content"))
        if (fs::file_size(entry.path()) > 0) scene = entry.path().string();
    ASSERT_FALSE(scene.empty());
    for (const std::string& file : {draft, scene}) {
        WriteAll(file, "");
        // 4 << 30 is 4294967296 bytes, so both the draft and the scene become 4 GiB of zero bytes.
        fs::resize_file(file, std::uintmax_t(4) << 30); // sparse: 4 GB that take no room on disk
    }
    struct TCase {
        std::vector<std::string> Words;
        std::string Err;
    } cases[] = {
        {{"import-text", scratch / "Novel", draft},
         "aqtool import-text: Not enough memory to read \"" + draft + "\"\n"},
        {{"info", book}, "aqtool info: Not enough memory to read \"" + scene + "\"\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Words[0]);
        // sh -c runs the script with AQTOOL as $0 and the command words as $@; ulimit -v counts
        // kilobytes, so about 1 GB of address space, a quarter of the file, and exec leaves
        // aqtool's own exit code and output to be checked.
        std::vector<std::string> words{"-c", "ulimit -v 1000000 && exec \"$0\" \"$@\"", AQTOOL};
        words.insert(words.end(), c.Words.begin(), c.Words.end());
        const TRun run = RunProgram("sh", words);
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, c.Err);
    }
    // Neither failure left anything: no Novel.aqproj from the import, and the book and the draft
    // are still in place.
    EXPECT_EQ(ListDir(scratch.Path()), (std::vector<std::string>{"Book.aqproj", "huge.txt"}));
}

// ---- the command line itself -----------------------------------------------------------

TEST(AqtoolUsageTest, WrongCallsExitWithTwoAndChangeNothing) {
    TScratchDir scratch;
    // Paths that are never made: every case is a wrong call and must stop before touching them.
    const std::string a = scratch / "A", b = scratch / "B";
    struct TCase {
        std::vector<std::string> Words;
        std::string Err; // the start of standard error
    } cases[] = {
        {{}, "Usage: aqtool COMMAND"},
        {{"bogus"}, "aqtool: unknown command \"bogus\"\n"},
        {{"new"}, "aqtool new: missing argument\nusage: aqtool new PATH [--author NAME]\n"},
        {{"new", a, b}, "aqtool new: too many arguments\n"},
        {{"new", a, "--author"}, "aqtool new: option --author needs a value\n"},
        {{"new", a, "--json"}, "aqtool new: unknown option --json\n"},
        {{"info", a, "--yaml"}, "aqtool info: unknown option --yaml\n"},
        {{"import-text", a}, "aqtool import-text: missing argument\n"},
        {{"import-text", a, Draft("draft.txt"), "--title"},
         "aqtool import-text: option --title needs a value\n"},
        {{"import-text", a, Draft("draft.txt"), "--literally"},
         "aqtool import-text: unknown option --literally\nusage: aqtool import-text PATH TEXTFILE [--title "
         "T] "
         "[--author A] [--literal]\n"},
    };
    for (const TCase& c : cases) {
        // The call is written out for the trace, so a failure shows which words were given.
        std::string call;
        for (const std::string& w : c.Words)
            call += " " + w;
        SCOPED_TRACE("aqtool" + call);
        const TRun run = RunAqtool(c.Words);
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.substr(0, c.Err.size()), c.Err) << run.Err;
        // No case created anything in the scratch folder.
        EXPECT_TRUE(ListDir(scratch.Path()).empty());
    }

    // A top-level --help is no wrong call: exit 0, usage on standard output.
    const TRun help = RunAqtool({"--help"});
    EXPECT_EQ(help.Code, 0);
    EXPECT_EQ(help.Err, "");
    // rfind from position 0 is a starts-with test.
    EXPECT_EQ(help.Out.rfind("Usage: aqtool COMMAND", 0), 0u) << help.Out;
}

// The commands as the usage lists them: lines indented by two spaces.
std::vector<std::string> ListedCommands(const std::string& help) {
    std::vector<std::string> names;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        // A listed command needs two leading spaces and a lowercase third character, so lines
        // indented further are skipped; "  new PATH [--author NAME]" gives "new".
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 ||
            !std::islower(static_cast<unsigned char>(line[2])))
            continue;
        // The name runs to the next space; on a line with none, find gives npos and substr takes
        // the rest of the line.
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        // A name ending in a colon is not taken as a command.
        if (name.back() != ':') names.push_back(name);
    }
    return names;
}

TEST(AqtoolUsageTest, VersionIsTheProjects) {
    const TRun run = RunAqtool({"--version"});
    EXPECT_EQ(run.Code, 0);
    // AQ_VERSION is a string literal joined to the others at compile time.
    EXPECT_EQ(run.Out, "aqtool " AQ_VERSION "\n");
    EXPECT_EQ(run.Err, "");
}

TEST(AqtoolUsageTest, EveryCommandGivesItsUsageAndDoesNothingElse) {
    TScratchDir scratch;
    const std::vector<std::string> commands = ListedCommands(RunAqtool({"--help"}).Out);
    // More than ten commands, so a parser that found none cannot let the loop below pass empty.
    ASSERT_GT(commands.size(), 10u);
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        // Arguments that would otherwise do the command's job, or fail for want of a book.
        const TRun run = RunAqtool({command, scratch / "Book", scratch / "second", "--help"});
        // With a book path, a second path and --help, --help still wins: usage, exit 0, and no
        // file made.
        EXPECT_EQ(run.Code, 0);
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out.rfind("Usage: aqtool " + command + " ", 0), 0u) << run.Out;
        // More than one newline means a description follows the usage line.
        EXPECT_GT(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << "no description: " << run.Out;
        EXPECT_TRUE(ListDir(scratch.Path()).empty());
    }
}

TEST(AqtoolUsageTest, HelpAfterTheOptionsEndIsAnArgument) {
    TScratchDir scratch;
    const std::string book = scratch / "Book.aqproj";
    ASSERT_EQ(RunAqtool({"new", book}).Code, 0);
    // After --, --help is a plain argument: search runs with it in the new book and prints no
    // usage.
    const TRun search = RunAqtool({"search", book, "--", "--help"});
    EXPECT_EQ(search.Code, 0) << search.Err;
    EXPECT_EQ(search.Out.find("Usage:"), std::string::npos) << search.Out;
    // For new it is a second path, so the call has too many arguments.
    const TRun created = RunAqtool({"new", scratch / "Other", "--", "--help"});
    EXPECT_EQ(created.Code, 2);
    EXPECT_EQ(created.Err, "aqtool new: too many arguments\nusage: aqtool new PATH [--author NAME]\n");
}

TEST(AqtoolUsageTest, DescriptionsFitAnEightyColumnTerminal) {
    std::istringstream lines(RunAqtool({"--help"}).Out);
    for (std::string line; std::getline(lines, line);) {
        // A command's usage line stands whole, so that it can be copied.
        if (line.rfind("Usage: ", 0) == 0 || ListedCommands(line + "\n").size() == 1) continue;
        // Every other line has at most 79 characters, leaving the eightieth column free.
        EXPECT_LE(line.size(), 79u) << line;
    }
}

} // namespace
