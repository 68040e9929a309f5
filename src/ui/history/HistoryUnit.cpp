/*
 * The History window: a list of a book's snapshots, the chosen snapshot's outline, and one item
 * compared then and now. Reload lists the snapshots and fills in the word counts the cache already
 * has; THistoryScan then fills rows and the Changed column as results arrive. Choosing a row opens
 * that snapshot on the job runner, and OpenRequest numbers each opening so that only the latest is
 * used. Shown holds the open snapshot and Selected the item compared; UpdateButtons derives the
 * three action buttons from both. Restoring goes through the host, either as one item's text after
 * a fresh backup or as the whole snapshot made into a new book beside this one.
 */
#include "HistoryUnit.h"

#include "ComparisonView.h"
#include "HistoryHost.h"
#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "editor/StyledDisplay.h"
#include "history/msBookCompare.h"
#include "history/msSnapshotBook.h"
#include "history/msWordDiff.h"
#include "jobs/msJobRunner.h"
#include "lifecycle/msCaptions.h"
#include "lifecycle/msWordCounts.h"
#include "markup/msMarkup.h"
#include "model/msBookPaths.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msText.h"
#include "settings/msSettings.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

using namespace aq;

namespace {

enum TColumn { colDate, colTime, colWords, colChanged };
// The most item titles the Changed column names before "and N more".
constexpr size_t NamedChanges = 2;
// Each outline item keeps its node's id under this role; OutlineItemOf and the outline's selection
// read it back.
constexpr int IdRole = Qt::UserRole;

// Items whose text holds the writer's words: not the story root, not a picture.
bool HoldsText(const TMsNode* node) {
    return node && node->Kind() != nkRoot && node->Kind() != nkPicture;
}

// "<title> (<date>)", the title shortened so that the date always fits the title rule.
std::string CopyTitle(const std::string& title, const std::string& date) {
    const std::string suffix = " (" + date + ")";
    // The room is counted in code points. A 16-character time gives a 19-code-point suffix, which
    // leaves 41 for the title. A title of nothing but spaces becomes "(untitled)".
    const int room = 60 - CodePointCount(suffix);
    return LimitTitle(TruncateChars(Trim(title).empty() ? "(untitled)" : title, room) + suffix);
}

} // namespace

THistoryForm::THistoryForm(THistoryHost& host, QWidget* parent)
    : QDialog(parent), Host(host), Scan(host.HistoryJobs()) {
    setObjectName("HistoryForm");
    setWindowTitle("History");
    Build();
    GuardedConnect(&Scan, &THistoryScan::Arrived, this,
                   "Could not show the snapshots:", [this] { ResultsArrived(); });
    // Results can still be waiting when the scan finishes, so they are taken once more before
    // ReadingDone.
    GuardedConnect(&Scan, &THistoryScan::Finished, this, "Could not show the snapshots:", [this] {
        ResultsArrived();
        emit ReadingDone();
    });
}

THistoryForm::~THistoryForm() {
    // Stopping drops the shared state, so a worker still reading has nowhere left to deliver to
    // this window.
    Scan.Stop();
}

