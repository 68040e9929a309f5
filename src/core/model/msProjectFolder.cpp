// Saving a book into its folder and loading it back: project.xml, the item
// text files, and the trash for files whose items are gone.
#include "msBookJournal.h"
#include "msPaths.h"
#include "msProject.h"
#include "msSafeFile.h"
#include "msText.h"
#include "msXml.h"
#include "platform/msPlatform.h"
#include "sync/msConflictCopies.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace aq {

namespace {

const char* const StructureFile = "project.xml";

std::string ValueOr(const std::string* value) {
    return value ? *value : std::string();
}

std::string TrashStamp() {
    return QDateTime::currentDateTime().toString("-yyyyMMdd-hhmmsszzz").toStdString();
}

// Item files are read only from inside the book folder. A book received from
// someone else may hold a text file that is a symbolic link to one of the
// writer's own files (a key, a password file); followed, it would be shown as
// a scene and go out with every export and snapshot.
class TItemFileGuard {
public:
    explicit TItemFileGuard(const std::string& bookFolder) : Book(CanonicalPath(bookFolder)) {}

    // True when the file at path resolves to a place outside the book, through
    // its own link or a linked folder on the way. A missing file or a link that
    // leads nowhere is left to the reader (missing reads as empty).
    bool LeadsOut(const std::string& path) {
        struct stat st {};
        if (Book.empty() || ::lstat(path.c_str(), &st) != 0) return false;
        const std::string folder = path.substr(0, path.find_last_of('/'));
        auto known = FolderLeadsOut.find(folder);
        if (known == FolderLeadsOut.end())
            known = FolderLeadsOut.emplace(folder, !IsBelowFolder(CanonicalPath(folder), Book)).first;
        if (known->second) return true;
        if (!S_ISLNK(st.st_mode)) return false;
        const std::string real = CanonicalPath(path);
        return !real.empty() && !IsBelowFolder(real, Book);
    }

private:
    std::string Book;
    std::map<std::string, bool> FolderLeadsOut;
};

} // namespace

// ---- saving ---------------------------------------------------------------------

void TMsProject::Save() {
    if (BookFolder.empty()) throw EMsProject("The project has no folder yet; use SaveAs");
    WriteBook(false);
}

void TMsProject::SaveAs(const std::string& folder) {
    // A failed save-as leaves the book pointing at the folder it came from; as
    // nothing is marked written until the whole book is, every change stays pending.
    const std::string oldFolder = BookFolder;
    BookFolder = ExcludeTrailingSeparator(folder);
    try {
        WriteBook(true);
    } catch (...) {
        BookFolder = oldFolder;
        throw;
    }
}

// The steps shared by Save and SaveAs. All files go through one batch: every
// text and project.xml reach disk before any of them replaces its old version,
// project.xml last; a failure before the first rename leaves every old file in
// place, and the book's journal finishes a save cut short after it.
void TMsProject::WriteBook(bool all) {
    try {
        WriteBookFiles(all);
    } catch (const std::bad_alloc&) {
        throw EMsProject("Not enough memory to save the book " + Quoted(BookFolder));
    }
}

void TMsProject::WriteBookFiles(bool all) {
    // Readers of the book (other processes, and jobs of this one) wait while its
    // files are being replaced and trashed.
    const TBookLock::TSection saving = Lock.Holds(BookFolder) ? Lock.Saving() : TBookLock::TSection();
    // A save of this process that failed between two renames left its journal:
    // it is finished first, as the new save may rewrite the files it names.
    FinishJournal(BookFolder);
    EnsureDir(BookFolder + "/content");
    EnsureDir(BookFolder + "/notes");
    TAtomicWriteBatch batch(BookFolder);
    for (TMsNode* root : {Root(), Research(), Unused()})
        AddNodeWrites(root, all, batch);
    if (Companion) Companion->AddWrites(batch);
    const std::string structure = StructureXml();
    // A save into the book's own folder replaces only what this model last
    // saw there: another machine's version is never written over unseen.
    if (all)
        batch.Add(BookFolder + "/" + StructureFile, structure);
    else
        batch.Add(BookFolder + "/" + StructureFile, structure, Disk.Expected(BookFolder, StructureFile));
    try {
        batch.Commit();
    } catch (...) {
        // Some files may be in place, or a journal may put them there later.
        RecordWritten(batch, structure, all, true);
        throw;
    }
    if (Companion) Companion->Written();
    RecordWritten(batch, structure, all, false);
    for (TMsNode* root : {Root(), Research(), Unused()})
        ForEachNode(root, [](TMsNode* n) { n->TextDirty = n->NotesDirty = false; });
    StructureModified = false;
    SweepOrphans();
}

