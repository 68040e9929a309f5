// Times Alderquill's long jobs beside the peer tool a writer would otherwise
// use, in the same run, and prints one line per figure:
//   bench <case> <figure> <value> goal <op> <target>
// Usage: aqbench BOOK WORKDIR CORPUS [CASE...]   (cases: load saveas save markup)
#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int Rounds = 7;
namespace fs = std::filesystem;

double Seconds(const std::function<void()>& job) {
    auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a program with its output thrown away; fails loudly when it fails.
void Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
}

std::vector<std::string> BookFiles(const std::string& book) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(book))
        if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

void Print(const std::string& name, const std::string& figure, double value, const std::string& goal) {
    std::printf("bench %s %s %.3g goal %s\n", name.c_str(), figure.c_str(), value, goal.c_str());
    std::fflush(stdout);
}

void CaseLoad(const std::string& book) {
    std::vector<std::string> cat = {"cat"};
    for (const auto& f : BookFiles(book))
        cat.push_back(f);
    std::vector<double> ours, peer;
    for (int i = 0; i < Rounds; ++i) {
        ours.push_back(Seconds([&] {
            TMsProject project;
            project.LoadFromFolder(book);
        }));
        peer.push_back(Seconds([&] { Run(cat); }));
    }
    Print("load", "ms", Median(ours) * 1000, "info");
    Print("load", "cat_ms", Median(peer) * 1000, "info");
    Print("load", "ratio_to_cat", Median(ours) / Median(peer), "<= 2.0");
}

void CaseSaveAs(const std::string& book, const std::string& work) {
    TMsProject project;
    project.LoadFromFolder(book);
    std::vector<double> ours, peer;
    for (int i = 0; i < Rounds; ++i) {
        const std::string mine = work + "/saveas-" + std::to_string(i) + ".aqproj";
        const std::string theirs = work + "/cp-" + std::to_string(i) + ".aqproj";
        Run({"sync"}); // start both from clean page caches' dirty state
        ours.push_back(Seconds([&] { project.SaveAs(mine); }));
        Run({"sync"});
        peer.push_back(Seconds([&] {
            Run({"cp", "-r", book, theirs});
            Run({"sync"});
        }));
        fs::remove_all(mine);
        fs::remove_all(theirs);
    }
    Print("saveas", "ms", Median(ours) * 1000, "info");
    Print("saveas", "cp_sync_ms", Median(peer) * 1000, "info");
    Print("saveas", "ratio_to_cp_sync", Median(ours) / Median(peer), "<= 1.5");
}

// Which files a save touches: an atomic write gives the file a new inode.
void CaseSave(const std::string& book, const std::string& work) {
    const std::string copy = work + "/save.aqproj";
    fs::remove_all(copy);
    fs::copy(book, copy, fs::copy_options::recursive);
    TMsProject project;
    project.LoadFromFolder(copy);
    TMsNode* scene = project.GetChapter(project.GetChapterCount() / 2)->GetChild(0);
    std::map<std::string, ino_t> before;
    for (const auto& f : BookFiles(copy)) {
        struct stat st {};
        ::stat(f.c_str(), &st);
        before[f] = st.st_ino;
    }
    scene->SetText(scene->Text() + "\nOne more line.");
    project.Save();
    std::vector<std::string> written;
    for (const auto& f : BookFiles(copy)) {
        struct stat st {};
        ::stat(f.c_str(), &st);
        if (!before.count(f) || before[f] != st.st_ino) written.push_back(f.substr(copy.size() + 1));
    }
    std::vector<std::string> expected = {"content/" + scene->Id() + ".txt", "project.xml"};
    std::sort(written.begin(), written.end());
    Print("save", "files_written", static_cast<double>(written.size()), "== 2");
    Print("save", "only_scene_and_structure", written == expected ? 1 : 0, "== 1");
    fs::remove_all(copy);
}

// Parse and lay out a text paragraph by paragraph, as the editor and the
// exporters do; returns a checksum so the work cannot be optimised away.
size_t ParseAndLayout(const std::string& text) {
    const TParaInfos layout = ParagraphLayout(text);
    const QString units = QString::fromUtf8(text.data(), qsizetype(text.size()));
    size_t sum = layout.size();
    for (const TParaInfo& para : layout) {
        int len = para.Len;
        if (para.Start + len <= units.size() && len > 0 && units[para.Start + len - 1] == u'\n') --len;
        sum += size_t(Parse(QString::fromRawData(units.constData() + para.Start, len)).Text.size());
    }
    return sum;
}

double MedianSeconds(const std::function<void()>& job, int repeat) {
    std::vector<double> times;
    for (int r = 0; r < Rounds; ++r)
        times.push_back(Seconds([&] {
            for (int i = 0; i < repeat; ++i) job();
        }) / repeat);
    return Median(times);
}

void CaseMarkup(const std::string& corpusPath) {
    const std::string corpus = ReadFileUTF8(corpusPath);
    std::string worst;
    for (int i = 0; i < 100000 / 3; ++i) worst += "*a ";
    volatile size_t sink = 0;
    const double words = MedianSeconds([&] { sink = sink + size_t(CountWords(corpus)); }, 20);
    const double ours = MedianSeconds([&] { sink = sink + ParseAndLayout(corpus); }, 5);
    const double hostile = MedianSeconds([&] { sink = sink + ParseAndLayout(worst); }, 5);
    const double perCharCorpus = ours / double(corpus.size());
    const double perCharWorst = hostile / double(worst.size());
    Print("markup", "parse_layout_ms", ours * 1000, "info");
    Print("markup", "countwords_ms", words * 1000, "info");
    Print("markup", "ratio_to_countwords", ours / words, "<= 4");
    Print("markup", "worst_paragraph_ms", hostile * 1000, "info");
    Print("markup", "worst_per_char_ratio", perCharWorst / perCharCorpus, "<= 3");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: aqbench BOOK WORKDIR CORPUS [load|saveas|save|markup ...]\n";
        return 2;
    }
    const std::string book = argv[1], work = argv[2], corpus = argv[3];
    std::vector<std::string> cases(argv + 4, argv + argc);
    if (cases.empty()) cases = {"load", "saveas", "save", "markup"};
    try {
        for (const auto& c : cases) {
            if (c == "load")
                CaseLoad(book);
            else if (c == "saveas")
                CaseSaveAs(book, work);
            else if (c == "save")
                CaseSave(book, work);
            else if (c == "markup")
                CaseMarkup(corpus);
            else
                std::cerr << "aqbench: unknown case " << c << " (skipped)\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "aqbench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
