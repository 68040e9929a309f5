// Paths as the storage code handles them: joined with "/", folders without a
// trailing separator. What exists at a path, and the pieces of a path.
#pragma once

#include <string>
#include <vector>

namespace aq {

bool FileExists(const std::string& path);      // anything but a folder
bool DirectoryExists(const std::string& path); // a folder (following links)
bool PathExists(const std::string& path);      // anything at all, links not followed
std::string ExcludeTrailingSeparator(const std::string& path);
std::string ExtractFileName(const std::string& path); // the last component
std::string ExtractFileExt(const std::string& path);  // the last extension with its dot, or empty
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// The path with every link and ".." resolved (realpath); empty when it cannot be resolved.
std::string CanonicalPath(const std::string& path);
// Whether a canonical path lies below a canonical folder (the folder itself is not below it).
bool IsBelowFolder(const std::string& canonicalPath, const std::string& canonicalFolder);
// The path with every link and ".." of its existing part resolved and the
// rest normalised: for a folder that may not exist yet. Empty when it cannot be made absolute.
std::string WeaklyCanonicalPath(const std::string& path);
// Names of a folder's entries without "." and "..", in byte order, so that
// every file system lists them alike. err is 0, or the error number when the
// folder cannot be read (the list is then empty).
std::vector<std::string> SortedFolderNames(const std::string& folder, int& err);

} // namespace aq
