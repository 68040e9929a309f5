/*
 * Runs the export commands over the open book. The prompter picks the target file; then one writer
 * (Word, EPUB or PDF), wrapped as a TJob, goes with a copy of the book to the job runner. Start
 * creates the TShared block. The worker writes progress into it, and Busy, Cancel and the progress
 * ticker read it. JobDone, called by the runner at the end, drops that block and emits Finished.
 * While Running is set, each Start* entry returns at once, so only one export runs at a time. The
 * report and the last Word path outlive the job, for ShowReport and ExportedFile.
 */
#include "ExportController.h"

#include "base/Prompter.h"
#include "base/QtEdge.h"
#include "base/UiHelpers.h"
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
#include <QUrl>
#include <new>

using namespace aq;

// ---- TExportController ----------------------------------------------------------------

TExportController::TExportController(TMsProject& project, IPrompter& prompter, IJobRunner& jobs,
                                     QObject* parent)
    : QObject(parent), Book(project), Ask(prompter), Jobs(jobs) {
    // Every 100 ms the ticker turns the worker's counts into a percent; while Total is still 0
    // nothing is sent, which also keeps the division below from dividing by zero.
    Ticker.setInterval(100);
    GuardedConnect(&Ticker, &QTimer::timeout, this, "The export failed:", [this] {
        // Widening to 64 bits before multiplying keeps Done*100 inside range on large counts; e.g.
        // Done 37 of Total 148 gives 3700/148 = 25.
        if (Running && Running->Total > 0) emit Progress(int(int64_t(Running->Done) * 100 / Running->Total));
    });
}

// The worker reads its own copy of the book and shares only TShared with this
// object: a job still running may outlive it.
TExportController::~TExportController() {
    // Only raises the running job's stop flag, so its progress callback answers false at its next
    // call; it does not wait for the job.
    Cancel();
}

void TExportController::ApplyChoices(const TExportChoices& choices) {
    Book.SetTitle(Trim(choices.Title));
    Book.SetAuthor(Trim(choices.Author));
    Book.SetPictureCaptions(choices.Captions);
    Book.SetExportColours(choices.Colours);
    Book.SetTitlePage(choices.TitlePage);
    // Each listed node gets its tick; nodes not in the list keep whatever flag they had.
    for (const auto& [node, included] : choices.Included)
        node->SetIncludeInExport(included);
}

bool TExportController::AnyChapterTicked() {
    if (AnyChapterIncluded(Book)) return true;
    // The message is shown only when the book has no included chapter; the caller just stops on
    // false.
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
    // The trailing separator goes first so that absolutePath gives the folder holding the book
    // folder, not the book folder itself: "/Books/Novel/" becomes "/Books/Novel", then "/Books".
    const QString folder = QFileInfo(Q(ExcludeTrailingSeparator(Book.Folder()))).absolutePath();
    // The title is made usable as a file name, with "Manuscript" as the fallback, and the
    // extension is appended.
    const QString name = Q(SafeFileName(DocumentTitle(Book, options), "Manuscript")) + extension;
    const QString caption = options.NotesDocument ? QStringLiteral("Save the notes as")
                                                  : QStringLiteral("Save the manuscript as");
    QString path = Ask.ChooseFileToSave(caption, folder + "/" + name, filter);
    if (path.isEmpty()) return {};
    // The test ignores case, so "Novel.DOCX" is kept as typed, while "Novel" becomes "Novel.docx"
    // and gets its own replace question below.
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
    // A second export is ignored while one runs, whichever window started it.
    if (Busy()) return;
    // Cleared so that JobDone records this path in Exported and Start labels the job
    // "Exporting...".
    TargetIsPdf = false;
    Start(path,
          [options](const TMsProject& copy, const std::string& target, const TExportProgress& progress) {
              return ExportDocx(copy, target, options, progress);
          });
}

void TExportController::StartEpub(const QString& path, const TMsDocxOptions& options) {
    if (Busy()) return;
    TargetIsPdf = false;
    // The language is read here, on this thread, before the job starts; without a source an empty
    // string goes to ExportEpub.
    const std::string language = SpellingLanguage ? SpellingLanguage() : std::string();
    Start(path, [options, language](const TMsProject& copy, const std::string& target,
                                    const TExportProgress& progress) {
        return ExportEpub(copy, target, options, language, progress);
    });
}

QString TExportController::PdfPath(const TMsDocxOptions& options) const {
    return Q(UserTempFolder() + "/" + SafeFileName(DocumentTitle(Book, options), "Manuscript") + ".pdf");
}

bool TExportController::StartPdf(const TMsDocxOptions& options) {
    if (Busy()) return false;
    QString path;
    try {
        // PdfPath throws when the user's temporary folder cannot be had; the error is caught
        // before any job exists, so Busy stays false.
        path = PdfPath(options);
    } catch (const std::exception& e) {
        Ask.Error(QStringLiteral("The PDF could not be made:\n") + QString::fromUtf8(e.what()));
        return false;
    }
    // Set only once the path is known, so a failed PdfPath leaves the flag of the previous export.
    TargetIsPdf = true;
    Start(path,
          [options](const TMsProject& copy, const std::string& target, const TExportProgress& progress) {
              return ExportPdf(copy, target, options, progress);
          });
    return true;
}

