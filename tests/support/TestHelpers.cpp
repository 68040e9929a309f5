/*
 * Fixtures that touch the real system: a scratch folder removed with its contents, whole-file
 * reads and writes, a round count checked from the environment, and a child program spawned with
 * redirected streams and a merged environment. The files it writes land in a TScratchDir, which
 * cleans them up on return.
 */
#include "TestHelpers.h"

#include "model/msProject.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using namespace aq;

// The environment of the test process, copied into the child's environment below.
extern char** environ;

namespace fs = std::filesystem;

TScratchDir::TScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "aqtest-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the pattern string must be writable.
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    Dir = made;
}

TScratchDir::~TScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(Dir, ignored);
}

int RoundsFromEnvironment(const char* variable, int fallback) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return fallback;
    char* end = nullptr;
    // strtol only sets errno on overflow, so errno is cleared first so that an older error is not
    // read as this one.
    errno = 0;
    const long rounds = std::strtol(value, &end, 10);
    // A non-empty *end rejects trailing text such as "12x". The range check rejects "0" and
    // negative values.
    if (errno != 0 || *end != '\0' || rounds < 1 || rounds > 1000000)
        throw std::invalid_argument(std::string(variable) +
                                    " must be a whole number from 1 to 1000000, not \"" + value + "\"");
    return static_cast<int>(rounds);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    // Missing parent folders are made, so tests can write deep paths into a fresh scratch folder.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload makes a missing folder give an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(path, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                const std::vector<std::string>& env) {
    TScratchDir io;
    const std::string outPath = io / "stdout", errPath = io / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from the file named by input. Standard output and standard error go to
    // files in the scratch folder and are read back after the child ends.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string variable = *e;
        // The name keeps its '=', so an entry "PATH=/x" in env replaces "PATH=/bin" but leaves
        // "PATHX=1" alone.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& mine) {
            return mine.compare(0, name.size(), name) == 0;
        });
        if (!replaced) variables.push_back(variable);
    }
    variables.insert(variables.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    TRun run;
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // Code stays -1, which no program's exit gives, so the test's own checks fail.
        run.Err = "could not start " + program + ": error " + std::to_string(rc);
        return run;
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it, so an interrupted wait does not leave the
    // status unset.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL (9) reports 137, as a shell would.
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadAll(outPath);
    run.Err = ReadAll(errPath);
    return run;
}

std::vector<std::string> StoryOutline(const TMsProject& project) {
    std::vector<std::string> lines;
    // Only the story and Unused Material are walked. The roots themselves are skipped and their
    // children are visited depth first.
    for (TMsNode* root : {project.Root(), project.Unused()}) {
        for (int i = 0; i < root->GetChildCount(); ++i)
            ForEachNode(root->GetChild(i), [&](TMsNode* n) {
                lines.push_back(KindWord(n->Kind()) + " " + n->Title() +
                                (n->Text().empty() ? "" : " | " + n->Text()));
            });
    }
    return lines;
}

bool WellFormed(const std::string& xml, std::string* why) {
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd())
        reader.readNext();
    // The error text is taken even on success, where it is empty.
    if (why) *why = reader.errorString().toStdString();
    return !reader.hasError();
}
