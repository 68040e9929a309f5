/*
 * Runs the Help menu. Help looks for the PDF guide in several places relative to the executable
 * folder and opens the first one found with the desktop's handler; About shows its dialog modally.
 */
#include "HelpCommands.h"

#include "AboutUnit.h"
#include "base/Prompter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
const char* const GuideName = "Read Me First.pdf";
} // namespace

QStringList HelpCandidates(const QString& exeFolder) {
    const QDir d(exeFolder);
    // The Resources folder above, beside the executable, three folders up, then the build's
    // configured path. The first one that exists is used.
    return {QDir::cleanPath(d.absoluteFilePath(QString("../Resources/") + GuideName)),
            QDir::cleanPath(d.absoluteFilePath(GuideName)),
            QDir::cleanPath(d.absoluteFilePath(QString("../../../") + GuideName)),
            // Relative to the executable, so that a package unpacked anywhere
            // (or installed under another prefix) finds its own guide.
            QDir::cleanPath(d.absoluteFilePath(QString(AQ_GUIDE_FROM_BIN "/") + GuideName))};
}

void HelpItemClick(IPrompter& prompter, const QString& exeFolder) {
    for (const QString& path : HelpCandidates(exeFolder)) {
        if (!QFileInfo::exists(path)) continue;
        // A guide that exists but will not open is reported with its path, and no later candidate
        // is tried.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            prompter.Info("The guide could not be opened:\n" + path);
        return;
    }
    prompter.Info(
        "The guide (Read Me First.pdf) isn't inside this copy of Alderquill. It came with Alderquill, "
        "in its package.");
}

void AboutItemClick(TAboutForm& about) {
    // exec blocks until the dialog closes.
    about.exec();
}
