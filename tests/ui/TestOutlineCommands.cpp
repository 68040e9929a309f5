// The Book menu's outline commands driven through their menu actions: where
// new items go and what they are called, what is asked before deleting, what
// is selected afterwards, and the messages for what cannot be done.
#include "WindowFixture.h"
#include "base/UiHelpers.h"
#include "editor/ManuscriptMemo.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace aq;

namespace {

// Every delete question ends with this sentence, so the delete cases list their questions without
// it and the check adds it back.
const QString Trash = "\n\nA copy is kept in the book's \"trash\" folder.";

// Story: chapter One (scenes a, b, c), an empty chapter, chapter Two (scene x)
// and Part One. Research Notes: folder Places (note Bath), note Loose, picture
// Pic, empty folder Bare. Unused Material: scene u.
struct TFixture {
    // Only a reference is held, so the scratch home must outlive the fixture; the test class keeps
    // it as a member for that reason.
    const TScratchHome& Home;
    // The window fixture owns the opened window, so Form and Tree point into it and are valid only
    // while this fixture lives.
    TWindowFixture W;
    TMainForm* Form = nullptr;
    TOutlineTree* Tree = nullptr;

    // The book is made with the outline described above, then loaded a second time to add the
    // picture and the empty folder, saved, and only then opened in a window.
    explicit TFixture(const TScratchHome& home) : Home(home), W(home) {
        const QString picture = home.Path() + "/pic.png";
        // A small solid image is written as the picture's file; the extension alone picks PNG as
        // the format when it is saved.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.save(picture);
        // The static counter gives each fixture its own book file (Book-1.aqproj, Book-2.aqproj
        // and so on), so the cases of one test, which all share one scratch home, never open an
        // earlier case's book.
        const std::string path = W.MakeBook("Book-" + QString::number(++Made) + ".aqproj", [](TMsProject& p) {
            // The book is emptied first so that its outline is exactly the one listed above and
            // nothing else.
            p.Clear();
            // The expected orders in the tests rely on index -1 placing each item after its
            // siblings: chapter One ends up holding a, b, c in that order.
            TMsNode* one = p.AddChapter("One", -1);
            for (const char* title : {"a", "b", "c"})
                one->AddScene(title, -1);
            p.AddChapter("Empty", -1);
            p.AddChapter("Two", -1)->AddScene("x", -1);
            p.AddPart("Part One", -1);
            // Bath goes inside the Places folder, while Loose, with no folder given, sits directly
            // under Research Notes, so Research Notes reads Places, Loose, Pic, Bare.
            p.AddNote("Bath", -1, p.AddNoteFolder("Places", -1, nullptr));
            p.AddNote("Loose", -1, nullptr);
            p.Unused()->AddScene("u", -1);
        });
        {
            // The scoped model is destroyed once it has saved, before the window opens the same
            // folder.
            TMsProject p;
            p.LoadFromFolder(path);
            // The picture is added to Research Notes after Loose and before Bare, which the note,
            // folder and delete cases depend on.
            p.AddPicture("Pic", U(picture), -1, p.Research());
            p.AddNoteFolder("Bare", -1, nullptr);
            p.Save();
        }
        Form = &W.Open(path);
        Tree = &Form->Tree();
        // Editors for renaming in place open only in a window that is shown.
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form));
    }
    // Shared by every fixture in the run, so the numbered file names never repeat from one test to
    // the next.
    static inline int Made = 0;

    // This is the window's own model, so changes made through it are the ones the commands see.
    TMsProject& Book() { return Form->Project(); }

    // Lookup is by title, so titles are unique throughout the fixture; the delete test relies on
    // it giving nullptr once the item has gone.
    TMsNode* N(const QString& title) { return NodeTitled(Book(), title); }

    // Selects the items titled so, the first one current; none clears the selection.
    void Select(const QStringList& titles) {
        // Clearing first keeps one case's selection from leaking into the next call.
        Tree->clearSelection();
        if (titles.isEmpty()) return;
        // The first title becomes the current item; for {"a", "c"}, a is current and c is then
        // added to the selection without moving the current item.
        Tree->setCurrentItem(Tree->TreeNodeOf(N(titles.front())));
        for (const QString& title : titles.mid(1))
            Tree->TreeNodeOf(N(title))->setSelected(true);
    }

    // Runs a Book menu command, answering its question with yes or no; the
    // messages it showed, in their words.
    QStringList Run(TActionId action, bool yes = false) {
        // Whatever an earlier command showed is forgotten, so the result holds only this command's
        // messages.
        W.Prompter.Forget();
        // One answer is queued for the single question a command may ask; yes confirms a delete
        // and no declines it.
        W.Prompter.Answers = {yes};
        // The command is run through its action, the way the menu runs it.
        Form->Actions()[action]->trigger();
        return Shown();
    }
    // What the prompter showed, without the kind of box.
    QStringList Shown() const {
        QStringList texts;
        // Dropping the text before the first ": " removes the kind of box; because section runs to
        // the last field by default, any later ": " stays, so "Rename | New name: | b" keeps its
        // label.
        for (const QString& seen : W.Prompter.Seen)
            texts << seen.section(": ", 1);
        return texts;
    }

    // The open in-place editor, or nullptr.
    QLineEdit* Editor() {
        // The first visible QLineEdit anywhere under the tree counts as the in-place editor, and
        // hidden ones are skipped.
        for (QLineEdit* edit : Tree->findChildren<QLineEdit*>())
            if (edit->isVisible()) return edit;
        return nullptr;
    }

    // Types a name into the open editor and commits it with Return.
    void Type(const QString& name) {
        QLineEdit* edit = Editor();
        // If no editor is open, QVERIFY records the failure and returns from Type, so nothing is
        // typed.
        QVERIFY(edit);
        edit->setText(name);
        // Return commits the edit as it would from the keyboard, rather than writing the title
        // directly.
        QTest::keyClick(edit, Qt::Key_Return);
        // The commit, the edited event and the refresh after it are each queued.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Only the direct children are listed, in outline order, without descending into them.
    QStringList Titles(const TMsNode* parent) {
        QStringList titles;
        for (int i = 0; i < parent->GetChildCount(); ++i)
            titles << Q(parent->GetChild(i)->Title());
        return titles;
    }

    // The whole outline as text, to show a refused command changed nothing.
    QString Outline() {
        // The text is only ever compared with itself before and after a command, so all it needs
        // is the same traversal order each time.
        QString text;
        for (TMsNode* root : {Book().Root(), Book().Research(), Book().Unused()})
            ForEachNode(root, [&](TMsNode* n) { text += Q(n->Title()) + "|"; });
        return text;
    }
};

} // namespace

