// aqtool's export command: the manuscript, or with --notes the notes document,
// as a Word document, a PDF or an EPUB book, as the Export dialog and the
// Export Notes window make them, from the book's own export settings and ticks.
#include "CliArgs.h"
#include "Commands.h"

#include "export/msDocx.h"
#include "export/msEpub.h"
#include "export/msExportModel.h"
#include "export/msPdf.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"
#include "settings/msSettings.h"

#include <QGuiApplication>
#include <iostream>
#include <memory>

namespace {

// The document's kind by the ending of its name, in any case. A name we have
// no writer for is refused rather than given a Word document it does not name.
std::string DocumentEnding(const std::string& path) {
    const std::string ending = LowerAscii(ExtractFileExt(path));
    if (ending != ".docx" && ending != ".pdf" && ending != ".epub")
        throw EUsage("the document's name must end in .docx, .pdf or .epub");
    return ending;
}

// Qt's notes about its own set-up ("XDG_RUNTIME_DIR not set") are no news
// for the writer: standard error carries only what went wrong.
void QuietQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
}

// The PDF's fonts come from Qt's font system, which needs a GUI application;
// a terminal has no display, so it runs on the offscreen platform.
std::unique_ptr<QGuiApplication> FontSystem() {
    qInstallMessageHandler(QuietQtNotes);
    static int argc = 3;
    static char name[] = "aqtool", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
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
    project.LoadFromFolder(args.Positional[0]);
    // The options only add to the book's settings, as ticking the box in the dialog would.
    TMsDocxOptions options = args.Has("--notes") ? NotesOptionsOf(project, paper == "a4")
                                                 : ManuscriptOptionsOf(project, paper == "a4");
    // The notes document never has a title page.
    options.TitlePage = !options.NotesDocument && (options.TitlePage || args.Has("--title-page"));
    options.Colours = options.Colours || args.Has("--colours");
    options.Captions = options.Captions || args.Has("--captions");
    if (!AnyChapterIncluded(project)) throw EMsExport("Tick at least one chapter.");

    if (ending == ".pdf") {
        const std::unique_ptr<QGuiApplication> fonts = FontSystem();
        ExportPdf(project, target, options);
    } else if (ending == ".epub") {
        // The book's language is the one its writer spells in.
        TAppSettings settings;
        settings.Load();
        ExportEpub(project, target, options, settings.SpellingLanguage);
    } else {
        ExportDocx(project, target, options);
    }
    std::cout << target << "\n";
    return 0;
}
