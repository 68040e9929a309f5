// The History window as a writer uses it: the snapshots listed at once and
// filled in as they are read, a scene compared with an earlier version and a
// lost paragraph brought back as one undo step after a fresh snapshot, a
// deleted scene copied into Unused Material, a whole book restored beside the
// open one, and a damaged snapshot shown for what it is.
#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/Actions.h"
#include "app/HistoryCommands.h"
#include "backup/msBackup.h"
#include "history/ComparisonView.h"
#include "history/HistoryUnit.h"
#include "history/msSnapshotBook.h"
#include "model/msPaths.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

using namespace aq;

namespace fs = std::filesystem;

namespace {

// The scene text each fixture book starts with. Its middle line is the one CutSecondParagraph
// deletes and the restores bring back.
const std::string Story =
    "The first paragraph stays.\nThe second paragraph is cut by mistake.\nThe third stays too.";
// Story without its second line and that line's newline. This is what the scene must hold after
// the cut.
const std::string Cut = "The first paragraph stays.\nThe third stays too.";

// Opens a book of its own in a window and offers the steps the tests repeat. Each test builds one
// with its own name, so books and snapshots stay apart although every fixture shares the test
// class's scratch home.
struct TFixture {
    TWindowFixture W;
    std::string Path;
    TMainForm* Form = nullptr;

    // The first scene gets Story and a second scene is added to the first chapter, so every
    // snapshot holds two scenes. keep goes into the settings before the book opens; the pruning
    // test passes 2.
    TFixture(const TScratchHome& home, const QString& name, int keep = 20) : W(home) {
        W.Settings().Keep = keep;
        Path = W.MakeBook(name + ".aqproj", [](TMsProject& p) {
            p.GetChapter(0)->GetChild(0)->SetText(Story);
            p.GetChapter(0)->AddScene("Scene 2", -1)->SetText("A scene that will be deleted.");
        });
        Form = &W.Open(Path);
        Form->show();
    }
    TMsNode* Scene(const QString& title) { return NodeTitled(Form->Project(), title); }
    // Reaches the history window through the main form whether or not it has been shown yet.
    THistoryForm& History() { return Form->History().Form(); }
    std::string Backups() { return W.Settings().BackupFolderInUse(); }
    // Snapshots the book's folder into the backup folder in use, stamped at ten on the given day.
    // Each call therefore gets its own name, and the day can be matched in rows, captions and
    // titles. Returns the snapshot's path.
    std::string SnapshotAt(int day) {
        return CreateSnapshot(Path, Backups(), MakeSnapshotTime(2026, 4, day, 10, 0, 0));
    }
    // Settle lets the outline's selection change reach the panes before the caller goes on.
    void Select(TMsNode* node) {
        Form->Tree().setCurrentItem(Form->Tree().TreeNodeOf(node));
        Settle();
    }
    // The writer's own deletion, in the editor.
    void CutSecondParagraph() {
        Select(Scene("Scene 1"));
        TManuscriptMemo& memo = Form->SceneMemo();
        // from is 27, the length of the first line with its newline. The selection is 40
        // characters, the second line with its newline, so Delete leaves exactly Cut.
        const int from = static_cast<int>(std::string("The first paragraph stays.\n").size());
        memo.setFocus();
        memo.SetSelection(from,
                          static_cast<int>(std::string("The second paragraph is cut by mistake.\n").size()));
        QTest::keyClick(&memo, Qt::Key_Delete);
        // Commits the memo into the node, because the node's text is what the compare and later
        // snapshots read.
        Form->Panes().CommitEdits();
        QCOMPARE(Scene("Scene 1")->Text(), Cut);
    }
    // The snapshots read and the one chosen opened, or whatever job the window started done.
    void WaitForReading() {
        // Reading and opening run as jobs, so both the workers and their continuations on the
        // interface thread must finish before the list or the comparison is checked.
        WaitForJobs(*Form);
        Settle();
        QVERIFY(!History().Reading());
    }
    // Columns as the tests read them: 0 date, 1 time, 2 the word count or "damaged", 3 a note on
    // the item.
    QString Cell(int row, int column) { return History().SnapshotList()->topLevelItem(row)->text(column); }
};

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void ALostParagraphIsFoundAndBroughtBack();
    void TheSnapshotLookedAtSurvivesThePruningOfARestore();
    void ADeletedSceneCanOnlyBeCopiedToUnusedMaterial();
    void TheBookMarksWhatChangedSinceASnapshot();
    void AWholeBookIsRestoredBesideTheOpenOne();
    void ManySnapshotsListAtOnceAndDamagedOnesSayWhy();
    void TheMenusOfferTheHistory();

private:
    // One scratch home for the whole class; books get distinct names so they sit side by side in
    // it.
    TScratchHome Home;
};