// What the book's files are after a save, for the next save's check. The
// bytes are the model's own: every file the batch wrote holds one of them.
void TMsProject::RecordWritten(const TAtomicWriteBatch& batch, const std::string& structure, bool all,
                               bool failed) {
    if (all && !failed) Disk.Clear();
    const auto record = [&](const std::string& relative, const TFileStamp& stamp, const std::string& bytes) {
        if (failed)
            Disk.RecordPending(relative, bytes);
        else
            Disk.Record(relative, stamp, bytes);
    };
    const std::string prefix = BookFolder + "/";
    for (const auto& written : batch.Written()) {
        if (written.Path.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string relative = written.Path.substr(prefix.size());
        if (relative == StructureFile) {
            record(relative, written.Stamp, structure);
            continue;
        }
        const bool notes = relative.rfind("notes/", 0) == 0;
        if (!notes && relative.rfind("content/", 0) != 0) continue;
        const std::string file = ExtractFileName(relative);
        if (const TMsNode* node = FindById(file.substr(0, file.size() - ExtractFileExt(file).size())))
            record(relative, written.Stamp, notes ? node->NodeNotes : node->NodeText);
    }
    for (const auto& taken : batch.Displaced())
        Displaced.push_back(taken);
}

std::string TMsProject::ItemFile(const TMsNode* node, bool notes) {
    return std::string(notes ? "notes/" : "content/") + node->Id() + ".txt";
}

void TMsProject::WriteNodes(TMsNode* node, bool all) {
    TAtomicWriteBatch batch;
    AddNodeWrites(node, all, batch);
    batch.Commit();
    ForEachNode(node, [](TMsNode* n) { n->TextDirty = n->NotesDirty = false; });
}

// A text file is written when it changed (or all are), and then only when the
// text is not empty or a file for it already exists: an emptied text stays as
// an empty file rather than vanishing.
void TMsProject::AddNodeWrites(TMsNode* node, bool all, TAtomicWriteBatch& batch) {
    if (node != Root()) {
        for (const bool notes : {false, true}) {
            if (!all && !(notes ? node->NotesDirty : node->TextDirty)) continue;
            const std::string& text = notes ? node->NodeNotes : node->NodeText;
            const std::string relative = ItemFile(node, notes);
            const std::string path = BookFolder + "/" + relative;
            if (text.empty() && !PathExists(path)) continue;
            if (all)
                batch.Add(path, text);
            else
                batch.Add(path, text, Disk.Expected(BookFolder, relative));
        }
    }
    for (const auto& child : node->Children)
        AddNodeWrites(child.get(), all, batch);
}

namespace {
TXmlElement NodeElement(const TMsNode* node) {
    TXmlElement e;
    e.Name = "node";
    e.SetAttribute("id", node->Id());
    e.SetAttribute("kind", KindWord(node->Kind()));
    e.SetAttribute("title", node->Title());
    e.SetAttribute("export", node->IncludeInExport() ? "1" : "0");
    if (!node->ImageName().empty()) e.SetAttribute("image", node->ImageName());
    for (int i = 0; i < node->GetChildCount(); ++i)
        e.Children.push_back(NodeElement(node->GetChild(i)));
    return e;
}
} // namespace

std::string TMsProject::StructureXml() const {
    TXmlElement doc;
    doc.Name = "manuscript";
    doc.SetAttribute("version", "1");
    WriteBookSettings(Settings, doc);
    doc.SetAttribute("firstlines", "marked");
    for (int i = 0; i < Root()->GetChildCount(); ++i)
        doc.Children.push_back(NodeElement(Root()->GetChild(i)));
    for (const TMsNode* root : {Research(), Unused()}) {
        TXmlElement holder;
        holder.Name = root == Research() ? "research" : "unused";
        for (int i = 0; i < root->GetChildCount(); ++i)
            holder.Children.push_back(NodeElement(root->GetChild(i)));
        doc.Children.push_back(std::move(holder));
    }
    return SerializeXml(doc);
}

void TMsProject::WriteStructure() {
    AtomicWriteString(BookFolder + "/" + StructureFile, StructureXml());
}

// ---- the trash -------------------------------------------------------------------

std::vector<std::string> TMsProject::AllIds() const {
    std::vector<std::string> ids;
    for (TMsNode* root : {Root(), Research(), Unused()})
        ForEachNode(root, [&](TMsNode* n) { ids.push_back(n->Id()); });
    return ids;
}

void TMsProject::SweepOrphans() {
    std::vector<std::string> ids = AllIds();
    SweepFolder("content", ids);
    SweepFolder("notes", ids);
    if (DirectoryExists(BookFolder + "/pictures")) SweepFolder("pictures", ids);
}

// Best effort: the book's files are already written when this runs, so a file
// that cannot be moved simply stays where it is until a later save.
void TMsProject::SweepFolder(const std::string& subfolder, const std::vector<std::string>& ids) {
    const std::unordered_set<std::string> known(ids.begin(), ids.end());
    const std::string folder = BookFolder + "/" + subfolder;
    std::vector<std::string> orphans;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name.empty() || name[0] == '.' || DirectoryExists(folder + "/" + name)) continue;
            std::string base = name.substr(0, name.size() - ExtractFileExt(name).size());
            // A sync tool's conflict copy is another version of an item: it is
            // brought into the book, never swept away unseen.
            if (!known.count(base) && !IsItemConflictCopy(name)) orphans.push_back(name);
        }
        ::closedir(dir);
    }
    if (orphans.empty()) return;
    std::sort(orphans.begin(), orphans.end());
    const std::string trash = BookFolder + "/trash/" + subfolder;
    try {
        EnsureDir(trash);
    } catch (const EFileError&) {
        return;
    }
    for (const std::string& name : orphans) {
        const std::string from = folder + "/" + name;
        if (MoveNoReplace(from, trash + "/" + name) == 0 || errno != EEXIST) continue;
        const std::string ext = ExtractFileExt(name);
        const std::string stem = name.substr(0, name.size() - ext.size()) + TrashStamp();
        if (MoveNoReplace(from, trash + "/" + stem + ext) == 0 || errno != EEXIST) continue;
        for (int n = 2; n < 1000; ++n)
            if (MoveNoReplace(from, trash + "/" + stem + "-" + std::to_string(n) + ext) == 0 ||
                errno != EEXIST)
                break;
    }
}

