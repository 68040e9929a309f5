/*
 * Connects the outline tree, the panes and the shared actions to the book model. The constructor
 * builds the pop-up menu and wires the tree's rename, drag, selection and pane signals to
 * handlers. Each command checks for an open book, asks the placement functions where to put the
 * item, changes the book, then calls RebuildTree. RebuildTree commits the panes' edits, rebuilds
 * the tree with the chosen node selected, shows that node and emits StructureChanged. In-place
 * renaming is tracked through RenamingItem and the item's editable flag, which are set together
 * and cleared together.
 */
#include "OutlineController.h"

#include "Actions.h"
#include "OutlineTree.h"
#include "PanesController.h"
#include "base/Prompter.h"
#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "lifecycle/msBookLifecycle.h"
#include "lifecycle/msCaptions.h"
#include "lifecycle/msDropPlan.h"
#include "lifecycle/msPlacement.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QAbstractItemDelegate>
#include <QFileInfo>
#include <QMenu>

using namespace aq;

namespace {

// Only quoted in TellIfCut's message; the cutting itself is done by LimitTitle, which this number
// merely reports.
constexpr int TitleLimit = 60;
// Appended to every delete question, for one item or several.
const char* const TrashNote = "\n\nA copy is kept in the book's \"trash\" folder.";
// The same seven extensions that IsPictureFile accepts, in both cases; files chosen through it are
// still checked again in AddPictures.
const char* const PictureFilter =
    "Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.PNG *.JPG *.JPEG *.GIF *.BMP *.TIF *.TIFF)";

QString Num(size_t n) {
    return QString::number(n);
}

} // namespace

// References are held, not owned, so the book, tree, panes, lifecycle, prompter and actions must
// outlive the controller.
TOutlineController::TOutlineController(TMsProject& book, TOutlineTree& tree, TPanesController& panes,
                                       TBookLifecycle& life, IPrompter& prompter, const TActions& actions,
                                       QObject* parent)
    : QObject(parent), Book(book), Tree(tree), Panes(panes), Life(life), Prompter(prompter),
      Actions(actions) {
    BuildPopup();
    ConnectRenaming();
    ConnectDragging();
    GuardedConnect(&Tree, &TOutlineTree::NodeSelectionChanged, this,
                   "Could not show the item:", [this] { TreeSelectionChanged(); });
    GuardedConnect(&Panes, &TPanesController::ShownChanged, this,
                   "Could not update the commands:", [this] { UpdateBookCommands(); });
}

void TOutlineController::BuildPopup() {
    // The pop-up offers the Book menu's own actions, so both stay enabled alike.
    using enum TActionId;
    Tree.setContextMenuPolicy(Qt::CustomContextMenu);
    auto* popup = new QMenu(&Tree);
    popup->setObjectName("TreePopup");
    // Count is not a real action, so it serves as the marker for a separator in the list below.
    const TActionId none = TActionId::Count;
    for (TActionId id : {AddChapterItem, AddSceneItem, AddPartItem, none, AddNoteItem, AddFolderItem,
                         AddPictureItem, none, DuplicateItem, RenameItem, DeleteItem, none, ItemHistoryItem,
                         none, ExpandAllItem, CollapseAllItem}) {
        if (id == none)
            popup->addSeparator();
        else
            popup->addAction(Actions[id]);
    }
    // The menu signal gives the point in viewport coordinates, so it is mapped from the viewport,
    // not from the tree itself.
    GuardedConnect(&Tree, &QWidget::customContextMenuRequested, this, "Could not show the menu:",
                   [this, popup](const QPoint& at) { popup->popup(Tree.viewport()->mapToGlobal(at)); });
}

void TOutlineController::ConnectRenaming() {
    GuardedConnect(&Tree, &QTreeWidget::itemDoubleClicked, this,
                   "Could not rename:", [this](QTreeWidgetItem* item) { TreeDblClick(item); });
    // itemChanged fires for any change to any item; TreeEdited keeps only the commit of the editor
    // StartRename opened.
    GuardedConnect(&Tree, &QTreeWidget::itemChanged, this,
                   "Could not rename:", [this](QTreeWidgetItem* item) { TreeEdited(item); });
    // A rebuild destroys the items, an open editor's included: forget it with them.
    GuardedConnect(Tree.model(), &QAbstractItemModel::modelAboutToBeReset, this,
                   "Could not rename:", [this] { RenamingItem = nullptr; });
    // Any removal clears the pointer, even of rows other than the one being renamed, since it
    // cannot outlive its item.
    GuardedConnect(Tree.model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
                   "Could not rename:", [this] { RenamingItem = nullptr; });
    // An editor closed without a change sends no itemChanged: the item stops being editable here.
    GuardedConnect(Tree.itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                   "Could not rename:", [this] {
                       // Clearing RenamingItem first means a later itemChanged for this item is
                       // ignored by TreeEdited.
                       if (QTreeWidgetItem* item = RenamingItem) {
                           RenamingItem = nullptr;
                           item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                       }
                   });
}