void TestHistory::ALostParagraphIsFoundAndBroughtBack() {
    TFixture f(Home, "Found");
    f.SnapshotAt(1);
    f.CutSecondParagraph();

    f.Select(f.Scene("Scene 1"));
    f.Form->Actions()[TActionId::ItemHistoryItem]->trigger();
    THistoryForm& h = f.History();
    QVERIFY(h.isVisible());
    QCOMPARE(h.windowTitle(), QString("History of Scene 1"));
    // Title and visibility are checked while the rows may still be read; from here on the rows are
    // complete.
    f.WaitForReading();
    QCOMPARE(h.SnapshotList()->topLevelItemCount(), 1);
    QCOMPARE(f.Cell(0, 0), QString("2026-04-01"));
    QCOMPARE(f.Cell(0, 1), QString("10:00:00"));
    QCOMPARE(f.Cell(0, 2), QString("21")); // 15 + 6 words of the two scenes
    QCOMPARE(f.Cell(0, 3), QString("first here"));

    // The paragraph is there, struck through as only in the snapshot.
    const QString shown = h.Comparison()->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    QCOMPARE(shown, QString::fromStdString(Story));
    // A single mark, for the removed line only; the first and third lines are unchanged and get
    // none.
    QCOMPARE(h.Comparison()->Marks().size(), size_t(1));
    const TChangeMark mark = h.Comparison()->Marks().front();
    QVERIFY(!mark.Added);
    QCOMPARE(shown.mid(mark.Start, mark.Len), QString("The second paragraph is cut by mistake.\n"));
    // Four characters into the mark lies inside the removed words, away from its edges, so the
    // format read is the mark's own.
    const QTextCharFormat struck = EffectiveFormatAt(h.Comparison()->document(), mark.Start + 4);
    QVERIFY(struck.fontStrikeOut());
    QCOMPARE(struck.foreground().color(), RemovedColour());
    QVERIFY(h.RestoreVersionButton()->isEnabled());

    QTest::mouseClick(h.RestoreVersionButton(), Qt::LeftButton);
    // The restore runs as a job too, so the test waits for it before reading the scene.
    f.WaitForReading();
    QCOMPARE(f.Scene("Scene 1")->Text(), Story);
    QCOMPARE(f.Form->SceneMemo().Text(), Story);
    // Restoring a single item asks no question.
    QVERIFY(f.W.Prompter.Seen.isEmpty());
    QVERIFY(f.Form->Status().Text(1).startsWith("Restored \"Scene 1\" as it was on 2026-04-01 10:00."));
    // The text it replaced is in a snapshot of its own, now in the list.
    const std::vector<std::string> snapshots = ListSnapshots(f.Backups(), "Found");
    QCOMPARE(snapshots.size(), size_t(2));
    QCOMPARE(TSnapshotBook::Open(snapshots.front())->Book().FindById(f.Scene("Scene 1")->Id())->Text(), Cut);
    QCOMPARE(h.SnapshotList()->topLevelItemCount(), 2);
    // The window keeps the snapshot that was open rather than switching to the new one.
    QCOMPARE(h.OpenSnapshot()->Path(), snapshots.back());
    QVERIFY(!h.RestoreVersionButton()->isEnabled()); // the same text now

    // One step of the editor's history.
    f.Form->SceneMemo().Undo();
    f.Form->Panes().CommitEdits();
    QCOMPARE(f.Scene("Scene 1")->Text(), Cut);
    h.close();
}

void TestHistory::TheSnapshotLookedAtSurvivesThePruningOfARestore() {
    // Keep 2: the fresh snapshot before the restore prunes the oldest, the one looked at.
    TFixture f(Home, "Pruned", 2);
    // The path is kept to check later that pruning removed it.
    const std::string oldest = f.SnapshotAt(1);
    f.CutSecondParagraph();
    // Written to the folder first, so the second snapshot, taken from Path, holds the cut text and
    // differs from the first.
    f.Form->Books().Lifecycle().SaveNow();
    f.SnapshotAt(2);
    // Opens the whole book's history with no item chosen.
    f.Form->History().HistoryItemClick();
    THistoryForm& h = f.History();
    f.WaitForReading();
    // Row 1 is the older snapshot, since the list is newest first.
    h.SelectSnapshot(1);
    f.WaitForReading();
    QCOMPARE(h.OpenSnapshot()->Path(), oldest);
    // Chooses Scene 1 in the snapshot's outline by its id.
    h.SelectItem(f.Scene("Scene 1")->Id());
    h.RestoreVersionClick();
    f.WaitForReading();
    // Pruning removed the very file the window had open, and the text still came back.
    QVERIFY(!fs::exists(oldest));
    QCOMPARE(f.Scene("Scene 1")->Text(), Story);
    h.close();
}