void THistoryForm::Build() {
    resize(1000, 640);
    auto* column = new QVBoxLayout(this);
    Heading = new QLabel(this);
    Heading->setObjectName("HistoryHeading");
    column->addWidget(Heading);

    auto* split = new QSplitter(Qt::Horizontal, this);
    Snapshots = new QTreeWidget(split);
    Snapshots->setObjectName("SnapshotList");
    Snapshots->setHeaderLabels({"Date", "Time", "Words", "Changed"});
    Snapshots->setRootIsDecorated(false);
    Snapshots->setUniformRowHeights(true); // thousands of rows
    Snapshots->header()->setStretchLastSection(true);
    auto* right = new QSplitter(Qt::Vertical, split);
    Outline = new QTreeWidget(right);
    Outline->setObjectName("SnapshotOutline");
    Outline->setHeaderHidden(true);
    auto* comparePanel = new QWidget(right);
    auto* compareColumn = new QVBoxLayout(comparePanel);
    compareColumn->setContentsMargins(0, 0, 0, 0);
    Caption = new QLabel(comparePanel);
    Caption->setObjectName("ComparisonCaption");
    Caption->setWordWrap(true);
    Compare = new TComparisonView(comparePanel);
    Compare->setObjectName("Comparison");
    compareColumn->addWidget(Caption);
    compareColumn->addWidget(Compare, 1);
    right->setStretchFactor(1, 2);
    split->setStretchFactor(1, 2);
    column->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    RestoreVersion = new QPushButton("Restore This Version", this);
    RestoreVersion->setObjectName("RestoreVersionButton");
    CopyToUnused = new QPushButton("Copy to Unused Material", this);
    CopyToUnused->setObjectName("CopyToUnusedButton");
    RestoreBook = new QPushButton("Restore Whole Book...", this);
    RestoreBook->setObjectName("RestoreBookButton");
    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseButton");
    buttons->addWidget(RestoreVersion);
    buttons->addWidget(CopyToUnused);
    buttons->addWidget(RestoreBook);
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);

    GuardedConnect(Snapshots, &QTreeWidget::currentItemChanged, this,
                   "Could not open the snapshot:", [this](QTreeWidgetItem* item) {
                       // A null item gives −1, which SelectSnapshot treats as no snapshot chosen.
                       SelectSnapshot(item ? Snapshots->indexOfTopLevelItem(item) : -1);
                   });
    GuardedConnect(Outline, &QTreeWidget::currentItemChanged, this,
                   "Could not compare the item:", [this](QTreeWidgetItem* item) {
                       if (item) ShowItem(item->data(0, IdRole).toString().toStdString());
                   });
    GuardedConnect(RestoreVersion, &QPushButton::clicked, this,
                   "Could not restore the version:", [this] { RestoreVersionClick(); });
    GuardedConnect(CopyToUnused, &QPushButton::clicked, this,
                   "Could not copy the version:", [this] { CopyToUnusedClick(); });
    GuardedConnect(RestoreBook, &QPushButton::clicked, this,
                   "Could not restore the book:", [this] { RestoreBookClick(); });
    GuardedConnect(close, &QPushButton::clicked, this,
                   "Could not close the window:", [this] { this->close(); });
}

// ---- the list -----------------------------------------------------------------------------

void THistoryForm::Execute(const std::string& itemId) {
    // An empty id means the history of the whole book; otherwise the Changed column and the
    // initial selection follow this item.
    ItemId = itemId;
    const TMsNode* item = ItemId.empty() ? nullptr : Host.HistoryBook().FindById(ItemId);
    const QString book = Q(BookNameOf(Host.HistoryBook().Folder()));
    setWindowTitle(item ? "History of " + Q(NodeCaption(item)) : "History of " + book);
    Heading->setText(item ? "The snapshots of \"" + book + "\" holding \"" + Q(PathCaption(item)) + "\":"
                          : "The snapshots of \"" + book + "\":");
    Host.CommitEdits(); // the book compared is the book the writer sees
    // No path to keep, so the first row is chosen.
    Reload({});
    show();
    raise();
    activateWindow();
}

void THistoryForm::BookGone() {
    Scan.Stop();
    ++OpenRequest; // a snapshot still opening is dropped
    ShownRow = -1;
    Shown.reset();
    List.clear();
    Snapshots->clear();
    Outline->clear();
    hide();
}

void THistoryForm::closeEvent(QCloseEvent* event) {
    // Reading thousands of snapshots is for the window: it stops with it.
    Scan.Stop();
    QDialog::closeEvent(event);
}

// The scan is stopped first, so that its results, which are matched to rows by index, cannot land
// in the rebuilt list.
void THistoryForm::Reload(const std::string& keepPath) {
    Scan.Stop();
    const TMsProject& book = Host.HistoryBook();
    const TAppSettings& settings = Host.HistorySettings();
    const std::string base = ProjectBaseName(book.Folder());
    List = ListBookSnapshots(settings.BackupFolderInUse(), base);
    Digests.assign(List.size(), std::nullopt);
    // Counts the cache already holds appear at once; the rest show "…" until the scan reaches
    // them.
    TSnapshotCounts counts(settings.SettingsFolder());
    counts.Load();
    for (TSnapshotEntry& entry : List)
        counts.Fill(entry);

    // Signals are blocked so that clearing and refilling the list does not fire currentItemChanged
    // into SelectSnapshot for every row.
    const QSignalBlocker quiet(Snapshots);
    Snapshots->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(List.size()));
    int keep = -1;
    for (size_t i = 0; i < List.size(); ++i) {
        auto* row = new QTreeWidgetItem({When(i, "yyyy-MM-dd"), When(i, "hh:mm:ss"), {}, {}});
        row->setTextAlignment(colWords, Qt::AlignRight | Qt::AlignVCenter);
        rows.append(row);
        if (List[i].Path == keepPath) keep = static_cast<int>(i);
    }
    Snapshots->addTopLevelItems(rows);
    for (size_t i = 0; i < List.size(); ++i)
        ShowRow(i);
    for (int c = colDate; c <= colWords; ++c)
        Snapshots->resizeColumnToContents(c);

    ShownRow = -1;
    Outline->clear();
    if (List.empty()) {
        Caption->setText("There are no snapshots of this book in \"" + Q(settings.BackupFolderInUse()) +
                         "\" yet. File > Back Up Now makes one.");
        Compare->ShowNote({});
    } else {
        Scan.Start(List, settings.SettingsFolder(), base);
    }
    // The kept row if its path is still listed, else the first row, or −1 for an empty list.
    SelectSnapshot(keep >= 0 ? keep : List.empty() ? -1 : 0);
}

