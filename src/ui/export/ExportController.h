// The export commands over the open book: which file to write, whether to
// replace one, and the export itself as a job of the window's runner, on a
// copy of the book, while the window stays responsive and the writer may go on
// writing. Windows talk to this controller, never to the main window;
// questions and file choosers go through the application's prompter, which
// tests script.
#pragma once

#include "export/msExportModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IPrompter;
class QWidget;

namespace aq {
class IJobRunner;
class TMsNode;
class TMsProject;
} // namespace aq

// What the Export dialog's boxes say, kept with the book.
struct TExportChoices {
    std::string Title, Author;
    bool Captions = false, Colours = false, TitlePage = false;
    std::vector<std::pair<aq::TMsNode*, bool>> Included; // each row's item and its tick
};

class TExportController : public QObject {
    Q_OBJECT
public:
    TExportController(aq::TMsProject& project, IPrompter& prompter, aq::IJobRunner& jobs,
                      QObject* parent = nullptr);
    ~TExportController() override;

    aq::TMsProject& Project() const { return Book; }
    IPrompter& Prompter() const { return Ask; }

    // Writes the dialog's choices into the book (the title and author
    // trimmed, and every row's IncludeInExport).
    void ApplyChoices(const TExportChoices& choices);
    // True when some chapter is ticked; otherwise tells the writer "Tick at
    // least one chapter." and gives false.
    bool AnyChapterTicked();
    // Asks where to save the Word document: beside the book folder, named after
    // the document's title (the book's, or NotesTitle of it for the notes).
    // ".docx" is added when the answer lacks it, and a file that then exists
    // under the longer name is only replaced when the writer says so. Empty
    // when the writer cancelled.
    QString ChooseDocxFile(const aq::TMsDocxOptions& options);
    // The same for an EPUB book: ".epub" and "EPUB books (*.epub)".
    QString ChooseEpubFile(const aq::TMsDocxOptions& options);
    // Writes the book's manuscript (or notes), as it stands now, to path as a
    // job. Progress reports percent done; Finished tells the outcome.
    void StartExport(const QString& path, const aq::TMsDocxOptions& options);
    // Writes the book as an EPUB at path on a worker thread, as StartExport
    // does the Word document, in the language SpellingLanguage gives.
    void StartEpub(const QString& path, const aq::TMsDocxOptions& options);
    // Where an EPUB's language comes from: the dictionary code the writer
    // spells with (Settings' SpellingLanguage). Without it books are "en".
    void SetSpellingLanguage(std::function<std::string()> language) {
        SpellingLanguage = std::move(language);
    }
    // Where the document's PDF goes: the user's own temporary folder, named
    // after the document's title ("Manuscript" when it is blank); an earlier
    // PDF of that name is replaced. Throws when the folder cannot be had.
    QString PdfPath(const aq::TMsDocxOptions& options) const;
    // Makes the document's PDF at PdfPath on a worker thread, as StartExport
    // does the Word document; Finished tells the outcome. False, after telling
    // the writer why, when no folder of the user's own can be had.
    bool StartPdf(const aq::TMsDocxOptions& options);
    // What follows a PDF's Finished: the PDF handed to the desktop's viewer
    // and the report shown, or the writer told why there is none (nothing
    // when it was cancelled).
    void ShowPdf(bool ok, const QString& path, const QString& message);
    // What follows a Word document's Finished when no window waits for it:
    // Status "Exported to ..." and what it lacks, or why it failed, or that it
    // was cancelled.
    void ReportDocument(bool ok, const QString& message);
    // Tells the writer what the last document made lacks (pictures left out,
    // characters no font has), when it lacks anything.
    void ShowReport();
    // The last document's report, one sentence a line; empty when nothing is missing.
    const QStringList& LastReport() const { return Report; }
    // Asks a running export to stop; Finished follows.
    void Cancel();
    bool Busy() const;
    // The path of the last Word document written (PDFs are only opened).
    const QString& ExportedFile() const { return Exported; }

signals:
    void Started();
    void Status(const QString& text);
    void Progress(int percent);
    // ok: the document was written at path. Otherwise message says why (empty
    // when the writer cancelled).
    void Finished(bool ok, const QString& path, const QString& message);

private:
    struct TOutcome {
        bool Ok = false;
        bool Cancelled = false;
        QString Message;
        QStringList Report;
    };
    // One document written by job from a copy of the book, on a worker.
    using TJob = std::function<aq::TExportReport(const aq::TMsProject& copy, const std::string& path,
                                                 const aq::TExportProgress& progress)>;
    // What the worker and this thread share: the progress, and the dialog's
    // request to stop (the status bar's goes through the job's token).
    struct TShared {
        std::atomic<int> Done{0}, Total{0};
        std::atomic<bool> Cancel{false};
    };
    void Start(const QString& path, TJob job);
    void JobDone(const TOutcome& outcome);
    // The file chooser of ChooseDocxFile and ChooseEpubFile: extension is
    // ".docx" or ".epub".
    QString ChooseFile(const aq::TMsDocxOptions& options, const QString& extension, const QString& filter);

    aq::TMsProject& Book;
    IPrompter& Ask;
    aq::IJobRunner& Jobs;
    std::shared_ptr<TShared> Running; // while an export runs
    QTimer Ticker;                    // Progress from Running
    QString Target;
    bool TargetIsPdf = false;
    QString Exported;
    QStringList Report;
    std::function<std::string()> SpellingLanguage;
};
