// One book, several processes, each with a runtime folder of its own (cron,
// sudo -u, ssh): the window and aqtool replace, two aqtool replace at once,
// readers beside a writer. A run that reports success has all of its changes
// in the book; a refused one says who has the book and changes nothing.
#include "ScriptedBookWindow.h"
#include "TestHelpers.h"

#include "lifecycle/msBookLifecycle.h"
#include "model/msBookLock.h"
#include "model/msBookPaths.h"
#include "model/msProject.h"
#include "settings/msSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <thread>

using namespace aq;

namespace {

namespace fs = std::filesystem;

constexpr int Scenes = 20;

// Rounds of each pair: AQ_LOCK_ROUNDS, 8 unless set.
int Rounds() {
    const char* rounds = std::getenv("AQ_LOCK_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 8;
}

// A scratch user whose runtime folder is its own.
std::vector<std::string> User(const TScratchDir& scratch, const std::string& runtime) {
    fs::create_directories(scratch / runtime);
    return {"HOME=" + scratch / "home", "XDG_CONFIG_HOME=" + scratch / "config",
            "XDG_RUNTIME_DIR=" + scratch / runtime};
}

// A book of one chapter with twenty scenes, each saying `text`.
std::string MakeBook(const TScratchDir& scratch, const std::string& text) {
    const std::string path = scratch / "Novel.aqproj";
    TMsProject p;
    TMsNode* chapter = p.AddChapter("One", -1);
    for (int i = 0; i < Scenes; ++i)
        chapter->AddScene("Scene", -1)->SetText(text);
    CreateBookFolder(p, path);
    return path;
}

// The scenes' texts joined, as the book stands on disk.
std::string StoryText(const std::string& book) {
    TMsProject p;
    p.LoadFromFolder(book);
    std::string text;
    for (int i = 0; i < p.GetChapter(0)->GetChildCount(); ++i)
        text += p.GetChapter(0)->GetChild(i)->Text() + "\n";
    return text;
}

bool Contains(const std::string& text, const std::string& word) {
    return text.find(word) != std::string::npos;
}

std::future<TRun> StartAqtool(const std::vector<std::string>& words, const std::vector<std::string>& env) {
    return std::async(std::launch::async, [=] { return RunAqtool(words, "/dev/null", env); });
}

TEST(AqtoolLocksTest, TwoReplacesAtOnceNeverLoseEachOthersChanges) {
    const std::string refused =
        "aqtool replace: The book is being changed by aqtool. Try again when it has finished.\n";
    int succeeded = 0;
    for (int round = 0; round < Rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TScratchDir scratch;
        const std::string book = MakeBook(scratch, "An apple and a pear.");
        auto apple = StartAqtool({"replace", book, "apple", "APPLE"}, User(scratch, "run-a"));
        auto pear = StartAqtool({"replace", book, "pear", "PEAR"}, User(scratch, "run-b"));
        const std::pair<TRun, std::string> runs[] = {{apple.get(), "apple"}, {pear.get(), "pear"}};
        const std::string story = StoryText(book);
        for (const auto& [run, word] : runs) {
            SCOPED_TRACE(word);
            if (run.Code == 0) {
                ++succeeded;
                EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')), "Replaced 20 in 20 items.");
                EXPECT_FALSE(Contains(story, word))
                    << "reported success, yet its changes are not in the book";
            } else {
                EXPECT_EQ(run.Code, 1);
                EXPECT_EQ(run.Err, refused);
                EXPECT_EQ(run.Out, "");
            }
        }
        EXPECT_TRUE(runs[0].first.Code == 0 || runs[1].first.Code == 0) << "one of them has the book first";
        if (::testing::Test::HasFailure()) break;
    }
    std::printf("%d of %d replaces went through\n", succeeded, 2 * Rounds());
    EXPECT_GT(succeeded, 0);
}

// The window keeps the book from the moment it opens it until it lets it go;
// aqtool replace started meanwhile is refused, or waits its turn in the sense
// that it only succeeds once the window is gone, and then all its changes stay.
TEST(AqtoolLocksTest, ReplaceNeverChangesABookOpenInTheWindow) {
    const std::string refused =
        "aqtool replace: The book is open in Alderquill. Close it there first, so that "
        "neither overwrites the other's changes.\n";
    std::mt19937 random(20260302);
    std::uniform_int_distribution<int> openFor(0, 250);
    int succeeded = 0, refusals = 0;
    for (int round = 0; round < Rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TScratchDir scratch;
        const std::string book = MakeBook(scratch, "The cat sat.");
        std::future<TRun> replace;
        {
            TMsProject project;
            TAppSettings settings(scratch / "window-settings");
            settings.BackupOnOpen = false;
            TScriptedWindow window;
            TInlineJobs jobs;
            TBookLifecycle life(project, settings, window, window, window, jobs);
            ASSERT_TRUE(life.OpenBook(book));
            replace = StartAqtool({"replace", book, "cat", "dog"}, User(scratch, "run-aqtool"));
            // The writer types a cat into every scene now and then until the window closes.
            // The first round keeps the window open until aqtool has ended, so
            // that one refusal is certain however slowly a loaded machine starts
            // aqtool; the others close it at a random moment.
            const auto closeAt =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(openFor(random));
            const auto aqtoolRunning = [&] {
                return round == 0 && replace.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
            };
            int typed = 0;
            do {
                TMsNode* chapter = project.GetChapter(0);
                for (int i = 0; i < chapter->GetChildCount(); ++i)
                    chapter->GetChild(i)->SetText("The cat sat " + std::to_string(++typed) + " times.");
                ASSERT_TRUE(life.SaveNow());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } while (std::chrono::steady_clock::now() < closeAt || aqtoolRunning());
            ASSERT_TRUE(life.MayClose());
        }
        const TRun run = replace.get();
        const std::string story = StoryText(book);
        if (run.Code == 0) {
            ++succeeded;
            EXPECT_FALSE(Contains(story, "cat")) << "reported success, yet its changes are not in the book";
            EXPECT_TRUE(Contains(story, "dog"));
        } else {
            ++refusals;
            EXPECT_EQ(run.Code, 1);
            EXPECT_EQ(run.Err, refused);
            EXPECT_FALSE(Contains(story, "dog"));
        }
        if (::testing::Test::HasFailure()) break;
    }
    std::printf("%d replaced after the window closed, %d refused while it was open\n", succeeded, refusals);
    EXPECT_GT(refusals, 0);
}

// Readers never need the window to let go: they read between its saves.
// A synced folder carries the window's lock line from another machine, but
// not its locks: the commands that change a book refuse it, naming the
// machine, until told --force; the commands that read it go on.
TEST(AqtoolLocksTest, ABookOpenOnAnotherMachineIsChangedOnlyWithForce) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch, "A cat sat.");
    const std::string line = "Alderquill\tlaptop.example\t4242\tanne\t2026-12-14T09:05:00Z\n";
    const auto user = User(scratch, "run");
    const struct {
        std::vector<std::string> Words;
    } commands[] = {
        {{"replace", book, "cat", "dog"}},
        {{"tidy", book}},
        {{"goal", book, "--daily", "500"}},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.Words[0]);
        WriteAll(book + "/.aqlock", line);
        const std::string before = StoryText(book);
        const TRun refused = RunAqtool(c.Words, "/dev/null", user);
        EXPECT_EQ(refused.Code, 1);
        EXPECT_NE(refused.Err.find("This book is open on laptop.example (since "), std::string::npos)
            << refused.Err;
        EXPECT_NE(refused.Err.find("Use --force to change it anyway."), std::string::npos) << refused.Err;
        EXPECT_EQ(ReadAll(book + "/.aqlock"), line);
        EXPECT_EQ(StoryText(book), before);
        EXPECT_FALSE(fs::exists(book + "/progress.tsv"));

