// Where the program puts files of its own for a while (a PDF for the viewer,
// a document being imported): a folder of the user's own that nobody else can
// read or swap.
#pragma once

#include <string>

namespace aq {

// The user's own folder for temporary files: "<system temporary
// folder>/Alderquill-<uid>", created with mode 0700. An existing one must be
// a real folder (not a link) owned by this user; its mode is narrowed to 0700.
// Throws EFileError when the folder cannot be made or is not the user's.
std::string UserTempFolder();

} // namespace aq
