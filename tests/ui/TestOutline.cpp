// The Overview tree: rebuilding from the book, remembering what the writer
// collapsed, the same-kind selection rule and the selected nodes' order.
#include "app/OutlineTree.h"
#include "lifecycle/msCaptions.h"
#include "model/msProject.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

using namespace aq;

namespace {

// Story: chapters One (scenes a1, a2) and Two (scene b1), a part; Research
// Notes: a folder holding a note.
struct TBook {
    // Tree order is Part, One (a1, a2), Two (b1) under Story, with Places and Bath under Research
    // Notes.
    TMsProject Project;
    TMsNode* One;
    TMsNode* Two;
    TMsNode* Part;
    TMsNode* A1;
    TMsNode* A2;
    TMsNode* B1;
    TMsNode* Folder;
    TMsNode* Note;
    explicit TBook(const QString& folder) {
        One = Project.AddChapter("One", -1);
        Two = Project.AddChapter("Two", -1);
        // Inserted at index 0, so the part comes before chapter One; this is why it leads the
        // selected-nodes order.
        Part = Project.AddPart("Part One", 0);
        A1 = One->AddScene("a1", -1);
        A2 = One->AddScene("a2", -1);
        B1 = Two->AddScene("b1", -1);
        Folder = Project.AddNoteFolder("Places", -1, nullptr);
        Note = Project.AddNote("Bath", -1, Folder);
        // Saved to a file; the unsaved book in aBookWithoutAFolderShowsNothing gets no tree items
        // at all.
        Project.SaveAs(folder.toStdString());
    }
};

} // namespace

class TestOutline : public QObject {
    Q_OBJECT

    // This run's own folder: two runs of the program side by side must not share books.
    QTemporaryDir Home;
    // Each test gets its own book name inside this run's temporary folder.
    QString Scratch(const char* name) { return Home.filePath(QString("aq-outline-") + name + ".aqproj"); }

    static void Click(TOutlineTree& tree, TMsNode* node, Qt::KeyboardModifiers modifiers = {}) {
        QTreeWidgetItem* item = tree.TreeNodeOf(node);
        QVERIFY(item);
        // Scrolled into view first so the item's rectangle lies in the viewport when its centre is
        // clicked.
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, modifiers, tree.visualItemRect(item).center());
    }

    static std::vector<TMsNode*> Selected(const TOutlineTree& tree) { return tree.GetSelectedNodes(); }