void TestHistory::ADeletedSceneCanOnlyBeCopiedToUnusedMaterial() {
    TFixture f(Home, "Deleted");
    f.SnapshotAt(3);
    const std::string id = f.Scene("Scene 2")->Id();
    // The scene leaves the project and the outline is rebuilt. The book no longer has the id,
    // while the snapshot still does.
    f.Form->Project().DeleteNode(f.Scene("Scene 2"));
    f.Form->Outline().RebuildTree(f.Scene("Scene 1"));

    f.Form->History().HistoryItemClick();
    THistoryForm& h = f.History();
    f.WaitForReading();
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(h.SnapshotOutline()); *it; ++it)
        if ((*it)->text(0) == "Scene 2  (deleted since)") item = *it;
    QVERIFY(item);
    h.SnapshotOutline()->setCurrentItem(item);
    Settle();
    QCOMPARE(h.Comparison()->document()->toRawText(), QString("A scene that will be deleted."));
    // Restoring in place needs the item in the book, so only the copy is offered.
    QVERIFY(!h.RestoreVersionButton()->isEnabled());
    QVERIFY(h.CopyToUnusedButton()->isEnabled());

    QTest::mouseClick(h.CopyToUnusedButton(), Qt::LeftButton);
    Settle();
    TMsNode* unused = f.Form->Project().Unused();
    QCOMPARE(unused->GetChildCount(), 1);
    // The copy's title carries the snapshot's time, telling copies from different snapshots apart.
    QCOMPARE(unused->GetChild(0)->Title(), std::string("Scene 2 (2026-04-03 10:00)"));
    QCOMPARE(unused->GetChild(0)->Text(), std::string("A scene that will be deleted."));
    // The copy gets a new id, not the deleted scene's.
    QVERIFY(unused->GetChild(0)->Id() != id);
    QCOMPARE(f.Form->Tree().SelectedNode(), unused->GetChild(0));
    h.close();
}

void TestHistory::TheBookMarksWhatChangedSinceASnapshot() {
    TFixture f(Home, "Marked");
    f.SnapshotAt(4);
    // Three kinds of change after the snapshot: a rename, a rewritten text and a new chapter.
    f.Scene("Scene 2")->SetTitle("Renamed");
    f.Scene("Scene 1")->SetText("Rewritten.");
    f.Form->Project().AddChapter("Chapter 2", -1);
    f.Form->Outline().RebuildTree(f.Scene("Scene 1"));
    f.Form->History().HistoryItemClick();
    THistoryForm& h = f.History();
    f.WaitForReading();
    QStringList captions;
    for (QTreeWidgetItemIterator it(h.SnapshotOutline()); *it; ++it)
        captions << (*it)->text(0);
    // The outline keeps the snapshot's titles. Scene 2 appears under its old name, marked changed
    // by the rename, and unchanged items carry no note. The new chapter comes after the book's own
    // folders, under its own heading.
    QCOMPARE(captions,
             (QStringList{"Story", "Chapter 1", "Scene 1  (changed since)", "Scene 2  (changed since)",
                          "Research Notes", "Unused Material", "Added since this snapshot", "Chapter 2"}));
    // The first item whose text differs is shown at once.
    QVERIFY(h.ComparisonCaption()->text().startsWith(
        "\"Chapter 1  /  Scene 1\": the snapshot of 2026-04-04 10:00"));
    h.close();
}

