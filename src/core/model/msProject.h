// The book model: a tree of items under three fixed roots (the Story, Research
// Notes and Unused Material), the book-wide settings, and the book folder it is
// loaded from and saved to.
#pragma once

#include "msBookLock.h"
#include "msBookSettings.h"
#include "msSafeFile.h"
#include "sync/msDiskState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace aq {

// The order is part of the contract: the values are stored as 32-bit numbers.
enum TMsNodeKind : int32_t {
    nkRoot = 0,
    nkChapter = 1,
    nkScene = 2,
    nkResearch = 3,
    nkUnused = 4,
    nkNote = 5,
    nkFolder = 6,
    nkPicture = 7,
    nkPart = 8,
};

// The model's refusals and storage failures, with a message for the writer.
class EMsProject : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The word stored in project.xml for a kind ("chapter", ...); empty for the roots.
std::string KindWord(TMsNodeKind kind);
// The kind for a stored word; false when the word is unknown.
bool KindFromWord(const std::string& word, TMsNodeKind& kind);
// Whether an item of kind `child` may sit directly under an item of kind `parent`.
bool MayHold(TMsNodeKind parent, TMsNodeKind child);
// Research Notes and folders: where new notes and folders are put.
bool IsNoteShelf(TMsNodeKind kind);
// The kind an item takes when moved into a target of kind `target`: a note in
// a chapter becomes a scene, a scene among the notes becomes a note.
TMsNodeKind KindAfterMove(TMsNodeKind kind, TMsNodeKind target);

class TMsProject;
class TAtomicWriteBatch;
struct TXmlElement;

class TMsNode {
public:
    TMsNode(TMsProject* project, TMsNodeKind kind, const std::string& id = {});
    TMsNode(const TMsNode&) = delete;
    TMsNode& operator=(const TMsNode&) = delete;
    ~TMsNode();

    TMsProject* Project() const { return OwnerProject; }
    TMsNode* Parent() const { return ParentNode; }
    const std::string& Id() const { return NodeId; }
    TMsNodeKind Kind() const { return NodeKind; }
    const std::string& Title() const { return NodeTitle; }
    const std::string& Text() const { return NodeText; }
    const std::string& Notes() const { return NodeNotes; }
    bool IncludeInExport() const { return Include; }
    const std::string& ImageName() const { return Image; }
    bool TextChanged() const { return TextDirty; }
    bool NotesChanged() const { return NotesDirty; }

    TMsNode* GetChild(int index) const { return Children[static_cast<size_t>(index)].get(); }
    int GetChildCount() const { return static_cast<int>(Children.size()); }
    int IndexInParent() const;

    void SetTitle(const std::string& text);
    void SetText(const std::string& text);
    void SetNotes(const std::string& text);
    void SetIncludeInExport(bool flag);
    // Adds a scene; only a chapter or Unused Material may hold one.
    TMsNode* AddScene(const std::string& title, int index);

    // Words of this item's Text and of every item below it.
    int32_t WordCount() const;
    // Folder/pictures/ImageName, or empty without an image or a folder.
    std::string ImageFile() const;

private:
    friend class TMsProject;
    TMsNode* InsertChild(std::unique_ptr<TMsNode> child, int index);
    std::unique_ptr<TMsNode> TakeChild(TMsNode* child);

    TMsProject* OwnerProject;
    TMsNode* ParentNode = nullptr;
    std::vector<std::unique_ptr<TMsNode>> Children;
    std::string NodeId;
    TMsNodeKind NodeKind;
    std::string NodeTitle;
    std::string NodeText;
    std::string NodeNotes;
    bool Include = true;
    std::string Image;
    bool TextDirty = false;
    bool NotesDirty = false;
};

// What a change notification says: whether the shape or a book setting changed
// (structural), and for a text or notes edit the item edited.
struct TMsChange {
    bool Structural = false;
    const TMsNode* Node = nullptr;
};
using TMsObserver = std::function<void(const TMsChange&)>;

// Something kept in its own file beside the book's (the writing progress): it
// is read when the book is loaded and written in the same batch as a save, so a
// save cut short leaves it as consistent as the rest.
class IBookCompanion {
public:
    virtual ~IBookCompanion() = default;
    // The book was just loaded from its folder; problems that did not stop it go into warnings.
    virtual void BookLoaded(std::vector<std::string>& warnings) = 0;
    // The model was emptied: nothing of the last book may be written into the next.
    virtual void BookCleared() = 0;
    // A save of the book is under way: the companion's files join its batch.
    virtual void AddWrites(TAtomicWriteBatch& batch) = 0;
    // The batch was committed.
    virtual void Written() = 0;
};

