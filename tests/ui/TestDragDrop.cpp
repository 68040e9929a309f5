// Dragging items in the outline, driven by the drag events a real drag sends
// to the tree's viewport with the tree's own mime data: what the tree and the
// status bar show while hovering, what a drop does to the book, what is
// selected afterwards, and that the book saves and reads back in its new order.
#include "WindowFixture.h"
#include "base/UiHelpers.h"
#include "lifecycle/msCaptions.h"
#include "lifecycle/msDropPlan.h"
#include "model/msText.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <memory>

using namespace aq;

namespace {

// Story: chapter One (scenes a, b, c), an empty chapter, chapter Two (scene x)
// and Part One. Research Notes: folder Places (note Bath, folder Inner (note
// Deep)), note Loose. Unused Material: scene u.
struct TFixture {
    TWindowFixture W;
    TMainForm* Form = nullptr;
    TOutlineTree* Tree = nullptr;

    explicit TFixture(const TScratchHome& home) : W(home) {
        const std::string path = W.MakeBook("Drag-" + QString::number(++Made) + ".aqproj", [](TMsProject& p) {
            p.Clear();
            TMsNode* one = p.AddChapter("One", -1);
            for (const char* title : {"a", "b", "c"}) {
                TMsNode* scene = one->AddScene(title, -1);
                scene->SetText(std::string("<- text of ") + title);
                scene->SetNotes(std::string("notes of ") + title);
            }
            p.AddChapter("Empty", -1);
            p.AddChapter("Two", -1)->AddScene("x", -1);
            p.AddPart("Part One", -1);
            TMsNode* places = p.AddNoteFolder("Places", -1, nullptr);
            p.AddNote("Bath", -1, places)->SetText("spa town");
            p.AddNote("Deep", -1, p.AddNoteFolder("Inner", -1, places));
            p.AddNote("Loose", -1, nullptr)->SetNotes("loose notes");
            p.Unused()->AddScene("u", -1);
        });
        Form = &W.Open(path);
        Tree = &Form->Tree();
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form));
    }
    static inline int Made = 0;

    TMsProject& Book() { return Form->Project(); }

    TMsNode* N(const QString& title) { return NodeTitled(Book(), title); }
    QTreeWidgetItem* Item(const QString& title) { return Tree->TreeNodeOf(N(title)); }

    // Selects the items titled so as clicks would: the first one current.
    void Select(const QStringList& titles) {
        Tree->clearSelection();
        Tree->setCurrentItem(Item(titles.front()));
        for (const QString& title : titles.mid(1))
            Item(title)->setSelected(true);
    }

    // A point on the row of the item titled so: in its top or bottom quarter,
    // or in the upper or lower half between them.
    QPoint At(const QString& title, TRowSpot spot) {
        QTreeWidgetItem* item = Item(title);
        Tree->scrollToItem(item);
        const QRect row = Tree->visualItemRect(item);
        const int eighths[] = {1, 3, 5, 7};
        return {row.left() + 4, row.top() + row.height() * eighths[spot] / 8};
    }

    // What the tree itself puts into a drag of its selection.
    std::unique_ptr<QMimeData> DragData(TOutlineTree* tree = nullptr) {
        tree = tree ? tree : Tree;
        return std::unique_ptr<QMimeData>(tree->model()->mimeData(tree->selectionModel()->selectedIndexes()));
    }

    // The drag entering the viewport and moving to `at`; whether the move was accepted.
    bool Hover(const QPoint& at, const QMimeData* data) {
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree->viewport(), &move);
        return move.isAccepted();
    }
    void Drop(const QPoint& at, const QMimeData* data) {
        QDropEvent drop(at, Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree->viewport(), &drop);
    }

    QString Status() { return Form->Status().Text(1); }
    QString Caption(const QTreeWidgetItem* item) { return item ? item->text(0) : QString(); }

    QStringList SelectedTitles() {
        QStringList titles;
        for (const TMsNode* n : Tree->GetSelectedNodes())
            titles << Q(NodeCaption(n));
        return titles;
    }

    // Every tree row stands for the node at the same place in the book, and
    // every node has its row: the tree was rebuilt from the model, no row was
    // moved or removed by the tree itself.
    bool TreeIsTheBook() {
        std::function<bool(QTreeWidgetItem*, const TMsNode*)> same = [&](QTreeWidgetItem* item,
                                                                         const TMsNode* n) {
            if (!item || Tree->NodeOf(item) != n || item->text(0) != Q(NodeCaption(n)) ||
                item->childCount() != n->GetChildCount())
                return false;
            for (int i = 0; i < n->GetChildCount(); ++i)
                if (!same(item->child(i), n->GetChild(i))) return false;
            return true;
        };
        return Tree->topLevelItemCount() == 3 && same(Tree->topLevelItem(0), Book().Root()) &&
               same(Tree->topLevelItem(1), Book().Research()) && same(Tree->topLevelItem(2), Book().Unused());
    }

    // The book as one line: titles with their kinds, children in braces.
    static QString Shape(const TMsProject& book) {
        std::function<QString(const TMsNode*)> shape = [&](const TMsNode* n) {
            QString text = Q(NodeCaption(n));
            if (n->Parent()) text += ":" + Q(KindWord(n->Kind()));
            if (n->GetChildCount() == 0) return text;
            QStringList children;
            for (int i = 0; i < n->GetChildCount(); ++i)
                children << shape(n->GetChild(i));
            return text + "{" + children.join(" ") + "}";
        };
        return shape(book.Root()) + " | " + shape(book.Research()) + " | " + shape(book.Unused());
    }
    QString Shape() { return Shape(Book()); }

    // Saves as the window does and reads the folder back into a second book.
    QString SavedShape() {
        if (!Form->Books().Lifecycle().SaveNow()) return "not saved";
        TMsProject read;
        read.LoadFromFolder(Book().Folder());
        return Shape(read);
    }
};

