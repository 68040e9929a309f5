// Times the outline and the combined view, and prints one line per figure:
//   bench <case> <figure> <value> goal <op> <target>
// Usage: outlinebench CORPUS BOOK [CASE...]   (cases: combined outline wordcount storykey)
//
// keystroke_ratio_combined_to_scene: the median cost of typing one character
// into the middle scene of a 50-scene chapter shown as one combined text (the
// editor's work) over the same key typed into that scene shown alone.
// key_commit_ratio_story_to_scene: one character typed into the middle scene of
// BOOK (the corpus novel four times over) and its commit, the text's way into
// the model (for the combined text: finding, reading and splitting the edited
// items), in the whole-Story view over the same in that scene shown alone.
// rebuild_2000_items_ms: rebuilding the whole outline of a 2,000-item book.
#include "app/BookController.h"
#include "app/MainUnit.h"
#include "app/OutlineTree.h"
#include "app/PanesController.h"
#include "editor/ManuscriptMemo.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msCombined.h"
#include "model/msProject.h"
#include "settings/msSettings.h"

#include "KeyTiming.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

using namespace aq;

namespace {

constexpr int Keystrokes = 201;

void Print(const char* name, const char* figure, double value, const char* goal) {
    std::printf("bench %s %s %.3g goal %s\n", name, figure, value, goal);
    std::fflush(stdout);
}

QStringList CorpusParagraphs(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    QStringList paragraphs;
    for (const QString& block : QString::fromUtf8(file.readAll()).replace("\r\n", "\n").split("\n\n")) {
        const QString para = block.simplified();
        if (!para.isEmpty()) paragraphs << para;
    }
    return paragraphs;
}

// Types into the middle of the editor's text; returns the median seconds per key.
double KeystrokeSeconds(TManuscriptMemo& memo) {
    const std::string text = memo.Text();
    int middle = 0, count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    middle = count / 2;
    // Inside a word of the middle scene, well away from the dividers.
    while (middle < count && memo.toPlainText().at(middle).isSpace())
        ++middle;
    memo.setFocus();
    memo.SetSelection(middle, 0);
    return MedianKeystrokeSeconds(memo, Keystrokes);
}

// Where in an item's text the keys of the story case go: the middle of its
// middle paragraph (UTF-16 units).
int MiddleOfMiddleParagraph(TManuscriptMemo& memo) {
    const QTextBlock block = memo.document()->findBlockByNumber(memo.document()->blockCount() / 2);
    return block.position() + int(block.text().size()) / 2;
}

// Keys at UTF-16 position `at` of the pane, each with its commit.
double KeyCommitSeconds(TMainForm& form, int at) {
    TManuscriptMemo& memo = form.SceneMemo();
    memo.setFocus();
    QTextCursor c = memo.textCursor();
    c.setPosition(at);
    memo.setTextCursor(c);
    return MedianKeystrokeSeconds(memo, Keystrokes, [&form] { form.Panes().CommitEdits(); });
}

// The story case: the book's middle scene alone, then the whole Story.
void StoryKeyCommit(TMainForm& form, const std::string& book) {
    if (!form.Books().Lifecycle().OpenBook(book)) throw std::runtime_error("cannot open " + book);
    TMsProject& project = form.Project();
    TCombinedView story;
    story.Build(project.Root());
    const int middle = story.GetCount() / 2;
    TMsNode* scene = story.GetItem(middle);
    TPanesController& panes = form.Panes();

    panes.ShowNode(scene);
    const int offset = MiddleOfMiddleParagraph(form.SceneMemo());
    KeyCommitSeconds(form, offset); // warms fonts and caches
    panes.ShowNode(scene);
    const double single = KeyCommitSeconds(form, offset);

    panes.ShowNode(project.Root());
    if (!panes.CombinedIsShown()) throw std::runtime_error("the Story is not shown as one text");
    story.Build(project.Root()); // the scene has grown by the keys typed above
    const int at = story.ItemStart16(middle) + offset;
    KeyCommitSeconds(form, at);
    const size_t grown = scene->Text().size();
    const double whole = KeyCommitSeconds(form, at);
    const TPanesController::TCombinedCommits& read = panes.CombinedCommits();
    if (scene->Text().size() != grown + Keystrokes || read.Partial != 2 * Keystrokes)
        throw std::runtime_error("the keys typed into the Story did not reach the scene one by one");
    if (read.Whole != 0) throw std::runtime_error("the story commits read the whole text");
    std::printf("# key and commit median: %.1f us in one scene, %.1f us in the whole Story of %d items "
                "(%d units read back per commit)\n",
                single * 1e6, whole * 1e6, story.GetCount(), read.UnitsRead / std::max(read.Partial, 1));
    Print("storykey", "key_commit_ratio_story_to_scene", whole / single, "<= 2");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: outlinebench CORPUS BOOK [CASE...]\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QApplication app(argc, argv);
    const std::vector<std::string> cases(argv + 3, argv + argc);
    const auto wanted = [&cases](const char* name) {
        return cases.empty() || std::find(cases.begin(), cases.end(), name) != cases.end();
    };
    try {
        const QStringList novel = CorpusParagraphs(QString::fromLocal8Bit(argv[1]));
        const std::string path = (home.path() + "/Bench.aqproj").toStdString();
        {
            // One chapter of 50 scenes of about 400 words each.
            TMsProject book;
            TMsNode* chapter = book.AddChapter("Long", -1);
            int p = 0;
            for (int s = 0; s < 50; ++s) {
                QStringList scene;
                int words = 0;
                while (words < 400) {
                    const QString& para = novel[p++ % novel.size()];
                    scene << para;
                    words += int(para.count(u' ')) + 1;
                }
                chapter->AddScene("Scene " + std::to_string(s + 1), -1)
                    ->SetText(scene.join(u'\n').toStdString());
            }
            book.SaveAs(path);
        }
        const std::string settingsFolder = (home.path() + "/settings").toStdString();
        TAppSettings settings(settingsFolder);
        settings.BackupOnOpen = false;
        settings.Save();
        TMainForm form(TMainFormSetup{settingsFolder, false});
        form.resize(1200, 800);
        form.show();
        const auto open = [&form](const std::string& folder) {
            if (!form.Books().Lifecycle().OpenBook(folder)) throw std::runtime_error("cannot open " + folder);
        };
        open(path);
        TManuscriptMemo* memo = &form.SceneMemo();
        TMsNode* chapter = form.Project().GetChapter(0);

        if (wanted("combined")) {
            form.Panes().ShowNode(chapter->GetChild(25));
            KeystrokeSeconds(*memo); // warms fonts and caches
            form.Panes().ShowNode(chapter->GetChild(25));
            const double single = KeystrokeSeconds(*memo);
            form.Panes().ShowNode(chapter);
            const double combined = KeystrokeSeconds(*memo);
            std::printf("# keystroke median: %.1f us in one scene, %.1f us in the 50-scene chapter\n",
                        single * 1e6, combined * 1e6);
            Print("combined", "keystroke_ratio_combined_to_scene", combined / single, "<= 3");
        }

        if (wanted("outline")) {
            // 2,000 items: 100 chapters of 19 scenes.
            TMsProject big;
            for (int c = 0; c < 100; ++c) {
                TMsNode* ch = big.AddChapter("Chapter " + std::to_string(c + 1), -1);
                for (int s = 0; s < 19; ++s)
                    ch->AddScene("Scene " + std::to_string(s + 1), -1);
            }
            big.SaveAs((home.path() + "/Big.aqproj").toStdString());
            TOutlineTree tree;
            tree.resize(300, 800);
            tree.show();
            std::vector<double> rebuilds;
            for (int i = 0; i < 9; ++i) {
                QElapsedTimer clock;
                clock.start();
                tree.Rebuild(big, big.GetChapter(50)->GetChild(3));
                QCoreApplication::processEvents();
                rebuilds.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            Print("outline", "rebuild_2000_items_ms", MedianOf(rebuilds), "<= 16");
        }

        if (wanted("wordcount")) {
            // Word counts on a keystroke must cost the edited item, not the book: the
            // same scene typed into alone and among 1,999 other items of its size.
            const std::string sceneText = chapter->GetChild(25)->Text();
            const auto wordCountBook = [&](const char* name, int chapters, int scenes) {
                TMsProject book;
                for (int c = 0; c < chapters; ++c) {
                    TMsNode* ch = book.AddChapter("Chapter " + std::to_string(c + 1), -1);
                    for (int s = 0; s < scenes; ++s)
                        ch->AddScene("Scene " + std::to_string(s + 1), -1)->SetText(sceneText);
                }
                const std::string folder = (home.path() + "/" + name).toStdString();
                book.SaveAs(folder);
                open(folder);
                form.Panes().ShowNode(form.Project().GetChapter(chapters / 2)->GetChild(scenes / 2));
                KeystrokeSeconds(*memo); // warms fonts and caches
                return KeystrokeSeconds(*memo);
            };
            const double oneScene = wordCountBook("One.aqproj", 1, 1);
            const double manyItems = wordCountBook("Many.aqproj", 100, 19);
            std::printf(
                "# keystroke with word counts: %.1f us in a one-scene book, %.1f us among 2,000 items\n",
                oneScene * 1e6, manyItems * 1e6);
            Print("wordcount", "keystroke_ratio_2000_items_to_one_scene", manyItems / oneScene, "<= 2");
        }

        if (wanted("storykey")) StoryKeyCommit(form, argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "outlinebench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
