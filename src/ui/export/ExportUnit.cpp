/*
 * Builds the Export Manuscript dialog and connects it to the export controller. Load fills the
 * fields from the book. Each action first writes them back through ApplyChoices and then checks
 * that a chapter is ticked. A Word or EPUB export closes the dialog and leaves the job running;
 * WordPending marks that its Finished still belongs to this dialog. A PDF keeps the dialog open,
 * with its controls disabled and a progress bar showing, until Finished arrives. Every window
 * connected to the controller receives Finished, so the dialog's flags decide whether an outcome
 * is its own.
 */
#include "ExportUnit.h"

#include "base/Prompter.h"
#include "base/QtEdge.h"

#include "ExportController.h"
#include "base/NodeChecklist.h"
#include "base/UiHelpers.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace aq;

namespace {

// Set under the list by Load each time the dialog is filled.
const char* const InfoText =
    "Each chapter starts on a new page, under its own title; each part has a page of its "
    "own. Each page has the author, title and page number at the top right. Notes are "
    "not included.";

} // namespace

TExportForm::TExportForm(TExportController& controller, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), Controller(controller) {
    setWindowTitle(QStringLiteral("Export Manuscript"));
    resize(540, 600);
    setMinimumSize(460, 480);

    auto* fields = new QGridLayout;
    TitleEdit = new QLineEdit;
    AuthorEdit = new QLineEdit;
    PaperCombo = new QComboBox;
    // Index 0 is A4 and index 1 is US Letter; the option builders below test only for index 1.
    PaperCombo->addItems({QStringLiteral("A4"), QStringLiteral("US Letter")});
    // Set only here and never by Load, so the paper choice survives reuse of the dialog.
    PaperCombo->setCurrentIndex(0);
    auto* titleLabel = new QLabel(QStringLiteral("Book title:"));
    auto* authorLabel = new QLabel(QStringLiteral("Author:"));
    auto* paperLabel = new QLabel(QStringLiteral("Paper size:"));
    titleLabel->setBuddy(TitleEdit);
    authorLabel->setBuddy(AuthorEdit);
    paperLabel->setBuddy(PaperCombo);
    fields->addWidget(titleLabel, 0, 0);
    fields->addWidget(TitleEdit, 0, 1);
    fields->addWidget(authorLabel, 1, 0);
    fields->addWidget(AuthorEdit, 1, 1);
    fields->addWidget(paperLabel, 2, 0);
    fields->addWidget(PaperCombo, 2, 1, Qt::AlignLeft);
    fields->setColumnStretch(1, 1);

    CaptionsCheck = new QCheckBox(QStringLiteral("Picture names as captions"));
    ColoursCheck = new QCheckBox(QStringLiteral("Keep highlights and colours"));
    TitlePageCheck = new QCheckBox(QStringLiteral("Title page"));

    IncludeList = new QListWidget;
    AllButton = new QPushButton(QStringLiteral("All"));
    NoneButton = new QPushButton(QStringLiteral("None"));
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(AllButton);
    listButtons->addWidget(NoneButton);
    listButtons->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(IncludeList, 1);
    listRow->addLayout(listButtons);

    InfoLabel = new QLabel;
    InfoLabel->setWordWrap(true);
    ProgressBar = new QProgressBar;
    ProgressBar->setRange(0, 100);
    // Hidden until SetExporting(true) shows it for a PDF run.
    ProgressBar->hide();

    PdfButton = new QPushButton(QStringLiteral("Print or PDF..."));
    EpubButton = new QPushButton(QStringLiteral("EPUB..."));
    EpubButton->setToolTip(QStringLiteral("Save the manuscript as an ebook (EPUB)"));
    ExportButton = new QPushButton(QStringLiteral("Export..."));
    // Export is the default button, so Enter starts the Word export.
    ExportButton->setDefault(true);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PdfButton);
    buttons->addWidget(EpubButton);
    buttons->addStretch();
    buttons->addWidget(ExportButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(CaptionsCheck);
    layout->addWidget(ColoursCheck);
    layout->addWidget(TitlePageCheck);
    layout->addWidget(new QLabel(QStringLiteral("Include in the manuscript:")));
    layout->addLayout(listRow, 1);
    layout->addWidget(InfoLabel);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);

    // The checklist wraps IncludeList; each tick change relabels the headings.
    List = std::make_unique<TNodeChecklist>(IncludeList);
    List->OnChange = [this] { ShowHeadings(); };

    const QString failed = QStringLiteral("The export failed:");
    GuardedConnect(AllButton, &QPushButton::clicked, this, failed, [this] { List->CheckAll(true); });
    GuardedConnect(NoneButton, &QPushButton::clicked, this, failed, [this] { List->CheckAll(false); });
    GuardedConnect(ExportButton, &QPushButton::clicked, this, failed, [this] { ExportButtonClick(); });
    GuardedConnect(EpubButton, &QPushButton::clicked, this, failed, [this] { EpubButtonClick(); });
    // The PDF button gets its own failure caption, matching the controller's PDF messages.
    GuardedConnect(PdfButton, &QPushButton::clicked, this, QStringLiteral("The PDF could not be made:"),
                   [this] { PdfButtonClick(); });
    // Close goes through reject so that it cancels a running export instead of closing.
    connect(CloseButton, &QPushButton::clicked, this, &TExportForm::reject);
    // The bar takes the controller's percent values directly, within its 0..100 range.
    connect(&Controller, &TExportController::Progress, ProgressBar, &QProgressBar::setValue);
    // Finished arrives for every export of the controller, including ones started from other
    // windows; ExportFinished sorts them out.
    GuardedConnect(
        &Controller, &TExportController::Finished, this, failed,
        [this](bool ok, const QString& path, const QString& message) { ExportFinished(ok, path, message); });
}

