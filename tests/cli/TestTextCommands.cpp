// aqtool check and aqtool tidy as a writer or a script calls them: what is
// listed and how the exit code tells, what tidying changes on disk, the
// snapshot taken first, and the refusals.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "model/msBookLock.h"
#include "model/msProject.h"

#include <cstdlib>
#include <sys/stat.h>

using namespace aq;

namespace {

// A scratch user: settings, Documents and the runtime folder inside the scratch folder.
std::vector<std::string> ScratchUser(const TScratchDir& scratch) {
    const std::string run = scratch / "run";
    // Made owner-only, as the XDG base directory rules expect of a runtime folder. The result of
    // mkdir is not checked.
    mkdir(run.c_str(), 0700);
    // HOME puts the default snapshot folder under scratch/home. XDG_RUNTIME_DIR differs from this
    // test process's own, which the lock test relies on.
    return {"HOME=" + scratch / "home", "XDG_CONFIG_HOME=" + scratch / "config", "XDG_RUNTIME_DIR=" + run};
}

// A saved book and the ids that name its content files, content/<id>.txt.
struct TBook {
    std::string Path;
    std::string SceneId, NoteId;
};

// Chapter "One" with scene "Arrival"; a research note, which the story tools leave alone.
TBook MakeBook(const TScratchDir& scratch, const std::string& sceneText) {
    TMsProject p;
    TMsNode* one = p.AddChapter("One", -1);
    TMsNode* scene = one->AddScene("Arrival", -1);
    scene->SetText(sceneText);
    TMsNode* note = p.AddNote("Ideas", -1, nullptr);
    // An unpaired opening mark and a double space, so a check or tidy that touched research notes
    // would show it.
    note->SetText("“A  note");
    const std::string path = scratch / "Novel.aqproj";
    p.SaveAs(path);
    return {path, scene->Id(), note->Id()};
}

// Reads the saved bytes directly rather than through the model, so a test sees exactly what aqtool
// wrote.
std::string SceneFile(const TBook& book, const std::string& id) {
    return ReadAll(book.Path + "/content/" + id + ".txt");
}

TEST(AqtoolCheck, ListsThePlacesAndAnswersOneWhenThereAreSome) {
    TScratchDir scratch;
    const TBook book = MakeBook(scratch, "<- “Hello, she said.\n\nIt was the girls’ room. ”Oops");

    // Exit 1 means places were found and 0 means none. Standard error stays empty either way.
    const TRun doubles = RunAqtool({"check", book.Path});
    EXPECT_EQ(doubles.Code, 1) << doubles.Err;
    EXPECT_EQ(doubles.Err, "");
    // Positions count the whole scene text from 1, with each curly mark as one character. The
    // opening mark is at 4, after "<- ", and the stray closing mark is at 47, counting the blank
    // line between the paragraphs.
    EXPECT_EQ(doubles.Out,
              "One / Arrival, at character 4:  No closing ” before the paragraph ends  —  “Hello, she said.\n"
              "One / Arrival, at character 47:  ” with no “ before it  —  It was the girls’ room. ”Oops\n"
              "2 places worth a look for double speech marks (“ ”) in the whole book.\n");

    // A trailing slash on the book path is accepted, and the apostrophe in "girls’" is not
    // reported as an unpaired single mark.
    const TRun singles = RunAqtool({"check", book.Path + "/", "--single"});
    EXPECT_EQ(singles.Code, 0) << singles.Err;
    EXPECT_EQ(singles.Out, "No problems found with single speech marks (‘ ’) in the whole book.\n");
}

TEST(AqtoolCheck, SaysWhyItCannotCheck) {
    TScratchDir scratch;
    const TRun missing = RunAqtool({"check", scratch / "Nothing.aqproj"});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_EQ(missing.Err.rfind("aqtool check: ", 0), 0u) << missing.Err;

    // The unknown option gives exit 2 and the usage even though the book is missing, so options
    // are checked before the book is opened.
    const TRun wrong = RunAqtool({"check", scratch / "Nothing.aqproj", "--double"});
    EXPECT_EQ(wrong.Code, 2);
    EXPECT_NE(wrong.Err.find("usage: aqtool check BOOK [--single]"), std::string::npos) << wrong.Err;
}

TEST(AqtoolTidy, TakesASnapshotFirstThenTidiesTheStory) {
    TScratchDir scratch;
    const std::string before = "<- It was  late.  \n  She ran.";
    const TBook book = MakeBook(scratch, before);

    // Three places change: the double space, the trailing spaces and the leading spaces.
    const TRun run = RunAqtool({"tidy", book.Path}, "/dev/null", ScratchUser(scratch));
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(SceneFile(book, book.SceneId), "<- It was late.\nShe ran.");
    EXPECT_EQ(SceneFile(book, book.NoteId), "“A  note") << "notes are outside the story";

    const std::string folder = scratch / "home/Documents/Alderquill Backups";
    // The snapshot's file name is not fixed here, so it is read from the folder.
    const std::vector<std::string> snapshots = ListDir(folder);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(run.Out, "Tidied 3 places in the whole book.\nA snapshot was made just before: " + folder +
                           "/" + snapshots[0] + "\n");
    // The snapshot holds the text as it was.
    const TRun old = RunProgram(
        "unzip", {"-p", folder + "/" + snapshots[0], "Novel.aqproj/content/" + book.SceneId + ".txt"});
    EXPECT_EQ(old.Code, 0) << old.Err;
    EXPECT_EQ(old.Out, before);
}

TEST(AqtoolTidy, KindsChooseWhatGoes) {
    const struct {
        std::vector<std::string> Kinds;
        std::string After;
        std::string Out;
    } cases[] = {
        {{"--kinds", "double"}, "a b  \n  c", "Tidied 1 place in the whole book.\n"},
        {{"--kinds", "trailing,leading"}, "a  b\nc", "Tidied 2 places in the whole book.\n"},
        {{"--kinds", "leading"}, "a  b  \nc", "Tidied 1 place in the whole book.\n"},
    };
    for (const auto& c : cases) {
        TScratchDir scratch;
        const TBook book = MakeBook(scratch, "a  b  \n  c");
        std::vector<std::string> words{"tidy", book.Path};
        words.insert(words.end(), c.Kinds.begin(), c.Kinds.end());
        const TRun run = RunAqtool(words, "/dev/null", ScratchUser(scratch));
        ASSERT_EQ(run.Code, 0) << c.Kinds[1] << ": " << run.Err;
        EXPECT_EQ(SceneFile(book, book.SceneId), c.After) << c.Kinds[1];
        // Only the first line, the count, is compared. The snapshot line follows it.
        EXPECT_EQ(run.Out.substr(0, run.Out.find('\n') + 1), c.Out) << c.Kinds[1];
    }
}

TEST(AqtoolTidy, RefusesWithoutChangingAnything) {
    TScratchDir scratch;
    const std::vector<std::string> user = ScratchUser(scratch);
    const TBook book = MakeBook(scratch, "a  b");
    const std::string backups = scratch / "home/Documents/Alderquill Backups";

    // An empty list, an unknown kind and a bare comma are all usage errors, exit 2.
    for (const char* kinds : {"", "double,tabs", ","}) {
        const TRun wrong = RunAqtool({"tidy", book.Path, "--kinds", kinds}, "/dev/null", user);
        EXPECT_EQ(wrong.Code, 2) << kinds;
        EXPECT_NE(wrong.Err.find("usage: aqtool tidy BOOK"), std::string::npos) << wrong.Err;
    }

    // The book open in the window, in a process of another runtime folder.
    {
        // The lock is taken in this process under its own runtime folder, while aqtool gets the
        // scratch one. It is released at the closing brace.
        const TBookLock lock = TBookLock::ForChanges(book.Path, ProgramAlderquill);
        const TRun open = RunAqtool({"tidy", book.Path}, "/dev/null", user);
        EXPECT_EQ(open.Code, 1);
        EXPECT_EQ(open.Err,
                  "aqtool tidy: The book is open in Alderquill. Close it there first, so that neither "
                  "overwrites the other's changes.\n");
    }

    const TRun missing = RunAqtool({"tidy", scratch / "Nothing.aqproj"}, "/dev/null", user);
    EXPECT_EQ(missing.Code, 1);
    EXPECT_EQ(missing.Err.rfind("aqtool tidy: ", 0), 0u) << missing.Err;

    // After all the refusals the scene is untouched and no snapshot was made.
    EXPECT_EQ(SceneFile(book, book.SceneId), "a  b");
    EXPECT_TRUE(ListDir(backups).empty()) << "no snapshot without tidying";
}

} // namespace
