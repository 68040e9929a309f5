// Files an export writes besides the document itself: the ".part" sibling the
// package is first written to, and documents made only to be opened in another
// program (a PDF to print), which live in a folder of the user's own.
//
// Every such file is created new (O_EXCL) without following a link at its
// path, so nobody who can write to the folder can plant a link that makes an
// export overwrite another file.
#pragma once

#include <functional>
#include <string>

namespace aq {

// Writes bytes to a file that must not exist yet: created with O_EXCL and
// O_NOFOLLOW (mode 0666 less the umask), written whole and closed. A stale
// file or link left at the path by an earlier run is removed first; anything
// else there (a folder) fails. Throws EFCreateError or EWriteError; a failed
// write removes the half-written file.
void WriteNewFile(const std::string& path, const std::string& bytes);
// Writes a finished document to path through its ".part" sibling: created
// new, forced to disk and renamed over path in one step. beforeRename runs
// just before the rename (the last moment to cancel) and may throw. On any
// failure the ".part" file is removed and a document already at path is left
// as it was.
void ReplaceWithNewFile(const std::string& path, const std::string& bytes,
                        const std::function<void()>& beforeRename = {});
// The same file opened for reading and writing, empty: its descriptor, which
// the caller closes. Throws EFCreateError.
int CreateNewFile(const std::string& path);

// Puts a finished ".part" file in place: forces it to disk, runs
// beforeRename (where an export may still be cancelled), then renames it over
// the document. Any failure removes the ".part" file and leaves the document
// as it was.
void PlaceFinishedPart(const std::string& part, const std::string& path,
                       const std::function<void()>& beforeRename);

// A file name made from a document title: the trimmed title with each of
// " * / : < > ? \ | replaced by a space, or fallback when that is blank.
std::string SafeFileName(const std::string& title, const std::string& fallback);

} // namespace aq
