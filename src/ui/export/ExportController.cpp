#include "ExportController.h"

#include "app/Prompter.h"
#include "app/UiHelpers.h"
#include "export/msDocx.h"
#include "export/msEpub.h"
#include "export/msExportFiles.h"
#include "export/msPdf.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msTempFolder.h"
#include "model/msText.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPromise>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

// ---- TExportController ----------------------------------------------------------------

TExportController::TExportController(TMsProject& project, IPrompter& prompter, QObject* parent)
    : QObject(parent), Book(project), Ask(prompter) {
    connect(&Watcher, &QFutureWatcher<TOutcome>::progressValueChanged, this, &TExportController::Progress);
    connect(&Watcher, &QFutureWatcher<TOutcome>::finished, this, &TExportController::OnWorkerDone);
}

TExportController::~TExportController() {
    // The worker reads the book and reports to this object: neither may go first.
    Cancel();
    WaitForFinished();
}

bool TExportController::AnyChapterTicked() {
    if (AnyChapterIncluded(Book)) return true;
    Ask.Info(QStringLiteral("Tick at least one chapter."));
    return false;
}

QString TExportController::ChooseDocxFile(const TMsDocxOptions& options) {
    return ChooseFile(options, QStringLiteral(".docx"), QStringLiteral("Word document (*.docx)"));
}

QString TExportController::ChooseEpubFile(const TMsDocxOptions& options) {
    return ChooseFile(options, QStringLiteral(".epub"), QStringLiteral("EPUB books (*.epub)"));
}

QString TExportController::ChooseFile(const TMsDocxOptions& options, const QString& extension,
                                      const QString& filter) {
    const QString folder = QFileInfo(Q(ExcludeTrailingSeparator(Book.Folder()))).absolutePath();
    const QString name = Q(SafeFileName(DocumentTitle(Book, options), "Manuscript")) + extension;
    const QString caption = options.NotesDocument ? QStringLiteral("Save the notes as")
                                                  : QStringLiteral("Save the manuscript as");
    QString path = Ask.ChooseFileToSave(caption, folder + "/" + name, filter);
    if (path.isEmpty()) return {};
    if (!path.endsWith(extension, Qt::CaseInsensitive)) {
        // The file dialog only asked about the name the writer typed.
        path += extension;
        if (QFileInfo::exists(path) &&
            !Ask.YesNo(QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                           .arg(QFileInfo(path).fileName())))
            return {};
    }
    return path;
}

void TExportController::StartExport(const QString& path, const TMsDocxOptions& options) {
    if (Busy()) return;
    TargetIsPdf = false;
    const TMsProject* book = &Book;
    Start(path, [book, options](const std::string& target, const TExportProgress& progress) {
        return ExportDocx(*book, target, options, progress);
    });
}

void TExportController::StartEpub(const QString& path, const TMsDocxOptions& options) {
    if (Busy()) return;
    TargetIsPdf = false;
    const TMsProject* book = &Book;
    const std::string language = SpellingLanguage ? SpellingLanguage() : std::string();
    Start(path, [book, options, language](const std::string& target, const TExportProgress& progress) {
        return ExportEpub(*book, target, options, language, progress);
    });
}

QString TExportController::PdfPath(const TMsDocxOptions& options) const {
    return Q(UserTempFolder() + "/" + SafeFileName(DocumentTitle(Book, options), "Manuscript") + ".pdf");
}

bool TExportController::StartPdf(const TMsDocxOptions& options) {
    if (Busy()) return false;
    QString path;
    try {
        path = PdfPath(options);
    } catch (const std::exception& e) {
        Ask.Error(QStringLiteral("The PDF could not be made:\n") + QString::fromUtf8(e.what()));
        return false;
    }
    TargetIsPdf = true;
    const TMsProject* book = &Book;
    Start(path, [book, options](const std::string& target, const TExportProgress& progress) {
        return ExportPdf(*book, target, options, progress);
    });
    return true;
}

void TExportController::ShowPdf(bool ok, const QString& path, const QString& message) {
    if (ok) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            Ask.Error(QStringLiteral("The PDF was made, but could not be opened:\n") + path);
        ShowReport();
    } else if (!message.isEmpty()) {
        Ask.Error(QStringLiteral("The PDF could not be made:\n") + message);
    }
}

void TExportController::ShowReport() {
    if (!Report.isEmpty()) Ask.Info(Report.join('\n'));
}

void TExportController::Start(const QString& path, TJob job) {
    Target = path;
    CancelFlag = std::make_shared<std::atomic<bool>>(false);
    const std::string target = U(path);
    const std::shared_ptr<std::atomic<bool>> cancel = CancelFlag;
    Watcher.setFuture(QtConcurrent::run([job = std::move(job), target, cancel](QPromise<TOutcome>& promise) {
        TOutcome outcome;
        try {
            const TExportReport report = job(target, [&](int done, int total) {
                promise.setProgressRange(0, total);
                promise.setProgressValue(done);
                return !cancel->load();
            });
            for (const std::string& sentence : report)
                outcome.Report.append(QString::fromStdString(sentence));
            outcome.Ok = true;
        } catch (const EMsExportCancelled&) {
            outcome.Cancelled = true;
        } catch (const std::exception& e) {
            outcome.Message = QString::fromUtf8(e.what());
        } catch (...) {
            outcome.Message = QStringLiteral("An unexpected error occurred.");
        }
        promise.addResult(outcome);
    }));
    emit Started();
}

void TExportController::Cancel() {
    if (CancelFlag) CancelFlag->store(true);
}

bool TExportController::Busy() const {
    return Watcher.isRunning();
}

void TExportController::WaitForFinished() {
    Watcher.waitForFinished();
}

void TExportController::OnWorkerDone() {
    const QFuture<TOutcome> future = Watcher.future();
    const TOutcome outcome = future.resultCount() > 0 ? future.result() : TOutcome{};
    CancelFlag.reset();
    Report = outcome.Report;
    if (outcome.Ok && !TargetIsPdf) Exported = Target;
    emit Finished(outcome.Ok, Target,
                  outcome.Ok || outcome.Cancelled ? QString()
                  : outcome.Message.isEmpty()     ? QStringLiteral("An unexpected error occurred.")
                                                  : outcome.Message);
}
