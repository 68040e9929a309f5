// aqtool's export command: the manuscript as a Word document, as the Export
// dialog writes it, from the book's own export settings and ticks.
#include "Commands.h"
#include "CliArgs.h"

#include "export/msDocx.h"
#include "export/msExportModel.h"
#include "model/msProject.h"

#include <iostream>

int CmdExport(const TWords& words) {
    TArgs args = ParseArgs(words, {"--paper"}, {"--title-page", "--colours", "--captions"}, 2, 2);
    const std::string paper = args.Value("--paper", "a4");
    if (paper != "a4" && paper != "letter") throw EUsage("--paper takes a4 or letter");
    const std::string& target = args.Positional[1];
    if (target.empty()) throw EUsage("missing the document's path");

    TMsProject project;
    project.LoadFromFolder(args.Positional[0]);
    // The options only add to the book's settings, as ticking the box in the dialog would.
    TMsDocxOptions options = ManuscriptOptionsOf(project, paper == "a4");
    options.TitlePage = options.TitlePage || args.Has("--title-page");
    options.Colours = options.Colours || args.Has("--colours");
    options.Captions = options.Captions || args.Has("--captions");
    if (!AnyChapterIncluded(project)) throw EMsExport("Tick at least one chapter.");

    ExportDocx(project, target, options);
    std::cout << target << "\n";
    return 0;
}
