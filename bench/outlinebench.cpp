// Times the outline and the combined view, and prints one line per figure:
//   bench <case> <figure> <value> goal <op> <target>
// Usage: outlinebench CORPUS
//
// keystroke_ratio_combined_to_scene: the median cost of typing one character
// into the middle scene of a 50-scene chapter shown as one combined text (the
// editor's work, the split back into items and the model's update) over the
// same key typed into that scene shown alone.
// rebuild_2000_items_ms: rebuilding the whole outline of a 2,000-item book.
#include "app/MainUnit.h"
#include "app/OutlineTree.h"
#include "editor/ManuscriptMemo.h"
#include "model/msProject.h"

#include "KeyTiming.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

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

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: outlinebench CORPUS\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QApplication app(argc, argv);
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
        TAppSettings settings((home.path() + "/settings").toStdString());
        settings.BackupOnOpen = false;
        settings.Save();
        TMainForm form((home.path() + "/settings").toStdString(), false);
        form.resize(1200, 800);
        form.show();
        form.OpenBook(QString::fromStdString(path));
        TManuscriptMemo* memo = form.findChild<TManuscriptMemo*>("SceneMemo");
        TMsNode* chapter = form.Project().GetChapter(0);

        form.ShowNode(chapter->GetChild(25));
        KeystrokeSeconds(*memo); // warms fonts and caches
        form.ShowNode(chapter->GetChild(25));
        const double single = KeystrokeSeconds(*memo);
        form.ShowNode(chapter);
        const double combined = KeystrokeSeconds(*memo);
        std::printf("# keystroke median: %.1f us in one scene, %.1f us in the 50-scene chapter\n",
                    single * 1e6, combined * 1e6);
        Print("combined", "keystroke_ratio_combined_to_scene", combined / single, "<= 3");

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
            if (!form.OpenBook(QString::fromStdString(folder)))
                throw std::runtime_error("cannot open " + folder);
            form.ShowNode(form.Project().GetChapter(chapters / 2)->GetChild(scenes / 2));
            KeystrokeSeconds(*memo); // warms fonts and caches
            return KeystrokeSeconds(*memo);
        };
        const double oneScene = wordCountBook("One.aqproj", 1, 1);
        const double manyItems = wordCountBook("Many.aqproj", 100, 19);
        std::printf("# keystroke with word counts: %.1f us in a one-scene book, %.1f us among 2,000 items\n",
                    oneScene * 1e6, manyItems * 1e6);
        Print("wordcount", "keystroke_ratio_2000_items_to_one_scene", manyItems / oneScene, "<= 2");
    } catch (const std::exception& e) {
        std::cerr << "outlinebench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
