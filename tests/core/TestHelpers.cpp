/*
 * Gives each test a folder made by mkdtemp under the system temporary folder and removed with its
 * contents when the object is destroyed, plus whole-file read and write helpers and a sorted
 * folder listing.
 */
#include "TestHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TScratchDir::TScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "aqtest-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so the pointer it returns is the pattern buffer, now
    // holding the new folder's path.
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    Dir = made;
}

TScratchDir::~TScratchDir() {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(Dir, ignored);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
