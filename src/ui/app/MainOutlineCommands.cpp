// The Book menu's commands that change the shape of the book: adding, renaming,
// duplicating and deleting items. Each decides from the selection where the
// item belongs, asks the model, and rebuilds the outline with the right item
// selected; refusals are told in plain words and leave the book unchanged.
#include "MainUnit.h"

#include "OutlineTree.h"
#include "UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "model/msText.h"

#include <QAbstractItemDelegate>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace {

// TitleLimit only feeds TellIfCut's message; the cutting itself is done by LimitTitle.
constexpr int TitleLimit = 60;
const char* const TrashNote = "\n\nA copy is kept in the book's \"trash\" folder.";

// The research side of the book: the Research root, its folders and its notes. Pictures are not
// counted here.
bool IsNoteSide(const TMsNode* node) {
    return node->Kind() == nkResearch || node->Kind() == nkNote || node->Kind() == nkFolder;
}

// Words for 1 to 12 and digits otherwise, e.g. 13 gives "13", and 0 or a negative number also
// gives digits.
QString PartNumber(int n) {
    static const char* const words[] = {"One",   "Two",   "Three", "Four", "Five",   "Six",
                                        "Seven", "Eight", "Nine",  "Ten",  "Eleven", "Twelve"};
    return n >= 1 && n <= 12 ? QString(words[n - 1]) : QString::number(n);
}

QString Num(int n) {
    return QString::number(n);
}

} // namespace

void TMainForm::ConnectOutlineEditing() {
    // The pop-up offers the Book menu's own actions, so both stay enabled alike.
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup is parented to the tree, and it is placed at the click point mapped from the
    // viewport to screen coordinates.
    auto* popup = new QMenu(Tree);
    popup->setObjectName("TreePopup");
    for (const char* name : {"AddChapterItem", "AddSceneItem", "AddPartItem", "-", "AddNoteItem",
                             "AddFolderItem", "AddPictureItem", "-", "DuplicateItem", "RenameItem",
                             "DeleteItem", "-", "ExpandAllItem", "CollapseAllItem"}) {
        if (QString(name) == "-")
            popup->addSeparator();
        else if (QAction* action = Actions.value(name))
            popup->addAction(action);
    }
    connect(Tree, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(Tree->viewport()->mapToGlobal(at)); });

    // Both rename paths run inside Guarded with the caption "Could not rename:".
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Guarded(this, "Could not rename:", [&] { TreeDblClick(item); });
    });
    connect(Tree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { Guarded(this, "Could not rename:", [&] { TreeEdited(item); }); });
    // A rebuild destroys the items, an open editor's included: forget it with them.
    connect(Tree->model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { RenamingItem = nullptr; });
    connect(Tree->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this] { RenamingItem = nullptr; });
    // An editor closed without a change sends no itemChanged: the item stops being editable here.
    connect(Tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // RenamingItem is cleared before the flag is changed, so the itemChanged sent by setFlags
        // is ignored by TreeEdited.
        if (QTreeWidgetItem* item = RenamingItem) {
            RenamingItem = nullptr;
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
    });
}

// ---- adding ------------------------------------------------------------------------

void TMainForm::AddChapterClick() {
    // The new chapter goes at the end (-1) with one scene, is expanded, and has its name opened
    // for editing at once.
    if (!NeedBook()) return;
    TMsNode* chapter = Book->AddChapter("New Chapter", -1);
    chapter->AddScene("Scene 1", -1);
    RebuildTree(chapter);
    if (QTreeWidgetItem* item = Tree->TreeNodeOf(chapter)) item->setExpanded(true);
    StartRename(chapter);
}

