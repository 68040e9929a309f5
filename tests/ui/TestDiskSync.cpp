// A book in a synced folder, in the window: the watcher notices what another
// machine writes and the editor shows it again where the writer was; the
// window's autosave (the tests' own countdown) never writes over a version
// from elsewhere; and a script replacing item files at random moments while
// the writer types loses neither side's last version (AQ_SYNC_ROUNDS rounds).
#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/BookController.h"
#include "app/DiskWatcher.h"
#include "app/PanesController.h"
#include "base/StatusPanels.h"
#include "editor/ManuscriptMemo.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"

#include <QTest>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <unistd.h>

using namespace aq;

namespace {

// A sync tool's write: the new version renamed over the old one.
void WriteElsewhere(const std::string& path, const std::string& bytes) {
    // The new bytes go to a sibling file first and are then renamed over the item, so the watcher
    // sees either the old file or the new one and never a half-written one.
    WriteAll(path + ".incoming", bytes);
    std::rename((path + ".incoming").c_str(), path.c_str());
}

// The notes flag picks the item's notes file rather than its text file, as the byte comparison of
// both files at the end of each case shows.
std::string FileOf(const TMsProject& book, const TMsNode* node, bool notes = false) {
    return book.Folder() + "/" + TMsProject::ItemFile(node, notes);
}

// Every text of the book as its files hold it (items and notes).
std::multiset<std::string> TextsOnDisk(const std::string& folder) {
    // A second project is read straight from the folder, so the texts reflect what the files hold
    // and not what the window's book has in memory.
    TMsProject book;
    book.LoadFromFolder(folder);
    // A multiset keeps duplicates, and every node adds two entries (its text and its notes, even
    // when empty), which is why the closing count divides by two.
    std::multiset<std::string> texts;
    // All three roots are walked, so a version kept in Unused Material as a "changed elsewhere"
    // scene is found as well.
    for (TMsNode* root : {book.Root(), book.Research(), book.Unused()})
        ForEachNode(root, [&](TMsNode* n) {
            texts.insert(n->Text());
            texts.insert(n->Notes());
        });
    return texts;
}

} // namespace

class TestDiskSync : public QObject {
    Q_OBJECT

    TScratchHome Home;

    // Panel 1 of the status bar holds the messages these tests compare.
    static QString Status(TMainForm& form) { return form.Status().Text(1); }

    // A book of one chapter with three scenes, each with a text of its own.
    static std::string MakeBook(TWindowFixture& f, const QString& name) {
        // The first scene already exists as the chapter's child 0; the two scenes added at -1
        // become children 1 and 2, which the cases below read as "The second scene." and "The
        // third scene.".
        return f.MakeBook(name, [](TMsProject& p) {
            TMsNode* chapter = p.GetChapter(0);
            chapter->GetChild(0)->SetText("First line of the first scene.\nSecond line of the first scene.");
            chapter->AddScene("Scene 2", -1)->SetText("The second scene.");
            chapter->AddScene("Scene 3", -1)->SetText("The third scene.");
        });
    }

    // The countdown runs out as the window's own timer would have it: once
    // the jobs under way (a snapshot) have ended.
    static void Save(TMainForm& form) {
        // The gate's busy state is only passed on after the running jobs have ended, so the save
        // decision is taken as the window's timer would take it.
        WaitForJobs(form);
        form.Books().Lifecycle().AutosaveTimerTimer(form.Gate().Busy());
    }

private slots:
    void aSceneChangedElsewhereIsShownAgainWhereTheWriterWas() {
        TWindowFixture f(Home);
        const std::string path = MakeBook(f, "Watched.aqproj");
        TMainForm& form = f.Open(path);
        form.show();
        // A short settle delay lets the watcher reload within the default wait of QTRY_COMPARE.
        form.DiskWatcher().SetSettleDelay(10);
        TMsNode* scene = f.Book().GetChapter(0)->GetChild(0);
        QCOMPARE(form.Panes().ShownNode(), scene);
        // The selection starts at character 8 and is 4 long; after the reload the same numbers are
        // expected, although every character around them was replaced.
        form.SceneMemo().SetSelection(8, 4);
        WriteElsewhere(FileOf(f.Book(), scene), "First line, rewritten on the laptop.\nSecond line.");
        QTRY_COMPARE(scene->Text(), std::string("First line, rewritten on the laptop.\nSecond line."));
        // QTextDocument's raw text holds U+2029 where the file has a newline.
        QCOMPARE(form.SceneMemo().document()->toRawText(),
                 QString("First line, rewritten on the laptop.\u2029Second line."));
        QCOMPARE(form.SceneMemo().SelStart(), 8);
        QCOMPARE(form.SceneMemo().SelLength(), 4);
        QCOMPARE(Status(form), QString("\"Scene 1\" was changed elsewhere and has been reloaded."));
        // A reload from disk leaves the book unmodified and asks the writer nothing.
        QVERIFY(!f.Book().IsModified());
        QVERIFY(f.Prompter.Seen.isEmpty());
    }

