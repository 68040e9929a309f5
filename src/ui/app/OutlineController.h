// The Book menu and the outline's pop-up: adding, renaming, duplicating and
// deleting items, moving them by drag and drop, Expand All and Collapse All,
// and which of them are enabled.
// Each command asks the core's placement rules where things go, changes the
// model, and rebuilds the outline with the right item selected; refusals are
// told in plain words and leave the book unchanged.
#pragma once

#include <QObject>
#include <QStringList>
#include <vector>

class IPrompter;
class QPoint;
class QTreeWidgetItem;
class TActions;
class TOutlineTree;
class TPanesController;

namespace aq {
class TBookLifecycle;
class TMsNode;
class TMsProject;
struct TDropPlan;
} // namespace aq

class TOutlineController : public QObject {
    Q_OBJECT
public:
    TOutlineController(aq::TMsProject& book, TOutlineTree& tree, TPanesController& panes,
                       aq::TBookLifecycle& life, IPrompter& prompter, const TActions& actions,
                       QObject* parent = nullptr);

    // ---- the outline ----
    // Rebuilds the outline from the model with select selected, and shows it.
    void RebuildTree(const aq::TMsNode* select);
    aq::TMsNode* SelectedNode() const;
    std::vector<aq::TMsNode*> GetSelectedNodes() const;
    // A name being typed in place goes into the model.
    void CommitRename();
    // The name typed in place so far goes into the model and the writer goes
    // on typing it: a save may come while the name is half written.
    void TakeNameBeingTyped();
    // Rename, Delete and Duplicate for the item shown.
    void UpdateBookCommands();

    // ---- the commands ----
    void AddChapterClick();
    void AddSceneClick();
    void AddPartClick();
    void AddNoteClick();
    void AddFolderClick();
    void AddPictureClick();
    // Picture files (chosen or dropped) where the selection says; lists the rest.
    void AddPictures(const QStringList& paths);
    void DuplicateClick();
    void RenameClick();
    void DeleteClick();
    void ExpandAllClick();
    void CollapseAllClick();

    static bool IsPictureFile(const QString& path);

    // ---- drag and drop ----
    // What dropping the selection at a point of the tree's viewport would do.
    aq::TDropPlan PlanDrop(const QPoint& at) const;

signals:
    // A short report for status panel 1.
    void Status(const QString& text);
    // The outline was rebuilt or an item renamed: windows holding lists of items refresh.
    void StructureChanged();

private:
    bool NeedBook();
    void DeleteSeveral(const std::vector<aq::TMsNode*>& nodes);
    void DeleteNodes(const std::vector<aq::TMsNode*>& nodes);
    void StartRename(aq::TMsNode* node);
    void TreeDblClick(QTreeWidgetItem* item);
    void TreeEdited(QTreeWidgetItem* item);
    void TreeSelectionChanged();
    void TellIfCut(const QString& typed);
    void RefreshAfterRename();
    void BuildPopup();
    void ConnectRenaming();
    void ConnectDragging();
    void TreeDragOver(const QPoint& at);
    void TreeDragDrop(const QPoint& at);

    aq::TMsProject& Book;
    TOutlineTree& Tree;
    TPanesController& Panes;
    aq::TBookLifecycle& Life;
    IPrompter& Prompter;
    const TActions& Actions;
    QTreeWidgetItem* RenamingItem = nullptr; // the item whose in-place editor is open
};