private slots:
    // Stops the run early if the temporary folder could not be made.
    void initTestCase() { QVERIFY(Home.isValid()); }

    void rebuildKeepsWhatTheWriterCollapsed() {
        TBook book(Scratch("rebuild"));
        TOutlineTree tree;
        // The second argument is the node to select after the rebuild.
        tree.Rebuild(book.Project, book.A1);
        QCOMPARE(tree.topLevelItemCount(), 3);
        QCOMPARE(tree.topLevelItem(0)->text(0), QString("Story"));
        QCOMPARE(tree.SelectedNode(), book.A1);
        QVERIFY(tree.TreeNodeOf(book.Two)->isExpanded());

        // Collapsed by hand before a rebuild; the rebuild must keep it collapsed while adding the
        // new chapter and showing the new title.
        tree.TreeNodeOf(book.One)->setExpanded(false);
        book.B1->SetTitle("b1 renamed");
        TMsNode* added = book.Project.AddChapter("Three", -1);
        added->AddScene("c1", -1);
        tree.Rebuild(book.Project, book.B1);
        QVERIFY(!tree.TreeNodeOf(book.One)->isExpanded());
        QVERIFY(tree.TreeNodeOf(book.Two)->isExpanded());
        QVERIFY(tree.TreeNodeOf(added)->isExpanded()); // a new item with children shows them
        QCOMPARE(tree.TreeNodeOf(book.B1)->text(0), QString("b1 renamed"));
        QCOMPARE(tree.SelectedNode(), book.B1);
    }

    void aBookWithoutAFolderShowsNothing() {
        TMsProject unsaved;
        unsaved.AddChapter("One", -1);
        TOutlineTree tree;
        tree.Rebuild(unsaved, nullptr);
        QCOMPARE(tree.topLevelItemCount(), 0);
        QCOMPARE(tree.SelectedNode(), nullptr);
    }

    void theItemClickedLastDecidesTheKind() {
        TBook book(Scratch("select"));
        TOutlineTree tree;
        // Sized and shown so items have on-screen rectangles for real mouse clicks.
        tree.resize(300, 600);
        tree.show();
        tree.Rebuild(book.Project, book.One);

        // A scene added to a selected chapter: the scene's group wins, the chapter goes.
        Click(tree, book.A2, Qt::ControlModifier);
        QCOMPARE(Selected(tree), (std::vector<TMsNode*>{book.A2}));
        QCOMPARE(tree.SelectedNode(), book.A2);

        // Another scene and a note join it: one group.
        Click(tree, book.B1, Qt::ControlModifier);
        Click(tree, book.Note, Qt::ControlModifier);
        QCOMPARE(Selected(tree), (std::vector<TMsNode*>{book.A2, book.B1, book.Note}));

        // A root clicked with others selected stands alone.
        Click(tree, book.Project.Root(), Qt::ControlModifier);
        QCOMPARE(Selected(tree), (std::vector<TMsNode*>{book.Project.Root()}));

        // Shift-click from a chapter down to a scene: only scenes remain.
        Click(tree, book.One);
        // The Shift range runs One, a1, a2, Two, b1; because b1 is a scene, only the three scenes
        // are kept.
        Click(tree, book.B1, Qt::ShiftModifier);
        QCOMPARE(Selected(tree), (std::vector<TMsNode*>{book.A1, book.A2, book.B1}));
    }

    void selectedNodesComeInTreeOrderWithoutDescendants() {
        TBook book(Scratch("order"));
        TOutlineTree tree;
        tree.Rebuild(book.Project, book.B1);
        // With Selecting set, the selection changes below are not filtered by kind, so a part and
        // scenes can be selected together.
        tree.Selecting = true; // set by code, as a command does
        tree.TreeNodeOf(book.A1)->setSelected(true);
        tree.TreeNodeOf(book.Part)->setSelected(true);
        tree.Selecting = false;
        QCOMPARE(Selected(tree), (std::vector<TMsNode*>{book.Part, book.A1, book.B1}));

        tree.Rebuild(book.Project, book.One);
        // a2 lies under One, so only One is returned.
        tree.SelectNodes({book.One, book.A2});
        QCOMPARE(Selected(tree), (std::vector<TMsNode*>{book.One}));
    }

    void collapseAllLeavesTheRootsOpen() {
        TBook book(Scratch("collapse"));
        TOutlineTree tree;
        tree.Rebuild(book.Project, book.A1);
        tree.CollapseAllItems();
        // Every top-level root stays expanded after Collapse All; only the items beneath them
        // close.
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            QVERIFY(tree.topLevelItem(i)->isExpanded());
        QVERIFY(!tree.TreeNodeOf(book.One)->isExpanded());
        QVERIFY(!tree.TreeNodeOf(book.Folder)->isExpanded());
        tree.ExpandAllItems();
        QVERIFY(tree.TreeNodeOf(book.Folder)->isExpanded());
    }

    void kindWordsGroupsAndIcons() {
        TBook book(Scratch("items"));
        const struct {
            std::vector<TMsNode*> Nodes;
            const char* Word;
        } words[] = {
            {{book.One, book.Two}, "chapters"},
            {{book.Part}, "parts"},
            {{book.One, book.Part}, "chapters and parts"},
            {{}, "chapters and parts"},
            {{book.A1, book.B1}, "scenes"},
            {{book.Note}, "notes"},
            {{book.Folder}, "folders"},
            {{book.A1, book.Note}, "items"},
        };
        for (const auto& w : words)
            QCOMPARE(QString::fromStdString(KindsName(w.Nodes)), QString(w.Word));

        QVERIFY(IsFixed(book.Project, book.Project.Root()));
        QVERIFY(IsFixed(book.Project, book.Project.Research()));
        QVERIFY(IsFixed(book.Project, book.Project.Unused()));
        QVERIFY(!IsFixed(book.Project, book.Folder));
        QVERIFY(!IsFixed(book.Project, nullptr));
        // Parts group with chapters and notes with scenes, which is why a note joined the scenes
        // in the click test; Unused has group 0.
        QCOMPARE(SelectionGroup(book.Part), SelectionGroup(book.One));
        QCOMPARE(SelectionGroup(book.Note), SelectionGroup(book.A1));
        QCOMPARE(SelectionGroup(book.Project.Unused()), 0);
        QCOMPARE(IconFor(book.Project.Root()), 5);
        QCOMPARE(IconFor(book.Part), 7);
        // The same "  /  " path form used by the scene pane's caption for a note.
        QCOMPARE(PathCaption(book.Note), std::string("Research Notes  /  Places  /  Bath"));
    }
};

// Creates the application and runs every private slot in order.
QTEST_MAIN(TestOutline)
#include "TestOutline.moc"