class TMsProject {
public:
    static constexpr const char* DefaultFontName = TBookSettings::DefaultFontName;
    static constexpr int32_t DefaultFontSize = TBookSettings::DefaultFontSize;
    static constexpr int32_t DefaultLineSpacing = TBookSettings::DefaultLineSpacing;
    static constexpr const char* DefaultSceneBreak = TBookSettings::DefaultSceneBreak;

    TMsProject();
    TMsProject(const TMsProject&) = delete;
    TMsProject& operator=(const TMsProject&) = delete;
    ~TMsProject();

    TMsNode* Root() const { return RootNode.get(); }
    TMsNode* Research() const { return ResearchNode.get(); }
    TMsNode* Unused() const { return UnusedNode.get(); }

    const std::string& Folder() const { return BookFolder; }
    const TBookSettings& BookSettings() const { return Settings; }
    const std::string& Title() const { return Settings.Title; }
    const std::string& Author() const { return Settings.Author; }
    bool PictureCaptions() const { return Settings.PictureCaptions; }
    bool ExportColours() const { return Settings.ExportColours; }
    bool TitlePage() const { return Settings.TitlePage; }
    const std::string& Day() const { return Settings.Day; }
    int32_t DayWords() const { return Settings.DayWords; }
    const std::string& FontName() const { return Settings.FontName; }
    int32_t FontSize() const { return Settings.FontSize; }
    const std::string& SceneBreak() const { return Settings.SceneBreak; }
    int32_t LineSpacing() const { return Settings.LineSpacing; }
    bool NeedsFirstLineMarks() const { return NeedsMarks; }
    bool Modified() const { return StructureModified; }
    const std::vector<std::string>& Warnings() const { return LoadWarnings; }

    // Every observer is told of every change, text edits included, in the order
    // they were added. The id removes it again.
    int AddObserver(TMsObserver observer);
    void RemoveObserver(int id);

    // Empties the three roots and resets every setting; sends no notification.
    void Clear();
    void Changed(bool structural, const TMsNode* edited = nullptr);

    void SetTitle(const std::string& value);
    void SetAuthor(const std::string& value);
    void SetPictureCaptions(bool value);
    void SetExportColours(bool value);
    void SetTitlePage(bool value);
    void SetFontName(const std::string& name);
    void SetFontSize(int32_t points);
    void SetLineSpacing(int32_t percent);
    void SetSceneBreak(const std::string& text);
    void StartDay(const std::string& day, int32_t words);
    // A new writing day's baseline, taken without the writer doing anything: it
    // marks nothing as changed and rides along with the next save that the
    // writer's own changes cause, so that merely opening a book writes nothing.
    void StartDayQuietly(const std::string& day, int32_t words);

    TMsNode* GetChapter(int index) const { return RootNode->GetChild(index); }
    int GetChapterCount() const { return RootNode->GetChildCount(); }
    TMsNode* AddChapter(const std::string& title, int index);
    TMsNode* AddPart(const std::string& title, int index);
    TMsNode* AddNote(const std::string& title, int index, TMsNode* parent);
    TMsNode* AddNoteFolder(const std::string& title, int index, TMsNode* parent);
    TMsNode* AddPicture(const std::string& title, const std::string& sourceFile, int index, TMsNode* parent);

    bool CanMoveTo(const TMsNode* node, const TMsNode* target) const;
    void MoveNode(TMsNode* node, TMsNode* target, int index);
    void DeleteNode(TMsNode* node);
    TMsNode* DuplicateNode(TMsNode* node);
    TMsNode* FindById(const std::string& id) const;
    // An item with an id of its own (an item of the same book brought back
    // from elsewhere), appended to parent. Refuses an id that is not valid or
    // taken, and a place the kind may not go.
    TMsNode* AddItemWithId(TMsNode* parent, TMsNodeKind kind, const std::string& id, const std::string& title,
                           const std::string& image = {});
    // The text (or the notes) of node as its file on disk now holds it: the
    // item counts as unchanged afterwards. Observers are told as of an edit.
    void TakeFromDisk(TMsNode* node, bool notes, const std::string& text);
    // The text (or notes) of node is written at the next save, though unchanged.
    void MarkUnsaved(TMsNode* node, bool notes);
    // The items, texts and settings of other (read from this book's folder)
    // replace this model's, with what other knows of the files; folder, lock,
    // companion and observers stay. Nothing is told: the caller shows the book again.
    void ReplaceContentWith(TMsProject& other);
    bool IsFixedRoot(const TMsNode* node) const; // Research Notes or Unused Material
    bool InBook(const TMsNode* node) const;
    bool IsModified() const;
    int32_t WordCount() const;
    int32_t ManuscriptWords() const;

