// Book > History... and the outline's History of This Item...: the book's
// snapshots on the left, newest first, with their date, time and word count
// and what changed since the one before; on the right the chosen snapshot's
// outline, its items marked as changed, deleted or added since, and the chosen
// item's text in that snapshot with the differences from the book now marked.
//
// The list shows at once; the counts and the changes fill in from a worker as
// the snapshots are read (thousands of them, with Keep set to no limit). The
// snapshot being looked at is held in memory, so that the snapshot taken
// before a restore, and the pruning after it, can never take it away.
#pragma once

#include "HistoryScan.h"
#include "history/msSnapshotList.h"

#include <QDialog>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TComparisonView;
class THistoryHost;

namespace aq {
class TMsNode;
class TSnapshotBook;
} // namespace aq

class THistoryForm : public QDialog {
    Q_OBJECT
public:
    explicit THistoryForm(THistoryHost& host, QWidget* parent = nullptr);
    ~THistoryForm() override;

    // Shows the window for the whole book, or for one item (its id) followed
    // from snapshot to snapshot; the list is read afresh.
    void Execute(const std::string& itemId = {});
    // The book is closing or another is opening: the window goes.
    void BookGone();

    // ---- what the writer does ----
    // Opens the snapshot of a row (-1: none) and shows its outline.
    void SelectSnapshot(int row);
    // Chooses an item (by id) of the snapshot's outline and compares it.
    void SelectItem(const std::string& id);
    void RestoreVersionClick();
    void CopyToUnusedClick();
    void RestoreBookClick();

    // ---- read-only inspection, for tests ----
    QTreeWidget* SnapshotList() const { return Snapshots; }
    QTreeWidget* SnapshotOutline() const { return Outline; }
    TComparisonView* Comparison() const { return Compare; }
    QLabel* ComparisonCaption() const { return Caption; }
    QPushButton* RestoreVersionButton() const { return RestoreVersion; }
    QPushButton* CopyToUnusedButton() const { return CopyToUnused; }
    QPushButton* RestoreBookButton() const { return RestoreBook; }
    const std::vector<aq::TSnapshotEntry>& Entries() const { return List; }
    const aq::TSnapshotBook* OpenSnapshot() const { return Shown.get(); }
    bool Reading() const { return Scan.Running(); }

signals:
    // Every snapshot of the list has been read (counts and changes shown).
    void ReadingDone();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void Reload(const std::string& keepPath);
    void ResultsArrived();
    void Opened(std::shared_ptr<aq::TSnapshotBook> book, std::exception_ptr failure);
    void ShowSnapshot();
    void FinishRestore(const std::string& id, const std::string& text, const QString& when,
                       const std::string& path);
    void ShowRow(size_t index);
    void ShowChangedColumn(size_t index);
    void FillOutline();
    void ShowItem(const std::string& id);
    void UpdateButtons();
    QString When(size_t index, const char* format) const;
    QTreeWidgetItem* OutlineItemOf(const std::string& id) const;

    THistoryHost& Host;
    std::string ItemId;   // the item followed (History of This Item), else empty
    std::string Selected; // the item of the outline being compared
    std::vector<aq::TSnapshotEntry> List;
    std::vector<std::optional<aq::TSnapshotDigest>> Digests;
    std::shared_ptr<aq::TSnapshotBook> Shown; // the snapshot looked at, held in memory
    int ShownRow = -1;
    int OpenRequest = 0; // the latest snapshot asked for; earlier ones opening are dropped
    THistoryScan Scan;

    QLabel* Heading;
    QTreeWidget* Snapshots;
    QTreeWidget* Outline;
    QLabel* Caption;
    TComparisonView* Compare;
    QPushButton* RestoreVersion;
    QPushButton* CopyToUnused;
    QPushButton* RestoreBook;
};