void TOutlineController::ConnectDragging() {
    GuardedConnect(&Tree, &TOutlineTree::DragMovedOver, this, "Could not show where the items would go:",
                   [this](const QPoint& at) { TreeDragOver(at); });
    GuardedConnect(&Tree, &TOutlineTree::DroppedAt, this,
                   "Could not move the items:", [this](const QPoint& at) { TreeDragDrop(at); });
}

bool TOutlineController::NeedBook() {
    return ::NeedBook(Life, Prompter);
}

// ---- the outline -------------------------------------------------------------------

void TOutlineController::RebuildTree(const TMsNode* select) {
    // Pane text must reach the nodes before the tree items are destroyed and the selection moves.
    Panes.CommitEdits();
    Tree.Rebuild(Book, select);
    // If select is not found in the rebuilt tree, the tree's selection (possibly none) is what is
    // shown.
    Panes.ShowNode(Tree.SelectedNode());
    emit StructureChanged();
}

TMsNode* TOutlineController::SelectedNode() const {
    return Tree.SelectedNode();
}

std::vector<TMsNode*> TOutlineController::GetSelectedNodes() const {
    return Tree.GetSelectedNodes();
}

void TOutlineController::TreeSelectionChanged() {
    TMsNode* selected = Tree.SelectedNode();
    // Same node, but the selection count may have changed, which decides whether Rename is
    // enabled.
    if (selected == Panes.ShownNode())
        UpdateBookCommands();
    else
        Panes.ShowNode(selected);
}

void TOutlineController::UpdateBookCommands() {
    const TMsNode* shown = Panes.ShownNode();
    // The fixed top items cannot be renamed or deleted; Rename also needs a selection of at most
    // one item.
    const bool movable = shown && !IsFixed(Book, shown);
    Actions[TActionId::RenameItem]->setEnabled(movable && Tree.SelectedCount() <= 1);
    Actions[TActionId::DeleteItem]->setEnabled(movable);
    Actions[TActionId::DuplicateItem]->setEnabled(
        shown && (shown->Kind() == nkChapter || shown->Kind() == nkScene || shown->Kind() == nkNote));
}

void TOutlineController::ExpandAllClick() {
    if (NeedBook()) Tree.ExpandAllItems();
}

void TOutlineController::CollapseAllClick() {
    if (NeedBook()) Tree.CollapseAllItems();
}

// ---- adding ------------------------------------------------------------------------

void TOutlineController::AddChapterClick() {
    if (!NeedBook()) return;
    // A new chapter always gets one scene, and then opens with its name ready to be typed.
    TMsNode* chapter = Book.AddChapter("New Chapter", -1);
    chapter->AddScene("Scene 1", -1);
    RebuildTree(chapter);
    if (QTreeWidgetItem* item = Tree.TreeNodeOf(chapter)) item->setExpanded(true);
    StartRename(chapter);
}

void TOutlineController::AddSceneClick() {
    if (!NeedBook()) return;
    // ScenePlace can refuse, with a reason for the writer; AddScene can still throw, and both
    // cases leave the tree as it was.
    const TPlace place = ScenePlace(Book, SelectedNode());
    if (!place.Allowed()) {
        Prompter.Info(Q(place.Refusal));
        return;
    }
    TMsNode* scene = nullptr;
    try {
        scene = place.Parent->AddScene(NewSceneTitle(place.Parent), place.Index);
    } catch (const EMsProject& e) {
        Prompter.Error(QString::fromUtf8(e.what()));
        return;
    }
    RebuildTree(scene);
    // The writer types the new scene next, whichever pane was used last.
    Panes.SceneMemo()->setFocus();
}

void TOutlineController::AddPartClick() {
    if (!NeedBook()) return;
    const TPlace place = PartPlace(Book, SelectedNode());
    // Only the index of the place is used; parts are added to the book itself.
    TMsNode* part = Book.AddPart(NewPartTitle(Book), place.Index);
    RebuildTree(part);
    StartRename(part);
}