void TMainForm::AddSceneClick() {
    if (!NeedBook()) return;
    // A chapter takes the scene at its end; a selected scene gets its new sibling right after it.
    // Only EMsProject failures from AddScene are shown here.
    TMsNode* selected = SelectedNode();
    if (!selected || selected == Book->Root()) {
        ShowInfo(this, "Select a chapter first, then add the scene.");
        return;
    }
    if (IsNoteSide(selected)) {
        ShowInfo(this,
                 "Research Notes holds notes rather than scenes.\nUse Book > Add Research Note instead.");
        return;
    }
    if (selected->Kind() == nkPart) {
        ShowInfo(this,
                 "A part holds no scenes: its chapters do.\nSelect a chapter first, then add the scene.");
        return;
    }
    TMsNode* parent = selected;
    int index = -1;
    if (selected->Kind() == nkScene) {
        parent = selected->Parent();
        index = selected->IndexInParent() + 1;
    }
    // Numbered by how full the chapter is, not by where the scene lands.
    const QString title = "Scene " + Num(parent->GetChildCount() + 1);
    // E.g. a chapter of three scenes with the second one selected gets "Scene 4", placed third.
    TMsNode* scene = nullptr;
    try {
        scene = parent->AddScene(U(title), index);
    } catch (const EMsProject& e) {
        ShowError(this, QString::fromUtf8(e.what()));
        return;
    }
    RebuildTree(scene);
    SceneMemo->setFocus();
}

void TMainForm::AddPartClick() {
    if (!NeedBook()) return;
    const TMsNode* at = SelectedNode();
    // A scene stands for its chapter. A top-level chapter or part puts the new part at its own
    // index, before it; any other selection appends it. The name counts existing parts, so two
    // parts already give "Part Three".
    if (at && at->Kind() == nkScene) at = at->Parent();
    int index = -1;
    if (at && (at->Kind() == nkChapter || at->Kind() == nkPart) && at->Parent() == Book->Root())
        index = at->IndexInParent();
    int parts = 0;
    for (int i = 0; i < Book->GetChapterCount(); ++i)
        if (Book->GetChapter(i)->Kind() == nkPart) ++parts;
    TMsNode* part = Book->AddPart(U("Part " + PartNumber(parts + 1)), index);
    RebuildTree(part);
    StartRename(part);
}

// Research or a folder takes the note at its end; a note or a picture gets it right after itself
// in its own parent; anything else, or nothing, puts it at the end of Research.
std::pair<TMsNode*, int> TMainForm::NotePlace(const TMsNode* selected) const {
    if (!selected) return {Book->Research(), -1};
    if (selected->Kind() == nkResearch || selected->Kind() == nkFolder)
        return {const_cast<TMsNode*>(selected), -1};
    if (selected->Kind() == nkNote || selected->Kind() == nkPicture)
        return {selected->Parent(), selected->IndexInParent() + 1};
    return {Book->Research(), -1};
}

void TMainForm::AddNoteClick() {
    if (!NeedBook()) return;
    const auto [parent, index] = NotePlace(SelectedNode());
    // The number is the parent's child count plus one, whatever the position, like AddSceneClick.
    TMsNode* note = Book->AddNote(U("Note " + Num(parent->GetChildCount() + 1)), index, parent);
    RebuildTree(note);
    SceneMemo->setFocus();
}

void TMainForm::AddFolderClick() {
    if (!NeedBook()) return;
    const TMsNode* selected = SelectedNode();
    // Beside a selected folder, not inside it: nesting is a drag away.
    const auto [parent, index] = selected && selected->Kind() == nkFolder
                                     ? std::pair(selected->Parent(), selected->IndexInParent() + 1)
                                     : NotePlace(selected);
    // After the rebuild the new folder is the selected item, so SelectedNode opens it for
    // renaming.
    TMsNode* folder = Book->AddNoteFolder("New Folder", index, parent);
    RebuildTree(folder);
    StartRename(SelectedNode());
}

void TMainForm::AddPictureClick() {
    if (!NeedBook()) return;
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, "Add a picture to Research Notes", {},
        "Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.PNG *.JPG *.JPEG *.GIF *.BMP *.TIF *.TIFF)");
    if (!chosen.isEmpty()) AddPictures(chosen);
}