// Each case below builds a fresh fixture with a new book file, so no case sees another's changes;
// the scratch home is shared by all of them.
class TestOutlineCommands : public QObject {
    Q_OBJECT

    TScratchHome Home;

private slots:
    // Refused cases must show exactly one message and leave the outline as it was; accepted cases
    // check the new scene's place, title, selection and shown text.
    void addSceneGoesWhereTheSelectionSays() {
        struct TCase {
            const char* Name;
            QStringList Selected;
            QString Message; // empty when the scene is added
            const char* Parent;
            QStringList After; // the parent's titles afterwards
            const char* Title;
        };
        const QString chapterFirst = "Select a chapter first, then add the scene.";
        const QString notes =
            "Research Notes holds notes rather than scenes.\nUse Book > Add Research Note instead.";
        // The number in a new scene's title is one more than the chapter's scene count: One holds
        // three scenes, so it gets "Scene 4", whether it is appended or placed right after the
        // selected scene a; Empty gets "Scene 1", and Unused Material, which holds u, gets "Scene
        // 2".
        const TCase cases[] = {
            {"nothing", {}, chapterFirst, nullptr, {}, nullptr},
            {"story", {"Story"}, chapterFirst, nullptr, {}, nullptr},
            {"research notes", {"Research Notes"}, notes, nullptr, {}, nullptr},
            {"note", {"Loose"}, notes, nullptr, {}, nullptr},
            {"folder", {"Places"}, notes, nullptr, {}, nullptr},
            {"part",
             {"Part One"},
             "A part holds no scenes: its chapters do.\nSelect a chapter first, then add the scene.",
             nullptr,
             {},
             nullptr},
            {"picture", {"Pic"}, "Scenes can only be added to a chapter", nullptr, {}, nullptr},
            {"chapter", {"One"}, {}, "One", {"a", "b", "c", "Scene 4"}, "Scene 4"},
            {"first scene", {"a"}, {}, "One", {"a", "Scene 4", "b", "c"}, "Scene 4"},
            {"empty chapter", {"Empty"}, {}, "Empty", {"Scene 1"}, "Scene 1"},
            {"unused material", {"Unused Material"}, {}, "Unused Material", {"u", "Scene 2"}, "Scene 2"},
            {"scene in unused material", {"u"}, {}, "Unused Material", {"u", "Scene 2"}, "Scene 2"},
        };
        for (const TCase& c : cases) {
            TFixture f(Home);
            f.Select(c.Selected);
            const QString before = f.Outline();
            // No question is expected here, so the queued default answer goes unused.
            const QStringList seen = f.Run(TActionId::AddSceneItem);
            if (!c.Message.isEmpty()) {
                QVERIFY2(seen == QStringList{c.Message}, c.Name);
                // The whole outline is compared so that a refused command is shown to have added
                // nothing anywhere.
                QVERIFY2(f.Outline() == before, c.Name);
                continue;
            }
            QVERIFY2(seen.isEmpty(), c.Name);
            QVERIFY2(f.Titles(f.N(c.Parent)) == c.After, c.Name);
            // The test expects the new scene to become the selected item.
            TMsNode* added = f.Form->Outline().SelectedNode();
            QVERIFY2(added && added->Kind() == nkScene && Q(added->Title()) == c.Title, c.Name);
            // The new scene is also the one the panes show, and it starts with the text "<- ".
            QVERIFY2(f.Form->Panes().ShownNode() == added && added->Text() == "<- ", c.Name);
        }
    }

