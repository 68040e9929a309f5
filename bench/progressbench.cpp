// Times opening the Progress window (Book > Progress...) on a book with ten
// years of daily record (3,650 lines of progress.tsv) beside the same window
// on a book with none, and prints one line per figure:
//   bench progress <figure> <value> goal <op> <target>
// Usage: progressbench CORPUS
//
// open_ratio_10y_to_none_<N>d: the median time from the command to the window
// drawn, showing the last N days, with the record over without it.
#include "app/Actions.h"
#include "app/BookController.h"
#include "app/MainUnit.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "progress/ProgressUnit.h"
#include "progress/msProgressFile.h"
#include "settings/msSettings.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

using namespace aq;

namespace {

constexpr int Rounds = 15;

void Print(const char* figure, double value, const char* goal) {
    std::printf("bench progress %s %.3g goal %s\n", figure, value, goal);
    std::fflush(stdout);
}

// A book with the novel's text in one scene, and `days` days of record before today.
std::string MakeBook(const QString& folder, const std::string& text, int days) {
    const std::string path = (folder + "/Book" + QString::number(days) + ".aqproj").toStdString();
    TMsProject book;
    book.AddChapter("One", -1)->AddScene("Scene", -1)->SetText(text);
    book.SaveAs(path);
    if (days > 0) {
        TProgressHistory record;
        record.Goals = {750, 150000, QDate::currentDate().addYears(1)};
        const QDate today = QDate::currentDate();
        for (int back = days; back >= 1; --back) {
            const QDate date = today.addDays(-back);
            record.Days[date] = {date, 300 + (back * 37) % 900, 150000 - back * 10, back > 400 ? 500 : 750};
        }
        AtomicWriteString(path + "/" + ProgressFileName, FormatProgress(record));
    }
    return path;
}

// Median seconds from the command to the window drawn.
double OpenSeconds(TMainForm& form, int rangeDays) {
    TProgressForm& window = form.ProgressWindow();
    window.SetRangeDays(rangeDays);
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        window.hide();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        form.Actions()[TActionId::ProgressItem]->trigger();
        window.grab(); // laid out and painted, the chart included
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: progressbench CORPUS\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QApplication app(argc, argv);
    try {
        QFile corpus(QString::fromLocal8Bit(argv[1]));
        if (!corpus.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the corpus");
        const std::string text = corpus.readAll().replace("\r\n", "\n").toStdString();
        const std::string settingsFolder = (home.path() + "/settings").toStdString();
        TAppSettings settings(settingsFolder);
        settings.BackupOnOpen = false;
        settings.Save();
        TMainForm form(TMainFormSetup{settingsFolder, false});
        form.resize(1200, 800);
        form.show();
        const std::string none = MakeBook(home.path(), text, 0);
        const std::string tenYears = MakeBook(home.path(), text, 3650);
        for (int range : {30, 365}) {
            // Side by side, each book in turn, so the machine's load falls on both alike.
            double withNone = 0, withTen = 0;
            for (int pass = 0; pass < 2; ++pass) {
                form.Books().Lifecycle().OpenBook(none);
                withNone += OpenSeconds(form, range);
                form.Books().Lifecycle().OpenBook(tenYears);
                withTen += OpenSeconds(form, range);
            }
            const std::string figure = "open_ratio_10y_to_none_" + std::to_string(range) + "d";
            Print(figure.c_str(), withTen / withNone, "<= 2");
            Print(("open_10y_" + std::to_string(range) + "d_ms").c_str(), withTen / 2 * 1000, "<= 200");
        }
    } catch (const std::exception& e) {
        std::cerr << "progressbench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