QString THistoryForm::When(size_t index, const char* format) const {
    return SnapshotDateTime(List[index].Time).toString(QString::fromLatin1(format));
}

void THistoryForm::ResultsArrived() {
    for (THistoryScan::TResult& result : Scan.TakeResults()) {
        // A result whose index is past the current list is dropped.
        if (result.Index >= List.size()) continue;
        List[result.Index] = std::move(result.Entry);
        Digests[result.Index] = std::move(result.Digest);
        ShowRow(result.Index);
        ShowChangedColumn(result.Index);
        // Row i is compared with row i+1, the snapshot before it, so each result can complete both
        // its own row and the newer row above. A result for row 5 fills row 5 if row 6 is already
        // read, and row 4 if row 4 is already read.
        if (result.Index > 0) ShowChangedColumn(result.Index - 1);
    }
}

void THistoryForm::ShowRow(size_t index) {
    QTreeWidgetItem* row = Snapshots->topLevelItem(static_cast<int>(index));
    if (!row) return;
    const TSnapshotEntry& entry = List[index];
    // Three states: a count, "damaged" with the reason as its tooltip, or an ellipsis while the
    // count is still being made.
    if (entry.Words) {
        row->setText(colWords, Q(GroupedNumber(*entry.Words)));
        row->setToolTip(colWords, {});
    } else if (entry.Damaged) {
        row->setText(colWords, "damaged");
        row->setToolTip(colWords, Q(entry.Reason));
        row->setForeground(colWords, RemovedColour());
    } else {
        row->setText(colWords, QString::fromUtf8("\u2026")); // being counted
    }
    row->setToolTip(colDate, Q(entry.Path));
}

// What changed since the snapshot before, once both directories are read.
void THistoryForm::ShowChangedColumn(size_t index) {
    QTreeWidgetItem* row = Snapshots->topLevelItem(static_cast<int>(index));
    if (!row || !Digests[index]) return;
    const bool oldest = index + 1 == List.size();
    // The oldest row needs only its own digest; any other row waits until the snapshot before it
    // has also been read.
    if (!oldest && !Digests[index + 1]) return;
    const TSnapshotDigest& here = *Digests[index];
    // For one item: "not in it", "first here", "changed", or blank when its text is the same as in
    // the snapshot before.
    if (!ItemId.empty()) {
        const auto text = here.find(ItemId);
        if (text == here.end())
            row->setText(colChanged, "not in it");
        else if (oldest)
            row->setText(colChanged, "first here");
        else {
            const auto before = Digests[index + 1]->find(ItemId);
            row->setText(colChanged, before == Digests[index + 1]->end() ? "first here"
                                     : before->second != text->second    ? "changed"
                                                                         : QString());
        }
        return;
    }
    if (oldest) return;
    const std::vector<std::string> changed = ChangedTexts(here, *Digests[index + 1]);
    QStringList names;
    // For the whole book, up to NamedChanges (2) items are named: five changed items read "A, B
    // and 3 more". The oldest row has nothing to compare with and stays blank.
    for (size_t i = 0; i < changed.size() && i < NamedChanges; ++i) {
        const TMsNode* node = Host.HistoryBook().FindById(changed[i]);
        // The ids come from the snapshots, so one may no longer be in the book now.
        names << (node ? Q(NodeCaption(node)) : QString("an item since deleted"));
    }
    QString text = names.join(", ");
    if (changed.size() > NamedChanges)
        text += " and " + QString::number(changed.size() - NamedChanges) + " more";
    row->setText(colChanged, text);
}