    // After typing notes, a new scene or note is still typed into the scene
    // pane, where its own text is, and not into the notes of the new item.
    void aNewSceneOrNoteTakesTheTypingInTheScenePane() {
        // One case adds a scene to chapter One, the other a note beside Loose.
        const struct {
            const char* Name;
            TActionId Action;
            QString Selected;
        } cases[] = {{"scene", TActionId::AddSceneItem, "One"}, {"note", TActionId::AddNoteItem, "Loose"}};
        for (const auto& c : cases) {
            TFixture f(Home);
            // The window is activated so that giving focus to the notes pane can take effect.
            f.Form->activateWindow();
            // A scene is selected first so that the panes show one before the notes pane takes
            // focus.
            f.Select({"a"});
            f.Form->NotesMemo().setFocus();
            // Focus arrives through the window system, so the comparison is retried until it holds
            // or times out.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&f.Form->NotesMemo()));
            f.Select({c.Selected});
            f.Run(c.Action);
            QTRY_VERIFY2(QApplication::focusWidget() == &f.Form->SceneMemo(), c.Name);
            // The keys go to whatever widget holds the focus, just as a writer's typing would.
            QTest::keyClicks(QApplication::focusWidget(), "Dawn");
            // The panes' edits are committed into the model before the new item's text and notes
            // are read.
            f.Form->Panes().CommitEdits();
            const TMsNode* added = f.Form->Panes().ShownNode();
            QVERIFY2(added && added->Text().find("Dawn") != std::string::npos, c.Name);
            QVERIFY2(added->Notes().empty(), c.Name);
        }
    }