// ---- loading ---------------------------------------------------------------------

void TMsProject::LoadFromFolder(const std::string& folder) {
    const std::string path = ExcludeTrailingSeparator(folder);
    if (!FileExists(path + "/" + StructureFile)) throw EMsProject("No project found in " + Quoted(path));
    try {
        // Read into a fresh model so that the open book stays whole if this one is damaged.
        TMsProject fresh;
        fresh.BookFolder = path;
        fresh.ReadStructure();
        for (TMsNode* root : {fresh.Root(), fresh.Research(), fresh.Unused()})
            fresh.ReadTexts(root);
        MoveContentFrom(fresh);
        if (Companion) Companion->BookLoaded(LoadWarnings);
    } catch (const std::bad_alloc&) {
        throw EMsProject("Not enough memory to open the book " + Quoted(path));
    }
    StructureModified = false;
}

void TMsProject::LoadFromFiles(
    const std::string& structureXml,
    const std::function<const std::string*(const std::string& relativePath)>& fileOf) {
    try {
        TMsProject fresh;
        fresh.ReadStructureXml(structureXml);
        const auto textOf = [&](const std::string& path) {
            const std::string* bytes = fileOf(path);
            return bytes ? NormaliseLineEndings(*bytes) : std::string();
        };
        for (TMsNode* root : {fresh.Root(), fresh.Research(), fresh.Unused()})
            ForEachNode(root, [&](TMsNode* n) {
                if (n == fresh.Root()) return;
                n->NodeText = textOf("content/" + n->Id() + ".txt");
                n->NodeNotes = textOf("notes/" + n->Id() + ".txt");
            });
        MoveContentFrom(fresh);
    } catch (const std::bad_alloc&) {
        throw EMsProject("Not enough memory to read the book");
    }
    StructureModified = false;
}

