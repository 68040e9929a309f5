// A writer who never stops: loads a book and saves it again and again, each
// generation with new texts and a new chapter title, until it is killed.
// Writes one byte to standard output after its first save.
#include "CrashTexts.h"
#include "model/msProject.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    TMsProject book;
    book.LoadFromFolder(argv[1]);
    bool told = false;
    for (long generation = GenerationOf(book.GetChapter(0)->Title()) + 1;; ++generation) {
        TMsNode* chapter = book.GetChapter(0);
        chapter->SetTitle(ChapterTitle(generation));
        for (int i = 0; i < chapter->GetChildCount(); ++i)
            chapter->GetChild(i)->SetText(SceneText(generation, i));
        book.Save();
        if (!told) {
            told = true;
            (void)!write(1, "s", 1);
        }
    }
}