    void addPartIsNumberedInWordsAndPlacedBeforeTheSelectedChapter() {
        struct TCase {
            const char* Name;
            QStringList Selected;
            int MoreParts; // added to the book's one part first
            int Index;     // -1: the last item of the story
            QString Title;
        };
        // The new part goes before the chapter that is selected or that holds the selected scene:
        // Two is at index 2, after One and Empty, so both "chapter" and "scene of that chapter"
        // expect 2, and Part One at index 3 expects 3. Titles count the existing parts: one part
        // plus ten extras makes eleven, so the next is "Part Twelve", while a thirteenth is titled
        // in digits.
        const TCase cases[] = {
            {"nothing", {}, 0, -1, "Part Two"},
            {"chapter", {"Two"}, 0, 2, "Part Two"},
            {"scene of that chapter", {"x"}, 0, 2, "Part Two"},
            {"part", {"Part One"}, 0, 3, "Part Two"},
            {"note", {"Loose"}, 0, -1, "Part Two"},
            {"eleven parts", {}, 10, -1, "Part Twelve"},
            {"twelve parts", {}, 11, -1, "Part 13"},
        };
        for (const TCase& c : cases) {
            TFixture f(Home);
            // The extra parts are added straight to the model, and the tree is rebuilt so that it
            // matches the model before anything is selected.
            for (int i = 0; i < c.MoreParts; ++i)
                f.Book().AddPart("Extra", -1);
            f.Form->Outline().RebuildTree(nullptr);
            f.Select(c.Selected);
            QVERIFY2(f.Run(TActionId::AddPartItem).isEmpty(), c.Name);
            TMsNode* part = f.Form->Outline().SelectedNode();
            QVERIFY2(part && part->Kind() == nkPart, c.Name);
            QCOMPARE(Q(part->Title()), c.Title);
            // For -1 the expected index is the chapter count minus one, i.e. the last story item,
            // which means the count includes parts.
            QCOMPARE(part->IndexInParent(), c.Index < 0 ? f.Book().GetChapterCount() - 1 : c.Index);
            // The writer names it straight away.
            QVERIFY2(f.Editor() && f.Editor()->text() == c.Title, c.Name);
        }
    }

    // A new note is numbered one past its parent's item count: Research Notes holds four items, so
    // "Note 5", and Places holds only Bath, so "Note 2".
    void notesAndFoldersGoWhereTheSelectionSays() {
        struct TCase {
            const char* Name;
            TActionId Action;
            QStringList Selected;
            const char* Parent;
            QStringList After; // the parent's titles afterwards
            const char* Title;
        };
        // A new note goes after a selected note or picture, into a selected folder, and to the end
        // of Research Notes otherwise, even when a chapter is selected. A new folder goes after a
        // selected folder in the same parent, or after the note selected inside a folder.
        const TCase cases[] = {
            {"note, nothing",
             TActionId::AddNoteItem,
             {},
             "Research Notes",
             {"Places", "Loose", "Pic", "Bare", "Note 5"},
             "Note 5"},
            {"note, research notes",
             TActionId::AddNoteItem,
             {"Research Notes"},
             "Research Notes",
             {"Places", "Loose", "Pic", "Bare", "Note 5"},
             "Note 5"},
            {"note, folder", TActionId::AddNoteItem, {"Places"}, "Places", {"Bath", "Note 2"}, "Note 2"},
            {"note, note",
             TActionId::AddNoteItem,
             {"Loose"},
             "Research Notes",
             {"Places", "Loose", "Note 5", "Pic", "Bare"},
             "Note 5"},
            {"note, picture",
             TActionId::AddNoteItem,
             {"Pic"},
             "Research Notes",
             {"Places", "Loose", "Pic", "Note 5", "Bare"},
             "Note 5"},
            {"note, chapter",
             TActionId::AddNoteItem,
             {"One"},
             "Research Notes",
             {"Places", "Loose", "Pic", "Bare", "Note 5"},
             "Note 5"},
            {"folder, folder",
             TActionId::AddFolderItem,
             {"Places"},
             "Research Notes",
             {"Places", "New Folder", "Loose", "Pic", "Bare"},
             "New Folder"},
            {"folder, nothing",
             TActionId::AddFolderItem,
             {},
             "Research Notes",
             {"Places", "Loose", "Pic", "Bare", "New Folder"},
             "New Folder"},
            {"folder, note in folder",
             TActionId::AddFolderItem,
             {"Bath"},
             "Places",
             {"Bath", "New Folder"},
             "New Folder"},
        };
        for (const TCase& c : cases) {
            TFixture f(Home);
            f.Select(c.Selected);
            QVERIFY2(f.Run(c.Action).isEmpty(), c.Name);
            QVERIFY2(f.Titles(f.N(c.Parent)) == c.After, c.Name);
            QVERIFY2(f.Form->Outline().SelectedNode() &&
                         Q(f.Form->Outline().SelectedNode()->Title()) == c.Title,
                     c.Name);
        }
    }