void TOutlineController::AddNoteClick() {
    if (!NeedBook()) return;
    const TPlace place = NotePlace(Book, SelectedNode());
    TMsNode* note = Book.AddNote(NewNoteTitle(place.Parent), place.Index, place.Parent);
    RebuildTree(note);
    Panes.SceneMemo()->setFocus();
}

void TOutlineController::AddFolderClick() {
    if (!NeedBook()) return;
    const TPlace place = FolderPlace(Book, SelectedNode());
    TMsNode* folder = Book.AddNoteFolder("New Folder", place.Index, place.Parent);
    RebuildTree(folder);
    StartRename(SelectedNode());
}

void TOutlineController::AddPictureClick() {
    if (!NeedBook()) return;
    const QStringList chosen = Prompter.ChooseFilesToOpen("Add a picture to Research Notes", PictureFilter);
    if (!chosen.isEmpty()) AddPictures(chosen);
}

// The text after the last dot, lowered: "photo.JPG" gives "jpg" and passes, "README" has no dot
// and fails, "a.tar.gz" gives "gz" and fails.
bool TOutlineController::IsPictureFile(const QString& path) {
    static const QStringList extensions = {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff"};
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf('.');
    return dot >= 0 && extensions.contains(name.mid(dot + 1).toLower());
}

void TOutlineController::AddPictures(const QStringList& paths) {
    const TPlace place = PicturePlace(Book, SelectedNode());
    // With index 2 and three pictures they land at 2, 3 and 4; an index of -1 stays -1 for every
    // picture.
    int index = place.Index;
    QString problems;
    const TMsNode* last = nullptr;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        // A file that is not a picture, or no longer exists, is listed by name and the rest go on.
        if (!IsPictureFile(path) || !file.isFile()) {
            problems += "\n" + file.fileName();
            continue;
        }
        try {
            last = Book.AddPicture(U(file.completeBaseName()), U(path), index, place.Parent);
            // Each next picture goes after the one before, so they keep the order chosen.
            if (index != -1) ++index;
        } catch (const std::exception& e) {
            problems += "\n" + file.fileName() + " (" + QString::fromUtf8(e.what()) + ")";
        }
    }
    // last is set only if at least one picture was added; otherwise nothing is saved or rebuilt.
    if (last) {
        // The picture files are in the book folder already; its list must follow at once.
        Life.SaveNow();
        RebuildTree(last);
    }
    if (!problems.isEmpty())
        Prompter.Info(
            "These could not be added as pictures (Alderquill takes PNG, JPEG, GIF, BMP and TIFF):\n" +
            problems);
}

// ---- renaming ------------------------------------------------------------------------

void TOutlineController::StartRename(TMsNode* node) {
    QTreeWidgetItem* item = Tree.TreeNodeOf(node);
    // No item means the node is not in the tree; fixed items keep their names.
    if (!item || IsFixed(Book, node)) return;
    // Setting the flag sends itemChanged itself; only the editor's commit may count.
    RenamingItem = nullptr;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Set only after the flag, so the itemChanged from setFlags finds RenamingItem empty and is
    // dropped.
    RenamingItem = item;
    Tree.scrollToItem(item);
    Tree.editItem(item, 0);
}

void TOutlineController::CommitRename() {
    if (RenamingItem) Tree.CommitOpenEditor();
}

void TOutlineController::TakeNameBeingTyped() {
    if (!RenamingItem) return;
    // Reads the open editor's text without closing it, so typing can go on after a save.
    const QString typed = Tree.OpenEditorText().trimmed();
    // A blank name keeps the old one, as it does when the editor closes.
    if (!typed.isEmpty()) Tree.NodeOf(RenamingItem)->SetTitle(U(typed));
}

void TOutlineController::TreeDblClick(QTreeWidgetItem* item) {
    // Only the current, selected item is renamed, so a double-click that also changes the
    // selection does not open an editor.
    if (item && item == Tree.currentItem() && item->isSelected()) StartRename(Tree.NodeOf(item));
}

