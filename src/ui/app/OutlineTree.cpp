/*
 * Shows a project's node hierarchy as a tree of items that is rebuilt whole from the model.
 * Rebuild records which items are collapsed (by id) and clears everything. It then builds each
 * root's subtree detached through AddTreeNode, inserts the roots, and expands what was not
 * collapsed. Each item stores its node pointer and id, and ItemOfNode maps nodes back to items.
 * The writer's selection changes pass through SelectionChangedByWriter, which applies the
 * same-kind rule and keeps a selected item current; code that adjusts the selection sets Selecting
 * to skip this. Drags are taken only when they carry this tree's token; moves and drops are
 * reported by signals, and the handler plans them, shows feedback and changes the model.
 */
#include "OutlineTree.h"

#include "OutlineIcons.h"
#include "base/UiHelpers.h"
#include "lifecycle/msCaptions.h"
#include "lifecycle/msDropPlan.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QUuid>
#include <algorithm>
#include <set>

using namespace aq;

namespace {

// Item data: the node and, separately, its id, so that the state of items can
// be read back even after their node has left the model.
constexpr int NodeRole = Qt::UserRole;
constexpr int IdRole = Qt::UserRole + 1;

// Carries the token of the tree a drag started in.
const char* const OutlineDragFormat = "application/x-alderquill-outline-drag";
// Milliseconds between auto-scroll steps while a drag rests near the top or bottom edge.
constexpr int AutoScrollInterval = 50;
// Milliseconds the pointer must rest on a collapsed item before it opens; SetAutoExpandDelay
// replaces it.
constexpr int DefaultAutoExpandDelay = 700;

// The last row shown below item: follows the last child while expanded.
QTreeWidgetItem* DeepestVisible(QTreeWidgetItem* item) {
    // Stops at a collapsed item or a leaf. For example, an expanded chapter whose last scene is
    // collapsed yields that scene, not the scene's own children.
    while (item->isExpanded() && item->childCount() > 0)
        item = item->child(item->childCount() - 1);
    return item;
}

// Used by the delegate to give these rows a bold font.
bool IsBoldKind(const TMsNode* node) {
    switch (node->Kind()) {
    case nkRoot:
    case nkResearch:
    case nkUnused:
    case nkChapter:
    case nkPart:
        return true;
    default:
        return false;
    }
}

} // namespace

// Indexes Icons, so SetIcons and MakeIcons must provide at least nine entries.
int IconFor(const TMsNode* node) {
    switch (node->Kind()) {
    case nkChapter:
        return 0;
    case nkScene:
        return 1;
    case nkResearch:
        return 2;
    case nkNote:
        return 3;
    case nkUnused:
        return 4;
    case nkRoot:
        return 5;
    case nkFolder:
        return 6;
    case nkPart:
        return 7;
    case nkPicture:
        return 8;
    }
    // Any kind the switch does not name gets the scene picture.
    return 1;
}

TOutlineTree::TOutlineTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing is never started by the user's gestures; only code opens an editor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setItemDelegate(new TOutlineDelegate(this));
    // Icons start at 100 % for this screen's pixel ratio; SetIcons replaces them later.
    SetIcons(MakeIcons(100, devicePixelRatioF()));
    // Every selection change, from the writer or from code, arrives here; code-driven ones are
    // skipped while Selecting is set.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TOutlineTree::SelectionChangedByWriter);
    // Dragging carries the selection; the drop only ever changes the model.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(false); // the insert mark is drawn here, from the drop plan
    // A fresh token per tree instance, so a drag from any other tree is refused by IsOwnDrag.
    DragToken = QUuid::createUuid().toByteArray();
    ScrollTimer.setInterval(AutoScrollInterval);
    connect(&ScrollTimer, &QTimer::timeout, this, &TOutlineTree::AutoScrollStep);
    // Single-shot, restarted each time the pointer reaches a new collapsed item.
    ExpandTimer.setSingleShot(true);
    ExpandTimer.setInterval(DefaultAutoExpandDelay);
    connect(&ExpandTimer, &QTimer::timeout, this, &TOutlineTree::AutoExpand);
}