const QString Start = "Story{One:chapter{a:scene b:scene c:scene} Empty:chapter Two:chapter{x:scene} "
                      "Part One:part} | Research Notes{Places:folder{Bath:note Inner:folder{Deep:note}} "
                      "Loose:note} | Unused Material{u:scene}";

} // namespace

class TestDragDrop : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
    void theFeedbackPromisesWhatTheDropDoes() {
        using M = TOutlineTree::TMarkType;
        struct TCase {
            QStringList Dragged; // the first is clicked first
            QString Over;
            TRowSpot Spot;
            QString Says; // the status while hovering
            QString Mark; // the row the insert mark is drawn against; empty when refused
            M MarkType;
            QString Target; // the highlighted row
            QString After;  // the book afterwards; empty when nothing moves
            QString Done;   // the status after the drop
            QStringList Selected = {};
        };
        const TCase cases[] = {
            {{"a"},
             "x",
             rsUpperHalf,
             "Move \"a\" before \"x\"",
             "x",
             M::mtPrevSibling,
             "",
             "Story{One:chapter{b:scene c:scene} Empty:chapter Two:chapter{a:scene x:scene} Part One:part} | "
             "Research Notes{Places:folder{Bath:note Inner:folder{Deep:note}} Loose:note} | Unused "
             "Material{u:scene}",
             "Moved \"a\"",
             {"a"}},
            {{"a"},
             "b",
             rsLowerHalf,
             "Move \"a\" after \"b\"",
             "b",
             M::mtNextSibling,
             "",
             "Story{One:chapter{b:scene a:scene c:scene} Empty:chapter Two:chapter{x:scene} Part One:part} | "
             "Research Notes{Places:folder{Bath:note Inner:folder{Deep:note}} Loose:note} | Unused "
             "Material{u:scene}",
             "Moved \"a\"",
             {"a"}},
            {{"a"},
             "One",
             rsUpperHalf,
             "Move \"a\" to the end of \"One\"",
             "c",
             M::mtNextSibling,
             "One",
             "Story{One:chapter{b:scene c:scene a:scene} Empty:chapter Two:chapter{x:scene} Part One:part} | "
             "Research Notes{Places:folder{Bath:note Inner:folder{Deep:note}} Loose:note} | Unused "
             "Material{u:scene}",
             "Moved \"a\"",
             {"a"}},
            {{"Loose"},
             "Empty",
             rsLowerHalf,
             "Move \"Loose\" to the end of \"Empty\" (it becomes a scene)",
             "Empty",
             M::mtFirstChild,
             "Empty",
             "Story{One:chapter{a:scene b:scene c:scene} Empty:chapter{Loose:scene} Two:chapter{x:scene} "
             "Part One:part} | Research Notes{Places:folder{Bath:note Inner:folder{Deep:note}}} | "
             "Unused Material{u:scene}",
             "Moved \"Loose\"",
             {"Loose"}},
            {{"b"},
             "Places",
             rsLowerHalf,
             "Move \"b\" to the end of \"Places\" (it becomes a note)",
             "Deep",
             M::mtNextSibling,
             "Places",
             "Story{One:chapter{a:scene c:scene} Empty:chapter Two:chapter{x:scene} Part One:part} | "
             "Research Notes{Places:folder{Bath:note Inner:folder{Deep:note} b:note} Loose:note} | "
             "Unused Material{u:scene}",
             "Moved \"b\"",
             {"b"}},
            {{"b"},
             "Places",
             rsTopQuarter,
             "Move \"b\" before \"Places\" (it becomes a note)",
             "Places",
             M::mtPrevSibling,
             "",
             "Story{One:chapter{a:scene c:scene} Empty:chapter Two:chapter{x:scene} Part One:part} | "
             "Research Notes{b:note Places:folder{Bath:note Inner:folder{Deep:note}} Loose:note} | "
             "Unused Material{u:scene}",
             "Moved \"b\"",
             {"b"}},
            {{"Part One"},
             "Empty",
             rsUpperHalf,
             "Move \"Part One\" before \"Empty\"",
             "Empty",
             M::mtPrevSibling,
             "",
             "Story{One:chapter{a:scene b:scene c:scene} Part One:part Empty:chapter Two:chapter{x:scene}} | "
             "Research Notes{Places:folder{Bath:note Inner:folder{Deep:note}} Loose:note} | Unused "
             "Material{u:scene}",
             "Moved \"Part One\"",
             {"Part One"}},
            // several: in tree order whatever the clicks, together, kind changes told
            {{"x", "c", "a"},
             "Empty",
             rsUpperHalf,
             "Move 3 scenes to the end of \"Empty\"",
             "Empty",
             M::mtFirstChild,
             "Empty",
             "Story{One:chapter{b:scene} Empty:chapter{a:scene c:scene x:scene} Two:chapter Part One:part} | "
             "Research Notes{Places:folder{Bath:note Inner:folder{Deep:note}} Loose:note} | Unused "
             "Material{u:scene}",
             "Moved 3 scenes",
             {"a", "c", "x"}},
            {{"Loose", "Bath"},
             "Two",
             rsLowerHalf,
             "Move 2 notes to the end of \"Two\" (they become scenes)",
             "x",
             M::mtNextSibling,
             "Two",
             "Story{One:chapter{a:scene b:scene c:scene} Empty:chapter Two:chapter{x:scene Bath:scene "
             "Loose:scene} "
             "Part One:part} | Research Notes{Places:folder{Inner:folder{Deep:note}}} | Unused "
             "Material{u:scene}",
             "Moved 2 notes",
             {"Bath", "Loose"}},
            // refused: nothing drawn, the reason (if any) said, nothing moves
            {{"Part One"},
             "Unused Material",
             rsLowerHalf,
             "Parts stay in Story, among the chapters",
             "",
             M::mtNone,
             "",
             "",
             ""},
            {{"Research Notes"},
             "Loose",
             rsUpperHalf,
             "Story and the folders stay where they are",
             "",
             M::mtNone,
             "",
             "",
             ""},
            {{"b"},
             "Part One",
             rsUpperHalf,
             "A part holds no scenes: drop it on a chapter",
             "",
             M::mtNone,
             "",
             "",
             ""},
            {{"c"}, "One", rsLowerHalf, "", "", M::mtNone, "", "", ""},        // last in it already
            {{"One"}, "b", rsLowerHalf, "", "", M::mtNone, "", "", ""},        // onto its own scene
            {{"Places"}, "Inner", rsLowerHalf, "", "", M::mtNone, "", "", ""}, // into its own sub-folder
            {{"a", "b"}, "b", rsLowerHalf, "", "", M::mtNone, "", "", ""},     // onto one of them
        };
        for (const TCase& c : cases) {
            const QByteArray name = (c.Dragged.join(",") + " over " + c.Over).toUtf8();
            TFixture f(Home);
            f.Select(c.Dragged);
            f.Form->Status().Show(1, "before");
            const std::unique_ptr<QMimeData> data = f.DragData();
            const QPoint at = f.At(c.Over, c.Spot);

            const bool allowed = f.Hover(at, data.get());
            QVERIFY2(allowed == !c.Mark.isEmpty(), name);
            QVERIFY2(f.Tree->DropAllowed() == allowed, name);
            QCOMPARE(f.Status(), c.Says);
            QCOMPARE(f.Caption(f.Tree->MarkNode()), c.Mark);
            QVERIFY2(f.Tree->MarkType() == c.MarkType, name);
            QCOMPARE(f.Caption(f.Tree->DropTarget()), c.Target);
            QCOMPARE(f.Shape(), Start); // hovering changes nothing

            f.Drop(at, data.get());
            QVERIFY2(!f.Tree->MarkNode() && !f.Tree->DropTarget(), name);
            QVERIFY2(f.W.Prompter.Seen.isEmpty(), qPrintable(f.W.Prompter.Seen.join("; ")));
            QVERIFY2(f.TreeIsTheBook(), name);
            if (c.After.isEmpty()) {
                QCOMPARE(f.Shape(), Start);
                QCOMPARE(f.Status(), c.Says);
                continue;
            }
            QCOMPARE(f.Shape(), c.After);
            QCOMPARE(f.Status(), c.Done);
            QCOMPARE(f.SelectedTitles(), c.Selected);
            QCOMPARE(f.Tree->SelectedNode(), f.N(c.Selected.front()));
            QCOMPARE(f.Form->Panes().ShownNode(), f.N(c.Selected.front()));
            QCOMPARE(f.SavedShape(), c.After);
        }
    }

    void aDropKeepsTextsNotesAndWhatWasJustTyped() {
        TFixture f(Home);
        // A chapter shown whole, typed into and dragged before the text reached the book.
        f.Select({"One"});
        QVERIFY(f.Form->Panes().CombinedIsShown());
        TManuscriptMemo& memo = f.Form->SceneMemo();
        const std::string joined = memo.Text();
        memo.setFocus();
        memo.SetSelection(CodePointCount(joined.substr(0, joined.find("text of b") + 9)), 0);
        QTest::keyClicks(&memo, "!");
        QCOMPARE(f.N("b")->Text(), std::string("<- text of b"));
        std::unique_ptr<QMimeData> data = f.DragData();
        QPoint at = f.At("Two", rsLowerHalf);
        QVERIFY(f.Hover(at, data.get()));
        f.Drop(at, data.get());
        QCOMPARE(f.Status(), QString("Moved \"One\""));
        QCOMPARE(f.N("b")->Text(), std::string("<- text of b!"));

        // A scene typed into and dragged among the notes: a note with its text and notes.
        f.Select({"a"});
        memo.setFocus();
        memo.SetSelection(CodePointCount(memo.Text()), 0);
        QTest::keyClicks(&memo, " more");
        data = f.DragData();
        at = f.At("Loose", rsLowerHalf);
        QVERIFY(f.Hover(at, data.get()));
        QCOMPARE(f.Status(), QString("Move \"a\" after \"Loose\" (it becomes a note)"));
        f.Drop(at, data.get());
        QCOMPARE(f.N("a")->Kind(), nkNote);
        QVERIFY(f.W.Prompter.Seen.isEmpty());

        f.Form->Books().Lifecycle().SaveNow();
        TMsProject read;
        read.LoadFromFolder(f.Book().Folder());
        const TMsNode* a = read.Research()->GetChild(2);
        QCOMPARE(Q(a->Title()), QString("a"));
        QCOMPARE(a->Kind(), nkNote);
        QCOMPARE(a->Text(), std::string("<- text of a more"));
        QCOMPARE(a->Notes(), std::string("notes of a"));
        QCOMPARE(read.GetChapter(2)->GetChild(0)->Text(), std::string("<- text of b!"));
    }

    // The picture under the pointer says how many items go: the row alone for
    // one, the row and a badge ("3 scenes") for several.
    void aDragOfSeveralShowsHowMany() {
        TFixture f(Home);
        f.Select({"a"});
        QCOMPARE(f.Tree->DragCount(), QString());
        const QImage one = f.Tree->DragImage().toImage();
        QVERIFY(!one.isNull());
        f.Select({"a", "b", "x"});
        QCOMPARE(f.Tree->DragCount(), QString("3 scenes"));
        const QPixmap picture = f.Tree->DragImage();
        const QImage three = picture.toImage();
        QVERIFY(three.height() > one.height());
        QCOMPARE(three.copy(0, 0, one.width(), one.height()).convertToFormat(QImage::Format_ARGB32),
                 one.convertToFormat(QImage::Format_ARGB32)); // the row itself on top
        const QColor badge = f.Tree->palette().color(QPalette::Highlight);
        int badgePixels = 0;
        for (int y = one.height(); y < three.height(); ++y)
            for (int x = 0; x < three.width(); ++x)
                badgePixels += QColor(three.pixel(x, y)) == badge ? 1 : 0;
        QVERIFY(badgePixels > 0);
        f.Select({"One", "Two"});
        QCOMPARE(f.Tree->DragCount(), QString("2 chapters"));
    }

    void onlyTheTreesOwnDragsAreTaken() {
        TFixture f(Home);
        f.Select({"a"});
        const QPoint at = f.At("x", rsUpperHalf);
        QVERIFY(f.Hover(at, f.DragData().get()));
        // Another outline's items (another window, another run) are not this book's.
        TOutlineTree other;
        other.Rebuild(f.Book(), f.N("a"));
        const std::unique_ptr<QMimeData> foreign = f.DragData(&other);
        QMimeData text;
        text.setText("a");
        for (const QMimeData* data :
             {static_cast<const QMimeData*>(foreign.get()), static_cast<const QMimeData*>(&text)}) {
            QVERIFY(!f.Hover(at, data));
            f.Drop(at, data);
            QCOMPARE(f.Shape(), Start);
        }
        // Files dragged over the outline still reach the window, which opens or adds them.
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(f.Book().Folder().c_str())});
        QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.Tree->viewport(), &enter);
        QVERIFY(enter.isAccepted());
    }

    void restingOnACollapsedItemOpensIt() {
        TFixture f(Home);
        f.Tree->SetAutoExpandDelay(0);
        f.Tree->TreeNodeOf(f.N("Two"))->setExpanded(false);
        f.Select({"a"});
        const std::unique_ptr<QMimeData> data = f.DragData();
        QVERIFY(f.Hover(f.At("Two", rsUpperHalf), data.get()));
        // Dropping into it is marked after its last child once it is open.
        QTRY_VERIFY(f.Item("Two")->isExpanded());
        QCOMPARE(f.Caption(f.Tree->MarkNode()), QString("x"));
        QVERIFY(f.Tree->MarkType() == TOutlineTree::mtNextSibling);
        QCOMPARE(f.Status(), QString("Move \"a\" to the end of \"Two\""));
    }

    void nearAnEdgeTheTreeScrollsAndThePlanFollows() {
        TFixture f(Home);
        f.Tree->ExpandAllItems();
        f.Select({"u"});
        f.Tree->setFixedHeight(90);
        f.Tree->scrollToTop();
        QTest::qWait(0);
        const std::unique_ptr<QMimeData> data = f.DragData();
        const QPoint bottom(10, f.Tree->viewport()->height() - 3);
        f.Hover(bottom, data.get());
        const QString first = f.Status();
        QTRY_VERIFY(f.Tree->verticalScrollBar()->value() > 0);
        // What lies under the pointer now is planned afresh.
        QTRY_VERIFY(f.Status() != first);
        const TDropPlan plan = f.Form->Outline().PlanDrop(bottom);
        QCOMPARE(f.Status(), Q(plan.Ok ? plan.Description : plan.Reason));
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(f.Tree->viewport(), &leave);
        QVERIFY(!f.Tree->MarkNode());
    }
};

QTEST_MAIN(TestDragDrop)
#include "TestDragDrop.moc"
