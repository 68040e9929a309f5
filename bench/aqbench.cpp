// Times Alderquill's long jobs beside the peer tool a writer would otherwise
// use, in the same run, and prints one line per figure:
//   bench <case> <figure> <value> goal <op> <target>
// Usage: aqbench BOOK WORKDIR CORPUS [CASE...]   (cases: load saveas save look markup check backup export
// import-text import-docx search pdf epub history)
#include "backup/msBackup.h"
#include "history/msWordDiff.h"
#include "import/msTextImport.h"
#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"
#include "search/msSearch.h"
#include "search/msTextCheck.h"
#include "search/msTextTools.h"
#include "sync/msConflictCopies.h"
#include "sync/msDiskSync.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

using namespace aq;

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

// Runs a program with its standard output into `output` (and its environment
// extended by `env`); fails loudly when it fails. Returns the CPU seconds it
// used (user and system): on a machine shared with other work, a figure that
// waiting for the processor does not blur.
double RunTo(const std::vector<std::string>& argv, const std::string& output,
             const std::vector<std::string>& env = {}) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool overridden = false;
        for (const auto& mine : env)
            overridden |= entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        if (!overridden) envp.push_back(*e);
    }
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a program with its output thrown away.
void Run(const std::vector<std::string>& argv) {
    RunTo(argv, "/dev/null");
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

    // The same save timed, round after round (the journal of a save of two
    // files shows here), against writing the same two files with dd, each
    // forced to disk.
    const std::string sceneFile = copy + "/" + expected[0];
    std::vector<double> ours, peer;
    for (int i = 0; i < Rounds; ++i) {
        scene->SetText(scene->Text() + "\nAnd one more.");
        ours.push_back(Seconds([&] { project.Save(); }));
        peer.push_back(Seconds([&] {
            for (const std::string& file : {sceneFile, copy + "/project.xml"})
                Run({"dd", "if=" + file, "of=" + work + "/save-peer" + ExtractFileExt(file), "conv=fsync",
                     "status=none"});
        }));
    }
    Print("save", "ms", Median(ours) * 1000, "info");
    Print("save", "dd_fsync_ms", Median(peer) * 1000, "info");
    Print("save", "ratio_to_dd_fsync", Median(ours) / Median(peer), "<= 2.0");
    fs::remove_all(copy);
}

