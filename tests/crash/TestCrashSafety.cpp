// A book being saved over and over is killed at random moments; after every
// kill it must load without warnings, with every text one that was written
// whole; and once the next taker of the book has finished what the journal
// says, the book is wholly as one save or the next left it, never a mix.
#include "TestHelpers.h"

#include "CrashTexts.h"
#include "model/msBookJournal.h"
#include "model/msBookLock.h"
#include "model/msProject.h"
#include "search/msSearch.h"
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace aq;

extern char** environ;

namespace {

constexpr int Scenes = 6;

// Kills of the tests that finish a save cut short: AQ_CRASH_ROUNDS, 50 unless set.
int Rounds() {
    const char* rounds = std::getenv("AQ_CRASH_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 50;
}

// Starts the save loop with its standard output on a pipe; returns its pid.
pid_t StartSaveLoop(const std::string& book, int& readEnd, std::vector<std::string> options = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> words = {SAVE_LOOP, book};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    readEnd = fds[0];
    return pid;
}

// A chapter titled for generation 0 holding the scenes of that generation.
std::string MakeGenerationBook(const TScratchDir& dir) {
    const std::string book = dir / "Crash.aqproj";
    TMsProject p;
    TMsNode* chapter = p.AddChapter(ChapterTitle(0), -1);
    for (int i = 0; i < Scenes; ++i)
        chapter->AddScene("Scene " + std::to_string(i + 1), -1)->SetText(SceneText(0, i));
    p.SaveAs(book);
    return book;
}

// Runs the loop until its first save is done, lets it go on for a random
// moment, and kills it. False when the loop could not be started.
bool KillWhileSaving(const std::string& book, const std::vector<std::string>& options, int microseconds) {
    int readEnd = -1;
    const pid_t pid = StartSaveLoop(book, readEnd, options);
    if (pid <= 0) return false;
    char started = 0;
    // The loop says so after its first save: from then on every kill lands mid-save.
    const bool saved = ::read(readEnd, &started, 1) == 1;
    ::close(readEnd);
    if (saved) std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    ::kill(pid, SIGKILL);
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && saved && WIFSIGNALED(status);
}

TEST(CrashSafety, ABookKilledWhileSavingAlwaysLoadsWhole) {
    TScratchDir dir;
    const std::string book = MakeGenerationBook(dir);
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMicroseconds(0, 8000);
    long lastGeneration = 0;
    const int kills = RoundsFromEnvironment("AQ_CRASH_ROUNDS", 200);
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        ASSERT_TRUE(KillWhileSaving(book, {}, delayMicroseconds(random)));

        TMsProject reread;
        ASSERT_NO_THROW(reread.LoadFromFolder(book));
        EXPECT_TRUE(reread.Warnings().empty());
        ASSERT_EQ(reread.GetChapterCount(), 1);
        TMsNode* chapter = reread.GetChapter(0);
        const long generation = GenerationOf(chapter->Title());
        EXPECT_GE(generation, lastGeneration); // never goes back to an older structure
        lastGeneration = generation;
        ASSERT_EQ(chapter->GetChildCount(), Scenes);
        for (int i = 0; i < Scenes; ++i) {
            // Each text is whole: exactly the text of the generation it names.
            const std::string& text = chapter->GetChild(i)->Text();
            const std::string head = "<- Generation ";
            ASSERT_EQ(text.rfind(head, 0), 0u) << text.substr(0, 40);
            const long g = std::stol(text.substr(head.size()));
            EXPECT_EQ(text, SceneText(g, i));
            // Texts are renamed into place before project.xml: they are of its generation or the next.
            EXPECT_GE(g, generation);
            EXPECT_LE(g, generation + 1);
        }
        if (HasFailure()) break;
    }
}

} // namespace

namespace {

// Kills land between the renames of a save (each one slowed down); the next
// taker of the book, as the window or aqtool opening it, finishes the save.
// The verdict is the book as read afterwards: wholly one generation.
struct TCutShort {
    int Kills = 0;
    int Journals = 0; // kills that left a save to finish
};

template <typename Check>
TCutShort KillAndReopen(const std::string& book, const std::vector<std::string>& options, int maxDelayUs,
                        Check check) {
    std::mt19937 random(20260302);
    std::uniform_int_distribution<int> delay(0, maxDelayUs);
    TCutShort seen;
    for (int kill = 0; kill < Rounds(); ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        if (!KillWhileSaving(book, options, delay(random))) {
            ADD_FAILURE() << "the save loop did not run";
            break;
        }
        ++seen.Kills;
        if (JournalExists(book)) ++seen.Journals;
        {
            const TBookLock next = TBookLock::ForChanges(book, ProgramAlderquill);
            EXPECT_FALSE(JournalExists(book));
        }
        TMsProject reread;
        reread.LoadFromFolder(book);
        EXPECT_TRUE(reread.Warnings().empty());
        check(reread);
        if (::testing::Test::HasFailure()) break;
    }
    std::printf("%d kills, %d of them between the renames of a save\n", seen.Kills, seen.Journals);
    return seen;
}

TEST(CrashSafety, ASaveOfManyItemsKilledBetweenRenamesIsWhollyOldOrNew) {
    TScratchDir dir;
    const std::string book = MakeGenerationBook(dir);
    long last = 0;
    const TCutShort seen = KillAndReopen(book, {"--rename-delay", "3000"}, 30000, [&](TMsProject& reread) {
        TMsNode* chapter = reread.GetChapter(0);
        const long generation = GenerationOf(chapter->Title());
        EXPECT_GE(generation, last);
        last = generation;
        ASSERT_EQ(chapter->GetChildCount(), Scenes);
        for (int i = 0; i < Scenes; ++i)
            EXPECT_EQ(chapter->GetChild(i)->Text(), SceneText(generation, i)) << "scene " << i;
    });
    EXPECT_GT(seen.Journals, 0) << "no kill landed between two renames";
}

TEST(CrashSafety, ReplaceAllKilledBetweenRenamesIsWhollyOldOrNew) {
    TScratchDir dir;
    const std::string book = dir / "Replace.aqproj";
    int items = 0;
    {
        // Six chapters of ten scenes: 66 items, and the texts of Research Notes
        // and Unused Material besides, each naming the generation.
        TMsProject p;
        for (int c = 0; c < 6; ++c) {
            TMsNode* chapter = p.AddChapter("Chapter " + std::to_string(c + 1), -1);
            for (int i = 0; i < 10; ++i)
                chapter->AddScene("Scene", -1);
        }
        for (TMsNode* node : BookOrder(p))
            node->SetText(ChapterTitle(0) + " in item " + std::to_string(++items) + ".");
        p.SaveAs(book);
    }
    ASSERT_EQ(items, 66 + 2);
    long last = 0;
    const TCutShort seen =
        KillAndReopen(book, {"--replace", "--rename-delay", "500"}, 50000, [&](TMsProject& reread) {
            const std::vector<TMsNode*> order = BookOrder(reread);
            ASSERT_EQ(order.size(), 66u + 2);
            const long generation = GenerationOf(order.front()->Text());
            EXPECT_GE(generation, last);
            last = generation;
            int item = 0;
            for (const TMsNode* node : order)
                EXPECT_EQ(node->Text(),
                          ChapterTitle(generation) + " in item " + std::to_string(++item) + ".");
        });
    EXPECT_GT(seen.Journals, 0) << "no kill landed between two renames";
}

} // namespace