// ---- one snapshot ------------------------------------------------------------------------

void THistoryForm::SelectSnapshot(int row) {
    // Choosing the row already open does nothing.
    if (row == ShownRow && Shown) return;
    ShownRow = row;
    Outline->clear();
    Selected.clear();
    // The list's selection is set with signals blocked, so the change does not call back into this
    // method.
    if (Snapshots->currentItem() != Snapshots->topLevelItem(row)) {
        const QSignalBlocker quiet(Snapshots);
        Snapshots->setCurrentItem(Snapshots->topLevelItem(row));
    }
    // The number is taken before the range check, so an opening still under way is dropped even
    // when nothing is chosen.
    const int request = ++OpenRequest;
    if (row < 0 || static_cast<size_t>(row) >= List.size()) {
        Shown.reset();
        UpdateButtons();
        return;
    }
    const std::string path = List[static_cast<size_t>(row)].Path;
    if (Shown && Shown->Path() == path) { // held: not read again
        ShowSnapshot();
        return;
    }
    Shown.reset();
    UpdateButtons();
    Caption->setText("Opening the snapshot...");
    Compare->ShowNote({});
    // The completion callback reads the result from this slot, which the worker fills. The
    // QPointer drops the result if the window is gone, and the request check drops it if a later
    // choice has replaced this one.
    auto opened = std::make_shared<std::shared_ptr<TSnapshotBook>>();
    Host.HistoryJobs().Start(
        {"Opening the snapshot...", false, false},
        [path, opened](TJobToken&) { *opened = TSnapshotBook::Open(path); },
        [self = QPointer<THistoryForm>(this), request, opened](std::exception_ptr failure) {
            if (self && request == self->OpenRequest) self->Opened(*opened, failure);
        });
}

void THistoryForm::Opened(std::shared_ptr<TSnapshotBook> book, std::exception_ptr failure) {
    try {
        // On failure, Shown stays reset from SelectSnapshot, so the buttons that need a snapshot
        // stay off.
        RethrowFailure(failure);
    } catch (const std::exception& e) {
        Caption->setText("This snapshot cannot be opened.");
        Compare->ShowNote(Q(e.what()));
        UpdateButtons();
        return;
    }
    Shown = std::move(book);
    ShowSnapshot();
}

void THistoryForm::ShowSnapshot() {
    FillOutline();
    // The item followed, or else the first item whose text differs from the book now.
    std::string select = ItemId;
    // The comparison runs against the book as it is now, with the first item held in both versions
    // whose text differs; items added or removed are not chosen.
    if (select.empty())
        for (const TItemComparison& c : CompareBooks(Shown->Book(), Host.HistoryBook()))
            if (c.Then && c.Now && c.TextChanged) {
                select = c.Now->Id();
                break;
            }
    if (!select.empty()) {
        SelectItem(select);
    } else {
        Selected.clear();
        Caption->setText("Every item's text is as it is now. Choose an item to see it.");
        Compare->ShowNote({});
        UpdateButtons();
    }
}

void THistoryForm::FillOutline() {
    // Signals are blocked so that rebuilding the outline does not fire currentItemChanged into
    // ShowItem.
    const QSignalBlocker quiet(Outline);
    Outline->clear();
    const TMsProject& then = Shown->Book();
    std::map<std::string, TItemChange> changes;
    std::vector<const TMsNode*> added;
    // Changed and removed items are keyed by their id in the snapshot, so they can be marked in
    // its tree. Added items exist only now and are listed apart.
    for (const TItemComparison& c : CompareBooks(then, Host.HistoryBook())) {
        if (c.Change == icAdded)
            added.push_back(c.Now);
        else
            changes[c.Then->Id()] = c.Change;
    }
    const QColor changed = RGBColour(TextColourRGB[4]); // the markup's orange
    // A std::function so the lambda can call itself for each item's children.
    const std::function<void(QTreeWidgetItem*, const TMsNode*)> add = [&](QTreeWidgetItem* parent,
                                                                          const TMsNode* node) {
        auto* item = new QTreeWidgetItem(parent, {Q(NodeCaption(node))});
        item->setData(0, IdRole, Q(node->Id()));
        const auto change = changes.find(node->Id());
        if (change != changes.end() && change->second == icChanged) {
            item->setText(0, item->text(0) + "  (changed since)");
            item->setForeground(0, changed);
        } else if (change != changes.end() && change->second == icRemoved) {
            item->setText(0, item->text(0) + "  (deleted since)");
            item->setForeground(0, RemovedColour());
        }
        for (int i = 0; i < node->GetChildCount(); ++i)
            add(item, node->GetChild(i));
    };
    // Each of the snapshot's three top-level parts becomes a top item, with its whole subtree
    // below it.
    for (const TMsNode* root : {then.Root(), then.Research(), then.Unused()}) {
        auto* top = new QTreeWidgetItem(Outline, {Q(NodeCaption(root))});
        top->setData(0, IdRole, Q(root->Id()));
        for (int i = 0; i < root->GetChildCount(); ++i)
            add(top, root->GetChild(i));
    }
    if (!added.empty()) {
        auto* since = new QTreeWidgetItem(Outline, {"Added since this snapshot"});
        since->setForeground(0, AddedColour());
        for (const TMsNode* node : added) {
            // An added item has no place in the snapshot's tree, so it is named by its path in the
            // book now.
            auto* item = new QTreeWidgetItem(since, {Q(PathCaption(node))});
            item->setData(0, IdRole, Q(node->Id()));
            item->setForeground(0, AddedColour());
        }
    }
    Outline->expandAll();
}