// What every save (and every change the watcher sees) costs the open book in
// a synced folder: a look at each of its files for changes made elsewhere
// and at its folders for sync tools' conflict copies, against find looking at
// every file's time, as a writer would to see what changed.
void CaseLook(const std::string& book) {
    TMsProject project;
    project.LoadFromFolder(book);
    std::vector<double> ours, peer;
    size_t found = 0;
    for (int i = 0; i < Rounds; ++i) {
        ours.push_back(Seconds([&] {
            TDiskPlan plan = LookAtDisk(project);
            found += plan.Items.size() + FindItemConflictCopies(book).size();
        }));
        peer.push_back(Seconds([&] {
            Run({"find", book + "/content", book + "/notes", "-newer", book + "/project.xml"});
        }));
    }
    Print("look", "changes_found", double(found), "== 0");
    Print("look", "ms", Median(ours) * 1000, "info");
    Print("look", "find_ms", Median(peer) * 1000, "info");
    Print("look", "ratio_to_find", Median(ours) / Median(peer), "<= 2.0");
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

// Keeps freed memory in the process while it lives, so that every run of a
// job finds its memory as the first run left it. Otherwise the allocator hands
// a large job's memory back to the system after each run and takes it again,
// page by page, in the next one, which a small job inside the heap never pays:
// a comparison of sizes would then measure that rather than the job.
struct TKeepFreedMemory {
    TKeepFreedMemory() {
        mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest the allocator takes
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
    }
    ~TKeepFreedMemory() {
        mallopt(M_MMAP_THRESHOLD, 128 << 10); // the allocator's defaults
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
        malloc_trim(0);
    }
};

// The processor time of a job in this process: on a machine shared with other
// work, a long job is interrupted more often than a short one, which wall time
// would count against it.
double CpuSeconds(const std::function<void()>& job) {
    timespec start{}, end{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    job();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
}

double MedianSeconds(const std::function<void()>& job, int repeat) {
    std::vector<double> times;
    for (int r = 0; r < Rounds; ++r)
        times.push_back(Seconds([&] {
                            for (int i = 0; i < repeat; ++i)
                                job();
                        }) /
                        repeat);
    return Median(times);
}

void CaseMarkup(const std::string& corpusPath) {
    const std::string corpus = ReadFileBytes(corpusPath);
    std::string worst;
    for (int i = 0; i < 100000 / 3; ++i)
        worst += "*a ";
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

// Both speech-mark checks over every text of the book, rows and extracts as
// aqtool check and the results window make them, against counting the words
// of the same texts: the cheapest full pass a tool could make over them. Then
// a scene full of places: 20,000 of them must cost no more per place than
// 2,000 (the extracts once walked the text from its start for each place).
void CaseCheck(const std::string& book) {
    TMsProject project;
    project.LoadFromFolder(book);
    std::vector<TCheckedText> texts;
    for (TMsNode* root : {project.Root(), project.Research(), project.Unused()})
        ForEachNode(root, [&](TMsNode* node) {
            if (!node->Text().empty()) texts.push_back({node->Id(), ItemPlace(node), node->Text()});
        });
    volatile size_t sink = 0;
    const double words = MedianSeconds(
        [&] {
            for (const TCheckedText& item : texts)
                sink = sink + size_t(CountWords(item.Text));
        },
        20);
    size_t problems = 0;
    const double checks = MedianSeconds(
        [&] { problems = CheckTexts(texts, tcDouble).size() + CheckTexts(texts, tcSingle).size(); }, 5);
    sink = sink + problems;
    Print("check", "both_checks_ms", checks * 1000, "info");
    Print("check", "countwords_ms", words * 1000, "info");
    Print("check", "places", double(problems), "info");
    Print("check", "ratio_to_countwords", checks / words, "<= 3");

    // Every paragraph of one scene leaves a speech open.
    const auto scene = [](int places) {
        std::string text;
        for (int i = 0; i < places; ++i)
            text += "<- \u201CWhere were you on the night of the " + std::to_string(i) + "th? she asked.\n";
        return std::vector<TCheckedText>{{"id", "Chapter / Scene", text}};
    };
    const std::vector<TCheckedText> few = scene(2000), many = scene(20000);
    const auto perRun = [&](const std::vector<TCheckedText>& texts) {
        std::vector<double> times;
        for (int r = 0; r < Rounds; ++r)
            times.push_back(CpuSeconds([&] {
                                for (int i = 0; i < 3; ++i)
                                    sink = sink + CheckTexts(texts, tcDouble).size();
                            }) /
                            3);
        return Median(times);
    };
    double fewTime = 0, manyTime = 0;
    {
        const TKeepFreedMemory keep;
        fewTime = perRun(few);
        manyTime = perRun(many);
    }
    Print("check", "places_2000_cpu_ms", fewTime * 1000, "info");
    Print("check", "places_20000_cpu_ms", manyTime * 1000, "info");
    Print("check", "per_place_20000_to_2000", (manyTime / 20000) / (fewTime / 2000), "<= 2");
}

// Pictures as a camera or a scanner leaves them: bytes that deflate cannot
// shrink, the same on every run.
void WritePicture(const std::string& path, size_t bytes, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string data(bytes, '\0');
    for (size_t i = 0; i + 8 <= bytes; i += 8) {
        const uint64_t v = random();
        std::memcpy(data.data() + i, &v, 8);
    }
    AtomicWriteString(path, data);
}

// The peak resident memory of a program run to its end, in MB.
double PeakMegabytes(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The kernel counts the parent's peak at the spawn into the child's: hand
    // freed memory back and reset that peak, so that aqtool's own shows.
    malloc_trim(0);
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
    return double(usage.ru_maxrss) / 1024.0;
}

// A snapshot of the benchmark book with a few MB of pictures against Info-ZIP
// zip of the same folder; the full check against unzip -tqq of the same
// snapshot; and the peak memory of aqtool backup on a 200 MB book, which must
// not grow with the book (entries are streamed from disk).
void CaseBackup(const std::string& book, const std::string& work, const std::string& corpusPath) {
    const std::string copy = work + "/backup-src/Bench.aqproj";
    const std::string folder = work + "/backup-snapshots";
    const std::string zipped = work + "/backup-peer.zip";
    fs::remove_all(work + "/backup-src");
    fs::create_directories(copy);
    fs::copy(book, copy, fs::copy_options::recursive);

    // Snapshot and zip of the same folder, side by side, round after round.
    std::string snapshot;
    auto race = [&](std::vector<double>& ours, std::vector<double>& peer) {
        for (int i = 0; i < Rounds; ++i) {
            fs::remove_all(folder);
            fs::remove(zipped);
            Run({"sync"});
            ours.push_back(Seconds([&] { snapshot = CreateSnapshot(copy, folder, LocalNow()); }));
            Run({"sync"});
            peer.push_back(Seconds([&] { Run({"zip", "-r", "-q", zipped, copy}); }));
        }
    };
    std::vector<double> textOurs, textPeer;
    race(textOurs, textPeer);
    fs::create_directories(copy + "/pictures");
    for (unsigned i = 0; i < 4; ++i)
        WritePicture(copy + "/pictures/photo-" + std::to_string(i) + ".jpg", 1 << 20, i);
    std::vector<double> ours, peer, check, peerCheck;
    race(ours, peer);
    for (int i = 0; i < Rounds; ++i) {
        check.push_back(Seconds([&] { VerifySnapshot(snapshot); }));
        peerCheck.push_back(Seconds([&] { Run({"unzip", "-tqq", snapshot}); }));
    }
    Print("backup", "text_only_ratio_to_zip", Median(textOurs) / Median(textPeer), "info");
    Print("backup", "ms", Median(ours) * 1000, "info");
    Print("backup", "zip_ms", Median(peer) * 1000, "info");
    Print("backup", "snapshot_mb", double(fs::file_size(snapshot)) / (1 << 20), "info");
    Print("backup", "zip_mb", double(fs::file_size(zipped)) / (1 << 20), "info");
    Print("backup", "ratio_to_zip", Median(ours) / Median(peer), "<= 1.0");
    Print("backup", "check_ms", Median(check) * 1000, "info");
    Print("backup", "unzip_t_ms", Median(peerCheck) * 1000, "info");
    Print("backup", "check_ratio_to_unzip_t", Median(check) / Median(peerCheck), "<= 0.6");

    // Peak memory of aqtool backup on the book as it is, then grown to 200 MB with
    // 180 MB of pictures and a 20 MB draft kept in its notes: the two must be alike.
    const std::string aqtool =
        (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/aqtool").string();
    const std::vector<std::string> scratchUser = {"HOME=" + work, "XDG_CONFIG_HOME=" + work + "/config"};
    fs::remove_all(folder);
    const double smallPeak =
        PeakMegabytes({aqtool, "backup", copy, "--folder", folder, "--keep", "1"}, scratchUser);
    for (unsigned i = 4; i < 49; ++i)
        WritePicture(copy + "/pictures/photo-" + std::to_string(i) + ".jpg", 4 << 20, i);
    {
        const std::string corpus = ReadFileBytes(corpusPath);
        std::string draft;
        while (draft.size() < (20u << 20))
            draft += corpus + "\n";
        AtomicWriteString(copy + "/notes/big-draft.txt", draft);
    }
    fs::remove_all(folder);
    const double peak =
        PeakMegabytes({aqtool, "backup", copy, "--folder", folder, "--keep", "1"}, scratchUser);
    uintmax_t bytes = 0;
    for (const auto& f : BookFiles(copy))
        bytes += fs::file_size(f);
    Print("backup", "big_book_mb", double(bytes) / (1 << 20), "info");
    Print("backup", "peak_mb_bench_book", smallPeak, "info");
    Print("backup", "peak_mb_200mb_book", peak, "<= 64");
    fs::remove_all(work + "/backup-src");
    fs::remove_all(folder);
    fs::remove(zipped);
}

// The bench book exported by aqtool export as a `format` document (docx,
// epub) against pandoc writing the same text, as Markdown, to one; and
// aqtool export's peak memory. The figures are printed under `name`.
void ExportBesidePandoc(const char* name, const std::string& format, const std::string& book,
                        const std::string& work, const std::string& corpusPath) {
    const std::string aqtool =
        (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/aqtool").string();
    const std::string markdown = work + "/export-peer.md";
    {
        const std::string corpus = ReadFileBytes(corpusPath);
        AtomicWriteString(markdown, corpus + corpus + corpus + corpus);
    }
    const std::string ours = work + "/export." + format, theirs = work + "/export-peer." + format;
    std::vector<std::string> pandoc = {"pandoc", "-f", "markdown", "-t", format, "-o", theirs, markdown};
    // An EPUB must have a title: without one pandoc warns and makes one up.
    if (format == "epub") pandoc.insert(pandoc.end() - 1, "--metadata=title:Bench");
    constexpr int ExportRounds = 3; // pandoc takes seconds a round
    std::vector<double> mine, peer;
    for (int i = 0; i < ExportRounds; ++i) {
        mine.push_back(Seconds([&] { Run({aqtool, "export", book, ours}); }));
        peer.push_back(Seconds([&] { Run(pandoc); }));
    }
    const double peak = PeakMegabytes({aqtool, "export", book, ours}, {"HOME=" + work});
    Print(name, "ms", Median(mine) * 1000, "info");
    Print(name, "pandoc_ms", Median(peer) * 1000, "info");
    Print(name, format + "_mb", double(fs::file_size(ours)) / (1 << 20), "info");
    Print(name, "pandoc_" + format + "_mb", double(fs::file_size(theirs)) / (1 << 20), "info");
    Print(name, "ratio_to_pandoc", Median(mine) / Median(peer), "<= 0.05");
    Print(name, "peak_mb", peak, "<= 64");
    fs::remove(ours);
    fs::remove(theirs);
    fs::remove(markdown);
}

// A book's history: aqtool snapshots listing 1,000 snapshots of the corpus
// novel, counting the words of each the first time beside unzip testing each
// of them, then from its cache beside ls; and the word diff of a 10,000-word
// scene with ten edits beside diff -u of the same texts split one word a line.
// The changes of a word diff: runs of pieces that are not the same.
size_t Changes(const TDiffPieces& pieces) {
    size_t changes = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].Kind != dkSame && (i == 0 || pieces[i - 1].Kind == dkSame)) ++changes;
    return changes;
}

void CaseHistory(const std::string& work, const std::string& corpusPath) {
    const std::string aqtool =
        (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/aqtool").string();
    const std::string root = work + "/history", backups = root + "/Backups", book = root + "/Novel.aqproj";
    fs::remove_all(root);
    fs::create_directories(root + "/config/Alderquill");
    AtomicWriteString(root + "/config/Alderquill/Settings.ini",
                      "[Backups]\nFolder=" + backups + "\nKeep=0\n");
    Run({aqtool, "import-text", book, corpusPath});
    // One snapshot under 1,000 names (hard links: the disk holds it once).
    const std::string first = CreateSnapshot(book, backups, MakeSnapshotTime(2020, 1, 1, 0, 0, 0));
    constexpr int Snapshots = 1000;
    for (int i = 1; i < Snapshots; ++i)
        fs::create_hard_link(first, backups + "/" +
                                        SnapshotFileName("Novel", MakeSnapshotTime(2020, 1, 1, 0, 0, 0) +
                                                                      std::chrono::hours(i)));
    const std::vector<std::string> user = {"HOME=" + root, "XDG_CONFIG_HOME=" + root + "/config"};
    const std::string cache = root + "/config/Alderquill/Snapshot Counts.tsv";
    const std::string testAll = "for f in \"" + backups + "\"/*.zip; do unzip -tqq \"$f\" || exit 1; done";
    constexpr int ListRounds = 2; // seconds a round
    std::vector<double> counting, testing, cached, ls;
    for (int i = 0; i < ListRounds; ++i) {
        fs::remove(cache);
        counting.push_back(Seconds([&] { RunTo({aqtool, "snapshots", book, "--json"}, "/dev/null", user); }));
        testing.push_back(Seconds([&] { Run({"bash", "-c", testAll}); }));
        cached.push_back(Seconds([&] { RunTo({aqtool, "snapshots", book, "--json"}, "/dev/null", user); }));
        ls.push_back(Seconds([&] { Run({"ls", "-l", backups}); }));
    }
    Print("history", "list_1000_counting_ms", Median(counting) * 1000, "info");
    Print("history", "unzip_t_1000_ms", Median(testing) * 1000, "info");
    Print("history", "list_counting_ratio_to_unzip_t", Median(counting) / Median(testing), "<= 1.0");
    Print("history", "list_1000_cached_ms", Median(cached) * 1000, "info");
    Print("history", "ls_ms", Median(ls) * 1000, "info");
    Print("history", "list_cached_ratio_to_ls", Median(cached) / Median(ls), "info");

    // The first 10,000 words of the novel, and the same with ten words changed.
    const std::string corpus = ReadFileBytes(corpusPath);
    size_t end = 0;
    for (int words = 0; words < 10000 && end < corpus.size();) {
        while (end < corpus.size() && std::isspace(static_cast<unsigned char>(corpus[end])))
            ++end;
        while (end < corpus.size() && !std::isspace(static_cast<unsigned char>(corpus[end])))
            ++end;
        ++words;
    }
    const std::string before = corpus.substr(0, end);
    std::string after = before;
    for (size_t at = after.size() / 11, n = 0; n < 10; ++n, at += after.size() / 11) {
        at = after.find(" the ", at);
        if (at == std::string::npos) break;
        after.replace(at + 1, 3, "THAT");
    }
    const auto oneWordALine = [](const std::string& text) {
        std::string lines;
        for (const std::string_view token : DiffTokens(text))
            if (token.find_first_not_of(" \t\r\n") != std::string_view::npos)
                lines += std::string(token) + "\n";
        return lines;
    };
    AtomicWriteString(root + "/before.txt", oneWordALine(before));
    AtomicWriteString(root + "/after.txt", oneWordALine(after));
    const std::string diffU =
        "diff -u \"" + root + "/before.txt\" \"" + root + "/after.txt\" >/dev/null; [ $? -le 1 ]";
    std::vector<double> ours, peer;
    size_t changes = 0;
    for (int i = 0; i < Rounds * 3; ++i) {
        ours.push_back(Seconds([&] { changes = Changes(WordDiff(before, after)); }));
        peer.push_back(Seconds([&] { Run({"bash", "-c", diffU}); }));
    }
    Print("history", "diff_changes", double(changes), "== 10");
    Print("history", "diff_10000_words_ms", Median(ours) * 1000, "info");
    Print("history", "diff_u_ms", Median(peer) * 1000, "info");
    Print("history", "diff_ratio_to_diff_u", Median(ours) / Median(peer), "<= 1.0");
    fs::remove_all(root);
}

void CaseExport(const std::string& book, const std::string& work, const std::string& corpusPath) {
    ExportBesidePandoc("export", "docx", book, work, corpusPath);
}

void CaseExportEpub(const std::string& book, const std::string& work, const std::string& corpusPath) {
    ExportBesidePandoc("epub", "epub", book, work, corpusPath);
}

// A draft as some writers keep one: no chapter headings at all, a break line
// every few paragraphs, 8 MB of it. Its paragraphs are the corpus novel's,
// without the novel's headings.
std::string BreakHeavyDraft(const std::string& corpus) {
    std::vector<std::string> paragraphs;
    std::string paragraph;
    size_t start = 0;
    while (start <= corpus.size()) {
        size_t end = corpus.find('\n', start);
        if (end == std::string::npos) end = corpus.size();
        const std::string line = Trim(corpus.substr(start, end - start));
        if (!line.empty()) {
            paragraph += (paragraph.empty() ? "" : "\n") + line;
        } else if (!paragraph.empty()) {
            if (paragraph.rfind("Chapter ", 0) != 0) paragraphs.push_back(paragraph);
            paragraph.clear();
        }
        start = end + 1;
    }
    std::string draft;
    for (size_t i = 0; draft.size() < (8u << 20); ++i) {
        draft += paragraphs[i % paragraphs.size()] + "\n\n";
        if (i % 3 == 2) draft += "* * *\n\n";
    }
    return draft;
}

// Importing a break-heavy draft costs per megabyte what importing the corpus
// novel costs: the time grows with the draft, not with its pieces.
void CaseImportText(const std::string& corpusPath) {
    const std::string corpus = ReadFileBytes(corpusPath);
    const std::string heavy = BreakHeavyDraft(corpus);
    int scenes = 0;
    auto import = [&](const std::string& draft) {
        TMsProject project;
        ImportPlainText(project, draft);
        scenes = project.Unused()->GetChildCount();
    };
    const double corpusSeconds = MedianSeconds([&] { import(corpus); }, 3);
    const double heavySeconds = MedianSeconds([&] { import(heavy); }, 1);
    const double megabyte = 1 << 20;
    Print("import-text", "corpus_ms", corpusSeconds * 1000, "info");
    Print("import-text", "break_heavy_mb", double(heavy.size()) / megabyte, "info");
    Print("import-text", "break_heavy_scenes", scenes, "info");
    Print("import-text", "break_heavy_ms", heavySeconds * 1000, "< 1000");
    Print("import-text", "per_mb_ratio_to_corpus",
          (heavySeconds / (double(heavy.size()) / megabyte)) /
              (corpusSeconds / (double(corpus.size()) / megabyte)),
          "<= 3");
}

// The corpus novel as a Word document made by pandoc, made into a book by
// aqtool import-docx (the whole command: reading, building and the safe write
// of the new book) against pandoc turning the same document back into
// Markdown, round after round; and aqtool's peak memory while importing.
void CaseImportDocx(const std::string& work, const std::string& corpusPath) {
    const std::string aqtool =
        (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/aqtool").string();
    const std::string docx = work + "/import-corpus.docx";
    const std::string markdown = work + "/import-peer.md";
    Run({"pandoc", "-f", "markdown", corpusPath, "-o", docx});
    std::vector<double> ours, peer;
    for (int i = 0; i < Rounds; ++i) {
        const std::string book = work + "/import-" + std::to_string(i) + ".aqproj";
        Run({"sync"});
        ours.push_back(Seconds([&] { Run({aqtool, "import-docx", docx, book}); }));
        peer.push_back(Seconds([&] { Run({"pandoc", docx, "-t", "markdown", "-o", markdown}); }));
        fs::remove_all(book);
    }
    const std::string book = work + "/import-peak.aqproj";
    const double peak = PeakMegabytes({aqtool, "import-docx", docx, book}, {});
    fs::remove_all(book);
    Print("import-docx", "docx_kb", double(fs::file_size(docx)) / 1024, "info");
    Print("import-docx", "ms", Median(ours) * 1000, "info");
    Print("import-docx", "pandoc_to_markdown_ms", Median(peer) * 1000, "info");
    Print("import-docx", "ratio_to_pandoc", Median(ours) / Median(peer), "<= 0.05");
    Print("import-docx", "peak_mb", peak, "info");
    fs::remove(docx);
    fs::remove(markdown);
}

// A whole-word, case-insensitive search for a common word over the book: aqtool
// search (reading the book, searching, printing a line with a snippet per
// match) against grep -rowi over its content folder, both printing into a file
// (grep stops at the first match when its output is /dev/null). Then Replace
// All of that word in every item: aqtool replace (reading, snapshot, replacing,
// saving) against sed -i over the same files, each on a fresh copy.
void CaseSearch(const std::string& book, const std::string& work) {
    const std::string word = "the";
    const std::string aqtool =
        (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/aqtool").string();
    const std::string ours = work + "/search-ours.txt", theirs = work + "/search-grep.txt";
    std::vector<std::string> grep = {"grep", "-rowi", word, book + "/content"};
    std::vector<double> search, peer, inBook, searchCpu, peerCpu;
    TMsProject project;
    project.LoadFromFolder(book);
    const std::vector<TMsNode*> order = BookOrder(project);
    size_t hits = 0;
    for (int i = 0; i < Rounds; ++i) {
        search.push_back(Seconds([&] {
            searchCpu.push_back(RunTo({aqtool, "search", book, word, "--whole"}, ours));
        }));
        peer.push_back(Seconds([&] { peerCpu.push_back(RunTo(grep, theirs)); }));
        inBook.push_back(Seconds([&] { hits = SearchNodes(order, word, soWholeWord).size(); }));
    }
    size_t grepLines = 0;
    for (char c : ReadFileBytes(theirs))
        grepLines += c == '\n';
    Print("search", "matches", double(hits), "info");
    Print("search", "same_count_as_grep", hits == grepLines ? 1 : 0, "== 1");
    Print("search", "aqtool_ms", Median(search) * 1000, "info");
    Print("search", "grep_ms", Median(peer) * 1000, "info");
    Print("search", "open_book_ms", Median(inBook) * 1000, "info");
    Print("search", "ratio_to_grep", Median(search) / Median(peer), "<= 1.0");
    Print("search", "cpu_ratio_to_grep", Median(searchCpu) / Median(peerCpu), "info");

    const std::string home = work + "/search-home";
    const std::vector<std::string> user = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config"};
    const std::string mine = work + "/replace-ours/Bench.aqproj", peers = work + "/replace-sed/Bench.aqproj";
    std::vector<double> replace, sed, sedSync, replaceCpu, sedCpu;
    for (int i = 0; i < Rounds; ++i) {
        for (const std::string& copy : {mine, peers}) {
            fs::remove_all(fs::path(copy).parent_path());
            fs::create_directories(copy);
            fs::copy(book, copy, fs::copy_options::recursive);
        }
        fs::remove_all(home);
        Run({"sync"});
        replace.push_back(Seconds([&] {
            replaceCpu.push_back(RunTo({aqtool, "replace", mine, word, "THAT", "--whole"}, ours, user));
        }));
        std::vector<std::string> sedArgs = {"sed", "-i", "s/\\b" + word + "\\b/THAT/gI"};
        for (const auto& f : BookFiles(peers + "/content"))
            sedArgs.push_back(f);
        Run({"sync"});
        sed.push_back(Seconds([&] { sedCpu.push_back(RunTo(sedArgs, "/dev/null")); }));
        sedSync.push_back(sed.back() + Seconds([&] { Run({"sync"}); }));
    }
    const std::string printed = ReadFileBytes(ours);
    Print("replace", "places", std::atof(printed.c_str() + std::string("Replaced ").size()), "info");
    Print("replace", "snapshot_taken", printed.find("Snapshot taken first: ") != std::string::npos ? 1 : 0,
          "== 1");
    Print("replace", "aqtool_ms", Median(replace) * 1000, "info");
    Print("replace", "sed_ms", Median(sed) * 1000, "info");
    Print("replace", "ratio_to_sed", Median(replace) / Median(sed), "<= 2.0");
    Print("replace", "ratio_to_sed_sync", Median(replace) / Median(sedSync), "info");
    Print("replace", "cpu_ratio_to_sed", Median(replaceCpu) / Median(sedCpu), "info");
    fs::remove_all(work + "/replace-ours");
    fs::remove_all(work + "/replace-sed");
    fs::remove_all(home);
}

// The bench book as a PDF from aqtool export, against LibreOffice turning our
// own Word document of the same book into a PDF (what a writer without the
// PDF button would do); and aqtool export's peak memory making the PDF.
void CaseExportPdf(const std::string& book, const std::string& work) {
    const std::string aqtool =
        (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/aqtool").string();
    const std::string ours = work + "/export.pdf", docx = work + "/export-peer.docx";
    const std::string outdir = work + "/lo-pdf", peerPdf = outdir + "/export-peer.pdf";
    const std::string profile = "-env:UserInstallation=file://" + work + "/lo-profile";
    const std::vector<std::string> soffice = {"soffice", profile,    "--headless", "--convert-to",
                                              "pdf",     "--outdir", outdir,       docx};
    Run({aqtool, "export", book, docx});
    Run(soffice);                 // LibreOffice's first start sets up its profile: not timed
    constexpr int PdfRounds = 3;  // aqtool is quick
    constexpr int PeerRounds = 1; // LibreOffice lays out thousands of pages for minutes
    std::vector<double> mine, peer;
    for (int i = 0; i < PdfRounds; ++i)
        mine.push_back(Seconds([&] { Run({aqtool, "export", book, ours}); }));
    for (int i = 0; i < PeerRounds; ++i)
        peer.push_back(Seconds([&] { Run(soffice); }));
    const double peak = PeakMegabytes({aqtool, "export", book, ours}, {"HOME=" + work});
    Print("pdf", "ms", Median(mine) * 1000, "info");
    Print("pdf", "libreoffice_ms", Median(peer) * 1000, "info");
    Print("pdf", "pdf_mb", double(fs::file_size(ours)) / (1 << 20), "info");
    Print("pdf", "libreoffice_pdf_mb", double(fs::file_size(peerPdf)) / (1 << 20), "info");
    Print("pdf", "size_ratio_to_libreoffice", double(fs::file_size(ours)) / double(fs::file_size(peerPdf)),
          "<= 1.0");
    Print("pdf", "ratio_to_libreoffice", Median(mine) / Median(peer), "<= 0.06");
    Print("pdf", "peak_mb", peak, "<= 128");
    fs::remove(ours);
    fs::remove(docx);
    fs::remove_all(outdir);
    fs::remove_all(work + "/lo-profile");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: aqbench BOOK WORKDIR CORPUS "
                     "[load|saveas|save|look|markup|check|backup|export|import-text|import-docx|search|pdf|"
                     "epub|history ...]\n";
        return 2;
    }
    const std::string book = argv[1], work = argv[2], corpus = argv[3];
    std::vector<std::string> cases(argv + 4, argv + argc);
    if (cases.empty())
        cases = {"load",   "saveas", "save", "look",        "markup",      "check",  "backup",
                 "export", "pdf",    "epub", "import-text", "import-docx", "search", "history"};
    try {
        for (const auto& c : cases) {
            if (c == "load")
                CaseLoad(book);
            else if (c == "saveas")
                CaseSaveAs(book, work);
            else if (c == "save")
                CaseSave(book, work);
            else if (c == "look")
                CaseLook(book);
            else if (c == "markup")
                CaseMarkup(corpus);
            else if (c == "check")
                CaseCheck(book);
            else if (c == "backup")
                CaseBackup(book, work, corpus);
            else if (c == "export")
                CaseExport(book, work, corpus);
            else if (c == "import-text")
                CaseImportText(corpus);
            else if (c == "import-docx")
                CaseImportDocx(work, corpus);
            else if (c == "search")
                CaseSearch(book, work);
            else if (c == "pdf")
                CaseExportPdf(book, work);
            else if (c == "epub")
                CaseExportEpub(book, work, corpus);
            else if (c == "history")
                CaseHistory(work, corpus);
            else
                std::cerr << "aqbench: unknown case " << c << " (skipped)\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "aqbench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
