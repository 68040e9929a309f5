// aqtool's export command: the manuscript, or with --notes the notes document,
// as a Word document, a PDF or an EPUB book, as the Export dialog and the
// Export Notes window make them, from the book's own export settings and ticks.
#include "CliArgs.h"
#include "Commands.h"

#include "export/msDocx.h"
#include "export/msEpub.h"
#include "export/msExportModel.h"
#include "export/msPdf.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"
#include "settings/msSettings.h"

#include <iostream>

using namespace aq;

namespace {

// The document's kind by the ending of its name, in any case. A name we have
// no writer for is refused rather than given a Word document it does not name.
std::string DocumentEnding(const std::string& path) {
    const std::string ending = LowerAscii(ExtractFileExt(path));
    if (ending != ".docx" && ending != ".pdf" && ending != ".epub")
        throw EUsage("the document's name must end in .docx, .pdf or .epub");
    return ending;
}

} // namespace

int CmdExport(const TWords& words) {
    TArgs args = ParseArgs(words, {"--paper"}, {"--title-page", "--colours", "--captions", "--notes"}, 2, 2);
    const std::string paper = args.Value("--paper", "a4");
    if (paper != "a4" && paper != "letter") throw EUsage("--paper takes a4 or letter");
    const std::string& target = args.Positional[1];
    if (target.empty()) throw EUsage("missing the document's path");
    const std::string ending = DocumentEnding(target);

    TMsProject project;
    ReadBook(project, args.Positional[0]);
    // The options only add to the book's settings, as ticking the box in the dialog would.
    TMsDocxOptions options = args.Has("--notes") ? NotesOptionsOf(project, paper == "a4")
                                                 : ManuscriptOptionsOf(project, paper == "a4");
    // The notes document never has a title page.
    options.TitlePage = !options.NotesDocument && (options.TitlePage || args.Has("--title-page"));
    options.Colours = options.Colours || args.Has("--colours");
    options.Captions = options.Captions || args.Has("--captions");
    if (!AnyChapterIncluded(project)) throw EMsExport("Tick at least one chapter.");

    TExportReport report;
    if (ending == ".pdf") {
        report = ExportPdf(project, target, options);
    } else if (ending == ".epub") {
        // The book's language is the one its writer spells in.
        TAppSettings settings;
        settings.Load();
        report = ExportEpub(project, target, options, settings.SpellingLanguage);
    } else {
        report = ExportDocx(project, target, options);
    }
    std::cout << target << "\n";
    // The document was made all the same: what it lacks is said, the exit code is 0.
    for (const std::string& sentence : report)
        std::cerr << "aqtool export: " << sentence << "\n";
    return 0;
}