        std::vector<std::string> forced = c.Words;
        forced.push_back("--force");
        const TRun done = RunAqtool(forced, "/dev/null", user);
        EXPECT_EQ(done.Code, 0) << done.Err;
        EXPECT_EQ(ReadAll(book + "/.aqlock"), ""); // let go again
    }
    EXPECT_EQ(StoryText(book).find("cat"), std::string::npos);
    WriteAll(book + "/.aqlock", line);
    EXPECT_EQ(RunAqtool({"info", book}, "/dev/null", user).Code, 0);
}

TEST(AqtoolLocksTest, ReadersWorkBesideTheWindow) {
    TScratchDir scratch;
    const std::string book = MakeBook(scratch, "The cat sat.");
    const TBookLock window = TBookLock::ForChanges(book, ProgramAlderquill);
    const std::vector<std::string> user = User(scratch, "run-reader");
    const struct {
        std::vector<std::string> Words;
        std::string Out; // the start of what is printed
    } cases[] = {
        {{"info", book}, "Title: \nAuthor: \nParts: 0\nChapters: 1\nScenes: 20\n"},
        {{"search", book, "cat"}, "One  /  Scene, text 5: The cat sat."},
        {{"plain", book}, "One\n\nThe cat sat."},
        {{"check", book}, "No problems found"},
        {{"export", book, scratch / "out.docx"}, scratch / "out.docx"},
        {{"backup", book, "--folder", scratch / "Backups"}, scratch / "Backups/Novel "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Words[0]);
        const TRun run = RunAqtool(c.Words, "/dev/null", user);
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Out.substr(0, c.Out.size()), c.Out);
    }
}

} // namespace
