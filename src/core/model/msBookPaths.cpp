#include "msBookPaths.h"

#include "msPaths.h"
#include "msProject.h"
#include "msSafeFile.h"
#include "msText.h"
#include "platform/msPlatform.h"

#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>

namespace aq {

std::string NewBookPath(const std::string& chosen) {
    std::string path = ExcludeTrailingSeparator(chosen);
    if (LowerAscii(ExtractFileExt(path)) != ".aqproj") path += ".aqproj";
    return path;
}

void CheckNewBookPath(const std::string& path) {
    if (PathExists(path))
        throw EMsProject("Something called \"" + ExtractFileName(path) +
                         "\" is already there. Please choose another name.");
}

std::string BookNameOf(const std::string& path) {
    std::string name = ExtractFileName(ExcludeTrailingSeparator(path));
    return Trim(name.substr(0, name.size() - ExtractFileExt(name).size()));
}

std::string BookFolderOf(const std::string& path) {
    std::string folder = ExcludeTrailingSeparator(path);
    if (LowerAscii(ExtractFileName(folder)) == "project.xml") {
        auto slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    }
    return FileExists(folder + "/project.xml") ? folder : std::string();
}

void MakeNewBook(TMsProject& project, const std::string& title) {
    project.Clear();
    project.SetTitle(title);
    project.AddChapter("Chapter 1", -1)->AddScene("Scene 1", -1);
}

namespace {

// The message of a failure inside the hidden folder, naming the book's own
// path instead: the writer never chose, and never sees, the hidden name.
std::string InBookTerms(const std::string& message, const std::string& hidden, const std::string& book) {
    std::string text = message;
    for (size_t at = 0; (at = text.find(hidden, at)) != std::string::npos; at += book.size())
        text.replace(at, hidden.size(), book);
    return text;
}

} // namespace

void PlaceNewBookFolder(const std::string& path, const std::function<void(const std::string& hidden)>& fill) {
    CheckNewBookPath(path);
    // A short name of its own, so that any name the file system takes for the book
    // also fits its sibling, and hidden until it is renamed into place.
    const std::string target = ExcludeTrailingSeparator(path);
    const auto slash = target.find_last_of('/');
    const std::string hidden = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                               ".aqnew-" + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
    auto removeHidden = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(hidden, ignored);
    };
    try {
        fill(hidden);
        int rc = RenameNoReplace(hidden.c_str(), path.c_str());
        if (rc != 0 && errno == ENOSYS) {
            // No such flag on this file system: check, then rename.
            CheckNewBookPath(path);
            rc = ::rename(hidden.c_str(), path.c_str());
        }
        if (rc != 0) {
            const int err = errno;
            if (err == EEXIST || err == ENOTEMPTY) CheckNewBookPath(path);
            throw EMsProject(FileErrorText("Could not put the new book in place at " + Quoted(target), err));
        }
    } catch (const std::bad_alloc&) {
        removeHidden();
        throw EMsProject("Not enough memory to create the book \"" + target + "\"");
    } catch (const std::exception& e) {
        removeHidden();
        throw EMsProject(InBookTerms(e.what(), hidden, target));
    }
}

void CreateBookFolder(TMsProject& project, const std::string& path) {
    PlaceNewBookFolder(path, [&](const std::string& hidden) { project.SaveAs(hidden); });
    project.LoadFromFolder(path);
}

} // namespace aq
