// A writer who never stops, until it is killed. Writes one byte to standard
// output after its first save.
//
//   save_loop BOOK [--replace] [--rename-delay MICROSECONDS]
//
// Without --replace: loads the book and saves it again and again, each
// generation with new texts for every scene of the first chapter and a new
// chapter title. With --replace: Replace All of "Generation <g>" by
// "Generation <g+1>" over every item of the book, then a save, generation
// after generation. --rename-delay slows every rename of a save, so that a
// kill lands between two renames more often than not.
#include "CrashTexts.h"
#include "model/msFileFaults.h"
#include "model/msProject.h"
#include "search/msReplaceAll.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace aq;

namespace {

// Replace All goes on without a snapshot: the loop is killed many times a second.
struct TWithoutSnapshot : TReplaceQuestions {
    bool ReplaceWithoutSnapshot(const std::string&) override { return true; }
};

void SaveGeneration(TMsProject& book, long generation) {
    TMsNode* chapter = book.GetChapter(0);
    chapter->SetTitle(ChapterTitle(generation));
    for (int i = 0; i < chapter->GetChildCount(); ++i)
        chapter->GetChild(i)->SetText(SceneText(generation, i));
    book.Save();
}

void ReplaceGeneration(TMsProject& book, long generation) {
    TWithoutSnapshot ask;
    ReplaceAllInBook(
        book, BookOrder(book), ChapterTitle(generation - 1), ChapterTitle(generation),
        soMatchCase | soWholeWord, [] { return TBackupOutcome{}; }, ask);
    book.Save();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    bool replace = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--replace") == 0)
            replace = true;
        else if (std::strcmp(argv[i], "--rename-delay") == 0 && i + 1 < argc)
            InjectRenameDelay(std::stoi(argv[++i]));
        else
            return 2;
    }
    TMsProject book;
    book.LoadFromFolder(argv[1]);
    bool told = false;
    const long start = GenerationOf(replace ? BookOrder(book).front()->Text() : book.GetChapter(0)->Title());
    for (long generation = start + 1;; ++generation) {
        if (replace)
            ReplaceGeneration(book, generation);
        else
            SaveGeneration(book, generation);
        if (!told) {
            told = true;
            (void)!write(1, "s", 1);
        }
    }
}