QTreeWidgetItem* THistoryForm::OutlineItemOf(const std::string& id) const {
    // Walks every item in the outline; returns null when the id is not shown.
    for (QTreeWidgetItemIterator it(Outline); *it; ++it)
        if ((*it)->data(0, IdRole).toString().toStdString() == id) return *it;
    return nullptr;
}

void THistoryForm::SelectItem(const std::string& id) {
    QTreeWidgetItem* item = OutlineItemOf(id);
    // Making the item current fires currentItemChanged, which calls ShowItem. When the item is
    // already current no signal would fire, and when it is missing there is nothing to select, so
    // ShowItem is called directly.
    if (item && Outline->currentItem() != item) {
        Outline->setCurrentItem(item); // shows it
        Outline->scrollToItem(item);
        return;
    }
    ShowItem(id);
}

void THistoryForm::ShowItem(const std::string& id) {
    Selected = id;
    const TMsNode* then = Shown ? Shown->Book().FindById(id) : nullptr;
    const TMsNode* now = Host.HistoryBook().FindById(id);
    const QString when = ShownRow >= 0 ? When(static_cast<size_t>(ShownRow), "yyyy-MM-dd hh:mm") : QString();
    // Four cases, by whether the item exists in the snapshot and in the book now: added since,
    // deleted since, in both, or in neither.
    if (!then && now) {
        Caption->setText("\"" + Q(PathCaption(now)) + "\" is not in the snapshot of " + when + ".");
        Compare->ShowNote("It was added to the book later.");
    } else if (then && !now) {
        Caption->setText("\"" + Q(PathCaption(then)) + "\" as it was on " + when +
                         ". It has been deleted since: Copy to Unused Material brings its text back.");
        Compare->ShowText(then->Text());
    } else if (then && now) {
        const TDiffPieces pieces = WordDiff(then->Text(), now->Text());
        if (HasChanges(pieces))
            Caption->setText("\"" + Q(PathCaption(now)) + "\": the snapshot of " + when +
                             " against the book now. Struck through in red: only in the snapshot; in green: "
                             "only in the book now.");
        else
            Caption->setText("\"" + Q(PathCaption(now)) + "\": its text on " + when + " is as it is now.");
        // Set before ShowPieces, because Style takes the view's font as the base of its styling.
        Compare->setFont(Host.EditorFont());
        Compare->ShowPieces(pieces);
    } else {
        Caption->setText("This item is not in the snapshot of " + when + ".");
        Compare->ShowNote({});
    }
    UpdateButtons();
}

void THistoryForm::UpdateButtons() {
    const TMsNode* then = Shown && !Selected.empty() ? Shown->Book().FindById(Selected) : nullptr;
    const TMsNode* now = Selected.empty() ? nullptr : Host.HistoryBook().FindById(Selected);
    // Restoring needs a text on both sides, and the two must differ. Copying needs a non-empty
    // text in the snapshot. Restoring the whole book needs only an open snapshot.
    RestoreVersion->setEnabled(HoldsText(then) && HoldsText(now) && then->Text() != now->Text());
    CopyToUnused->setEnabled(HoldsText(then) && !then->Text().empty());
    RestoreBook->setEnabled(Shown != nullptr);
}

// ---- restoring --------------------------------------------------------------------------

