// aqtool's markup commands: runs (how each paragraph is read) and plain (the
// manuscript's text without markup).
#include "CliArgs.h"
#include "CliJson.h"
#include "Commands.h"

#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <climits>
#include <iostream>
#include <iterator>

using namespace aq;

namespace {

std::string RunsJson(const std::string& line) {
    QJsonArray runs;
    // A run's format goes out as its integer value.
    for (const TFmtRun& run : ParseRuns(line))
        runs.append(QJsonObject{{"text", JsonString(run.Text)}, {"fmt", int(run.Fmt)}});
    return CompactJson(QJsonDocument(runs));
}

std::string PlainText(const std::string& markup) {
    // The range from 0 to INT_MAX asks for the whole text.
    return PlainTextOf(markup, 0, INT_MAX);
}

void PrintPlain(const TMsNode* node, bool& first) {
    // The shared "first" flag puts one blank line between paragraphs but none before the first.
    // Empty titles and texts print nothing.
    auto paragraph = [&](const std::string& text) {
        if (text.empty()) return;
        std::cout << (first ? "" : "\n") << text << "\n";
        first = false;
    };
    switch (node->Kind()) {
    case nkPart:
    case nkChapter:
        paragraph(node->Title());
        paragraph(PlainText(node->Text()));
        break;
    case nkScene:
        paragraph(PlainText(node->Text()));
        break;
    default:
        // Nodes of other kinds are skipped together with all their children.
        return;
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        PrintPlain(node->GetChild(i), first);
}

} // namespace

int CmdRuns(const TWords& words) {
    TArgs args = ParseArgs(words, {}, {}, 0, 1);
    std::string markup;
    if (args.Positional.empty() || args.Positional[0] == "-")
        markup.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    else
        markup = ReadFileToMemory(args.Positional[0]).Bytes();
    markup = NormaliseLineEndings(markup);
    if (!markup.empty() && markup.back() == '\n') markup.pop_back(); // a final LF ends the last line
    size_t start = 0;
    // At least one line is always printed, so an empty input still gives one array. An empty line
    // in the middle, as in "a\n\nb", gives its own line of output.
    for (;;) {
        size_t end = markup.find('\n', start);
        std::cout << RunsJson(markup.substr(start, end == std::string::npos ? end : end - start)) << "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 0;
}

int CmdPlain(const TWords& words) {
    TArgs args = ParseArgs(words, {}, {}, 1, 1);
    TMsProject project;
    ReadBook(project, args.Positional[0]);
    bool first = true;
    // Chapters are printed in order, each with everything beneath it.
    for (int i = 0; i < project.GetChapterCount(); ++i)
        PrintPlain(project.GetChapter(i), first);
    return 0;
}