    // Each case changes the book on disk, in the window, or both; the
    // window's own countdown then saves; the book's files are compared byte
    // by byte with what each side must keep.
    void changesOnEitherSideReachTheBookWhole() {
        struct TCase {
            const char* Name;
            std::function<void(TWindowFixture&, TMainForm&)> Change;
            std::function<void(TWindowFixture&, const std::string& path)> Check;
        };
        const auto scene = [](TWindowFixture& f, int i) { return f.Book().GetChapter(0)->GetChild(i); };
        // A second project on the same folder is changed and saved whole, project.xml included, as
        // another machine's copy of the program would write it.
        const auto other = [](const std::string& path, const std::function<void(TMsProject&)>& change) {
            TMsProject p;
            p.LoadFromFolder(path);
            change(p);
            p.Save();
        };
        const TCase cases[] = {
            {"changed on disk only",
             [&](TWindowFixture& f, TMainForm&) { WriteElsewhere(FileOf(f.Book(), scene(f, 1)), "Theirs."); },
             [&](TWindowFixture& f, const std::string&) {
                 QCOMPARE(ReadAll(FileOf(f.Book(), scene(f, 1))), std::string("Theirs."));
                 QCOMPARE(scene(f, 1)->Text(), std::string("Theirs."));
             }},
            {"changed in the window only",
             [&](TWindowFixture&, TMainForm& form) { QTest::keyClicks(&form.SceneMemo(), "Mine. "); },
             [&](TWindowFixture& f, const std::string&) {
                 QVERIFY(ReadAll(FileOf(f.Book(), scene(f, 0))).find("Mine. ") != std::string::npos);
                 QCOMPARE(f.Book().Unused()->GetChildCount(), 0);
             }},
            {"changed on both sides",
             [&](TWindowFixture& f, TMainForm& form) {
                 QTest::keyClicks(&form.SceneMemo(), "Mine. ");
                 WriteElsewhere(FileOf(f.Book(), scene(f, 0)), "Theirs.");
             },
             [&](TWindowFixture& f, const std::string&) {
                 QVERIFY(ReadAll(FileOf(f.Book(), scene(f, 0))).find("Mine. ") != std::string::npos);
                 QCOMPARE(f.Book().Unused()->GetChildCount(), 1);
                 const TMsNode* theirs = f.Book().Unused()->GetChild(0);
                 QVERIFY(theirs->Title().rfind("Scene 1 (changed elsewhere ", 0) == 0);
                 QCOMPARE(ReadAll(FileOf(f.Book(), theirs)), std::string("Theirs."));
                 QVERIFY(f.Window().Tree().TreeNodeOf(theirs)); // the outline shows it
                 QCOMPARE(f.Prompter.Seen.size(), 1);
                 QVERIFY(
                     f.Prompter.Seen[0].startsWith("Info: \"Scene 1\" was changed elsewhere while you were "
                                                   "changing it here."));
             }},
            {"removed on disk",
             [&](TWindowFixture& f, TMainForm&) { ::unlink(FileOf(f.Book(), scene(f, 2)).c_str()); },
             [&](TWindowFixture& f, const std::string&) {
                 QCOMPARE(ReadAll(FileOf(f.Book(), scene(f, 2))), std::string("The third scene."));
             }},
            {"renamed on disk",
             [&](TWindowFixture& f, TMainForm&) {
                 other(f.Book().Folder(),
                       [](TMsProject& p) { p.GetChapter(0)->GetChild(2)->SetTitle("Renamed"); });
             },
             [&](TWindowFixture& f, const std::string&) {
                 QCOMPARE(scene(f, 2)->Title(), std::string("Renamed"));
                 QVERIFY(ReadAll(f.Book().Folder() + "/project.xml").find("title=\"Renamed\"") !=
                         std::string::npos);
             }},
            {"project.xml changed, the window's outline not",
             [&](TWindowFixture& f, TMainForm&) {
                 other(f.Book().Folder(), [](TMsProject& p) {
                     p.GetChapter(0)->AddScene("Theirs", -1)->SetText("Their scene.");
                 });
             },
             [&](TWindowFixture& f, const std::string&) {
                 QCOMPARE(f.Book().GetChapter(0)->GetChildCount(), 4);
                 QCOMPARE(scene(f, 3)->Text(), std::string("Their scene."));
                 QVERIFY(f.Prompter.Seen.isEmpty());
             }},
            {"project.xml changed, and the window's outline too",
             [&](TWindowFixture& f, TMainForm&) {
                 // The window's outline also changes here, so the two outlines can't simply be
                 // merged: their new scene is expected in Unused Material, with one backup made.
                 f.Book().AddChapter("Mine", -1);
                 other(f.Book().Folder(), [](TMsProject& p) {
                     p.GetChapter(0)->AddScene("Theirs", -1)->SetText("Their scene.");
                 });
             },
             [&](TWindowFixture& f, const std::string& path) {
                 QCOMPARE(f.Book().GetChapterCount(), 2);
                 QCOMPARE(f.Book().Unused()->GetChildCount(), 1);
                 const TMsNode* theirs = f.Book().Unused()->GetChild(0);
                 QCOMPARE(theirs->Title(), std::string("Theirs"));
                 QCOMPARE(ReadAll(FileOf(f.Book(), theirs)), std::string("Their scene."));
                 QCOMPARE(ListDir(Home / "Backups").size(), size_t(1));
                 QVERIFY(!FileExists(path + "/trash/content/" + theirs->Id() + ".txt"));
             }},
        };
        // Each case gets a fresh window and its own book, named by its index in the table ("Case
        // 0.aqproj", "Case 1.aqproj", ...).
        for (const TCase& c : cases) {
            TWindowFixture f(Home);
            f.Settings().BackupFolder = Home / "Backups";
            // The backup folder is emptied so that the single backup the last case expects is its
            // own.
            for (const std::string& name : ListDir(Home / "Backups"))
                ::unlink((Home / "Backups" + "/" + name).c_str());
            const std::string path = MakeBook(f, QString("Case %1.aqproj").arg(&c - cases));
            TMainForm& form = f.Open(path);
            form.show();
            form.SceneMemo().setFocus();
            // With the cursor at the end, the typed "Mine. " is appended to the first scene's
            // text.
            form.SceneMemo().moveCursor(QTextCursor::End);
            // Prompts from opening the book are dropped, so Seen holds only what the case caused.
            f.Prompter.Forget();
            c.Change(f, form);
            // The watcher looks before the countdown runs out, so the save already knows about the
            // disk changes.
            form.DiskWatcher().LookNow();
            Save(form);
            // A failed QCOMPARE in a lambda returns only from that lambda, so the loop checks for
            // failure itself and stops.
            if (QTest::currentTestFailed()) return;
            c.Check(f, path);
            if (QTest::currentTestFailed()) {
                // The failing check doesn't say which case it was in, so the case's name is
                // logged.
                qWarning() << "case:" << c.Name;
                return;
            }
            // The window and its files agree, and the book loads whole.
            QVERIFY2(!f.Book().IsModified(), c.Name);
            TMsProject reread;
            reread.LoadFromFolder(path);
            QVERIFY2(reread.Warnings().empty(), c.Name);
            // (The day's baseline rides along with the next save of the writer's own: opening writes
            // nothing.)
            QCOMPARE(StoryOutline(reread), StoryOutline(f.Book()));
            for (TMsNode* root : {f.Book().Root(), f.Book().Research(), f.Book().Unused()})
                ForEachNode(root, [&](TMsNode* n) {
                    if (n == f.Book().Root()) return;
                    // Each item's text file and notes file must equal the book's text and notes
                    // byte for byte.
                    QCOMPARE(ReadFileBytes(FileOf(f.Book(), n)), n->Text());
                    QCOMPARE(ReadFileBytes(FileOf(f.Book(), n, true)), n->Notes());
                });
        }
    }