    // Even with scene a selected, the chapter is appended at the end of the story; it comes with
    // one scene, is expanded, selected, and opened for renaming.
    void addChapterAppendsOneWithAFirstSceneAndRenamesIt() {
        TFixture f(Home);
        f.Select({"a"});
        QVERIFY(f.Run(TActionId::AddChapterItem).isEmpty());
        // The appended chapter is taken as the last one in the story.
        TMsNode* chapter = f.Book().GetChapter(f.Book().GetChapterCount() - 1);
        QCOMPARE(Q(chapter->Title()), QString("New Chapter"));
        QCOMPARE(f.Titles(chapter), QStringList{"Scene 1"});
        QCOMPARE(f.Form->Outline().SelectedNode(), chapter);
        QVERIFY(f.Tree->TreeNodeOf(chapter)->isExpanded());
        QCOMPARE(f.Editor()->text(), QString("New Chapter"));
        // Typing into the open editor is enough to rename it; the test checks the model's title
        // afterwards.
        f.Type("Arrival");
        QCOMPARE(Q(chapter->Title()), QString("Arrival"));
    }

    // The autosave comes two seconds after Add Chapter, while the writer may
    // still be typing the name: it saves the name as typed so far and leaves
    // the editor open, so that the rest of the name goes on into it.
    void aSaveWhileANameIsTypedKeepsItsEditorOpen() {
        // The autosave is triggered by calling its timer handler directly rather than by waiting
        // two seconds.
        TFixture f(Home);
        QVERIFY(f.Run(TActionId::AddChapterItem).isEmpty());
        TMsNode* chapter = f.Book().GetChapter(f.Book().GetChapterCount() - 1);
        QVERIFY(f.Editor());
        f.Editor()->setText("The Kee");
        f.Form->Books().Lifecycle().AutosaveTimerTimer(false);
        // The save went through: the book is no longer modified, and it holds the partial name.
        QVERIFY(!f.Book().IsModified());
        QCOMPARE(Q(chapter->Title()), QString("The Kee"));
        QVERIFY(f.Editor());
        QCOMPARE(f.Editor()->text(), QString("The Kee"));
        // Setting the full text and pressing Return then commits the whole name and closes the
        // editor.
        f.Type("The Keeper");
        QCOMPARE(Q(chapter->Title()), QString("The Keeper"));
        QVERIFY(!f.Editor());
        // A blank name so far is not taken.
        QVERIFY(f.Run(TActionId::AddChapterItem).isEmpty());
        // The second chapter added is now the last one.
        chapter = f.Book().GetChapter(f.Book().GetChapterCount() - 1);
        f.Editor()->setText("  ");
        // Blank text is not saved as the title; the chapter keeps "New Chapter" and its editor
        // stays open.
        f.Form->Books().Lifecycle().AutosaveTimerTimer(false);
        QCOMPARE(Q(chapter->Title()), QString("New Chapter"));
        QVERIFY(f.Editor());
    }

    void aRebuildWhileRenamingRenamesOnlyTheNewItem() {
        TFixture f(Home);
        // Both chapters start as "New Chapter"; only the second is renamed, and the first must
        // keep its default title.
        QVERIFY(f.Run(TActionId::AddChapterItem).isEmpty());
        QVERIFY(f.Editor());
        // The second chapter's rebuild throws away the first one's open editor.
        QVERIFY(f.Run(TActionId::AddChapterItem).isEmpty());
        f.Type("Second");
        const int count = f.Book().GetChapterCount();
        QCOMPARE(Q(f.Book().GetChapter(count - 2)->Title()), QString("New Chapter"));
        QCOMPARE(Q(f.Book().GetChapter(count - 1)->Title()), QString("Second"));
        QVERIFY(!f.Editor());
    }

