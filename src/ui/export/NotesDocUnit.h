// The Export Notes window: the notes of the chapters and scenes ticked for
// export as one read-only document, shown with its formatting in the book's
// own editor control, with buttons that save it as a Word document or make it
// a PDF and open it. Built in code; created on first use and reused.
#pragma once

#include "export/msExportModel.h"

#include <QColor>
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TExportController;
class TManuscriptMemo;

namespace aq {
struct TPageColours;
} // namespace aq

class TNotesDocForm : public QDialog {
    Q_OBJECT
public:
    // notesOptions: the notes document's options as the Export Manuscript
    // dialog gives them (its paper choice with the book's settings).
    TNotesDocForm(TExportController& controller, std::function<aq::TMsDocxOptions()> notesOptions,
                  QWidget* parent = nullptr);
    ~TNotesDocForm() override;

    // Prepares the preview, in the book's font at fontSize on the page of
    // the scene editor (its paper and ink), and shows the window modally.
    void Execute(int fontSize, const aq::TPageColours& page);
    // Execute without showing.
    void Prepare(int fontSize, const aq::TPageColours& page);
    // Rebuilds the preview from the book.
    void Fill();
    bool Exporting() const { return Running; }

    TManuscriptMemo* Memo;
    QLabel* InfoLabel;
    QProgressBar* ProgressBar;
    QPushButton* WordButton;
    QPushButton* PdfButton;
    QPushButton* CloseButton;

public slots:
    // While an export runs, closing asks it to stop and keeps the window open.
    void reject() override;

private:
    void WordClick();
    void PdfClick();
    void SetExporting(bool on);
    void ExportFinished(bool ok, const QString& path, const QString& message);

    TExportController& Controller;
    std::function<aq::TMsDocxOptions()> NotesOptions;
    bool Running = false;   // an export this window started is under way
    bool MakingPdf = false; // and it is the PDF
};
