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

namespace fs = std::filesystem;

namespace {

std::string FixtureBook(const TScratchDir& scratch, const std::string& name) {
    const std::string target = scratch / name;
    fs::copy(std::string(AQ_FIXTURES) + "/books/" + name, target, fs::copy_options::recursive);
    return target;
}

std::string Draft(const std::string& name) {
    return std::string(AQ_FIXTURES) + "/drafts/" + name;
}

// Kind, title and text of every item, depth first: what the writer would see.
std::vector<std::string> Outline(const TMsProject& project) {
    std::vector<std::string> lines;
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
        SCOPED_TRACE(c.Chosen.substr(0, 20));
        TScratchDir scratch;
        const TRun run = RunAqtool({"new", scratch / c.Chosen, "--author", "Jane Doe"});
        EXPECT_EQ(run.Code, 0);
        EXPECT_EQ(run.Err, "");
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
        EXPECT_EQ(book.GetChapter(0)->GetChild(0)->Text(), "<- ");
    }
}

TEST(AqtoolNewTest, RefusesAPathWhereSomethingIsAlready) {
    enum TThing { tFolder, tFile, tDanglingLink };
    for (TThing thing : {tFolder, tFile, tDanglingLink}) {
        SCOPED_TRACE(thing);
        TScratchDir scratch;
        const std::string there = scratch / "Book.aqproj";
        if (thing == tFolder) WriteAll(there + "/keep.txt", "precious");
        if (thing == tFile) WriteAll(there, "precious");
        if (thing == tDanglingLink) fs::create_symlink(scratch / "nowhere", there);

        const TRun run = RunAqtool({"new", scratch / "Book"});
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(
            run.Err,
            "aqtool new: Something called \"Book.aqproj\" is already there. Please choose another name.\n");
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
    EXPECT_EQ(std::count_if(run.Out.begin(), run.Out.end(), [](char ch) { return ch >= 0 && ch < 0x20; }), 1)
        << run.Out;
    EXPECT_EQ(run.Out.back(), '\n');

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << run.Out;
    ASSERT_TRUE(doc.isObject());
    const QJsonObject info = doc.object();
    EXPECT_EQ(info.keys(), (QStringList{"author", "chapters", "folders", "manuscriptWords", "notes", "parts",
                                        "pictures", "scenes", "title", "warnings", "words"}));
    EXPECT_EQ(info["title"].toString().toStdString(), "The \"Damaged\" Book \\ One");
    EXPECT_EQ(info["author"].toString().toStdString(), "A.\tWriter");
    const std::pair<const char*, int> counts[] = {
        {"parts", 1},   {"chapters", 1}, {"scenes", 3}, {"notes", 1},
        {"folders", 1}, {"pictures", 1}, {"words", 4},  {"manuscriptWords", 7},
    };
    for (const auto& [key, value] : counts) {
        EXPECT_TRUE(info[key].isDouble()) << key;
        EXPECT_EQ(info[key].toInt(-1), value) << key;
    }
    const QJsonArray warnings = info["warnings"].toArray();
    ASSERT_EQ(warnings.size(), 11);
    EXPECT_EQ(warnings[0].toString().toStdString(), "Skipped an item with an invalid id \"bad id!\"");
    EXPECT_EQ(warnings[6].toString().toStdString(), "Skipped \"Mystery & more\": it is in the wrong place");
}

TEST(AqtoolInfoTest, TextNamesTheSameFigures) {
    TScratchDir scratch;
    const TRun run = RunAqtool({"info", FixtureBook(scratch, "damaged.aqproj")});
    ASSERT_EQ(run.Code, 0) << run.Err;
    for (const char* line :
         {"Title: The \"Damaged\" Book \\ One\n", "Author: A.\tWriter\n", "Parts: 1\n", "Chapters: 1\n",
          "Scenes: 3\n", "Notes: 1\n", "Folders: 1\n", "Pictures: 1\n", "Words: 4\n", "Manuscript words: 7\n",
          "Warnings:\n", "  Skipped a duplicate item \"SCENE-A\"\n"}) {
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << "in:\n" << run.Out;
    }

    // A clean book has no warnings section.
    const TRun fresh = RunAqtool({"new", scratch / "Clean"});
    ASSERT_EQ(fresh.Code, 0) << fresh.Err;
    const TRun clean = RunAqtool({"info", scratch / "Clean.aqproj"});
    EXPECT_EQ(clean.Code, 0);
    EXPECT_NE(clean.Out.find("Scenes: 1\n"), std::string::npos) << clean.Out;
    EXPECT_EQ(clean.Out.find("Warnings"), std::string::npos) << clean.Out;
}

TEST(AqtoolInfoTest, RefusedBooksFailWithTheReason) {
    TScratchDir scratch;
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
    const TRun doctype = RunAqtool({"info", FixtureBook(scratch, "doctype.aqproj")});
    EXPECT_EQ(doctype.Code, 1);
    EXPECT_EQ(doctype.Out, "");
    EXPECT_NE(doctype.Err.find("document type declaration"), std::string::npos) << doctype.Err;
}

// ---- import-text ---------------------------------------------------------------------

TEST(AqtoolImportTextTest, WritesTheImportedDraftAsABook) {
    struct TCase {
        std::vector<std::string> Options;
        const char* Title;
        const char* Author;
    } cases[] = {
        {{}, "Novel", ""},
        {{"--title", "The Given Title", "--author", "A. Writer"}, "The Given Title", "A. Writer"},
    };
    TMsProject expected;
    ImportPlainText(expected, ReadAll(Draft("draft.txt")));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        TScratchDir scratch;
        std::vector<std::string> words{"import-text", scratch / "Novel", Draft("draft.txt")};
        words.insert(words.end(), c.Options.begin(), c.Options.end());
        const TRun run = RunAqtool(words);
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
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
    enum TSetup { sNothing, sDraftIsFolder, sBookExists };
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
         "aqtool import-text: Unable to open file \"{scratch}/missing.txt\""},
        {"draft is a folder",
         sDraftIsFolder,
         "drafts",
         {"drafts"},
         "aqtool import-text: Unable to open file"},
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
        const std::string draft = c.Draft ? scratch / c.Draft : Draft("draft.txt");

        const TRun run = RunAqtool({"import-text", scratch / "Novel", draft});
        EXPECT_EQ(run.Code, 1);
        EXPECT_EQ(run.Out, "");
        std::string err = c.Err;
        if (auto at = err.find("{scratch}"); at != std::string::npos) err.replace(at, 9, scratch.Path());
        EXPECT_EQ(run.Err.substr(0, err.size()), err) << run.Err;
        EXPECT_EQ(ListDir(scratch.Path()), c.Left);
        if (c.Setup == sBookExists) {
            EXPECT_TRUE(ListDir(scratch / "Novel.aqproj").empty());
        }
    }
}

