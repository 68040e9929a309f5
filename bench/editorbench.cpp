// Times the manuscript editor on chapters of different lengths cut from the
// corpus novel, and prints one line per figure:
//   bench <case> <figure> <value> goal <op> <target>
// Usage: editorbench CORPUS [spelling|focus]
//
// keystroke_ratio_100k_to_1k: the median cost of typing one character in the
// middle paragraph (Qt's key handling, the change report, the immediate
// restyle and the layout of the paragraph) at 100,000 words over 1,000 words.
// The middle paragraph is the same one in both texts, so that only the length
// of the text differs (a key costs more in a longer paragraph, as it should).
// full_restyle_ratio_100k_to_10k: restyling every paragraph of a plain text
// (every format and block style set) and laying the whole text out again,
// which the editor otherwise finishes while the writer pauses, at 100,000
// words over 10,000 words.
//
// With "spelling", the spelling case instead:
// keystroke_ratio_100k_to_1k: the same keystroke with refused words
// underlined as the writer types (the word typed judged, the paragraph's
// underlines merged into its formats).
// check_document_ratio_to_hunspell: Check Document Now's one pass over the
// corpus novel's markup (a fresh speller: the dictionary loaded, every word
// judged anew) over `hunspell -l` listing the refused words of its plain text.
//
// With "focus", the focus case instead:
// keystroke_ratio_focus_to_plain: the cost of a key with its paint (the event
// loop run after each key, so the changed stretch is drawn) in a chapter of
// 10,000 words with typewriter scrolling and the faded paragraphs on, over the
// same keys with both off.
#include "editor/FocusView.h"
#include "editor/ManuscriptLayout.h"
#include "editor/ManuscriptMemo.h"
#include "markup/msParagraphMarks.h"
#include "spelling/msSpelling.h"

#include "KeyTiming.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <vector>

using namespace aq;

