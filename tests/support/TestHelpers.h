// Shared test fixtures: a scratch folder per test, small file helpers and
// running a program as a user would.
#pragma once

#include <string>
#include <vector>

// Built with AddressSanitizer: its shadow memory takes more address space than
// a `ulimit -v` cap leaves, and its allocator ends the program where a plain
// one would throw std::bad_alloc, so a test of running out of memory cannot run.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#else
constexpr bool AddressSanitized = false;
#endif

// A fresh folder under the system temporary folder, removed after the test.
class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    const std::string& Path() const { return Dir; }
    std::string operator/(const std::string& name) const { return Dir + "/" + name; }

private:
    std::string Dir;
};

// The number of rounds of a long test: the environment variable's value when
// it is set (CI and developers trade depth for time there), else `fallback`.
// Throws std::invalid_argument naming the variable for anything but a whole
// number from 1 to 1,000,000.
int RoundsFromEnvironment(const char* variable, int fallback);

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
// Names in a folder, sorted; empty when the folder is missing.
std::vector<std::string> ListDir(const std::string& path);
// Whether an XML document reads to its end without error; why gets the error.
bool WellFormed(const std::string& xml, std::string* why = nullptr);

namespace aq {
class TMsProject;
} // namespace aq

// Kind, title and text of every item of the story and Unused Material, depth
// first, one line each: what an import made of a document.
std::vector<std::string> StoryOutline(const aq::TMsProject& project);

// What a program printed and how it ended (128 + signal when a signal ended it).
struct TRun {
    int Code = -1;
    std::string Out, Err;
};

// Runs program (found on PATH unless it holds a "/") with args, standard input
// read from the file `input`, in the test's environment with `env` entries
// ("NAME=value") set on top.
TRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                const std::string& input = "/dev/null", const std::vector<std::string>& env = {});

#ifdef AQTOOL
// Runs aqtool with the words after its name.
inline TRun RunAqtool(const std::vector<std::string>& words, const std::string& input = "/dev/null",
                      const std::vector<std::string>& env = {}) {
    return RunProgram(AQTOOL, words, input, env);
}
#endif