    // Renaming through the menu asks in a dialog: the prompter is shown the caption, the label and
    // the current name. Input is trimmed, blank or cancelled input keeps the old name, and 70
    // characters are cut to 60 with a note in the status bar.
    void renameAsksForTheNewName() {
        const QString seventy(70, QChar('w'));
        const QString cutNote = "A name can be up to 60 characters; the rest was left off.";
        struct TCase {
            const char* Name;
            QString Typed; // null: cancelled
            QString Stored;
            bool Cut;
        };
        const TCase cases[] = {
            {"plain", "Arrival", "Arrival", false},
            {"padded", "  Arrival  ", "Arrival", false},
            {"spaces only", "   ", "b", false},
            {"cancelled", QString(), "b", false},
            {"too long", seventy, seventy.left(60), true},
        };
        for (const TCase& c : cases) {
            TFixture f(Home);
            f.Select({"b"});
            TMsNode* b = f.N("b");
            // One typed answer is queued for the dialog; a null QString stands for Cancel.
            f.W.Prompter.Texts = {c.Typed};
            QVERIFY2(f.Run(TActionId::RenameItem) == QStringList{"Rename | New name: | b"}, c.Name);
            QVERIFY2(!f.Editor(), c.Name); // no editor in the outline: the dialog asked
            QCOMPARE(Q(b->Title()), c.Stored);
            // The tree item's text must match the model's stored title as well.
            QCOMPARE(f.Tree->TreeNodeOf(b)->text(0), c.Stored);
            // The note in the status bar's second field appears only when the name was cut.
            QVERIFY2((f.Form->Status().Text(1) == cutNote) == c.Cut, c.Name);
            // The panes' caption shows the path with the name as stored.
            QCOMPARE(f.Form->findChild<QLabel*>("SceneLabel")->text(), "One  /  " + c.Stored);
        }
    }

    void aNameTypedInPlaceIsCutToTheLimit() {
        TFixture f(Home);
        QVERIFY(f.Run(TActionId::AddChapterItem).isEmpty());
        // The in-place editor keeps the same limit: 70 characters are stored as 60, with the same
        // status note.
        f.Type(QString(70, QChar('n')));
        TMsNode* chapter = f.Book().GetChapter(f.Book().GetChapterCount() - 1);
        QCOMPARE(Q(chapter->Title()), QString(60, QChar('n')));
        QCOMPARE(f.Form->Status().Text(1),
                 QString("A name can be up to 60 characters; the rest was left off."));
    }