    // ---- the book folder ----
    // The book's lock, handed over by whoever took it for the folder: saves
    // into that folder replace files only in its Saving() section. Clear lets
    // it go.
    void SetBookLock(TBookLock lock) { Lock = std::move(lock); }
    // The one companion loaded and saved with the book (null: none).
    void SetCompanion(IBookCompanion* companion) { Companion = companion; }
    const TBookLock& BookLock() const { return Lock; }
    void Save();
    void SaveAs(const std::string& folder);
    void LoadFromFolder(const std::string& folder);
    // A book whose files are held elsewhere (a snapshot read into memory): the
    // structure from the bytes of its project.xml, each item's text and notes
    // from fileOf("content/<id>.txt") and fileOf("notes/<id>.txt"), null for a
    // file that is not there. The book has no folder: it is read, never saved.
    void LoadFromFiles(const std::string& structureXml,
                       const std::function<const std::string*(const std::string& relativePath)>& fileOf);
    void MarkFirstLines();
    void WriteNodes(TMsNode* node, bool all);
    void WriteStructure();
    void ReadStructure();
    // ReadStructure on the bytes of a project.xml already in memory.
    void ReadStructureXml(const std::string& bytes);
    void ReadTexts(TMsNode* node);
    void SweepOrphans();
    // The book's files as this model last read or wrote them; saves replace
    // only files that are still so (EChangedOnDisk otherwise).
    TDiskState& DiskState() { return Disk; }
    // Versions that arrived from elsewhere during the last save, between its
    // check and its renames, and were kept aside instead of being lost; taken
    // once.
    std::vector<TAtomicWriteBatch::TDisplaced> TakeDisplaced() { return std::exchange(Displaced, {}); }
    // The path of a text ("content") or notes ("notes") file, relative to the folder.
    static std::string ItemFile(const TMsNode* node, bool notes);
    // The exact bytes of project.xml for the book as it stands.
    std::string StructureXml() const;
    // A copy of the book as it stands (its items, texts, notes and settings,
    // and its folder for the pictures), owned by nobody else: long work on
    // another thread reads it while the writer goes on changing this one. It
    // has no lock and no observers, and is never saved.
    std::unique_ptr<TMsProject> CopyForReading() const;

private:
    friend class TMsNode;
    TMsNode* AddItem(TMsNode* parent, TMsNodeKind kind, const std::string& title, int index);
    void MoveContentFrom(TMsProject& other);
    void WriteBook(bool all);
    void WriteBookFiles(bool all);
    void RecordWritten(const TAtomicWriteBatch& batch, const std::string& structure, bool all, bool failed);
    void AddNodeWrites(TMsNode* node, bool all, TAtomicWriteBatch& batch);
    void ReadNodeElements(const TXmlElement& element, TMsNode* parent, std::unordered_set<std::string>& seen);
    void SweepFolder(const std::string& subfolder, const std::vector<std::string>& ids);
    std::vector<std::string> AllIds() const;

    std::unique_ptr<TMsNode> RootNode;
    std::unique_ptr<TMsNode> ResearchNode;
    std::unique_ptr<TMsNode> UnusedNode;

    std::string BookFolder;
    TBookLock Lock;
    IBookCompanion* Companion = nullptr;
    TBookSettings Settings;
    std::vector<std::pair<int, TMsObserver>> Observers;
    int LastObserverId = 0;
    bool NeedsMarks = false;
    bool StructureModified = false;
    std::vector<std::string> LoadWarnings;
    TDiskState Disk;
    std::vector<TAtomicWriteBatch::TDisplaced> Displaced;
};

// Calls visit for the node and every item below it, parent before children.
void ForEachNode(TMsNode* node, const std::function<void(TMsNode*)>& visit);

} // namespace aq
