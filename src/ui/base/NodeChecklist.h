// A tick list of a book's chapters, parts, scenes and pictures (and, when
// asked, of its notes), indented by depth, that keeps ticks consistent between
// an item and the items under it: unticking a chapter unticks its scenes,
// ticking a scene ticks its chapter. The Export dialog and the Find window use
// it over their own list widget; it does not own the widget.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QListWidget;

namespace aq {
class TMsNode;
class TMsProject;
} // namespace aq

class TNodeChecklist {
public:
    explicit TNodeChecklist(QListWidget* list);
    TNodeChecklist(const TNodeChecklist&) = delete;
    TNodeChecklist& operator=(const TNodeChecklist&) = delete;

    // Rebuilds the rows: the story's items depth first, then (withNotes)
    // Research Notes and Unused Material with their subtrees. A row's tick is
    // its earlier tick when keepTicks and the item was listed before, else its
    // IncludeInExport when ticksFromExport, else ticked for story items only.
    void Fill(aq::TMsProject& project, bool ticksFromExport, bool withNotes, bool keepTicks);
    aq::TMsNode* NodeAt(int row) const;
    int Count() const;
    bool IsChecked(int row) const;
    // Sets the row's text after its indentation, only when it differs.
    void SetText(int row, const QString& text);
    // Ticks or unticks every row, then tells OnChange.
    void CheckAll(bool checked);
    // Ticks only the item and everything under it (the whole story for the
    // story root); OnChange is not told.
    void CheckOnly(const aq::TMsNode* node);
    // The ticked items in row order (nodes is cleared first).
    void GetChecked(std::vector<aq::TMsNode*>& nodes) const;
    // Records every row's tick, to tell later which row the user toggled.
    void Snapshot();
    // Told after the user or CheckAll changed ticks.
    std::function<void()> OnChange;

    QListWidget* List() const { return ListBox; }

private:
    void ListClickCheck();
    void AddRows(aq::TMsNode* node, int depth);
    void SetChecked(int row, bool checked);
    static QString Indent(int depth);

    QListWidget* ListBox;
    std::vector<bool> Snap;
    std::vector<int> Depths;
    std::vector<aq::TMsNode*> PrevNodes;
    std::vector<aq::TMsNode*> PrevTicked;
    // While Fill runs, the tick each new row gets.
    std::function<bool(aq::TMsNode*)> TickOf;
    bool Updating = false;
};