// Judged only by the extension after the last dot, case-insensitively: "Photo.JPG" passes, while
// "archive.tar.gz" and a name with no dot fail.
bool TMainForm::IsPictureFile(const QString& path) {
    static const QStringList extensions = {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff"};
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf('.');
    return dot >= 0 && extensions.contains(name.mid(dot + 1).toLower());
}

// A chapter takes pictures at its end; a scene or picture in a chapter gets them right after
// itself; anything else is placed by NotePlace. Each file that fails is listed by name, with the
// reason when one was thrown, and the others are still added.
void TMainForm::AddPictures(const QStringList& paths) {
    const TMsNode* selected = SelectedNode();
    TMsNode* parent = nullptr;
    int index = -1;
    if (selected && selected->Kind() == nkChapter) {
        parent = const_cast<TMsNode*>(selected);
    } else if (selected && (selected->Kind() == nkScene || selected->Kind() == nkPicture) &&
               selected->Parent()->Kind() == nkChapter) {
        parent = selected->Parent();
        index = selected->IndexInParent() + 1;
    } else {
        std::tie(parent, index) = NotePlace(selected);
    }
    QString problems;
    const TMsNode* last = nullptr;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        if (!IsPictureFile(path) || !file.isFile()) {
            problems += "\n" + file.fileName();
            continue;
        }
        try {
            // An index of -1 means the end, so it is left as it is and each picture is appended
            // after the one before.
            last = Book->AddPicture(U(file.completeBaseName()), U(path), index, parent);
            // Each next picture goes after the one before, so they keep the order chosen.
            if (index != -1) ++index;
        } catch (const std::exception& e) {
            problems += "\n" + file.fileName() + " (" + QString::fromUtf8(e.what()) + ")";
        }
    }
    if (last) {
        // The picture files are in the book folder already; its list must follow at once.
        SaveNow();
        RebuildTree(last);
    }
    if (!problems.isEmpty())
        ShowInfo(this,
                 "These could not be added as pictures (Alderquill takes PNG, JPEG, GIF, BMP and TIFF):\n" +
                     problems);
}

// ---- renaming ------------------------------------------------------------------------

void TMainForm::StartRename(TMsNode* node) {
    // Items not in the tree and fixed items are ignored.
    QTreeWidgetItem* item = Tree->TreeNodeOf(node);
    if (!item || IsFixed(*Book, node)) return;
    // Setting the flag sends itemChanged itself; only the editor's commit may count.
    RenamingItem = nullptr;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    RenamingItem = item;
    Tree->scrollToItem(item);
    Tree->editItem(item, 0);
}

void TMainForm::TreeDblClick(QTreeWidgetItem* item) {
    // Renaming starts only for an item that is both current and selected when the double click
    // arrives.
    if (item && item == Tree->currentItem() && item->isSelected()) StartRename(Tree->NodeOf(item));
}

void TMainForm::TreeEdited(QTreeWidgetItem* item) {
    // Only the commit of an editor opened by StartRename counts. The flag and RenamingItem are
    // cleared first, so the setText below, which sends itemChanged again, returns at this check.
    if (!item || item != RenamingItem || !(item->flags() & Qt::ItemIsEditable)) return;
    RenamingItem = nullptr;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    TMsNode* node = Tree->NodeOf(item);
    const QString typed = item->text(0);
    const QString trimmed = typed.trimmed();
    // A blank name leaves the title alone; a non-blank one is stored trimmed. The panes' refresh
    // is queued to the event loop rather than run inside this itemChanged handler.
    if (!trimmed.isEmpty()) {
        node->SetTitle(U(trimmed));
        TellIfCut(typed);
    }
    // The tree shows exactly what was stored (or the old name, for a blank one).
    item->setText(0, NodeCaption(node));
    if (!trimmed.isEmpty()) QTimer::singleShot(0, this, [this] { RefreshAfterRename(); });
}

void TMainForm::TellIfCut(const QString& typed) {
    // Any difference between the limited and the trimmed forms of the typed text means part of it
    // was cut.
    if (LimitTitle(U(typed)) != Trim(U(typed)))
        SetStatus(1, "A name can be up to " + Num(TitleLimit) + " characters; the rest was left off.");
}

void TMainForm::RefreshAfterRename() {
    // The panes' captions carry the item's path, which may include the new name.
    if (ShownNode && Book->InBook(ShownNode)) ShowNode(ShownNode);
}

void TMainForm::RenameClick() {
    // With more than one item selected, rename does nothing, matching the disabled command.
    if (Tree->SelectedCount() > 1) return;
    TMsNode* node = SelectedNode();
    if (!node) return;
    if (IsFixed(*Book, node)) {
        ShowInfo(this, "Story, Research Notes and Unused Material always keep their names.");
        return;
    }
    StartRename(node);
}

// ---- duplicating and deleting ---------------------------------------------------------

