/*
 * Provides the POSIX and std::filesystem helpers that the storage code uses on "/"-joined paths.
 * They cover stat- and lstat-based existence tests, splitting names and extensions, canonical and
 * weakly canonical resolution, and listing a folder in byte order.
 */
#include "msPaths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>

namespace aq {

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder, and a dangling link is neither
    // a file nor a folder.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link still exists here.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ExcludeTrailingSeparator(const std::string& path) {
    std::string p = path;
    // A lone "/" is kept, so the root stays a path.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

std::string ExtractFileName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    // Only the last dot of the name counts: "a.tar.gz" gives ".gz", and ".hidden" gives ".hidden".
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    std::string oldExt = ExtractFileExt(path);
    return path.substr(0, path.size() - oldExt.size()) + ext;
}

std::string CanonicalPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string result = real;
    std::free(real);
    return result;
}

bool IsBelowFolder(const std::string& canonicalPath, const std::string& canonicalFolder) {
    if (canonicalFolder.empty() || canonicalPath.empty()) return false;
    // The trailing "/" keeps "/books/a2" from counting as below "/books/a", and the strict length
    // check excludes the folder itself.
    const std::string prefix = canonicalFolder == "/" ? canonicalFolder : canonicalFolder + "/";
    return canonicalPath.size() > prefix.size() && canonicalPath.compare(0, prefix.size(), prefix) == 0;
}

std::string WeaklyCanonicalPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    // Failure gives an empty string instead of an exception.
    return ec ? std::string() : ExcludeTrailingSeparator(resolved.string());
}

std::vector<std::string> SortedFolderNames(const std::string& folder, int& err) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        err = errno;
        return names;
    }
    err = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // std::string compares by unsigned byte value, so the order does not depend on readdir.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace aq