void TestHistory::AWholeBookIsRestoredBesideTheOpenOne() {
    TFixture f(Home, "Whole");
    f.SnapshotAt(5);
    f.CutSecondParagraph();
    f.Form->History().HistoryItemClick();
    THistoryForm& h = f.History();
    f.WaitForReading();

    // The name is the book's base name, "restored" and the snapshot's time.
    const std::string target = (Home / "Whole restored 2026-04-05 100000.aqproj");
    f.W.Prompter.Answers = {true, false}; // make it; do not open it
    QTest::mouseClick(h.RestoreBookButton(), Qt::LeftButton);
    f.WaitForReading();
    QCOMPARE(f.W.Prompter.Seen.value(0),
             QString("YesNo: Make a new book of the snapshot of 2026-04-05 10:00?\n\n"
                     "It goes beside this book as \"Whole restored 2026-04-05 "
                     "100000.aqproj\"; this book stays as it is."));
    // The restored book is a folder beside the open one.
    QVERIFY(fs::is_directory(target));
    TMsProject restored;
    restored.LoadFromFolder(target);
    QCOMPARE(NodeTitled(restored, "Scene 1")->Text(), Story);
    QCOMPARE(f.Scene("Scene 1")->Text(), Cut); // the open book as it was

    // Again: never over the first, and opened this time.
    f.W.Prompter.Answers = {true, true};
    QTest::mouseClick(h.RestoreBookButton(), Qt::LeftButton);
    WaitForJobs(*f.Form);
    Settle();
    // The first name is taken, so " 2" is appended.
    const std::string second = Home / "Whole restored 2026-04-05 100000 2.aqproj";
    QCOMPARE(f.Form->Project().Folder(), second);
    // Opening the other book closes the history window.
    QVERIFY(!h.isVisible());
    QCOMPARE(NodeTitled(f.Form->Project(), "Scene 1")->Text(), Story);
}

void TestHistory::ManySnapshotsListAtOnceAndDamagedOnesSayWhy() {
    TFixture f(Home, "Many");
    const std::string one = f.SnapshotAt(6);
    // Each name takes its day from i%28 plus one and its month from i/28 wrapping at twelve. Its
    // hour is i/28/12, which is zero for every i here. All 300 names therefore differ, and all
    // sort before the day-6 snapshot.
    for (int i = 0; i < 300; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/Many 2025-%02d-%02d %02d0000.zip", 1 + i / 28 % 12, 1 + i % 28,
                      i / 28 / 12);
        fs::copy_file(one, f.Backups() + name);
    }
    // Named newest of all, so it lands in row 0.
    const std::string damaged = f.Backups() + "/Many 2026-04-07 100000.zip";
    // Only the first 200 bytes, making a truncated archive.
    WriteAll(damaged, ReadAll(one).substr(0, 200));

    // 302 rows: the 300 copies, the original and the damaged one. All of them must be listed at
    // once.
    f.Form->History().HistoryItemClick();
    THistoryForm& h = f.History();
    // Every row is there before any snapshot has been read.
    QCOMPARE(h.SnapshotList()->topLevelItemCount(), 302);
    f.WaitForReading();
    QCOMPARE(f.Cell(0, 2), QString("damaged"));
    QVERIFY(h.SnapshotList()->topLevelItem(0)->toolTip(2).startsWith("it is not a readable zip archive"));
    // Every copy is the same snapshot, so each row reads 21.
    for (int row = 1; row < 302; ++row)
        QCOMPARE(f.Cell(row, 2), QString("21"));
    QVERIFY(!h.OpenSnapshot()); // the damaged one, newest, is chosen: never opened half
    QVERIFY(h.ComparisonCaption()->text() == "This snapshot cannot be opened.");
    QVERIFY(!h.RestoreBookButton()->isEnabled() && !h.CopyToUnusedButton()->isEnabled() &&
            !h.RestoreVersionButton()->isEnabled());
    // The counts are kept: the next time they come from the cache.
    TSnapshotCounts counts(f.W.Settings().SettingsFolder());
    counts.Load();
    // entries[1] is an intact copy, because row 0 is the damaged one.
    std::vector<TSnapshotEntry> entries = ListBookSnapshots(f.Backups(), "Many");
    QVERIFY(counts.Fill(entries[1]) && entries[1].Words == 21);
    h.close();
}

void TestHistory::TheMenusOfferTheHistory() {
    TFixture f(Home, "Menus");
    QCOMPARE(f.Form->Actions()[TActionId::HistoryItem]->text(), QString("History..."));
    QMenu* popup = f.Form->Tree().findChild<QMenu*>("TreePopup");
    QVERIFY(popup && popup->actions().contains(f.Form->Actions()[TActionId::ItemHistoryItem]));
    QCOMPARE(f.Form->Actions()[TActionId::ItemHistoryItem]->text(), QString("History of This Item..."));
    // The story root has no history of its own.
    f.Select(f.Form->Project().Root());
    f.Form->Actions()[TActionId::ItemHistoryItem]->trigger();
    // Choosing the root gives a message instead of a window.
    QCOMPARE(f.W.Prompter.Last(), QString("Info: Choose an item in the outline first, then its history."));
    QVERIFY(!f.History().isVisible());
}

QTEST_MAIN(TestHistory)
#include "TestHistory.moc"