    void aDoubleClickRenamesTheItem() {
        TFixture f(Home);
        f.Select({"c"});
        // The item is selected first so that the double click lands on the current item.
        QTreeWidgetItem* item = f.Tree->TreeNodeOf(f.N("c"));
        // A double click arrives after the press of its first click, as from a real mouse.
        const QPoint at = f.Tree->visualItemRect(item).center();
        QTest::mousePress(f.Tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(f.Tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(f.Tree->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(f.Editor());
        f.Type("Departure");
        // The renamed scene keeps its place in the chapter.
        QCOMPARE(f.Titles(f.N("One")), (QStringList{"a", "b", "Departure"}));
    }

    void theRootsKeepTheirNames() {
        // Each root gets a fresh fixture, so one root's attempt cannot affect the next.
        for (const char* root : {"Story", "Research Notes", "Unused Material"}) {
            TFixture f(Home);
            f.Select({root});
            // Called directly: the menu item itself is disabled for a root.
            f.Form->Outline().RenameClick();
            QCOMPARE(f.Shown(),
                     QStringList{"Story, Research Notes and Unused Material always keep their names."});
            QVERIFY(!f.Editor());
        }
    }

    void duplicateCopiesChaptersScenesAndNotes() {
        struct TCase {
            const char* Name;
            QStringList Selected;
            QString Message;
            const char* Parent;
            QStringList After;
            QStringList SelectedAfter;
            QString Status;
        };
        // A copy is titled with " copy" added and placed right after its original, and the copies
        // become the selection. With a and c selected, each gets its own copy after it, and the
        // status bar reports "Duplicated 2 scenes".
        const TCase cases[] = {
            {"part",
             {"Part One"},
             "Select a chapter, a scene or a research note to duplicate.",
             nullptr,
             {},
             {},
             {}},
            {"picture",
             {"Pic"},
             "Select a chapter, a scene or a research note to duplicate.",
             nullptr,
             {},
             {},
             {}},
            {"scene", {"b"}, {}, "One", {"a", "b", "b copy", "c"}, {"b copy"}, {}},
            {"two scenes",
             {"a", "c"},
             {},
             "One",
             {"a", "a copy", "b", "c", "c copy"},
             {"a copy", "c copy"},
             "Duplicated 2 scenes"},
            {"note", {"Bath"}, {}, "Places", {"Bath", "Bath copy"}, {"Bath copy"}, {}},
            {"chapter",
             {"Two"},
             {},
             "Story",
             {"One", "Empty", "Two", "Two copy", "Part One"},
             {"Two copy"},
             {}},
        };
        for (const TCase& c : cases) {
            TFixture f(Home);
            f.Select(c.Selected);
            const QString before = f.Outline();
            // Called directly: the menu item itself is disabled for a part or a picture.
            f.Form->Outline().DuplicateClick();
            const QStringList seen = f.Shown();
            if (!c.Message.isEmpty()) {
                QVERIFY2(seen == QStringList{c.Message}, c.Name);
                QVERIFY2(f.Outline() == before, c.Name);
                continue;
            }
            QVERIFY2(f.Titles(f.N(c.Parent)) == c.After, c.Name);
            QStringList selected;
            // The selected titles are compared in the order the outline returns them.
            for (const TMsNode* n : f.Form->Outline().GetSelectedNodes())
                selected << Q(n->Title());
            QVERIFY2(selected == c.SelectedAfter, c.Name);
            // The status bar is checked only for the cases that name a status.
            if (!c.Status.isEmpty()) QCOMPARE(f.Form->Status().Text(1), c.Status);
        }
    }

    void deleteAsksByKindAndSelectsTheNeighbour() {
        struct TCase {
            const char* Name;
            QStringList Selected;
            bool Yes;
            QString Question;
            QString SelectedAfter;
            // Defaulted, so that single-item cases can leave it out.
            QString Status = {};
        };
        // The next item is selected when there is one, otherwise the previous one, otherwise the
        // parent: deleting b selects c, deleting c selects b, the only scene x leaves its chapter
        // Two, and Bath leaves its folder Places. Answering no keeps b selected. Counts come from
        // the selection: One's three scenes plus Two's one make "4 scene(s)".
        const TCase cases[] = {
            {"chapter", {"One"}, true, "Delete the chapter \"One\" and its 3 scene(s)?", "Empty"},
            {"only scene", {"x"}, true, "Delete the scene \"x\"?", "Two"},
            {"last scene", {"c"}, true, "Delete the scene \"c\"?", "b"},
            {"middle scene", {"b"}, true, "Delete the scene \"b\"?", "c"},
            {"answered no", {"b"}, false, "Delete the scene \"b\"?", "b"},
            {"part",
             {"Part One"},
             true,
             "Delete the part \"Part One\"? Its chapters stay where they are.",
             "Two"},
            {"note", {"Bath"}, true, "Delete the note \"Bath\"?", "Places"},
            {"picture", {"Pic"}, true, "Delete the picture \"Pic\"?", "Bare"},
            {"folder with items",
             {"Places"},
             true,
             "Delete the folder \"Places\" and everything in it (1 item(s))?",
             "Loose"},
            {"empty folder", {"Bare"}, true, "Delete the folder \"Bare\"?", "Pic"},
            {"two chapters",
             {"One", "Two"},
             true,
             "Delete these 2 chapters?\nThe 4 scene(s) in them will go too.",
             "Part One",
             "Deleted 2 chapters"},
            {"two scenes", {"a", "b"}, true, "Delete these 2 scenes?", "c", "Deleted 2 scenes"},
            {"two notes", {"Bath", "Loose"}, true, "Delete these 2 notes?", "Pic", "Deleted 2 notes"},
        };
        for (const TCase& c : cases) {
            TFixture f(Home);
            f.Select(c.Selected);
            // The question must be the only message, with the trash sentence at its end.
            QVERIFY2(f.Run(TActionId::DeleteItem, c.Yes) == QStringList{c.Question + Trash}, c.Name);
            // Each selected item is gone exactly when the answer was yes, and still there when it
            // was no.
            for (const QString& title : c.Selected)
                QVERIFY2((f.N(title) != nullptr) == !c.Yes, c.Name);
            QVERIFY2(f.Form->Outline().SelectedNode() == f.N(c.SelectedAfter), c.Name);
            // The panes follow the new selection, so they never show a deleted item.
            QVERIFY2(f.Form->Panes().ShownNode() == f.N(c.SelectedAfter), c.Name);
            if (!c.Status.isEmpty()) QCOMPARE(f.Form->Status().Text(1), c.Status);
        }
    }

    void theRootsCannotBeDeleted() {
        TFixture f(Home);
        f.Select({"Unused Material"});
        // Nothing is asked before the refusal, and Unused Material keeps u.
        f.Form->Outline().DeleteClick(); // the menu item itself is disabled for a root
        QCOMPARE(f.Shown(),
                 QStringList{"Story, Research Notes and Unused Material cannot be deleted.\nYou can "
                             "delete the items inside them."});
        QCOMPARE(f.Titles(f.Book().Unused()), QStringList{"u"});
    }

    void picturesAreAddedByExtensionAndKeepTheirOrder() {
        TFixture f(Home);
        QStringList files;
        // Every file is written with PNG content regardless of its name, so only the extension
        // decides acceptance: four.heic is refused despite holding PNG data, and upper-case .JPG
        // is accepted.
        for (const char* name : {"one.JPG", "two.png", "three.gif", "four.heic"}) {
            const QString path = Home.Path() + "/" + name;
            QImage image(2, 2, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path, "PNG"));
            files << path;
        }
        // A path that does not exist is also listed among those that could not be added.
        files << Home.Path() + "/missing.png";
        f.Select({"a"});
        // One answer for the file dialog: the whole list of chosen paths.
        f.W.Prompter.Files = {files};
        QCOMPARE(f.Run(TActionId::AddPictureItem),
                 (QStringList{"Add a picture to Research Notes",
                              "These could not be added as pictures (Alderquill takes PNG, JPEG, GIF, "
                              "BMP and TIFF):\n\nfour.heic\nmissing.png"}));
        // With scene a selected, the accepted pictures go right after it in chapter One, in the
        // order they were chosen.
        QCOMPARE(f.Titles(f.N("One")), (QStringList{"a", "one", "two", "three", "b", "c"}));
        // The test expects the last picture added to end up selected.
        QCOMPARE(Q(f.Form->Outline().SelectedNode()->Title()), QString("three"));
        QVERIFY(!f.Book().IsModified());
        // The extension check ignores case, and a path whose last part has no dot is not taken as
        // a picture.
        QVERIFY(TOutlineController::IsPictureFile("x/y.TIFF") && !TOutlineController::IsPictureFile("x/png"));
    }

    void thePopUpMenuOffersTheBookCommands() {
        TFixture f(Home);
        // The tree shows its pop-up itself through the custom policy rather than Qt's default
        // menu.
        QCOMPARE(f.Tree->contextMenuPolicy(), Qt::CustomContextMenu);
        auto* popup = f.Tree->findChild<QMenu*>("TreePopup");
        QVERIFY(popup);
        QStringList names;
        // Separators are skipped, and the commands are compared by object name, in the order the
        // pop-up lists them.
        for (QAction* action : popup->actions())
            if (!action->isSeparator()) names << action->objectName();
        QCOMPARE(names, (QStringList{"AddChapterItem", "AddSceneItem", "AddPartItem", "AddNoteItem",
                                     "AddFolderItem", "AddPictureItem", "DuplicateItem", "RenameItem",
                                     "DeleteItem", "ItemHistoryItem", "ExpandAllItem", "CollapseAllItem"}));
    }
};

// QTEST_MAIN creates the application and runs every private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestOutlineCommands)
#include "TestOutlineCommands.moc"