// Existing items get the picture for their node again. Each key of ItemOfNode must still be a live
// node, because IconFor reads its kind.
void TOutlineTree::SetIcons(std::vector<QIcon> icons) {
    Icons = std::move(icons);
    for (auto it = ItemOfNode.cbegin(); it != ItemOfNode.cend(); ++it)
        it.value()->setIcon(0, Icons[size_t(IconFor(it.key()))]);
}

void TOutlineTree::mousePressEvent(QMouseEvent* event) {
    // The item clicked last is the anchor of the same-kind rule. (Qt already
    // reads the Mac's Command key as Control for toggling the selection.)
    DownNode = itemAt(event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
}

std::vector<QTreeWidgetItem*> TOutlineTree::ItemsInTreeOrder() const {
    std::vector<QTreeWidgetItem*> items;
    // A pre-order walk that lists parents before their children and includes the items inside
    // collapsed branches. The const_cast is needed because the iterator takes a non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<TOutlineTree*>(this)); *it; ++it)
        items.push_back(*it);
    return items;
}

// Items are built detached and inserted whole: inserting into a live tree one
// item at a time costs a model update each.
QTreeWidgetItem* TOutlineTree::AddTreeNode(const TMsNode* node, const TMsNode* keep,
                                           const QSet<QString>& collapsed, QTreeWidgetItem*& kept) {
    auto* item = new QTreeWidgetItem();
    item->setText(0, Q(NodeCaption(node)));
    // The raw node address is stored as an integer. It is valid only until the model changes,
    // which is why every rebuild and ClearItems discards all items.
    item->setData(0, NodeRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(node)));
    const QString id = Q(node->Id());
    item->setData(0, IdRole, id);
    item->setIcon(0, Icons[size_t(IconFor(node))]);
    ItemOfNode.insert(node, item);
    // Only one item can match keep; a null keep leaves kept null and nothing is selected
    // afterwards.
    if (node == keep) kept = item;
    QList<QTreeWidgetItem*> children;
    children.reserve(node->GetChildCount());
    for (int i = 0; i < node->GetChildCount(); ++i)
        children << AddTreeNode(node->GetChild(i), keep, collapsed, kept);
    item->addChildren(children);
    // Only parents are queued, and a parent with no recorded collapse opens, so newly added
    // parents appear expanded. The expansion waits until Rebuild has put the subtree into the
    // tree.
    if (node->GetChildCount() > 0 && !collapsed.contains(id)) ToExpand.push_back(item);
    return item;
}

void TOutlineTree::Rebuild(const TMsProject& project, const TMsNode* keep) {
    QSet<QString> collapsed;
    // Collapse state is read by id before the items go, because node pointers may already be
    // stale.
    for (QTreeWidgetItem* item : ItemsInTreeOrder())
        if (item->childCount() > 0 && !item->isExpanded()) collapsed.insert(item->data(0, IdRole).toString());
    // Covers clear() and the final setCurrentItem as well, so a rebuild never emits
    // NodeSelectionChanged.
    const QScopedValueRollback selecting(Selecting, true);
    setUpdatesEnabled(false);
    // These all refer to items that clear() is about to delete.
    DownNode = nullptr;
    ForgetDropItems();
    ItemOfNode.clear();
    clear();
    QTreeWidgetItem* kept = nullptr;
    ToExpand.clear();
    // A project with an empty folder shows an empty tree.
    if (!project.Folder().empty()) {
        QList<QTreeWidgetItem*> roots;
        // The three top-level roots in a fixed order: Root, Research, Unused.
        for (const TMsNode* root : {project.Root(), project.Research(), project.Unused()})
            roots << AddTreeNode(root, keep, collapsed, kept);
        addTopLevelItems(roots);
    }
    // Done after addTopLevelItems, once each queued item is in the tree.
    for (QTreeWidgetItem* item : ToExpand)
        item->setExpanded(true);
    ToExpand.clear();
    setUpdatesEnabled(true);
    if (kept) {
        setCurrentItem(kept);
        scrollToItem(kept);
    }
}

