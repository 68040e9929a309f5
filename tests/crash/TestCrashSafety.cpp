// A book being saved over and over is killed at random moments; after every
// kill it must load without warnings, with every text one that was written whole.
#include "TestHelpers.h"

#include "CrashTexts.h"
#include "model/msProject.h"
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int Scenes = 6;

// Starts the save loop with its standard output on a pipe; returns its pid.
pid_t StartSaveLoop(const std::string& book, int& readEnd) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string program = SAVE_LOOP;
    std::string path = book;
    char* argv[] = {program.data(), path.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    readEnd = fds[0];
    return pid;
}

TEST(CrashSafety, ABookKilledWhileSavingAlwaysLoadsWhole) {
    TScratchDir dir;
    const std::string book = dir / "Crash.aqproj";
    {
        TMsProject p;
        TMsNode* chapter = p.AddChapter(ChapterTitle(0), -1);
        for (int i = 0; i < Scenes; ++i)
            chapter->AddScene("Scene " + std::to_string(i + 1), -1)->SetText(SceneText(0, i));
        p.SaveAs(book);
    }
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMicroseconds(0, 8000);
    long lastGeneration = 0;
    const int kills = RoundsFromEnvironment("AQ_CRASH_ROUNDS", 200);
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int readEnd = -1;
        const pid_t pid = StartSaveLoop(book, readEnd);
        ASSERT_GT(pid, 0);
        char started = 0;
        // The loop says so after its first save: from then on every kill lands mid-save.
        ASSERT_EQ(::read(readEnd, &started, 1), 1);
        ::close(readEnd);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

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