void TMainForm::DuplicateClick() {
    if (!NeedBook()) return;
    std::vector<TMsNode*> nodes = GetSelectedNodes();
    // Other kinds are dropped silently unless nothing is left. A null result from DuplicateNode is
    // skipped. All copies end up selected, and the status line is used only for more than one.
    std::erase_if(nodes, [](const TMsNode* n) {
        return n->Kind() != nkChapter && n->Kind() != nkScene && n->Kind() != nkNote;
    });
    if (nodes.empty()) {
        ShowInfo(this, "Select a chapter, a scene or a research note to duplicate.");
        return;
    }
    std::vector<TMsNode*> copies;
    for (TMsNode* node : nodes)
        if (TMsNode* copy = Book->DuplicateNode(node)) copies.push_back(copy);
    if (copies.empty()) return;
    RebuildTree(copies.front());
    Tree->SelectNodes(copies);
    if (copies.size() > 1) SetStatus(1, "Duplicated " + Num(int(copies.size())) + " " + Q(KindsName(copies)));
}

void TMainForm::DeleteClick() {
    // Several selected items go to DeleteSeveral. For one item, the item after it is selected
    // next; if there is none, its parent when it was the first child, else the one before it. E.g.
    // deleting the last of three scenes selects the second, and deleting a chapter's only scene
    // selects the chapter.
    const std::vector<TMsNode*> nodes = GetSelectedNodes();
    if (nodes.size() > 1) {
        DeleteSeveral(nodes);
        return;
    }
    TMsNode* node = SelectedNode();
    if (!node) return;
    if (IsFixed(*Book, node)) {
        ShowInfo(this,
                 "Story, Research Notes and Unused Material cannot be deleted.\nYou can delete the items "
                 "inside them.");
        return;
    }
    const QString name = NodeCaption(node);
    const QString count = Num(node->GetChildCount());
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
    default:
        question = "Delete the scene \"" + name + "\"?";
    }
    if (!AskYesNo(this, question + TrashNote)) return;
    TMsNode* parent = node->Parent();
    const int index = node->IndexInParent();
    const TMsNode* next = index + 1 < parent->GetChildCount() ? parent->GetChild(index + 1)
                          : index == 0                        ? parent
                                                              : parent->GetChild(index - 1);
    // No editor event may write into the item once it is gone.
    ShowNode(nullptr);
    Book->DeleteNode(node);
    RebuildTree(next);
}

void TMainForm::DeleteSeveral(const std::vector<TMsNode*>& nodes) {
    // Any fixed item in the selection cancels the whole delete without a message. The word
    // "scene(s)" or "item(s)" follows only the first node's kind.
    if (nodes.empty()) return;
    for (const TMsNode* node : nodes)
        if (IsFixed(*Book, node)) return;
    const QString words = Q(KindsName(nodes));
    int total = 0;
    for (const TMsNode* node : nodes)
        total += node->GetChildCount();
    QString question = "Delete these " + Num(int(nodes.size())) + " " + words + "?";
    if (total > 0) {
        const bool story = nodes.front()->Kind() == nkChapter || nodes.front()->Kind() == nkPart;
        question += "\nThe " + Num(total) + " " + (story ? "scene(s)" : "item(s)") + " in them will go too.";
    }
    if (!AskYesNo(this, question + TrashNote)) return;

    const TMsNode* first = nodes.front();
    const TMsNode* last = nodes.back();
    const int lastIndex = last->IndexInParent();
    const int firstIndex = first->IndexInParent();
    const TMsNode* next = lastIndex + 1 < last->Parent()->GetChildCount()
                              ? last->Parent()->GetChild(lastIndex + 1)
                          : firstIndex == 0 ? first->Parent()
                                            : first->Parent()->GetChild(firstIndex - 1);
    // The next item starts after the last node, or else at the first node's parent or the item
    // before it. It climbs to parents while it is itself being deleted, so the rebuild never asks
    // for a deleted item.
    while (next && std::find(nodes.begin(), nodes.end(), next) != nodes.end())
        next = next->Parent();
    const int count = int(nodes.size());
    ShowNode(nullptr);
    for (TMsNode* node : nodes)
        Book->DeleteNode(node);
    RebuildTree(next);
    SetStatus(1, "Deleted " + Num(count) + " " + words);
}
