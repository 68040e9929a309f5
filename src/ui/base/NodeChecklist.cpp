/*
 * Keeps a list widget's rows in step with a book's tree and enforces the tick rule between an item
 * and its subtree. Fill walks the project depth first through AddRows, storing each row's node
 * pointer in the item and its depth in Depths, in row order. Snapshot records every tick. When
 * itemChanged fires outside the class's own changes, ListClickCheck compares the ticks with that
 * record to find the toggled row. It then ticks or unticks the rows below, and on a tick the rows
 * above. Programmatic changes run with Updating set so they never re-enter that check.
 */
#include "NodeChecklist.h"

#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QListWidget>
#include <QScopedValueRollback>
#include <algorithm>

using namespace aq;

namespace {

// The row's node pointer is kept as a void* under this role, and NodeAt casts it back.
constexpr int NodeRole = Qt::UserRole;

// A title that is empty or only spaces shows as "(untitled)".
QString RowTitle(const TMsNode* node) {
    const std::string title = Trim(node->Title());
    return title.empty() ? QStringLiteral("(untitled)") : Q(title);
}

bool Contains(const std::vector<TMsNode*>& nodes, const TMsNode* node) {
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

} // namespace

// itemChanged fires for text edits as well as ticks, and for the class's own changes. Updating
// filters out the latter.
TNodeChecklist::TNodeChecklist(QListWidget* list) : ListBox(list) {
    GuardedConnect(ListBox, &QListWidget::itemChanged, ListBox, "Could not change the ticks:", [this] {
        if (!Updating) ListClickCheck();
    });
}

// Eight spaces a level, so depth 2 gives 16 spaces before the title.
QString TNodeChecklist::Indent(int depth) {
    return QString(depth * 8, QLatin1Char(' '));
}

int TNodeChecklist::Count() const {
    return ListBox->count();
}

TMsNode* TNodeChecklist::NodeAt(int row) const {
    const QListWidgetItem* item = ListBox->item(row);
    return item ? static_cast<TMsNode*>(item->data(NodeRole).value<void*>()) : nullptr;
}

bool TNodeChecklist::IsChecked(int row) const {
    const QListWidgetItem* item = ListBox->item(row);
    return item && item->checkState() == Qt::Checked;
}

// The row must exist: its item is used without a check.
void TNodeChecklist::SetChecked(int row, bool checked) {
    QScopedValueRollback<bool> updating(Updating, true);
    ListBox->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Preorder matters: a row's descendants are exactly the rows after it that are deeper, up to the
// first row at its depth or shallower. CheckOnly and ListClickCheck rely on this.
void TNodeChecklist::AddRows(TMsNode* node, int depth) {
    auto* item = new QListWidgetItem(Indent(depth) + RowTitle(node));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(NodeRole, QVariant::fromValue<void*>(node));
    item->setCheckState(TickOf(node) ? Qt::Checked : Qt::Unchecked);
    ListBox->addItem(item);
    Depths.push_back(depth);
    for (int i = 0; i < node->GetChildCount(); ++i)
        AddRows(node->GetChild(i), depth + 1);
}

void TNodeChecklist::Fill(TMsProject& project, bool ticksFromExport, bool withNotes, bool keepTicks) {
    PrevNodes.clear();
    PrevTicked.clear();
    // The old ticks must be read before the clear below, since NodeAt reads the current items.
    if (keepTicks) {
        for (int row = 0; row < Count(); ++row) {
            PrevNodes.push_back(NodeAt(row));
            if (IsChecked(row)) PrevTicked.push_back(NodeAt(row));
        }
    }
    QScopedValueRollback<bool> updating(Updating, true);
    ListBox->setUpdatesEnabled(false);
    Depths.clear();
    ListBox->clear();
    bool inStory = true;
    // The lambda captures locals by reference, so it is reset to null before they go out of scope.
    // inStory turns false before the notes, so notes rows start unticked unless kept or exported.
    TickOf = [&](TMsNode* node) {
        if (keepTicks && Contains(PrevNodes, node)) return Contains(PrevTicked, node);
        if (ticksFromExport) return node->IncludeInExport();
        return inStory;
    };
    for (int i = 0; i < project.GetChapterCount(); ++i)
        AddRows(project.GetChapter(i), 0);
    if (withNotes) {
        inStory = false;
        AddRows(project.Research(), 0);
        AddRows(project.Unused(), 0);
    }
    TickOf = nullptr;
    ListBox->setUpdatesEnabled(true);
    // Later clicks are compared against the filled state.
    Snapshot();
}

void TNodeChecklist::SetText(int row, const QString& text) {
    QListWidgetItem* item = ListBox->item(row);
    if (!item || row >= static_cast<int>(Depths.size())) return;
    const QString full = Indent(Depths[static_cast<size_t>(row)]) + text;
    // An unchanged text is left alone, so no itemChanged is raised for it.
    if (item->text() == full) return;
    QScopedValueRollback<bool> updating(Updating, true);
    item->setText(full);
}

void TNodeChecklist::CheckAll(bool checked) {
    for (int row = 0; row < Count(); ++row)
        SetChecked(row, checked);
    Snapshot();
    // OnChange is told here because SetChecked's Updating keeps ListClickCheck from running.
    if (OnChange) OnChange();
}

void TNodeChecklist::CheckOnly(const TMsNode* node) {
    for (int row = 0; row < Count(); ++row)
        SetChecked(row, false);
    // For the root, all story rows are ticked: they come before the first Research or Unused row,
    // because Fill appends the notes after the chapters.
    if (node && node->Kind() == nkRoot) {
        for (int row = 0; row < Count(); ++row) {
            const TMsNodeKind kind = NodeAt(row)->Kind();
            if (kind == nkResearch || kind == nkUnused) break;
            SetChecked(row, true);
        }
    } else if (node) {
        for (int row = 0; row < Count(); ++row) {
            if (NodeAt(row) != node) continue;
            SetChecked(row, true);
            for (int below = row + 1; below < Count() && Depths[size_t(below)] > Depths[size_t(row)]; ++below)
                SetChecked(below, true);
            break;
        }
    }
    Snapshot();
}

void TNodeChecklist::GetChecked(std::vector<TMsNode*>& nodes) const {
    nodes.clear();
    for (int row = 0; row < Count(); ++row)
        if (IsChecked(row)) nodes.push_back(NodeAt(row));
}

void TNodeChecklist::Snapshot() {
    Snap.assign(static_cast<size_t>(Count()), false);
    for (int row = 0; row < Count(); ++row)
        Snap[static_cast<size_t>(row)] = IsChecked(row);
}

void TNodeChecklist::ListClickCheck() {
    const auto rows = static_cast<size_t>(Count());
    // A list rebuilt or edited elsewhere cannot be compared row by row.
    if (Snap.size() != rows || Depths.size() != rows) {
        Snapshot(); // the list was changed behind our back: only start afresh
        return;
    }
    int toggled = -1;
    for (int row = 0; row < Count() && toggled < 0; ++row)
        if (IsChecked(row) != Snap[static_cast<size_t>(row)]) toggled = row;
    // A text change raises itemChanged too, but alters no tick.
    if (toggled < 0) return; // a text change, not a tick
    const bool state = IsChecked(toggled);
    const int depth = Depths[size_t(toggled)];
    for (int below = toggled + 1; below < Count() && Depths[size_t(below)] > depth; ++below)
        SetChecked(below, state);
    // Unticking leaves ancestors alone. Ticking climbs: with depths [0,1,2,1,2] and row 4 ticked,
    // row 3 (depth 1) is ticked, then row 0 (depth 0), and the walk stops at limit 0.
    if (state) {
        int limit = depth;
        for (int above = toggled - 1; above >= 0 && limit > 0; --above) {
            if (Depths[size_t(above)] < limit) {
                SetChecked(above, true);
                limit = Depths[size_t(above)];
            }
        }
    }
    Snapshot();
    if (OnChange) OnChange();
}
