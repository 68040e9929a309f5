/*
 * Holds the book's item tree and its settings. TMsProject owns three fixed roots (book, research,
 * unused) and all nodes below them through unique_ptr children, and nodes point back to their
 * project and parent. Changes reach observers through Changed: structural ones set the modified
 * flag, while text and notes edits set a per-node dirty flag. One placement table decides which
 * kind may hold which, and a move can turn a note into a scene or back.
 */
#include "msProject.h"

#include "markup/msParagraphMarks.h"
#include "msPaths.h"
#include "msSafeFile.h"
#include "msText.h"

#include <algorithm>

namespace aq {

namespace {

// A new scene or note opens with the flush first-line mark, so its first
// paragraph is set without an indent.
const char* const NewItemText = "<- ";

// The stored name is the id with the source's extension in lower case, so "Photo.JPG" gives the id
// followed by ".jpg".
std::string ImageNameFor(const std::string& id, const std::string& sourceName) {
    return CleanValue(id + LowerAscii(ExtractFileExt(sourceName)));
}

// Copies a file byte for byte (a plain copy, not an atomic write).
void CopyFileBytes(const std::string& source, const std::string& target) {
    // The whole source is read into memory before the target is created.
    TMemoryStream bytes = ReadFileToMemory(source);
    TPlainFileStream out = TPlainFileStream::CreateNew(target);
    out.WriteString(bytes.Bytes());
    out.Close();
}

} // namespace

// The fixed roots' kinds and any other kind have no word.
std::string KindWord(TMsNodeKind kind) {
    switch (kind) {
    case nkChapter:
        return "chapter";
    case nkScene:
        return "scene";
    case nkNote:
        return "note";
    case nkFolder:
        return "folder";
    case nkPicture:
        return "picture";
    case nkPart:
        return "part";
    default:
        return {};
    }
}

// Only the six words KindWord gives are accepted; on a miss, kind is left untouched.
bool KindFromWord(const std::string& word, TMsNodeKind& kind) {
    for (TMsNodeKind k : {nkChapter, nkScene, nkNote, nkFolder, nkPicture, nkPart}) {
        if (word == KindWord(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

namespace {

// One bit per kind, so every kind used must be below 32.
constexpr uint32_t Kinds(std::initializer_list<TMsNodeKind> kinds) {
    uint32_t mask = 0;
    for (TMsNodeKind k : kinds)
        mask |= 1u << k;
    return mask;
}

// Which kind may sit directly in which: the one placement table. Loading,
// adding, moving and dropping all ask it.
struct THeldBy {
    TMsNodeKind Child;
    uint32_t Parents;
};
// A kind with no row may sit nowhere, so the root and the fixed roots can never be placed under
// anything.
constexpr THeldBy PlacementTable[] = {
    {nkPart, Kinds({nkRoot})},
    {nkChapter, Kinds({nkRoot, nkUnused})},
    {nkScene, Kinds({nkChapter, nkUnused})},
    {nkNote, Kinds({nkResearch, nkFolder, nkUnused})},
    {nkFolder, Kinds({nkResearch, nkFolder, nkUnused})},
    {nkPicture, Kinds({nkChapter, nkResearch, nkFolder, nkUnused})},
};

} // namespace

// E.g. a scene may go in a chapter or the unused root, but not in a folder.
bool MayHold(TMsNodeKind parent, TMsNodeKind child) {
    for (const THeldBy& row : PlacementTable)
        if (row.Child == child) return (row.Parents >> parent) & 1u;
    return false;
}

bool IsNoteShelf(TMsNodeKind kind) {
    return kind == nkResearch || kind == nkFolder;
}

// Turns a note dropped on a chapter into a scene, and a scene dropped on the research root or a
// folder into a note, so the placement table can accept the move.
TMsNodeKind KindAfterMove(TMsNodeKind kind, TMsNodeKind target) {
    if (kind == nkNote && target == nkChapter) return nkScene;
    if (kind == nkScene && IsNoteShelf(target)) return nkNote;
    return kind;
}

// Pre-order: the node first, then each child's subtree in order.
void ForEachNode(TMsNode* node, const std::function<void(TMsNode*)>& visit) {
    visit(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        ForEachNode(node->GetChild(i), visit);
}

// ---- TMsNode ----------------------------------------------------------------

TMsNode::TMsNode(TMsProject* project, TMsNodeKind kind, const std::string& id)
    : OwnerProject(project), NodeId(id.empty() ? NewNodeId() : id), NodeKind(kind) {}

TMsNode::~TMsNode() = default;

// -1 for a node without a parent.
int TMsNode::IndexInParent() const {
    if (!ParentNode) return -1;
    const auto& siblings = ParentNode->Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

// Cleaning and limiting happen before the comparison, so a title equal after cleaning changes
// nothing; a title change counts as structural.
void TMsNode::SetTitle(const std::string& text) {
    std::string value = LimitTitle(CleanValue(text));
    if (value == NodeTitle) return;
    NodeTitle = value;
    OwnerProject->Changed(true);
}

// A text edit is not structural; it sets TextDirty and passes this node to the observers.
void TMsNode::SetText(const std::string& text) {
    std::string value = NormaliseLineEndings(text);
    if (value == NodeText) return;
    NodeText = std::move(value);
    TextDirty = true;
    OwnerProject->Changed(false, this);
}

void TMsNode::SetNotes(const std::string& text) {
    std::string value = NormaliseLineEndings(text);
    if (value == NodeNotes) return;
    NodeNotes = std::move(value);
    NotesDirty = true;
    OwnerProject->Changed(false, this);
}

void TMsNode::SetIncludeInExport(bool flag) {
    if (flag == Include) return;
    Include = flag;
    OwnerProject->Changed(true);
}

TMsNode* TMsNode::AddScene(const std::string& title, int index) {
    // Only a node that may hold scenes (a chapter or the unused root) accepts one; any other
    // throws.
    if (!MayHold(NodeKind, nkScene)) throw EMsProject("Scenes can only be added to a chapter");
    return OwnerProject->AddItem(this, nkScene, title, index);
}

// Counts this node's text and every descendant's, whatever their kind.
int32_t TMsNode::WordCount() const {
    int32_t words = CountWords(NodeText);
    for (const auto& child : Children)
        words += child->WordCount();
    return words;
}

std::string TMsNode::ImageFile() const {
    // Empty when the node has no image or the book has no folder yet.
    if (Image.empty() || OwnerProject->Folder().empty()) return {};
    return OwnerProject->Folder() + "/pictures/" + Image;
}

TMsNode* TMsNode::InsertChild(std::unique_ptr<TMsNode> child, int index) {
    // An out-of-range index, including -1, appends.
    if (index < 0 || index > GetChildCount()) index = GetChildCount();
    child->ParentNode = this;
    TMsNode* raw = child.get();
    Children.insert(Children.begin() + index, std::move(child));
    return raw;
}

std::unique_ptr<TMsNode> TMsNode::TakeChild(TMsNode* child) {
    // child must be a direct child of this node.
    auto it = std::find_if(Children.begin(), Children.end(), [&](const auto& c) { return c.get() == child; });
    std::unique_ptr<TMsNode> taken = std::move(*it);
    Children.erase(it);
    taken->ParentNode = nullptr;
    return taken;
}

// ---- TMsProject: the tree ------------------------------------------------------

TMsProject::TMsProject()
    : RootNode(std::make_unique<TMsNode>(this, nkRoot, "root")),
      ResearchNode(std::make_unique<TMsNode>(this, nkResearch, "research")),
      UnusedNode(std::make_unique<TMsNode>(this, nkUnused, "unused")) {
    // The fixed roots' titles and exclusion from export are set only here; Clear leaves them.
    ResearchNode->NodeTitle = "Research Notes";
    ResearchNode->Include = false;
    UnusedNode->NodeTitle = "Unused Material";
    UnusedNode->Include = false;
}

TMsProject::~TMsProject() = default;

// Empties the three roots but keeps them and their titles, then resets folder, lock, settings and
// flags, and tells the companion last. Observers are not told.
void TMsProject::Clear() {
    for (TMsNode* root : {Root(), Research(), Unused()}) {
        root->Children.clear();
        root->NodeText.clear();
        root->NodeNotes.clear();
        root->TextDirty = root->NotesDirty = false;
    }
    BookFolder.clear();
    Lock.Release();
    Settings = TBookSettings();
    NeedsMarks = false;
    StructureModified = false;
    LoadWarnings.clear();
    Disk.Clear();
    Displaced.clear();
    if (Companion) Companion->BookCleared();
}

void TMsProject::Changed(bool structural, const TMsNode* edited) {
    if (structural) StructureModified = true;
    const TMsChange change{structural, edited};
    // An observer may remove itself (or another) while being told.
    const auto observers = Observers;
    for (const auto& [id, observer] : observers)
        observer(change);
}

int TMsProject::AddObserver(TMsObserver observer) {
    // Each call gets an id one higher than the last.
    Observers.emplace_back(++LastObserverId, std::move(observer));
    return LastObserverId;
}

void TMsProject::RemoveObserver(int id) {
    // An unknown id removes nothing.
    std::erase_if(Observers, [id](const auto& entry) { return entry.first == id; });
}

namespace {
// Returns whether it stored, so each setter calls Changed only on a real change.
template <typename T> bool StoreIfDifferent(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
} // namespace

void TMsProject::SetTitle(const std::string& value) {
    // Every book setting counts as structural; each setter first cleans or clamps its value with
    // the same helpers.
    if (StoreIfDifferent(Settings.Title, CleanValue(value))) Changed(true);
}

void TMsProject::SetAuthor(const std::string& value) {
    if (StoreIfDifferent(Settings.Author, CleanValue(value))) Changed(true);
}

void TMsProject::SetPictureCaptions(bool value) {
    if (StoreIfDifferent(Settings.PictureCaptions, value)) Changed(true);
}

void TMsProject::SetExportColours(bool value) {
    if (StoreIfDifferent(Settings.ExportColours, value)) Changed(true);
}

void TMsProject::SetTitlePage(bool value) {
    if (StoreIfDifferent(Settings.TitlePage, value)) Changed(true);
}

void TMsProject::SetFontName(const std::string& name) {
    if (StoreIfDifferent(Settings.FontName, CleanFontName(name))) Changed(true);
}

void TMsProject::SetFontSize(int32_t points) {
    if (StoreIfDifferent(Settings.FontSize, ClampFontSize(points))) Changed(true);
}

void TMsProject::SetLineSpacing(int32_t percent) {
    if (StoreIfDifferent(Settings.LineSpacing, ClampLineSpacing(percent))) Changed(true);
}

void TMsProject::SetSceneBreak(const std::string& text) {
    if (StoreIfDifferent(Settings.SceneBreak, CleanSceneBreak(text))) Changed(true);
}

void TMsProject::StartDay(const std::string& day, int32_t words) {
    std::string value = CleanValue(day);
    // Day and words are compared together, and a change to either is structural.
    if (value == Settings.Day && words == Settings.DayWords) return;
    Settings.Day = value;
    Settings.DayWords = words;
    Changed(true);
}

void TMsProject::StartDayQuietly(const std::string& day, int32_t words) {
    // No Changed call, so neither the modified flag nor the observers learn of this.
    Settings.Day = CleanValue(day);
    Settings.DayWords = words;
}

// Does not consult MayHold. New scenes and notes get the flush first-line mark and are dirty at
// once, so they are written on save; notes and folders are kept out of export.
TMsNode* TMsProject::AddItem(TMsNode* parent, TMsNodeKind kind, const std::string& title, int index) {
    auto node = std::make_unique<TMsNode>(this, kind);
    node->NodeTitle = LimitTitle(CleanValue(title));
    if (kind == nkScene || kind == nkNote) {
        node->NodeText = NewItemText;
        node->TextDirty = true;
    }
    if (kind == nkNote || kind == nkFolder) node->Include = false;
    TMsNode* added = parent->InsertChild(std::move(node), index);
    Changed(true);
    return added;
}

TMsNode* TMsProject::AddChapter(const std::string& title, int index) {
    return AddItem(Root(), nkChapter, title, index);
}

TMsNode* TMsProject::AddPart(const std::string& title, int index) {
    return AddItem(Root(), nkPart, title, index);
}

TMsNode* TMsProject::AddNote(const std::string& title, int index, TMsNode* parent) {
    // A missing parent, or one that cannot hold notes, sends the note to the research root.
    if (!parent || !IsNoteShelf(parent->Kind())) parent = Research();
    return AddItem(parent, nkNote, title, index);
}

TMsNode* TMsProject::AddNoteFolder(const std::string& title, int index, TMsNode* parent) {
    if (!parent || !IsNoteShelf(parent->Kind())) parent = Research();
    return AddItem(parent, nkFolder, title, index);
}

TMsNode* TMsProject::AddPicture(const std::string& title, const std::string& sourceFile, int index,
                                TMsNode* parent) {
    // Pictures are copied into the book folder, which an unsaved book does not have yet.
    if (BookFolder.empty()) throw EMsProject("Save the book before adding pictures");
    if (!parent || !MayHold(parent->Kind(), nkPicture)) parent = Research();
    auto node = std::make_unique<TMsNode>(this, nkPicture);
    node->NodeTitle = LimitTitle(CleanValue(title));
    // The name follows the new node's id, so two pictures from one file get distinct files.
    node->Image = ImageNameFor(node->Id(), ExtractFileName(sourceFile));
    EnsureDir(BookFolder + "/pictures");
    // The copy happens before insertion, so a failed copy throws with the tree unchanged.
    CopyFileBytes(sourceFile, node->ImageFile());
    node->Include = parent->Kind() == nkChapter;
    TMsNode* added = parent->InsertChild(std::move(node), index);
    Changed(true);
    return added;
}

bool TMsProject::CanMoveTo(const TMsNode* node, const TMsNode* target) const {
    // The root, the fixed roots and detached nodes never move; the walk up from target refuses a
    // move into the node itself or its own subtree.
    if (!node || !target || node == Root() || IsFixedRoot(node) || !node->Parent()) return false;
    for (const TMsNode* t = target; t; t = t->Parent())
        if (t == node) return false;
    return MayHold(target->Kind(), KindAfterMove(node->Kind(), target->Kind()));
}

void TMsProject::MoveNode(TMsNode* node, TMsNode* target, int index) {
    if (!CanMoveTo(node, target)) throw EMsProject("That item cannot be moved there");
    std::unique_ptr<TMsNode> taken = node->Parent()->TakeChild(node);
    // Clamping after the take means that, within one parent, index counts the siblings without the
    // node.
    index = std::clamp(index, 0, target->GetChildCount());
    target->InsertChild(std::move(taken), index);
    const TMsNodeKind kind = KindAfterMove(node->NodeKind, target->Kind());
    // Include is reset only on a kind change: a new scene is exported, a new note is not.
    if (kind != node->NodeKind) {
        node->NodeKind = kind;
        node->Include = kind == nkScene;
    }
    if (node->NodeKind == nkPicture) node->Include = target->Kind() == nkChapter;
    Changed(true);
}

void TMsProject::DeleteNode(TMsNode* node) {
    if (!node || node == Root() || IsFixedRoot(node) || !node->Parent()) return;
    node->Parent()->TakeChild(node); // the returned owner destroys the subtree
    Changed(true);
}

TMsNode* TMsProject::DuplicateNode(TMsNode* node) {
    if (!node || !node->Parent()) return nullptr;
    // Only chapters, scenes and notes are duplicated; a chapter's pictures come along as children.
    if (node->Kind() != nkChapter && node->Kind() != nkScene && node->Kind() != nkNote) return nullptr;

    // The clone gets fresh ids and is fully dirty so every text is written. A picture gets its own
    // image file named after its new id, unless the source file is missing.
    std::function<std::unique_ptr<TMsNode>(const TMsNode*)> cloneNode = [&](const TMsNode* source) {
        auto copy = std::make_unique<TMsNode>(this, source->Kind());
        copy->NodeTitle = source->Title();
        copy->NodeText = source->Text();
        copy->NodeNotes = source->Notes();
        copy->Include = source->IncludeInExport();
        copy->TextDirty = copy->NotesDirty = true;
        if (source->Kind() == nkPicture && !source->ImageName().empty()) {
            copy->Image = ImageNameFor(copy->Id(), source->ImageName());
            std::string from = source->ImageFile();
            if (!from.empty() && FileExists(from)) {
                try {
                    CopyFileBytes(from, copy->ImageFile());
                } catch (const std::exception&) {
                    // The copy keeps its item; only the picture file is missing.
                }
            }
        }
        for (const auto& child : source->Children)
            copy->InsertChild(cloneNode(child.get()), -1);
        return copy;
    };

    std::unique_ptr<TMsNode> copy = cloneNode(node);
    // The title is cut to 55 characters before " copy" is added and then limited again, so "Ch 1"
    // becomes "Ch 1 copy".
    copy->NodeTitle = LimitTitle(TruncateChars(node->Title(), 55) + " copy");
    TMsNode* added = node->Parent()->InsertChild(std::move(copy), node->IndexInParent() + 1);
    Changed(true);
    return added;
}

// Searches the book and both fixed roots with an exact id match, whereas AddItemWithId's
// uniqueness check ignores ASCII case.
TMsNode* TMsProject::FindById(const std::string& id) const {
    std::function<TMsNode*(TMsNode*)> find = [&](TMsNode* node) -> TMsNode* {
        if (node->Id() == id) return node;
        for (const auto& child : node->Children)
            if (TMsNode* hit = find(child.get())) return hit;
        return nullptr;
    };
    for (TMsNode* root : {Root(), Research(), Unused()})
        if (TMsNode* hit = find(root)) return hit;
    return nullptr;
}

TMsNode* TMsProject::AddItemWithId(TMsNode* parent, TMsNodeKind kind, const std::string& id,
                                   const std::string& title, const std::string& image) {
    if (!IsValidNodeId(id)) throw EMsProject("Not a valid item id: " + Quoted(CleanValue(id)));
    const std::string lower = LowerAscii(id);
    // The fixed roots' ids are reserved, and ids compare ignoring ASCII case, so "Root", or an id
    // differing from another only in case, is refused.
    bool taken = lower == "root" || lower == "research" || lower == "unused";
    for (TMsNode* root : {Root(), Research(), Unused()})
        ForEachNode(root, [&](TMsNode* n) { taken = taken || LowerAscii(n->Id()) == lower; });
    if (taken) throw EMsProject("The book already has an item " + Quoted(id));
    if (!MayHold(parent->Kind(), kind)) throw EMsProject("That item cannot go there");
    auto node = std::make_unique<TMsNode>(this, kind, id);
    node->NodeTitle = LimitTitle(CleanValue(title));
    // Notes and folders are never exported, a picture only inside a chapter, and every other kind
    // always.
    node->Include = kind != nkNote && kind != nkFolder && (kind != nkPicture || parent->Kind() == nkChapter);
    if (kind == nkPicture) node->Image = image;
    TMsNode* added = parent->InsertChild(std::move(node), -1);
    Changed(true);
    return added;
}

// Text from disk bypasses SetText's equality check and clears the dirty flag, since it now matches
// the file; observers still hear of it.
void TMsProject::TakeFromDisk(TMsNode* node, bool notes, const std::string& text) {
    if (notes) {
        node->NodeNotes = NormaliseLineEndings(text);
        node->NotesDirty = false;
    } else {
        node->NodeText = NormaliseLineEndings(text);
        node->TextDirty = false;
    }
    Changed(false, node);
}

void TMsProject::MarkUnsaved(TMsNode* node, bool notes) {
    (notes ? node->NotesDirty : node->TextDirty) = true;
    Changed(false, node);
}

bool TMsProject::IsFixedRoot(const TMsNode* node) const {
    return node == Research() || node == Unused();
}

// Walks to the topmost ancestor, so nodes under the research or unused root, and detached ones,
// are not in the book.
bool TMsProject::InBook(const TMsNode* node) const {
    if (!node) return false;
    while (node->Parent())
        node = node->Parent();
    return node == Root();
}

// The structural flag alone is enough; otherwise any dirty text or notes in any of the three trees
// counts.
bool TMsProject::IsModified() const {
    if (StructureModified) return true;
    bool dirty = false;
    for (TMsNode* root : {Root(), Research(), Unused()})
        ForEachNode(root, [&](TMsNode* n) { dirty = dirty || n->TextChanged() || n->NotesChanged(); });
    return dirty;
}

int32_t TMsProject::WordCount() const {
    return Root()->WordCount();
}

// Counts only chapter and scene text, in the book and the unused root, while WordCount counts
// every node below the root.
int32_t TMsProject::ManuscriptWords() const {
    int32_t words = 0;
    for (TMsNode* root : {Root(), Unused()}) {
        ForEachNode(root, [&](TMsNode* n) {
            if (n->Kind() == nkChapter || n->Kind() == nkScene) words += CountWords(n->Text());
        });
    }
    return words;
}

void TMsProject::MarkFirstLines() {
    for (TMsNode* root : {Root(), Unused()}) {
        ForEachNode(root, [&](TMsNode* n) {
            // SetText marks each changed node dirty and tells the observers node by node, before
            // the single structural Changed at the end.
            if (n->Kind() == nkChapter || n->Kind() == nkScene) n->SetText(AddFirstLineMark(n->Text()));
        });
    }
    NeedsMarks = false;
    Changed(true);
}

} // namespace aq