TExportForm::~TExportForm() = default;

void TExportForm::Load() {
    TMsProject& project = Controller.Project();
    TitleEdit->setText(Q(project.Title()));
    AuthorEdit->setText(Q(project.Author()));
    CaptionsCheck->setChecked(project.PictureCaptions());
    ColoursCheck->setChecked(project.ExportColours());
    TitlePageCheck->setChecked(project.TitlePage());
    // The list is rebuilt from the book on every Load, so ticks reflect the book's current
    // IncludeInExport flags.
    List->Fill(project, true, false, false);
    // Relabelled after the fill so unticked chapters and parts show "(left out)" at once.
    ShowHeadings();
    InfoLabel->setText(QString::fromUtf8(InfoText));
}

bool TExportForm::Execute() {
    Load();
    // Accepted only comes from SaveDocument, so true means a Word or EPUB job was started; Close,
    // and every PDF run, give false.
    return exec() == QDialog::Accepted;
}

void TExportForm::ApplyChoices() {
    // The fields go in the order TExportChoices declares them; Included is filled from the rows
    // below.
    TExportChoices choices{U(TitleEdit->text()),      U(AuthorEdit->text()),       CaptionsCheck->isChecked(),
                           ColoursCheck->isChecked(), TitlePageCheck->isChecked(), {}};
    for (int row = 0; row < List->Count(); ++row)
        choices.Included.emplace_back(List->NodeAt(row), List->IsChecked(row));
    Controller.ApplyChoices(choices);
}

TMsDocxOptions TExportForm::ManuscriptOptions() const {
    // The flag is true for every index but 1, US Letter.
    return ManuscriptOptionsOf(Controller.Project(), PaperCombo->currentIndex() != 1);
}

TMsDocxOptions TExportForm::NotesOptions() const {
    return NotesOptionsOf(Controller.Project(), PaperCombo->currentIndex() != 1);
}

bool TExportForm::Exporting() const {
    // Only SetExporting changes Running, and only a PDF run calls it with true; Word and EPUB
    // exports close the dialog instead.
    return Running;
}

void TExportForm::ShowHeadings() {
    for (int row = 0; row < List->Count(); ++row) {
        const TMsNode* node = List->NodeAt(row);
        // Only chapter and part rows are relabelled; other rows keep the text the checklist gave
        // them.
        if (node->Kind() != nkChapter && node->Kind() != nkPart) continue;
        const std::string title = Trim(node->Title());
        QString text = title.empty() ? QStringLiteral("(untitled)") : Q(title);
        // E.g. an unticked chapter "Dawn" reads "Dawn   (left out)".
        if (!List->IsChecked(row)) text += QStringLiteral("   (left out)");
        List->SetText(row, text);
    }
}

void TExportForm::ExportButtonClick() {
    SaveDocument(false);
}

void TExportForm::EpubButtonClick() {
    SaveDocument(true);
}

void TExportForm::SaveDocument(bool epub) {
    // Ignored while any export runs, whichever window started it.
    if (Controller.Busy()) return;
    // The choices reach the book before the tick test, which reads the book, and they stay even if
    // the file choice is then cancelled.
    ApplyChoices();
    if (!Controller.AnyChapterTicked()) return;
    const TMsDocxOptions options = ManuscriptOptions();
    const QString path = epub ? Controller.ChooseEpubFile(options) : Controller.ChooseDocxFile(options);
    if (path.isEmpty()) return;
    // The export goes on in the main window's status bar, on a copy of the
    // book: the dialog closes and the writer may write on meanwhile.
    MakingPdf = false;
    // WordPending lets ExportFinished pass the outcome on after the dialog has closed, when
    // Running is false.
    WordPending = true;
    if (epub)
        Controller.StartEpub(path, options);
    else
        Controller.StartExport(path, options);
    // accept ends exec with Accepted, which is what makes Execute return true.
    accept();
}

void TExportForm::PdfButtonClick() {
    if (Controller.Busy()) return;
    ApplyChoices();
    if (!Controller.AnyChapterTicked()) return;
    // On false the controller has already told the writer why, and the dialog stays as it was.
    if (!Controller.StartPdf(ManuscriptOptions())) return;
    SetExporting(true);
    MakingPdf = true;
}

void TExportForm::SetExporting(bool on) {
    Running = on;
    // Every input is disabled; Close stays enabled, relabelled Cancel, so the run can be stopped.
    for (QWidget* w : std::initializer_list<QWidget*>{TitleEdit, AuthorEdit, PaperCombo, CaptionsCheck,
                                                      ColoursCheck, TitlePageCheck, IncludeList, AllButton,
                                                      NoneButton, ExportButton, PdfButton, EpubButton})
        w->setEnabled(!on);
    CloseButton->setText(on ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    ProgressBar->setValue(0);
    ProgressBar->setVisible(on);
}

void TExportForm::ExportFinished(bool ok, const QString& path, const QString& message) {
    // Checked first: the dialog is closed and Running is false, so the Exporting test below would
    // drop the Word outcome.
    if (WordPending) {
        WordPending = false;
        Controller.ReportDocument(ok, message);
        return;
    }
    if (!Exporting()) return; // an export this dialog did not start
    SetExporting(false);
    // ShowPdf opens the PDF and shows the report, or tells the writer why it failed.
    if (MakingPdf) Controller.ShowPdf(ok, path, message);
}

void TExportForm::reject() {
    // While a PDF is being made, Close and Escape only ask the job to stop; the dialog stays until
    // Finished arrives and calls SetExporting(false).
    if (Exporting()) {
        Controller.Cancel();
        return;
    }
    QDialog::reject();
}