void TOutlineController::TreeEdited(QTreeWidgetItem* item) {
    // The setText below also sends itemChanged; by then RenamingItem is cleared, so that call
    // returns here.
    if (!item || item != RenamingItem || !(item->flags() & Qt::ItemIsEditable)) return;
    RenamingItem = nullptr;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    TMsNode* node = Tree.NodeOf(item);
    const QString typed = item->text(0);
    const QString trimmed = typed.trimmed();
    if (!trimmed.isEmpty()) {
        // The trimmed name is stored, but TellIfCut gets the text as typed and trims it itself.
        node->SetTitle(U(trimmed));
        TellIfCut(typed);
    }
    // The tree shows exactly what was stored (or the old name, for a blank one).
    item->setText(0, Q(NodeCaption(node)));
    // Runs after this handler returns, and only when a new name was stored.
    if (!trimmed.isEmpty()) Later(this, "Could not rename:", [this] { RefreshAfterRename(); });
}

void TOutlineController::TellIfCut(const QString& typed) {
    // Reports only when LimitTitle shortens the trimmed name.
    if (LimitTitle(U(typed)) != Trim(U(typed)))
        emit Status("A name can be up to " + Num(TitleLimit) + " characters; the rest was left off.");
}

void TOutlineController::RefreshAfterRename() {
    // The panes' captions carry the item's path, which may include the new name.
    if (TMsNode* shown = Panes.ShownNode(); shown && Book.InBook(shown)) Panes.ShowNode(shown);
    emit StructureChanged();
}

void TOutlineController::RenameClick() {
    // Several items selected: no rename at all, matching the disabled action.
    if (Tree.SelectedCount() > 1) return;
    TMsNode* node = SelectedNode();
    if (!node) return;
    if (IsFixed(Book, node)) {
        Prompter.Info("Story, Research Notes and Unused Material always keep their names.");
        return;
    }
    QString answer = Q(node->Title());
    // Cancelling, or a name of only spaces, leaves the old name.
    if (!Prompter.AskText("Rename", "New name:", answer) || answer.trimmed().isEmpty()) return;
    node->SetTitle(U(answer.trimmed()));
    TellIfCut(answer);
    if (QTreeWidgetItem* item = Tree.TreeNodeOf(node)) item->setText(0, Q(NodeCaption(node)));
    // Showing the node again refreshes the panes' captions with the new name.
    Panes.ShowNode(node);
    emit StructureChanged();
}

// ---- duplicating and deleting ---------------------------------------------------------

void TOutlineController::DuplicateClick() {
    if (!NeedBook()) return;
    std::vector<TMsNode*> nodes = GetSelectedNodes();
    // Other kinds are dropped from a mixed selection without a word; only an empty result is
    // reported.
    std::erase_if(nodes, [](const TMsNode* n) {
        return n->Kind() != nkChapter && n->Kind() != nkScene && n->Kind() != nkNote;
    });
    if (nodes.empty()) {
        Prompter.Info("Select a chapter, a scene or a research note to duplicate.");
        return;
    }
    Panes.CommitEdits(); // the copy takes what is on screen
    std::vector<TMsNode*> copies;
    for (TMsNode* node : nodes)
        if (TMsNode* copy = Book.DuplicateNode(node)) copies.push_back(copy);
    if (copies.empty()) return;
    RebuildTree(copies.front());
    Tree.SelectNodes(copies);
    UpdateBookCommands();
    // A single copy is reported only by being selected.
    if (copies.size() > 1) emit Status("Duplicated " + Num(copies.size()) + " " + Q(KindsName(copies)));
}

void TOutlineController::DeleteClick() {
    const std::vector<TMsNode*> nodes = GetSelectedNodes();
    // Several selected go through DeleteSeveral; one goes on below through SelectedNode.
    if (nodes.size() > 1) {
        DeleteSeveral(nodes);
        return;
    }
    TMsNode* node = SelectedNode();
    if (!node) return;
    if (IsFixed(Book, node)) {
        Prompter.Info(
            "Story, Research Notes and Unused Material cannot be deleted.\nYou can delete the items "
            "inside them.");
        return;
    }
    const QString name = Q(NodeCaption(node));
    // Direct children only, so for a chapter this is its scene count.
    const QString count = Num(size_t(node->GetChildCount()));
    QString question;
    switch (node->Kind()) {
    case nkChapter:
        question = "Delete the chapter \"" + name + "\" and its " + count + " scene(s)?";
        break;
    case nkPart:
        question = "Delete the part \"" + name + "\"? Its chapters stay where they are.";
        break;
    case nkNote:
        question = "Delete the note \"" + name + "\"?";
        break;
    case nkPicture:
        question = "Delete the picture \"" + name + "\"?";
        break;
    case nkFolder:
        question = node->GetChildCount() > 0
                       ? "Delete the folder \"" + name + "\" and everything in it (" + count + " item(s))?"
                       : "Delete the folder \"" + name + "\"?";
        break;
    // Scenes and any other kind get the plain question.
    default:
        question = "Delete the scene \"" + name + "\"?";
    }
    if (!Prompter.YesNo(question + TrashNote)) return;
    DeleteNodes({node});
}

