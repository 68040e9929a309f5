// aqtool's export command: the manuscript, or with --notes the notes document,
// as a Word document or a PDF, as the Export dialog and the Export Notes
// window make them, from the book's own export settings and ticks.
#include "CliArgs.h"
#include "Commands.h"

#include "export/msDocx.h"
#include "export/msExportModel.h"
#include "export/msPdf.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QGuiApplication>
#include <iostream>
#include <memory>

namespace {

bool IsPdfPath(const std::string& path) {
    return path.size() >= 4 && LowerAscii(path.substr(path.size() - 4)) == ".pdf";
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

    if (IsPdfPath(target)) {
        const std::unique_ptr<QGuiApplication> fonts = FontSystem();
        ExportPdf(project, target, options);
    } else {
        ExportDocx(project, target, options);
    }
    std::cout << target << "\n";
    return 0;
}
