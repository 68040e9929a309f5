// aqtool import-docx: a Word document made into a new book, and the report of
// what was found in it.
#include "CliArgs.h"
#include "Commands.h"

#include "import/msDocxImport.h"
#include "model/msBookPaths.h"
#include "model/msProject.h"

#include <iostream>

using namespace aq;

int CmdImportDocx(const TWords& words) {
    TArgs args = ParseArgs(words, {}, {"--blank-lines"}, 1, 2);
    const std::string document = args.Positional[0];
    // Without a path the book goes beside the document, as the window's command puts it.
    const bool chosen = args.Positional.size() > 1;
    const std::string path = chosen ? NewBookPath(args.Positional[1]) : ImportedBookPath(document);
    const std::string title = chosen ? BookNameOf(path) : ImportedBookName(document);
    TDocxImportOptions options;
    options.EmptyLinesEndScenes = args.Has("--blank-lines");
    const TImportedBook book = ImportDocxAsBook(document, path, title, options, TMsProject::DefaultFontName,
                                                TMsProject::DefaultFontSize);
    std::cout << ImportReport(document, book) << "\n";
    return 0;
}
