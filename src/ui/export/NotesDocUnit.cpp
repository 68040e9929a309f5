/*
 * Shows the notes document as a read-only preview and exports it to Word or PDF through the shared
 * export controller. Prepare sets the memo's font and page colours and fills it from NotesPreview.
 * The options come from the notesOptions callback, which is called again for each fill and each
 * export. Unlike Export Manuscript, this window stays open during either export, shows the
 * progress itself and reports the outcome itself. Its Running flag tells its own Finished apart
 * from those of other windows.
 */
#include "NotesDocUnit.h"

#include "ExportController.h"
#include "base/Prompter.h"
#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "export/msPreview.h"
#include "model/msProject.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace aq;

namespace {

// Shown under the preview; SetExporting hides it while the progress bar is up.
const char* const InfoText = "The notes of the chapters and scenes ticked in File > Export Manuscript. "
                             "Scenes without notes are left out.";

// Every button is 30 high at the given width, and none becomes the default when it takes focus.
QPushButton* Button(const char* caption, int width) {
    auto* button = new QPushButton(QString::fromUtf8(caption));
    button->setFixedSize(width, 30);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TNotesDocForm::TNotesDocForm(TExportController& controller, std::function<TMsDocxOptions()> notesOptions,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), Controller(controller),
      NotesOptions(std::move(notesOptions)) {
    setObjectName("NotesDocForm");
    setWindowTitle(QStringLiteral("Export Notes"));
    resize(640, 620);
    setMinimumSize(480, 360);

    Memo = new TManuscriptMemo;
    Memo->setObjectName("NotesDocMemo");
    Memo->setReadOnly(true);
    Memo->SetFirstLineIndent(0);
    Memo->setLineWrapMode(QTextEdit::WidgetWidth);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The bottom panel, 92 high: the info line at (12, 6), then the buttons at
    // y 52, flush right with 8 between them.
    InfoLabel = new QLabel(QString::fromUtf8(InfoText));
    InfoLabel->setWordWrap(true);
    // The label and the bar are both 40 high and SetExporting shows only one of them, so the
    // buttons stay put in the 92-high panel.
    InfoLabel->setFixedHeight(40);
    InfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgressBar = new QProgressBar;
    ProgressBar->setRange(0, 100);
    ProgressBar->setFixedHeight(40);
    ProgressBar->hide();
    WordButton = Button("Export to Word...", 132);
    PdfButton = Button("Print or PDF...", 132);
    CloseButton = Button("Close", 112);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(WordButton);
    buttons->addWidget(PdfButton);
    buttons->addWidget(CloseButton);
    auto* panel = new QWidget;
    panel->setFixedHeight(92);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 6, 12, 10);
    panelLayout->setSpacing(6);
    panelLayout->addWidget(InfoLabel);
    panelLayout->addWidget(ProgressBar);
    panelLayout->addLayout(buttons);

    auto* memoBox = new QVBoxLayout;
    memoBox->setContentsMargins(8, 8, 8, 8);
    memoBox->addWidget(Memo);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(memoBox, 1);
    layout->addWidget(panel);

    GuardedConnect(WordButton, &QPushButton::clicked, this, QStringLiteral("The export failed:"),
                   [this] { WordClick(); });
    GuardedConnect(PdfButton, &QPushButton::clicked, this, QStringLiteral("The PDF could not be made:"),
                   [this] { PdfClick(); });
    // Close goes through reject so that it cancels a running export instead of closing.
    connect(CloseButton, &QPushButton::clicked, this, &TNotesDocForm::reject);
    connect(&Controller, &TExportController::Progress, ProgressBar, &QProgressBar::setValue);
    // Finished arrives for exports started from any window; ExportFinished ignores those this
    // window did not start.
    GuardedConnect(
        &Controller, &TExportController::Finished, this, QStringLiteral("The export failed:"),
        [this](bool ok, const QString& path, const QString& message) { ExportFinished(ok, path, message); });
}

TNotesDocForm::~TNotesDocForm() = default;

void TNotesDocForm::Prepare(int fontSize, const TPageColours& page) {
    QFont font = Memo->font();
    font.setFamily(Q(Controller.Project().FontName()));
    font.setStyleHint(QFont::Serif);
    // Clamped to at least 1, so a zero or negative size never reaches setPointSize; e.g. 0 becomes
    // 1.
    font.setPointSize(std::max(fontSize, 1));
    Memo->setFont(font);
    Memo->SetPageColours(page);
    // Filled after the font and colours are set.
    Fill();
}

void TNotesDocForm::Execute(int fontSize, const TPageColours& page) {
    Prepare(fontSize, page);
    // The result is unused: this window reports outcomes itself.
    exec();
}

void TNotesDocForm::Fill() {
    Memo->SetText(NotesPreview(Controller.Project(), NotesOptions()));
    // The caret goes to the start with nothing selected.
    Memo->SetSelection(0, 0);
}

void TNotesDocForm::WordClick() {
    // No choices are written here: the book's current IncludeInExport flags, as set in Export
    // Manuscript, decide what is included.
    if (Controller.Busy() || !Controller.AnyChapterTicked()) return;
    const TMsDocxOptions options = NotesOptions();
    const QString path = Controller.ChooseDocxFile(options);
    if (path.isEmpty()) return;
    // The window switches to its progress state before the job starts.
    SetExporting(true);
    MakingPdf = false;
    Controller.StartExport(path, options);
}

void TNotesDocForm::PdfClick() {
    if (Controller.Busy() || !Controller.AnyChapterTicked()) return;
    // On false the controller has already told the writer why; the window stays as it was.
    if (!Controller.StartPdf(NotesOptions())) return;
    SetExporting(true);
    MakingPdf = true;
}

void TNotesDocForm::SetExporting(bool on) {
    Running = on;
    WordButton->setEnabled(!on);
    PdfButton->setEnabled(!on);
    CloseButton->setText(on ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    ProgressBar->setValue(0);
    ProgressBar->setVisible(on);
    // The info line gives way to the bar, which takes its place.
    InfoLabel->setVisible(!on);
}

void TNotesDocForm::ExportFinished(bool ok, const QString& path, const QString& message) {
    if (!Exporting()) return; // an export this window did not start
    SetExporting(false);
    if (MakingPdf) {
        Controller.ShowPdf(ok, path, message);
    } else if (ok) {
        // Only the file name is shown, not the full path.
        Controller.Prompter().Info("Saved as " + QFileInfo(path).fileName() + ".");
        Controller.ShowReport();
    } else if (!message.isEmpty()) {
        Controller.Prompter().Error(QStringLiteral("The export failed:\n") + message);
    }
}

void TNotesDocForm::reject() {
    // While exporting, closing only asks the job to stop; the window stays open until Finished
    // arrives.
    if (Exporting()) {
        Controller.Cancel();
        return;
    }
    QDialog::reject();
}
