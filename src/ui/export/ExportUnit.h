// The Export Manuscript dialog: what goes into the manuscript (a tick list of
// the story) and how it is laid out (title, author, paper, captions, colours,
// title page). Its choices are written back into the book, so they are kept
// with it. Created once and reused: the paper choice lasts while the program
// runs; everything else is reloaded from the book each time it opens.
#pragma once

#include "export/msExportModel.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class TExportController;
class TNodeChecklist;

class TExportForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportForm(TExportController& controller, QWidget* parent = nullptr);
    ~TExportForm() override;

    // Fills the dialog from the book and shows it modally; true when a Word
    // document is being written (the controller's job; its path is
    // ExportedFile once it is done).
    bool Execute();
    // Execute's filling without showing: edits, boxes, list and info text.
    void Load();
    // Writes the dialog's choices into the book (title, author, the three
    // settings and every row's IncludeInExport).
    void ApplyChoices();
    aq::TMsDocxOptions ManuscriptOptions() const;
    aq::TMsDocxOptions NotesOptions() const;
    bool Exporting() const;

    TNodeChecklist* Checklist() const { return List.get(); }

    QLineEdit* TitleEdit;
    QLineEdit* AuthorEdit;
    QComboBox* PaperCombo;
    QCheckBox* CaptionsCheck;
    QCheckBox* ColoursCheck;
    QCheckBox* TitlePageCheck;
    QListWidget* IncludeList;
    QPushButton* AllButton;
    QPushButton* NoneButton;
    QLabel* InfoLabel;
    QProgressBar* ProgressBar;
    QPushButton* PdfButton;
    QPushButton* EpubButton;
    QPushButton* ExportButton;
    QPushButton* CloseButton;

public slots:
    // While an export runs, closing asks it to stop and keeps the dialog open.
    void reject() override;

private:
    void ExportButtonClick();
    // Saves the manuscript as an EPUB book where the writer chooses, as
    // Export... does the Word document.
    void EpubButtonClick();
    // Asks for the file and starts writing the Word document or the EPUB.
    void SaveDocument(bool epub);
    // Makes the manuscript as a PDF in the user's temporary folder and opens it
    // with the desktop's viewer; the dialog stays open.
    void PdfButtonClick();
    void ShowHeadings();
    void SetExporting(bool on);
    void ExportFinished(bool ok, const QString& path, const QString& message);

    TExportController& Controller;
    std::unique_ptr<TNodeChecklist> List;
    bool Running = false;     // an export this dialog started is under way
    bool MakingPdf = false;   // and it is the PDF
    bool WordPending = false; // a Word document this dialog started, the dialog closed
};
