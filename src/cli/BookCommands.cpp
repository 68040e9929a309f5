// aqtool's book commands: new, info, import-text.
#include "CliArgs.h"
#include "CliJson.h"
#include "Commands.h"

#include "import/msTextImport.h"
#include "model/msBookLock.h"
#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "sync/msConflictCopies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <iostream>
#include <map>

using namespace aq;

namespace {

// Item counts by kind, as both info outputs print them.
struct TKindCounts {
    int Parts = 0, Chapters = 0, Scenes = 0, Notes = 0, Folders = 0, Pictures = 0;
};

// Walks three trees: the book's root, Research and Unused. A node of any kind not named in the
// switch is not counted.
TKindCounts CountKinds(const TMsProject& project) {
    TKindCounts counts;
    for (TMsNode* root : {project.Root(), project.Research(), project.Unused()}) {
        ForEachNode(root, [&](TMsNode* n) {
            switch (n->Kind()) {
            case nkPart:
                ++counts.Parts;
                break;
            case nkChapter:
                ++counts.Chapters;
                break;
            case nkScene:
                ++counts.Scenes;
                break;
            case nkNote:
                ++counts.Notes;
                break;
            case nkFolder:
                ++counts.Folders;
                break;
            case nkPicture:
                ++counts.Pictures;
                break;
            default:
                break;
            }
        });
    }
    return counts;
}

// Sync tools' conflict copies of the book's files, relative to the book:
// beside the item files and of project.xml.
std::vector<std::string> ConflictCopiesOf(const TMsProject& project) {
    // Copies of item files are listed first, then copies of project.xml, all as names relative to
    // the book folder.
    std::vector<std::string> copies;
    for (const TFoundCopy& copy : FindItemConflictCopies(project.Folder()))
        copies.push_back(copy.Relative);
    for (const std::string& name : FindStructureConflictCopies(project.Folder()))
        copies.push_back(name);
    return copies;
}

// Prints a single compact JSON line. The "conflict_copies" key appears only when there are copies,
// so a reader must treat a missing key as none.
void PrintInfoJson(const TMsProject& project, const TKindCounts& c) {
    QJsonArray warnings;
    for (const std::string& w : project.Warnings())
        warnings.append(JsonString(w));
    QJsonObject info{
        {"title", JsonString(project.Title())},
        {"author", JsonString(project.Author())},
        {"parts", c.Parts},
        {"chapters", c.Chapters},
        {"scenes", c.Scenes},
        {"notes", c.Notes},
        {"folders", c.Folders},
        {"pictures", c.Pictures},
        {"words", project.WordCount()},
        {"manuscriptWords", project.ManuscriptWords()},
        {"warnings", warnings},
    };
    // The folder is searched once here, and the list is added only when it is not empty.
    const std::vector<std::string> copies = ConflictCopiesOf(project);
    if (!copies.empty()) {
        QJsonArray paths;
        for (const std::string& copy : copies)
            paths.append(JsonString(copy));
        info.insert("conflict_copies", paths);
    }
    std::cout << CompactJson(QJsonDocument(info)) << "\n";
}

// Prints one "Name: value" line per count. The conflict copies are shown only as a number, and
// only when it is above zero.
void PrintInfoText(const TMsProject& project, const TKindCounts& c) {
    std::cout << "Title: " << project.Title() << "\n"
              << "Author: " << project.Author() << "\n"
              << "Parts: " << c.Parts << "\nChapters: " << c.Chapters << "\nScenes: " << c.Scenes
              << "\nNotes: " << c.Notes << "\nFolders: " << c.Folders << "\nPictures: " << c.Pictures << "\n"
              << "Words: " << project.WordCount() << "\n"
              << "Manuscript words: " << project.ManuscriptWords() << "\n";
    if (const size_t copies = ConflictCopiesOf(project).size())
        std::cout << "Conflict copies: " << copies << "\n";
    if (!project.Warnings().empty()) {
        std::cout << "Warnings:\n";
        for (const std::string& w : project.Warnings())
            std::cout << "  " << w << "\n";
    }
}

} // namespace

// The lock is taken before the book is loaded, so the load never runs when the lock is refused.
// Without force, a book open elsewhere becomes an EMsProject that points at --force. The lock is
// both handed to the project and returned to the caller.
TBookLock OpenBookForChanges(TMsProject& project, const std::string& book, bool force) {
    const std::string folder = ExcludeTrailingSeparator(book);
    TBookLock lock;
    try {
        lock = TBookLock::ForChanges(folder, ProgramAqtool, force);
    } catch (const EBookOpenElsewhere& e) {
        throw EMsProject(std::string(e.what()) + " Use --force to change it anyway.");
    }
    project.LoadFromFolder(folder);
    project.SetBookLock(lock);
    return lock;
}

// The lock and its reading section are locals. They are held for the whole load and released when
// the function returns.
void ReadBook(TMsProject& project, const std::string& book) {
    const TBookLock lock = TBookLock::ForReading(ExcludeTrailingSeparator(book), ProgramAqtool);
    const TBookLock::TSection reading = lock.Reading();
    project.LoadFromFolder(book);
}

int CmdNew(const TWords& words) {
    TArgs args = ParseArgs(words, {"--author"}, {}, 1, 1);
    // NewBookPath and CheckNewBookPath run before anything is built, so a bad path is refused
    // before any work is done.
    const std::string path = NewBookPath(args.Positional[0]);
    CheckNewBookPath(path);
    TMsProject project;
    MakeNewBook(project, BookNameOf(path));
    // Without --author, Value's empty fallback leaves the author empty.
    project.SetAuthor(args.Value("--author"));
    CreateBookFolder(project, path);
    std::cout << path << "\n";
    return 0;
}

int CmdInfo(const TWords& words) {
    TArgs args = ParseArgs(words, {}, {"--json"}, 1, 1);
    TMsProject project;
    ReadBook(project, args.Positional[0]);
    TKindCounts counts = CountKinds(project);
    if (args.Has("--json"))
        PrintInfoJson(project, counts);
    else
        PrintInfoText(project, counts);
    return 0;
}

int CmdImportText(const TWords& words) {
    TArgs args = ParseArgs(words, {"--title", "--author"}, {"--literal"}, 2, 2);
    // The path is checked before the draft is read, so a refused path never reads the text file.
    const std::string path = NewBookPath(args.Positional[0]);
    CheckNewBookPath(path);
    const std::string draft = ReadDraftFile(args.Positional[1]);
    TMsProject project;
    // The title defaults to the book's name taken from its path.
    project.SetTitle(args.Value("--title", BookNameOf(path)));
    project.SetAuthor(args.Value("--author"));
    ImportPlainText(project, draft, {.Literal = args.Has("--literal")});
    CreateBookFolder(project, path);
    std::cout << path << "\n";
    return 0;
}