// Performs the same reset as Rebuild, leaves the tree empty, and emits no selection signal.
void TOutlineTree::ClearItems() {
    const QScopedValueRollback selecting(Selecting, true);
    DownNode = nullptr;
    ForgetDropItems();
    ItemOfNode.clear();
    clear();
}

TMsNode* TOutlineTree::NodeOf(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    return reinterpret_cast<TMsNode*>(item->data(0, NodeRole).value<quintptr>());
}

QTreeWidgetItem* TOutlineTree::TreeNodeOf(const TMsNode* node) const {
    // Null for a node that has had no item since the last rebuild.
    return ItemOfNode.value(node, nullptr);
}

TMsNode* TOutlineTree::SelectedNode() const {
    QTreeWidgetItem* current = currentItem();
    // The current item can be unselected (for example after a Control-click deselects it); then
    // the result is null.
    return current && current->isSelected() ? NodeOf(current) : nullptr;
}

std::vector<TMsNode*> TOutlineTree::GetSelectedNodes() const {
    // selectedItems() comes in click order; the tree's own order is wanted.
    std::vector<TMsNode*> nodes;
    QTreeWidgetItem* current = currentItem();
    for (QTreeWidgetItem* item : ItemsInTreeOrder())
        if (item->isSelected() || item == current) nodes.push_back(NodeOf(item));
    std::set<const TMsNode*> chosen(nodes.begin(), nodes.end());
    std::vector<TMsNode*> result;
    for (TMsNode* node : nodes) {
        bool insideAnother = false;
        // Walks every ancestor. For example, if a chapter and one of its scenes are both chosen,
        // only the chapter is kept, since moving it carries the scene.
        for (const TMsNode* up = node->Parent(); up && !insideAnother; up = up->Parent())
            insideAnother = chosen.count(up) > 0;
        if (!insideAnother) result.push_back(node);
    }
    return result;
}

void TOutlineTree::SelectNodes(const std::vector<TMsNode*>& nodes) {
    // With fewer than two nodes there is nothing to add. Nodes without an item are skipped.
    if (nodes.size() < 2) return;
    const QScopedValueRollback selecting(Selecting, true);
    for (size_t i = 1; i < nodes.size(); ++i)
        if (QTreeWidgetItem* item = TreeNodeOf(nodes[i])) item->setSelected(true);
}

void TOutlineTree::KeepSameKind() {
    if (selectedItems().isEmpty()) return;
    // The anchor: the item clicked last, else the current item, else the first selected one.
    QTreeWidgetItem* current = currentItem();
    QTreeWidgetItem* anchor = nullptr;
    if (DownNode && DownNode->isSelected())
        anchor = DownNode;
    else if (current && current->isSelected())
        anchor = current;
    else
        for (QTreeWidgetItem* item : ItemsInTreeOrder())
            if (item->isSelected()) {
                anchor = item;
                break;
            }
    // SelectionGroup is asked for the anchor's group; group 0 keeps only the anchor selected.
    const int group = SelectionGroup(NodeOf(anchor));
    const QScopedValueRollback selecting(Selecting, true);
    // The current item moves to the anchor without touching the selection, and only when it would
    // otherwise be deselected by the loop below.
    if (current && (group == 0 || SelectionGroup(NodeOf(current)) != group))
        setCurrentItem(anchor, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selectedItems())
        if (item != anchor && (group == 0 || SelectionGroup(NodeOf(item)) != group)) item->setSelected(false);
}

void TOutlineTree::SelectionChangedByWriter() {
    if (Selecting) return;
    if (selectedItems().size() > 1) KeepSameKind();
    QTreeWidgetItem* current = currentItem();
    // After the same-kind rule, the current item may have been left unselected; the first selected
    // item in tree order becomes current, so SelectedNode finds it.
    if (!selectedItems().isEmpty() && !(current && current->isSelected())) {
        const QScopedValueRollback selecting(Selecting, true);
        for (QTreeWidgetItem* item : ItemsInTreeOrder()) {
            if (item->isSelected()) {
                setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
                break;
            }
        }
    }
    // Emitted for every change the writer makes, even when the rule above altered it.
    emit NodeSelectionChanged();
}

