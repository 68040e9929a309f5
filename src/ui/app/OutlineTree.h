// The Overview: the open book as a tree, rebuilt from the model after every
// change of its shape. Between rebuilds only expansion and selection change.
#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <string>
#include <vector>

class TMsNode;
class TMsProject;

// Image index of an item's icon: chapter 0, scene 1, Research Notes 2, note 3,
// Unused Material 4, Story 5, folder 6, part 7, picture 8.
int IconFor(const TMsNode* node);

class TOutlineTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TOutlineTree(QWidget* parent = nullptr);

    // Rebuilds every item from the book (nothing for a book without a folder),
    // keeping collapsed what the writer collapsed, and selects keep.
    void Rebuild(const TMsProject& project, const TMsNode* keep);
    // Removes every item (the book is about to change under them).
    void ClearItems();
    TMsNode* NodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* TreeNodeOf(const TMsNode* node) const;
    // The node of the current selected item, or nullptr.
    TMsNode* SelectedNode() const;
    // The selected nodes in tree order, without descendants of other selected ones.
    std::vector<TMsNode*> GetSelectedNodes() const;
    // Adds nodes 2..n to the selection (the first is already selected).
    void SelectNodes(const std::vector<TMsNode*>& nodes);
    // Keeps a multiple selection to the group of the item clicked last.
    void KeepSameKind();
    // A name being typed in place is stored as if Return had been pressed.
    void CommitOpenEditor();
    void ExpandAllItems();
    void CollapseAllItems();
    int SelectedCount() const { return int(selectedItems().size()); }
    // The pictures of the items by image index (IconFor), as MakeIcons draws them.
    void SetIcons(std::vector<QIcon> icons);

    bool Selecting = false; // set while code adjusts the selection
    QTreeWidgetItem* DownNode = nullptr;

signals:
    // The selection changed by the writer, after the same-kind rule.
    void NodeSelectionChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SelectionChangedByWriter();
    QTreeWidgetItem* AddTreeNode(const TMsNode* node, const TMsNode* keep, const QSet<QString>& collapsed,
                                 QTreeWidgetItem*& kept);
    std::vector<QTreeWidgetItem*> ItemsInTreeOrder() const;

    QHash<const TMsNode*, QTreeWidgetItem*> ItemOfNode;
    std::vector<QIcon> Icons;
    std::vector<QTreeWidgetItem*> ToExpand; // during a rebuild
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