void TOutlineController::DeleteSeveral(const std::vector<TMsNode*>& nodes) {
    if (nodes.empty()) return;
    // Any fixed item in the selection cancels the whole delete with no message.
    for (const TMsNode* node : nodes)
        if (IsFixed(Book, node)) return;
    const QString words = Q(KindsName(nodes));
    // Direct children only; with two chapters of 3 and 2 scenes the question says "The 5 scene(s)
    // in them will go too."
    int total = 0;
    for (const TMsNode* node : nodes)
        total += node->GetChildCount();
    QString question = "Delete these " + Num(nodes.size()) + " " + words + "?";
    if (total > 0) {
        // Whether they are called scenes or items is decided by the first node alone.
        const bool story = nodes.front()->Kind() == nkChapter || nodes.front()->Kind() == nkPart;
        question +=
            "\nThe " + Num(size_t(total)) + " " + (story ? "scene(s)" : "item(s)") + " in them will go too.";
    }
    if (!Prompter.YesNo(question + TrashNote)) return;
    DeleteNodes(nodes);
    emit Status("Deleted " + Num(nodes.size()) + " " + words);
}

void TOutlineController::DeleteNodes(const std::vector<TMsNode*>& nodes) {
    // Worked out while the nodes are still in the tree.
    const TMsNode* next = SelectionAfterDelete(nodes);
    // The copy kept in the trash is the file on disk: it must hold what is on
    // screen, typed a moment ago included. Nothing is deleted when that fails.
    Panes.CommitEdits();
    // Each node is written out before any is deleted, so a failing write stops the delete before
    // it starts.
    if (Life.BookIsOpen())
        for (TMsNode* node : nodes)
            Book.WriteNodes(node, false);
    // No editor event may write into an item once it is gone.
    Panes.ShowNode(nullptr);
    for (TMsNode* node : nodes)
        Book.DeleteNode(node);
    // The tree is rebuilt around the item chosen before the delete.
    RebuildTree(next);
}

// ---- drag and drop ---------------------------------------------------------------------

TDropPlan TOutlineController::PlanDrop(const QPoint& at) const {
    // Over empty space there is no item: the row is an empty rectangle and no target node is
    // given.
    QTreeWidgetItem* item = Tree.itemAt(at);
    const QRect row = item ? Tree.visualItemRect(item) : QRect();
    // RowSpotAt places the pointer within the row from the row's top, its height and the pointer's
    // y.
    return aq::PlanDrop(Book, GetSelectedNodes(), Tree.NodeOf(item),
                        RowSpotAt(row.top(), row.height(), at.y()));
}

void TOutlineController::TreeDragOver(const QPoint& at) {
    const TDropPlan plan = PlanDrop(at);
    Tree.ShowDropFeedback(plan);
    // Each move over the tree reports the plan or the reason it is refused.
    emit Status(Q(plan.Ok ? plan.Description : plan.Reason));
}

void TOutlineController::TreeDragDrop(const QPoint& at) {
    // Cleared first, so the feedback goes away even when the drop is refused.
    Tree.ClearDropFeedback();
    // What the panes hold goes into the items it was read from before any of
    // them moves: a combined view split after the move would miss an item.
    CommitRename();
    Panes.CommitEdits();
    // The plan is made again here, after the commits, not taken from the last drag-over.
    const TDropPlan plan = PlanDrop(at);
    if (!plan.Ok) return;
    // Taken in tree order, not in the order of selection, before anything moves.
    const std::vector<TMsNode*> nodes = DraggedInTreeOrder(GetSelectedNodes());
    // Said of the items as they were dragged, as the feedback said it.
    const QString moved = nodes.size() == 1 ? "\"" + Q(NodeCaption(nodes.front())) + "\""
                                            : Num(nodes.size()) + " " + Q(KindsName(nodes));
    DropNodes(Book, plan, nodes);
    // The moved items stay selected together, with the first of them shown.
    RebuildTree(nodes.front());
    Tree.SelectNodes(nodes);
    UpdateBookCommands();
    emit Status("Moved " + moved);
}