namespace {

constexpr int Keystrokes = 301;
constexpr int Restyles = 7;

const char* CaseName = "editor";

void Print(const char* figure, double value, const char* goal) {
    std::printf("bench %s %s %.3g goal %s\n", CaseName, figure, value, goal);
    std::fflush(stdout);
}

// The novel as a writer's text: one paragraph per line, its italics (written
// with underscores in the corpus) as asterisks, so the styling has work to do.
QStringList CorpusParagraphs(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    QString all = QString::fromUtf8(file.readAll());
    all.replace("\r\n", "\n");
    all.replace(u'_', u'*');
    QStringList paragraphs;
    for (const QString& block : all.split("\n\n")) {
        const QString para = block.simplified();
        if (!para.isEmpty()) paragraphs << para;
    }
    return paragraphs;
}

int Words(const QString& paragraph) {
    return int(paragraph.count(u' ')) + 1;
}

// Whole paragraphs of the novel, from its start (again when it runs out),
// until they hold the given number of words.
QStringList Paragraphs(const QStringList& novel, int words) {
    QStringList out;
    for (int i = 0, count = 0; count < words; i = (i + 1) % int(novel.size())) {
        out << novel[i];
        count += Words(novel[i]);
    }
    return out;
}

// The first paragraph of the novel with about a hundred words: the one typed in.
QString Probe(const QStringList& novel) {
    for (const QString& p : novel)
        if (Words(p) >= 90 && Words(p) <= 110) return p;
    return novel.value(0);
}

// A chapter of about the given length with the probe paragraph in its middle.
std::string Chapter(const QStringList& novel, int words) {
    const QStringList half = Paragraphs(novel, words / 2);
    return (half + QStringList{Probe(novel)} + half).join(u'\n').toStdString();
}

// Places the caret in the middle of the middle (probe) paragraph.
void CaretToMiddle(TManuscriptMemo& memo) {
    const QTextBlock block = memo.document()->findBlockByNumber(memo.document()->blockCount() / 2);
    QTextCursor c(block);
    c.setPosition(block.position() + int(block.text().size()) / 2);
    memo.setTextCursor(c);
}

double KeystrokeSeconds(TManuscriptMemo& memo, const std::string& text) {
    memo.SetText(text);
    QCoreApplication::processEvents();
    CaretToMiddle(memo);
    return MedianKeystrokeSeconds(memo, Keystrokes);
}

double FullRestyleSeconds(TManuscriptMemo& memo, const std::string& text) {
    auto* layout = qobject_cast<TManuscriptLayout*>(memo.document()->documentLayout());
    if (!layout) throw std::runtime_error("the editor has no manuscript layout");
    memo.SetText(text);
    QCoreApplication::processEvents();
    std::vector<double> times;
    for (int i = 0; i < Restyles; ++i) {
        memo.SetFormatted(false); // a plain text again: nothing left to skip
        QElapsedTimer clock;
        clock.start();
        memo.SetFormatted(true);
        layout->FinishLayout();
        times.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    return MedianOf(times);
}

double Seconds(const std::function<void()>& job) {
    QElapsedTimer clock;
    clock.start();
    job();
    return double(clock.nsecsElapsed()) / 1e9;
}

void SpellingCase(const QStringList& paragraphs) {
    CaseName = "spelling";
    const std::string dictionary = "en_US";
    TMsSpeller speller(QString::fromStdString(dictionary), "");
    if (!speller.Available()) throw std::runtime_error("no en_US dictionary (hunspell-en-us)");
    TManuscriptMemo memo;
    memo.resize(900, 700);
    memo.show();
    memo.SetSpeller(&speller);
    memo.SetCheckSpelling(true);
    const std::string small = Chapter(paragraphs, 1000), large = Chapter(paragraphs, 100000);
    KeystrokeSeconds(memo, small); // warms fonts and the speller's cache
    const double keySmall = KeystrokeSeconds(memo, small), keyLarge = KeystrokeSeconds(memo, large);
    std::printf("# keystroke median with spelling: %.1f us at 1,000 words, %.1f us at 100,000 words\n",
                keySmall * 1e6, keyLarge * 1e6);
    Print("keystroke_ratio_100k_to_1k", keyLarge / keySmall, "<= 3");

    const QString markup = paragraphs.join(u'\n');
    const std::string markup8 = markup.toStdString();
    QTemporaryDir work;
    const QString plainPath = work.filePath("plain.txt");
    {
        QFile plain(plainPath);
        if (!plain.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write " + plainPath.toStdString());
        // hunspell slows down on long lines (a paragraph is one line here): the same
        // words go to it wrapped as a text file usually is, so the peer is at its best.
        std::string text = PlainTextOf(markup8, 0, int(markup.toUcs4().size()));
        size_t lineStart = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n')
                lineStart = i + 1;
            else if (text[i] == ' ' && i - lineStart >= 72) {
                text[i] = '\n';
                lineStart = i + 1;
            }
        }
        plain.write(QByteArray::fromStdString(text));
    }
    size_t found = 0, listed = 0;
    std::vector<double> ours, peer;
    for (int round = 0; round < 3; ++round) {
        ours.push_back(Seconds([&] {
            TMsSpeller fresh(QString::fromStdString(dictionary), "");
            found = DocumentMisspellings(markup, [&](const QString& w) { return fresh.IsCorrect(w); }).size();
        }));
        peer.push_back(Seconds([&] {
            QProcess hunspell;
            hunspell.setStandardInputFile(plainPath);
            hunspell.start("hunspell", {"-l", "-d", QString::fromStdString(dictionary)});
            if (!hunspell.waitForFinished(120000) || hunspell.exitCode() != 0)
                throw std::runtime_error("hunspell -l failed (is the hunspell package installed?)");
            listed = size_t(hunspell.readAllStandardOutput().count('\n'));
        }));
    }
    std::printf("# check document: %.1f ms for %zu refused words; hunspell -l %.1f ms for %zu\n",
                MedianOf(ours) * 1e3, found, MedianOf(peer) * 1e3, listed);
    Print("check_document_ratio_to_hunspell", MedianOf(ours) / MedianOf(peer), "<= 1.0");
}

void FocusCase(const QStringList& paragraphs) {
    CaseName = "focus";
    TManuscriptMemo memo;
    memo.resize(900, 700);
    memo.show();
    TFocusView view(memo);
    const std::string chapter = Chapter(paragraphs, 10000);
    const auto painted = [] { QCoreApplication::processEvents(); };
    const auto keys = [&](bool focused) {
        view.SetTypewriter(focused);
        view.SetFadeOthers(focused);
        memo.SetText(chapter);
        QCoreApplication::processEvents();
        CaretToMiddle(memo);
        QCoreApplication::processEvents();
        return MedianKeystrokeSeconds(memo, Keystrokes, painted);
    };
    keys(false); // warms fonts and caches
    // Taken in turns, so that a busy moment of the machine falls on both.
    std::vector<double> plain, focused;
    for (int round = 0; round < 5; ++round) {
        plain.push_back(keys(false));
        focused.push_back(keys(true));
    }
    std::printf("# keystroke and paint median at 10,000 words: %.1f us plain, %.1f us with typewriter "
                "scrolling and fading\n",
                MedianOf(plain) * 1e6, MedianOf(focused) * 1e6);
    Print("keystroke_ratio_focus_to_plain", MedianOf(focused) / MedianOf(plain), "<= 1.2");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: editorbench CORPUS [spelling|focus]\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const QStringList paragraphs = CorpusParagraphs(QString::fromLocal8Bit(argv[1]));
        if (argc > 2 && std::string(argv[2]) == "spelling") {
            SpellingCase(paragraphs);
            return 0;
        }
        if (argc > 2 && std::string(argv[2]) == "focus") {
            FocusCase(paragraphs);
            return 0;
        }
        TManuscriptMemo memo;
        memo.resize(900, 700);
        memo.show();
        const std::string small = Chapter(paragraphs, 1000), medium = Chapter(paragraphs, 10000),
                          large = Chapter(paragraphs, 100000);

        KeystrokeSeconds(memo, small); // warms fonts and caches
        const double keySmall = KeystrokeSeconds(memo, small), keyLarge = KeystrokeSeconds(memo, large);
        std::printf("# keystroke median: %.1f us at 1,000 words, %.1f us at 100,000 words\n", keySmall * 1e6,
                    keyLarge * 1e6);
        Print("keystroke_ratio_100k_to_1k", keyLarge / keySmall, "<= 3");

        const double restyleMedium = FullRestyleSeconds(memo, medium),
                     restyleLarge = FullRestyleSeconds(memo, large);
        std::printf("# full restyle median: %.1f ms at 10,000 words, %.1f ms at 100,000 words\n",
                    restyleMedium * 1e3, restyleLarge * 1e3);
        Print("full_restyle_ratio_100k_to_10k", restyleLarge / restyleMedium, "<= 12");
    } catch (const std::exception& e) {
        std::cerr << "editorbench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