void THistoryForm::RestoreVersionClick() {
    if (!Shown || Selected.empty()) return;
    const TMsNode* then = Shown->Book().FindById(Selected);
    if (!HoldsText(then)) return;
    // Copied now, because Shown and Selected may change before the backup's callback runs.
    const std::string id = Selected, text = then->Text(), path = Shown->Path();
    const QString when = When(static_cast<size_t>(ShownRow), "yyyy-MM-dd hh:mm");
    Host.CommitEdits();
    // The text it replaces goes into a snapshot of its own first. The pruning
    // after it may delete the snapshot looked at: it is held here meanwhile.
    Host.BackUpNow([self = QPointer<THistoryForm>(this), held = Shown, id, text, when, path](bool made) {
        // When the backup was not made, the host has already said why, and nothing is restored.
        if (self && made) self->FinishRestore(id, text, when, path);
    });
}

void THistoryForm::FinishRestore(const std::string& id, const std::string& text, const QString& when,
                                 const std::string& path) {
    TMsNode* now = Host.HistoryBook().FindById(id);
    // The item may have been deleted from the book before the backup finished.
    if (!now) {
        Host.Inform("The item is no longer in the book. Copy to Unused Material brings its text back.");
        return;
    }
    Host.RestoreText(now, text);
    // The snapshot just made joins the list; the one looked at stays chosen while it is there.
    Reload(path);
    // Said once the list's reading has started, so that its words do not cover it.
    Host.ShowStatus("Restored \"" + Q(NodeCaption(now)) + "\" as it was on " + when +
                    ". Edit > Undo takes it back.");
}

void THistoryForm::CopyToUnusedClick() {
    if (!Shown || Selected.empty()) return;
    const TMsNode* then = Shown->Book().FindById(Selected);
    if (!HoldsText(then)) return;
    const std::string title =
        CopyTitle(then->Title(), When(static_cast<size_t>(ShownRow), "yyyy-MM-dd hh:mm").toStdString());
    Host.AddToUnused(title, then->Text());
    Host.ShowStatus("Copied into Unused Material as \"" + Q(title) + "\".");
    const std::string id = Selected;
    // The copy is a new item in the book now, so the outline is rebuilt to show it under "Added
    // since this snapshot", and the same item is chosen again.
    FillOutline();
    SelectItem(id);
}

void THistoryForm::RestoreBookClick() {
    if (!Shown) return;
    const std::string folder = Host.HistoryBook().Folder();
    const std::string parent = folder.substr(0, folder.find_last_of('/'));
    const QString when = When(static_cast<size_t>(ShownRow), "yyyy-MM-dd hh:mm");
    // The new book's name is built from this book's folder name and the snapshot's time, and it
    // goes beside that folder.
    const std::string stem = parent + "/" + BookNameOf(folder) + " restored " +
                             When(static_cast<size_t>(ShownRow), "yyyy-MM-dd hhmmss").toStdString();
    std::string target = stem + ".aqproj";
    // Taken names are skipped by adding a number: when the stem with ".aqproj" exists, the stem
    // followed by " 2.aqproj" is tried next, and so on.
    for (int n = 2; PathExists(target); ++n)
        target = stem + " " + std::to_string(n) + ".aqproj";
    const QString name = Q(ExtractFileName(target));
    if (!Host.AskYesNo("Make a new book of the snapshot of " + when + "?\n\nIt goes beside this book as \"" +
                       name + "\"; this book stays as it is."))
        return;
    // The button stays off while the job runs; UpdateButtons in the callback turns it on again.
    RestoreBook->setEnabled(false);
    Host.HistoryJobs().Start(
        {"Restoring the book...", false, false},
        [held = Shown, target](TJobToken&) { held->RestoreTo(target); },
        [self = QPointer<THistoryForm>(this), target, name](std::exception_ptr failure) {
            if (!self) return;
            self->UpdateButtons();
            try {
                RethrowFailure(failure);
            } catch (const std::exception& e) {
                self->Host.ShowError("Could not restore the book:\n" + Q(e.what()));
                return;
            }
            if (self->Host.AskYesNo("The snapshot is now the book \"" + name +
                                    "\", beside this one.\n\nOpen it now?")) {
                // The window gives up everything tied to this book before the host switches to the
                // other one.
                self->BookGone();
                self->Host.OpenOtherBook(target);
            } else {
                self->Host.ShowStatus("Restored the snapshot as " + Q(target));
            }
        });
}