void TOutlineTree::CommitOpenEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        // Writes the editor's text into the item as a confirmed edit would; NoHint closes it
        // without moving to another item.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QString TOutlineTree::OpenEditorText() const {
    if (state() != QAbstractItemView::EditingState) return {};
    const auto* edit = qobject_cast<const QLineEdit*>(indexWidget(currentIndex()));
    // A null string when no editor is open or the editor is not a line edit.
    return edit ? edit->text() : QString();
}

void TOutlineTree::ExpandAllItems() {
    expandAll();
    if (QTreeWidgetItem* current = currentItem()) scrollToItem(current);
}

void TOutlineTree::CollapseAllItems() {
    setUpdatesEnabled(false);
    for (QTreeWidgetItem* item : ItemsInTreeOrder()) {
        // The top-level items stay open so their children remain listed; every deeper parent is
        // closed.
        if (!item->parent())
            item->setExpanded(true);
        else if (item->childCount() > 0)
            item->setExpanded(false);
    }
    setUpdatesEnabled(true);
    scrollToTop();
}

// ---- dragging -------------------------------------------------------------------------

QStringList TOutlineTree::mimeTypes() const {
    // The base formats plus the token format, so the tree's own drags can be recognised.
    return QTreeWidget::mimeTypes() << OutlineDragFormat;
}

QMimeData* TOutlineTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    QMimeData* data = QTreeWidget::mimeData(items);
    // The token is added to the base class's data for the same items.
    if (data) data->setData(OutlineDragFormat, DragToken);
    return data;
}

bool TOutlineTree::IsOwnDrag(const QMimeData* data) const {
    // The token must match byte for byte; data without the format is refused.
    return data && data->hasFormat(OutlineDragFormat) && data->data(OutlineDragFormat) == DragToken;
}

void TOutlineTree::startDrag(Qt::DropActions) {
    // Qt's own startDrag removes the dragged rows once a move is done. Here
    // the drop moved the items in the model and rebuilt the tree, so the rows
    // selected by then are the moved items themselves: nothing may be removed.
    QModelIndexList indexes;
    for (QTreeWidgetItem* item : selectedItems())
        indexes << indexFromItem(item);
    // The supported actions passed in are ignored; only a move is offered.
    if (indexes.isEmpty()) return;
    QMimeData* data = model()->mimeData(indexes);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (QTreeWidgetItem* item = currentItem()) {
        const QRect row = visualItemRect(item);
        drag->setPixmap(DragImage());
        // The hot spot is the pointer's offset within the current row, so the grabbed picture
        // stays where it was picked up.
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - row.topLeft());
    }
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // Clears the timers and any feedback whatever the outcome of exec.
    EndDrag(); // dropped, cancelled or refused alike
}

QString TOutlineTree::DragCount() const {
    const std::vector<TMsNode*> nodes = GetSelectedNodes();
    // GetSelectedNodes already drops descendants of chosen nodes, so a chapter with its scenes
    // counts as one.
    if (nodes.size() < 2) return {};
    return QString::number(nodes.size()) + " " + Q(KindsName(nodes));
}

QPixmap TOutlineTree::DragImage() const {
    QTreeWidgetItem* item = currentItem();
    if (!item) return {};
    const QRect rowRect = visualItemRect(item);
    const QPixmap row = viewport()->grab(rowRect);
    const QString count = DragCount();
    if (count.isEmpty()) return row;
    // The badge sits under the row's caption, in the selection's colours.
    constexpr int Pad = 4, Gap = 2;
    const QFontMetrics metrics(font());
    // The caption starts after the icon. For example, with the item rect at x 20 and a 16-pixel
    // icon, captionX is 40, and the badge begins 40 pixels into the row when the row starts at 0.
    const int captionX = visualRect(indexFromItem(item)).left() + iconSize().width() + Pad;
    const QRect badge(std::max(0, captionX - rowRect.left()), rowRect.height() + Gap,
                      metrics.horizontalAdvance(count) + 2 * Pad, metrics.height() + Gap);
    const qreal ratio = row.devicePixelRatio();
    // A QRect's right is left + width − 1, so right + 1 is the width needed. The size is scaled by
    // the row's pixel ratio and then given that ratio, so painting uses logical coordinates and
    // stays sharp.
    QPixmap image(QSize(std::max(rowRect.width(), badge.right() + 1), badge.bottom() + 1) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, row);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawRoundedRect(badge, 4, 4);
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.setFont(font());
    painter.drawText(badge, Qt::AlignCenter, count);
    return image;
}