void TMsProject::ReplaceContentWith(TMsProject& other) {
    const std::string folder = BookFolder;
    MoveContentFrom(other);
    BookFolder = folder;
}

void TMsProject::MoveContentFrom(TMsProject& other) {
    TMsNode* roots[] = {Root(), Research(), Unused()};
    TMsNode* sources[] = {other.Root(), other.Research(), other.Unused()};
    for (int r = 0; r < 3; ++r) {
        TMsNode* mine = roots[r];
        TMsNode* theirs = sources[r];
        mine->Children = std::move(theirs->Children);
        theirs->Children.clear();
        mine->NodeText = theirs->NodeText;
        mine->NodeNotes = theirs->NodeNotes;
        mine->TextDirty = mine->NotesDirty = false;
        for (auto& child : mine->Children) {
            child->ParentNode = mine;
            ForEachNode(child.get(), [&](TMsNode* n) { n->OwnerProject = this; });
        }
    }
    BookFolder = other.BookFolder;
    Disk = std::move(other.Disk);
    Settings = other.Settings;
    NeedsMarks = other.NeedsMarks;
    StructureModified = other.StructureModified;
    LoadWarnings = other.LoadWarnings;
}

namespace {
// The texts of one tree into another of the same shape.
void CopyTexts(const TMsNode* from, TMsNode* to) {
    to->SetText(from->Text());
    to->SetNotes(from->Notes());
    for (int i = 0; i < from->GetChildCount(); ++i)
        CopyTexts(from->GetChild(i), to->GetChild(i));
}
} // namespace

std::unique_ptr<TMsProject> TMsProject::CopyForReading() const {
    auto copy = std::make_unique<TMsProject>();
    copy->ReadStructureXml(StructureXml());
    copy->BookFolder = BookFolder;
    CopyTexts(Root(), copy->Root());
    CopyTexts(Research(), copy->Research());
    CopyTexts(Unused(), copy->Unused());
    return copy;
}

void TMsProject::ReadStructure() {
    // Stamped before it is read: a change landing during the read is seen next time.
    const TFileStamp stamp = StampOf(BookFolder + "/" + StructureFile);
    const std::string bytes = ReadFileToMemory(BookFolder + "/" + StructureFile).Bytes();
    ReadStructureXml(bytes);
    Disk.Record(StructureFile, stamp, bytes);
}