    // The window types and saves while a script replaces the same item files
    // at random moments. Whichever side wrote an item last, its version is in
    // the book afterwards (as the item or as a "changed elsewhere" scene), and
    // the book loads without a warning.
    void aScriptReplacingFilesAtRandomMomentsLosesNoLastVersion() {
        // 40 rounds unless AQ_SYNC_ROUNDS says otherwise.
        const int rounds = RoundsFromEnvironment("AQ_SYNC_ROUNDS", 40);
        TWindowFixture f(Home);
        const std::string path = MakeBook(f, "Race.aqproj");
        TMainForm& form = f.Open(path);
        // With no item shown, the window's edits come from the SetText calls below and not from an
        // editor.
        form.Panes().ShowNode(nullptr);
        std::vector<TMsNode*> scenes;
        for (int i = 0; i < 3; ++i)
            scenes.push_back(f.Book().GetChapter(0)->GetChild(i));
        // Each round looks a scene up again by its id, while the files stay the paths taken here
        // at the start.
        std::vector<std::string> ids, files;
        for (TMsNode* s : scenes) {
            ids.push_back(s->Id());
            files.push_back(FileOf(f.Book(), s));
        }
        // The last text each side wrote to an item, with its place in the shared order; -1 means
        // that side never wrote the item.
        struct TLast {
            std::string Text;
            long Seq = -1;
        };
        std::mutex guard;
        // One counter orders the writes of both threads; it is taken under the mutex together with
        // the text it stamps.
        std::atomic<long> seq{0};
        std::vector<TLast> window(3), script(3);
        std::atomic<int> started{0}, written{0};
        std::atomic<bool> stop{false};
        // The script writes once per round: it waits until the window has made round r's edit
        // (started > r), sleeps up to 3 ms, replaces one file and raises written. For example, in
        // round 0 the window's SetText makes started 1, the script writes "Elsewhere 0." and makes
        // written 1, and only then does the window's wait end.
        std::thread writer([&] {
            std::mt19937 random(20261214);
            for (int r = 0; !stop; ++r) {
                while (started <= r && !stop)
                    std::this_thread::yield();
                if (stop) break;
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
                const int i = int(random() % 3);
                const std::string text = "Elsewhere " + std::to_string(r) + ".";
                WriteElsewhere(files[size_t(i)], text);
                {
                    const std::lock_guard<std::mutex> lock(guard);
                    // The stamp is taken only after the rename, so the file already holds the text
                    // it records.
                    script[size_t(i)] = {text, ++seq};
                }
                ++written;
            }
        });
        std::mt19937 random(1214);
        for (int r = 0; r < rounds && !QTest::currentTestFailed(); ++r) {
            const int i = int(random() % 3);
            TMsNode* node = f.Book().FindById(ids[size_t(i)]);
            const std::string text = "Window " + std::to_string(r) + ".";
            node->SetText(text);
            {
                const std::lock_guard<std::mutex> lock(guard);
                window[size_t(i)] = {text, ++seq};
            }
            ++started;
            // The countdown and the watcher's looks fall at random moments of the script's writes.
            while (written <= r) {
                if (random() % 4 == 0) form.DiskWatcher().LookNow();
                if (random() % 3 == 0) Save(form);
                // Processing events lets the watcher's queued work run during the wait.
                QCoreApplication::processEvents();
            }
            if (random() % 2 == 0) Save(form);
        }
        // The stop flag also ends the script's wait for a round that will never start.
        stop = true;
        writer.join();
        // A last look and save take in the script's final write before the files are checked.
        form.DiskWatcher().LookNow();
        Save(form);
        QVERIFY(!f.Book().IsModified());
        // "Info:" prompts about versions changed elsewhere are allowed; no "Error:" prompt is.
        for (const QString& seen : f.Prompter.Seen)
            QVERIFY2(!seen.startsWith("Error:"), qPrintable(seen));

        TMsProject reread;
        reread.LoadFromFolder(path);
        QVERIFY(reread.Warnings().empty());
        const std::multiset<std::string> texts = TextsOnDisk(path);
        for (size_t i = 0; i < 3; ++i) {
            // The later side wins: if the window stamped item 1 at 5 and the script at 6, then
            // "Elsewhere …" must be found. Both stamps are -1 only if neither side wrote the item.
            const TLast& last = window[i].Seq > script[i].Seq ? window[i] : script[i];
            if (last.Seq < 0) continue;
            // The text may be found anywhere in the book: as the item itself or as a "changed
            // elsewhere" scene.
            QVERIFY2(texts.count(last.Text) > 0, last.Text.c_str());
        }
        qInfo() << "rounds:" << rounds << "items in the book:" << int(texts.size() / 2);
    }
};

QTEST_MAIN(TestDiskSync)
#include "TestDiskSync.moc"