void TOutlineTree::dragEnterEvent(QDragEnterEvent* event) {
    // Taken so that the moves follow; each move decides whether a drop is allowed.
    if (!IsOwnDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TOutlineTree::dragMoveEvent(QDragMoveEvent* event) {
    if (!IsOwnDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    DragOver = true;
    DragPos = event->position().toPoint();
    const QRect area = viewport()->rect();
    const bool nearEdge =
        DragPos.y() - area.top() < autoScrollMargin() || area.bottom() - DragPos.y() < autoScrollMargin();
    if (nearEdge && hasAutoScroll()) {
        // Started only when idle, so the steady stream of moves does not keep resetting the
        // interval.
        if (!ScrollTimer.isActive()) ScrollTimer.start();
    } else {
        ScrollTimer.stop();
    }
    QTreeWidgetItem* under = itemAt(DragPos);
    // The expand timer restarts only when the pointer reaches a different item; moving within one
    // row keeps counting.
    if (under != ExpandItem) {
        ExpandItem = under;
        if (under && under->childCount() > 0 && !under->isExpanded())
            ExpandTimer.start();
        else
            ExpandTimer.stop();
    }
    // Reset before the signal. A drop is allowed only if a handler that runs during the emit calls
    // ShowDropFeedback with an allowed plan; with no such handler every move is refused.
    DropOk = false;
    emit DragMovedOver(DragPos);
    if (DropOk) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TOutlineTree::dragLeaveEvent(QDragLeaveEvent*) {
    EndDrag();
}

void TOutlineTree::dropEvent(QDropEvent* event) {
    // Never QTreeWidget's own drop, which moves the rows itself: the model is
    // the only thing a drop changes, and the handler rebuilds the tree from it.
    const QPoint at = event->position().toPoint();
    // Timers and feedback end before the handler runs, because the handler rebuilds the tree and
    // the marked items go with it.
    EndDrag();
    if (!IsOwnDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit DroppedAt(at);
}

void TOutlineTree::EndDrag() {
    DragOver = false;
    ScrollTimer.stop();
    ExpandTimer.stop();
    ExpandItem = nullptr;
    ClearDropFeedback();
}

void TOutlineTree::AutoScrollStep() {
    const QRect area = viewport()->rect();
    int direction = 0;
    // The direction comes from the last pointer position, not the current one.
    if (DragPos.y() - area.top() < autoScrollMargin())
        direction = -1;
    else if (area.bottom() - DragPos.y() < autoScrollMargin())
        direction = 1;
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    // Moves one single step per tick.
    if (DragOver && direction != 0) bar->setValue(before + direction * bar->singleStep());
    // An unmoved bar means the drag has ended, the pointer has left the margin, or the bar is at
    // its limit; in every case scrolling stops.
    if (bar->value() == before) {
        ScrollTimer.stop();
        return;
    }
    // The rows moved under the resting pointer, and with them what a drop there does.
    emit DragMovedOver(DragPos);
}

void TOutlineTree::AutoExpand() {
    // The item opens only if the drag is still over it when the timer fires.
    if (!DragOver || !ExpandItem || itemAt(DragPos) != ExpandItem) return;
    ExpandItem->setExpanded(true);
    // Dropping into it now marks the place after its last child.
    emit DragMovedOver(DragPos);
}

void TOutlineTree::ShowDropFeedback(const TDropPlan& plan) {
    MarkItem = TargetItem = nullptr;
    Mark = mtNone;
    // DropOk follows the plan even when its target has no item; then the drop is allowed but no
    // mark is drawn.
    DropOk = plan.Ok;
    QTreeWidgetItem* item = plan.Ok ? TreeNodeOf(plan.Target) : nullptr;
    if (item) {
        switch (plan.Place) {
        case dpInto:
            TargetItem = item;
            // Into an open parent: the mark goes below its last visible descendant, where the new
            // last child will appear, and the parent is washed. Into a closed or childless item:
            // the mark goes one indent in, below the item.
            if (item->isExpanded() && item->childCount() > 0) {
                MarkItem = DeepestVisible(item);
                Mark = mtNextSibling;
            } else {
                MarkItem = item;
                Mark = mtFirstChild;
            }
            break;
        case dpAfter:
            // The mark goes below the whole visible subtree, since the dropped item follows the
            // target and its children.
            MarkItem = DeepestVisible(item);
            Mark = mtNextSibling;
            break;
        case dpBefore:
            MarkItem = item;
            Mark = mtPrevSibling;
            break;
        case dpNone:
            break;
        }
    }
    viewport()->update();
}

void TOutlineTree::ClearDropFeedback() {
    // Repaints only if something was drawn.
    const bool shown = MarkItem || TargetItem;
    DropOk = false;
    MarkItem = TargetItem = nullptr;
    Mark = mtNone;
    if (shown) viewport()->update();
}

// Used before items are deleted. It forgets the pointers, including the expand candidate, without
// repainting a viewport that is about to change anyway.
void TOutlineTree::ForgetDropItems() {
    DropOk = false;
    MarkItem = TargetItem = ExpandItem = nullptr;
    Mark = mtNone;
}

void TOutlineTree::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    if (!MarkItem && !TargetItem) return;
    QPainter painter(viewport());
    QColor colour = palette().color(QPalette::Highlight);
    if (TargetItem) {
        // Shrunk by one pixel so the outline stays inside the row.
        const QRect row = visualItemRect(TargetItem).adjusted(0, 0, -1, -1);
        QColor wash = colour;
        wash.setAlpha(60);
        painter.fillRect(row, wash);
        painter.setPen(colour);
        painter.drawRect(row);
    }
    if (MarkItem) {
        const QRect row = visualItemRect(MarkItem);
        // The line is drawn on the row's top edge for a previous sibling, otherwise on the top of
        // the next row.
        const int y = Mark == mtPrevSibling ? row.top() : row.bottom() + 1;
        const int x = row.left() + (Mark == mtFirstChild ? indentation() : 0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 2));
        // A 2-pixel line with a dot of radius 3 at its start, indented one level for a first
        // child.
        painter.drawLine(x + 4, y, viewport()->width() - 4, y);
        painter.setBrush(colour);
        painter.drawEllipse(QPoint(x + 2, y), 3, 3);
    }
}

void TOutlineDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const TMsNode* node = Tree->NodeOf(Tree->itemFromIndex(index));
    // Bold for Root, Research, Unused, chapters and parts.
    if (node && IsBoldKind(node)) option->font.setBold(true);
}

void TOutlineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const TMsNode* node = Tree->NodeOf(Tree->itemFromIndex(index));
    if (!node || node->Kind() != nkResearch) return;
    // A rule between the story and the notes: halfway between the button shadow and the background.
    const QColor shadow = option.palette.color(QPalette::Dark), base = option.palette.color(QPalette::Base);
    // Each channel is the integer mean of the two. For example, a shadow of 160 and a base of 255
    // give 207.
    const QColor line((shadow.red() + base.red()) / 2, (shadow.green() + base.green()) / 2,
                      (shadow.blue() + base.blue()) / 2);
    // The pen change is undone so it does not reach the rows painted next.
    painter->save();
    painter->setPen(line);
    const int left = Tree->indentation() / 2 + 4;
    painter->drawLine(left, option.rect.top(), Tree->viewport()->width() - 4, option.rect.top());
    painter->restore();
}