void TExportController::ShowPdf(bool ok, const QString& path, const QString& message) {
    if (ok) {
        // A failed open is reported, but the report still follows because the PDF itself was made.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            Ask.Error(QStringLiteral("The PDF was made, but could not be opened:\n") + path);
        ShowReport();
    } else if (!message.isEmpty()) {
        Ask.Error(QStringLiteral("The PDF could not be made:\n") + message);
    }
}

void TExportController::ShowReport() {
    // One sentence per line; nothing is shown when the report is empty.
    if (!Report.isEmpty()) Ask.Info(Report.join('\n'));
}

void TExportController::Start(const QString& path, TJob job) {
    Target = path;
    // Running is set before the job is handed over, so Busy is already true for anything this call
    // triggers.
    Running = std::make_shared<TShared>();
    // The copy is taken here, on the book's thread; the writer may change the
    // book as soon as this returns.
    std::shared_ptr<const TMsProject> copy = Book.CopyForReading();
    // The outcome is shared by the worker lambda, which fills it, and the completion lambda, which
    // passes it to JobDone.
    auto outcome = std::make_shared<TOutcome>();
    const std::string target = U(path);
    // The worker holds its own reference to TShared, so the counters stay valid after JobDone
    // resets Running.
    const std::shared_ptr<TShared> shared = Running;
    const QString words = TargetIsPdf ? QStringLiteral("Making the PDF...") : QStringLiteral("Exporting...");
    // The document is written beside its target and renamed over it only when
    // whole: stopping at any point before leaves every file as it was.
    Jobs.Start(
        {U(words), false, true},
        [job = std::move(job), copy, target, shared, outcome](TJobToken& token) {
            // Every failure is caught here and turned into the outcome's fields, so the completion
            // handler always gets a filled outcome.
            try {
                // The progress callback stores the counts for the ticker and forwards them to the
                // token. It returns false once either the dialog's Cancel flag or the token asks
                // for a stop.
                const TExportReport report = job(*copy, target, [&](int done, int total) {
                    shared->Done = done;
                    shared->Total = total;
                    token.Report(done, total);
                    return !shared->Cancel && !token.Cancelled();
                });
                for (const std::string& sentence : report)
                    outcome->Report.append(QString::fromStdString(sentence));
                // Ok is set only after the writer returned and its report was copied.
                outcome->Ok = true;
            } catch (const EMsExportCancelled&) {
                // Kept apart from a failure so JobDone sends an empty message, which listeners
                // take as a cancellation.
                outcome->Cancelled = true;
            } catch (const std::bad_alloc&) {
                outcome->Message = QStringLiteral("Not enough memory to finish this.");
            } catch (const std::exception& e) {
                outcome->Message = QString::fromUtf8(e.what());
            }
        },
        [this, outcome](std::exception_ptr failure) {
            // A non-null failure means something escaped the worker lambda; only the message is
            // set, and JobDone still reads Ok first.
            if (failure) outcome->Message = QStringLiteral("An unexpected error occurred.");
            JobDone(*outcome);
        });
    // The ticker starts after the job is handed to the runner and stops in JobDone.
    Ticker.start();
    emit Started();
}

void TExportController::Cancel() {
    // Only a request: the worker sees it at its next progress call, and Finished still comes
    // through JobDone.
    if (Running) Running->Cancel = true;
}

bool TExportController::Busy() const {
    return Running != nullptr;
}

void TExportController::JobDone(const TOutcome& outcome) {
    // Reset before Finished is emitted, so handlers of Finished already see Busy false and can
    // start another export.
    Running.reset();
    Ticker.stop();
    Report = outcome.Report;
    // Only a successful Word or EPUB run replaces Exported; a failure or a PDF leaves the previous
    // path.
    if (outcome.Ok && !TargetIsPdf) Exported = Target;
    // Ok or cancelled gives an empty message; a failure with no text gets a generic sentence, so a
    // failure never arrives with an empty message.
    const QString message = outcome.Ok || outcome.Cancelled ? QString()
                            : outcome.Message.isEmpty()     ? QStringLiteral("An unexpected error occurred.")
                                                            : outcome.Message;
    emit Finished(outcome.Ok, Target, message);
}

void TExportController::ReportDocument(bool ok, const QString& message) {
    if (ok) {
        // Exported was set by JobDone just before Finished.
        emit Status("Exported to " + Exported);
        ShowReport();
    } else if (!message.isEmpty()) {
        Ask.Error(QStringLiteral("The export failed:\n") + message);
    } else {
        // Not ok with an empty message only comes from a cancelled job.
        emit Status(QStringLiteral("The export was cancelled."));
    }
}