// ---- the command line itself -----------------------------------------------------------

TEST(AqtoolUsageTest, WrongCallsExitWithTwoAndChangeNothing) {
    TScratchDir scratch;
    const std::string a = scratch / "A", b = scratch / "B";
    struct TCase {
        std::vector<std::string> Words;
        std::string Err; // the start of standard error
    } cases[] = {
        {{}, "usage: aqtool COMMAND"},
        {{"bogus"}, "aqtool: unknown command \"bogus\"\n"},
        {{"new"}, "aqtool new: missing argument\nusage: aqtool new PATH [--author NAME]\n"},
        {{"new", a, b}, "aqtool new: too many arguments\n"},
        {{"new", a, "--author"}, "aqtool new: option --author needs a value\n"},
        {{"new", a, "--json"}, "aqtool new: unknown option --json\n"},
        {{"info", a, "--yaml"}, "aqtool info: unknown option --yaml\n"},
        {{"import-text", a}, "aqtool import-text: missing argument\n"},
        {{"import-text", a, Draft("draft.txt"), "--title"},
         "aqtool import-text: option --title needs a value\n"},
    };
    for (const TCase& c : cases) {
        std::string call;
        for (const std::string& w : c.Words)
            call += " " + w;
        SCOPED_TRACE("aqtool" + call);
        const TRun run = RunAqtool(c.Words);
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.substr(0, c.Err.size()), c.Err) << run.Err;
        EXPECT_TRUE(ListDir(scratch.Path()).empty());
    }

    const TRun help = RunAqtool({"--help"});
    EXPECT_EQ(help.Code, 0);
    EXPECT_EQ(help.Err, "");
    EXPECT_EQ(help.Out.rfind("usage: aqtool COMMAND", 0), 0u) << help.Out;
}

} // namespace
