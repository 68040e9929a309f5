// The Overview: the open book as a tree, rebuilt from the model after every
// change of its shape. Between rebuilds only expansion and selection change.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <string>
#include <vector>

class QMimeData;

namespace aq {
class TMsNode;
class TMsProject;
struct TDropPlan;
} // namespace aq

// Image index of an item's icon: chapter 0, scene 1, Research Notes 2, note 3,
// Unused Material 4, Story 5, folder 6, part 7, picture 8.
int IconFor(const aq::TMsNode* node);

class TOutlineTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TOutlineTree(QWidget* parent = nullptr);

    // Rebuilds every item from the book (nothing for a book without a folder),
    // keeping collapsed what the writer collapsed, and selects keep.
    void Rebuild(const aq::TMsProject& project, const aq::TMsNode* keep);
    // Removes every item (the book is about to change under them).
    void ClearItems();
    aq::TMsNode* NodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* TreeNodeOf(const aq::TMsNode* node) const;
    // The node of the current selected item, or nullptr.
    aq::TMsNode* SelectedNode() const;
    // The selected nodes in tree order, without descendants of other selected ones.
    std::vector<aq::TMsNode*> GetSelectedNodes() const;
    // Adds nodes 2..n to the selection (the first is already selected).
    void SelectNodes(const std::vector<aq::TMsNode*>& nodes);
    // Keeps a multiple selection to the group of the item clicked last.
    void KeepSameKind();
    // A name being typed in place is stored as if Return had been pressed.
    void CommitOpenEditor();
    // The name being typed in place as it stands, or a null string.
    QString OpenEditorText() const;
    void ExpandAllItems();
    void CollapseAllItems();
    int SelectedCount() const { return int(selectedItems().size()); }
    // The pictures of the items by image index (IconFor), as MakeIcons draws them.
    void SetIcons(std::vector<QIcon> icons);

    // ---- dragging items within the outline ----
    // Where the insert mark is drawn against its item.
    enum TMarkType { mtNone, mtFirstChild, mtNextSibling, mtPrevSibling };
    // Shows what a drop would do: for an allowed plan the insert mark, the
    // highlighted target (when dropping into it) and the pointer that allows
    // the drop; for a refused one neither, and the pointer that refuses it.
    void ShowDropFeedback(const aq::TDropPlan& plan);
    // Removes the mark and the highlight; the pointer is the ordinary one again.
    void ClearDropFeedback();
    bool DropAllowed() const { return DropOk; }
    QTreeWidgetItem* MarkNode() const { return MarkItem; }
    TMarkType MarkType() const { return Mark; }
    QTreeWidgetItem* DropTarget() const { return TargetItem; }
    // How long the pointer rests on a collapsed item before it opens.
    void SetAutoExpandDelay(int milliseconds) { ExpandTimer.setInterval(milliseconds); }
    // Whether mime data is a drag that started in this very tree.
    bool IsOwnDrag(const QMimeData* data) const;
    // The picture a drag of the selection carries: the current row, and when
    // several items go, a badge below it saying how many ("3 scenes").
    QPixmap DragImage() const;
    // The badge's words; empty for a single item.
    QString DragCount() const;

    bool Selecting = false; // set while code adjusts the selection
    QTreeWidgetItem* DownNode = nullptr;

signals:
    // The selection changed by the writer, after the same-kind rule.
    void NodeSelectionChanged();
    // A drag of this tree's items is over the viewport at `at`: the handler
    // plans the drop there and shows it (ShowDropFeedback).
    void DragMovedOver(const QPoint& at);
    // Such a drag was released at `at`. Nothing in the tree has changed: the
    // handler moves the items in the model and rebuilds the tree.
    void DroppedAt(const QPoint& at);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void EndDrag();
    void AutoScrollStep();
    void AutoExpand();
    void ForgetDropItems();
    void SelectionChangedByWriter();
    QTreeWidgetItem* AddTreeNode(const aq::TMsNode* node, const aq::TMsNode* keep,
                                 const QSet<QString>& collapsed, QTreeWidgetItem*& kept);
    std::vector<QTreeWidgetItem*> ItemsInTreeOrder() const;

    QHash<const aq::TMsNode*, QTreeWidgetItem*> ItemOfNode;
    std::vector<QIcon> Icons;
    std::vector<QTreeWidgetItem*> ToExpand; // during a rebuild

    // Marks this tree's own drags, so that only they are taken.
    QByteArray DragToken;
    // The drop feedback shown; the items are forgotten with every rebuild.
    bool DropOk = false;
    QTreeWidgetItem* MarkItem = nullptr;
    TMarkType Mark = mtNone;
    QTreeWidgetItem* TargetItem = nullptr;
    // While a drag is over the tree: where the pointer is, and the timers that
    // scroll near the edges and open the collapsed item it rests on.
    bool DragOver = false;
    QPoint DragPos;
    QTimer ScrollTimer;
    QTimer ExpandTimer;
    QTreeWidgetItem* ExpandItem = nullptr;
};

// Bold rows for the roots, chapters and parts, and a rule above Research Notes.
class TOutlineDelegate : public QStyledItemDelegate {
public:
    explicit TOutlineDelegate(TOutlineTree* tree) : QStyledItemDelegate(tree), Tree(tree) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TOutlineTree* Tree;
};