void TMsProject::ReadStructureXml(const std::string& bytes) {
    TXmlElement doc = ParseXml(bytes, BookFolder.empty() ? StructureFile : BookFolder + "/" + StructureFile);
    if (doc.Name != "manuscript") throw EMsProject("This is not a manuscript project");
    if (WholeNumberOr(doc.Attribute("version"), 0) > 1)
        throw EMsProject("This project was saved by a newer version");

    Settings = ReadBookSettings(doc);
    const std::string* firstLines = doc.Attribute("firstlines");
    NeedsMarks = !firstLines || *firstLines != "marked";

    // "root" is taken like the other two roots' ids: an item may never share one.
    std::unordered_set<std::string> seen;
    for (const char* taken : {"root", "research", "unused"})
        seen.insert(taken);
    ReadNodeElements(doc, Root(), seen);
    bool research = false, unused = false;
    for (const TXmlElement& child : doc.Children) {
        if (child.Name == "research" && !research) {
            research = true;
            ReadNodeElements(child, Research(), seen);
        } else if (child.Name == "unused" && !unused) {
            unused = true;
            ReadNodeElements(child, Unused(), seen);
        }
    }
}

// Ids compare without letter case here (ASCII folding is enough: ids are ASCII by rule).
void TMsProject::ReadNodeElements(const TXmlElement& element, TMsNode* parent,
                                  std::unordered_set<std::string>& seen) {
    for (const TXmlElement& child : element.Children) {
        if (child.Name != "node") continue;
        const std::string id = ValueOr(child.Attribute("id"));
        TMsNodeKind kind = nkRoot;
        bool known = KindFromWord(ValueOr(child.Attribute("kind")), kind);
        if (!IsValidNodeId(id)) {
            LoadWarnings.push_back("Skipped an item with an invalid id " + Quoted(CleanValue(id)));
            continue;
        }
        if (seen.count(LowerAscii(id))) {
            LoadWarnings.push_back("Skipped a duplicate item " + Quoted(id));
            continue;
        }
        if (!known || !MayHold(parent->Kind(), kind)) {
            LoadWarnings.push_back("Skipped " + Quoted(CleanValue(ValueOr(child.Attribute("title")))) +
                                   ": it is in the wrong place");
            continue;
        }
        seen.insert(LowerAscii(id));
        auto node = std::make_unique<TMsNode>(this, kind, id);
        node->NodeTitle = LimitTitle(CleanValue(ValueOr(child.Attribute("title"))));
        node->Include = ValueOr(child.Attribute("export")) != "0";
        if (kind == nkNote || kind == nkFolder || (kind == nkPicture && parent->Kind() != nkChapter))
            node->Include = false;
        if (kind == nkPicture) {
            std::string image = ValueOr(child.Attribute("image"));
            auto cut = image.find_last_of("/\\");
            if (cut != std::string::npos) image = image.substr(cut + 1);
            if (image.substr(0, image.size() - ExtractFileExt(image).size()) != id) image.clear();
            node->Image = CleanValue(image);
        }
        TMsNode* added = parent->InsertChild(std::move(node), -1);
        ReadNodeElements(child, added, seen);
    }
}

void TMsProject::ReadTexts(TMsNode* node) {
    TItemFileGuard guard(BookFolder);
    // The link itself stays as it is: the item loads empty, and only a change
    // typed into it replaces the link (never its target) at the next save.
    auto read = [&](const TMsNode* n, bool notes) {
        const std::string relative = ItemFile(n, notes);
        const std::string path = BookFolder + "/" + relative;
        const TFileStamp stamp = StampOf(path);
        if (!guard.LeadsOut(path)) {
            const std::string bytes = ReadFileBytes(path);
            Disk.Record(relative, stamp, bytes);
            return NormaliseLineEndings(bytes);
        }
        Disk.Record(relative, stamp, {});
        LoadWarnings.push_back(std::string("Skipped the ") + (notes ? "notes" : "text") + " of " +
                               Quoted(n->Title()) + ": its file is a link that leads out of the book");
        return std::string();
    };
    ForEachNode(node, [&](TMsNode* n) {
        if (n == Root()) return;
        n->NodeText = read(n, false);
        n->NodeNotes = read(n, true);
        n->TextDirty = n->NotesDirty = false;
    });
}

} // namespace aq
