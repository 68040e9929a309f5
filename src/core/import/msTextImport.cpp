#include "msTextImport.h"

#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <vector>

namespace {

struct TBlock {
    std::string Text;
    int Lines = 0;
};

// Paragraphs are blocks of lines between blank lines, their lines joined by single spaces.
std::vector<TBlock> Blocks(const std::string& text) {
    std::vector<TBlock> blocks;
    TBlock current;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        if (line.empty()) {
            if (current.Lines > 0) blocks.push_back(current);
            current = {};
        } else {
            current.Text += current.Lines++ == 0 ? line : " " + line;
        }
        start = end + 1;
    }
    if (current.Lines > 0) blocks.push_back(current);
    return blocks;
}

bool StartsHeading(const std::string& paragraph, const char* word) {
    std::string w = std::string(word) + " ";
    return paragraph.rfind(w, 0) == 0;
}

bool IsChapterHeading(const std::string& p) {
    return StartsHeading(p, "Chapter") || StartsHeading(p, "CHAPTER");
}
bool IsPartHeading(const std::string& p) {
    return StartsHeading(p, "Part") || StartsHeading(p, "PART");
}

class TDraftReader {
public:
    explicit TDraftReader(TMsProject& project) : Project(project) {}

    void Read(const std::string& draft) {
        // Editors on Windows start a UTF-8 file with a byte-order mark; it would hide a first heading.
        const bool bom = draft.rfind("\xEF\xBB\xBF", 0) == 0;
        for (const TBlock& block : Blocks(NormaliseLineEndings(CleanValue(bom ? draft.substr(3) : draft)))) {
            const std::string& paragraph = block.Text;
            bool oneLine = block.Lines == 1;
            if (oneLine && IsChapterHeading(paragraph)) {
                Flush();
                Chapter = Project.AddChapter(paragraph, -1);
                PartTitle.clear();
            } else if (oneLine && IsPartHeading(paragraph)) {
                Flush();
                Project.AddPart(paragraph, -1);
                Chapter = nullptr;
                PartTitle = LimitTitle(paragraph);
            } else if (IsBreakLine(paragraph)) {
                Flush();
            } else {
                Pending += Pending.empty() ? paragraph : "\n" + paragraph;
            }
        }
        Flush();
    }

private:
    // Turns the paragraphs gathered since the last heading or break into a scene.
    void Flush() {
        if (Pending.empty()) return;
        std::string text;
        std::swap(text, Pending);
        if (Chapter) {
            Chapter->AddScene("Scene " + std::to_string(Chapter->GetChildCount() + 1), -1)
                ->SetText(AddFirstLineMark(text));
        } else if (!PartTitle.empty()) {
            Project.Unused()->AddScene("After " + PartTitle, -1)->SetText(AddFirstLineMark(text));
        } else if (!BeforeFirst) {
            BeforeFirst = Project.Unused()->AddScene("Before the first chapter", -1);
            BeforeFirst->SetText(AddFirstLineMark(text));
        } else {
            // Later pieces before the first chapter join the same scene, unmarked.
            BeforeFirst->SetText(BeforeFirst->Text() + "\n" + text);
        }
    }

    TMsProject& Project;
    TMsNode* Chapter = nullptr;
    TMsNode* BeforeFirst = nullptr;
    std::string PartTitle;
    std::string Pending;
};

} // namespace

void ImportPlainText(TMsProject& project, const std::string& draft) {
    TDraftReader(project).Read(draft);
}
