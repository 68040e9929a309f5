/*
 * Builds the speech-mark results window and the Tidy Spaces dialog. Run records the scope id, kind
 * and go-to callback, then Fill checks copies of the scope's texts as a job; the job's done
 * callback clears Busy, lists the rows through ShowRows and then runs Run's follow-up, which
 * either shows the window or hides it and reports the empty result. Each list row's id, start and
 * length sit at the same index in three parallel vectors, and GoClick looks the id up again before
 * calling OnGoto. Button actions pass through Command, so the controller's runner can queue them
 * like menu commands.
 */
#include "TextToolsUnit.h"

#include "base/Prompter.h"
#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msProject.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace aq;

namespace {

const char* const GoContext = "Could not go to that place:";
const char* const CheckContext = "Could not check the book:";

// A row in two lines, the place and what looks wrong above, the extract below,
// so that neither needs the list scrolled sideways; wrapped when still too long.
QString RowText(const TTextCheckRow& row) {
    // A row with no snippet stays one line: the place, a colon, two spaces, then the message; a
    // snippet adds a second line indented by six spaces.
    QString text = Q(row.Place + ":  " + row.Problem.Message);
    if (!row.Snippet.empty()) text += "\n      " + Q(row.Snippet);
    return text;
}

} // namespace

// ---- the results window ---------------------------------------------------------------

TTextResultsForm::TTextResultsForm(IPrompter& prompter, QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      Prompter(prompter) {
    setObjectName("TextResultsForm");
    setWindowTitle("Speech Marks");
    setModal(false);
    resize(640, 400);

    InfoLabel = new QLabel;
    InfoLabel->setWordWrap(true);
    ResultsList = new QListWidget;
    ResultsList->setObjectName("ResultsList");
    // Rows wrap to the list's width and are laid out again when it changes.
    ResultsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ResultsList->setWordWrap(true);
    ResultsList->setTextElideMode(Qt::ElideNone);
    ResultsList->setResizeMode(QListView::Adjust);
    ResultsList->setAlternatingRowColors(true);
    // The filter sends Return in the list to GoClick; see eventFilter.
    ResultsList->installEventFilter(this);

    GoButton = new QPushButton("Go To");
    AgainButton = new QPushButton("Check Again");
    CloseButton = new QPushButton("Close");
    GoButton->setFixedSize(100, 30);
    AgainButton->setFixedSize(120, 30);
    CloseButton->setFixedSize(100, 30);
    // As the default button, Go To answers Return anywhere in the window except the list, whose
    // Return the filter takes first.
    GoButton->setDefault(true);

    auto* bar = new QWidget;
    bar->setFixedHeight(48);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(10, 8, 10, 10);
    buttons->setSpacing(10);
    buttons->addWidget(GoButton);
    buttons->addStretch();
    buttons->addWidget(AgainButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QVBoxLayout;
    label->setContentsMargins(10, 10, 10, 0);
    label->addWidget(InfoLabel);
    auto* list = new QVBoxLayout;
    list->setContentsMargins(10, 0, 10, 0);
    list->addWidget(ResultsList);
    layout->addLayout(label);
    layout->addLayout(list, 1);
    layout->addWidget(bar);

    // Double-clicking a row goes through GoClick too, so it gets the same row checks and the same
    // error context as the button.
    GuardedConnect(GoButton, &QPushButton::clicked, this, GoContext, [this] { GoClick(); });
    GuardedConnect(ResultsList, &QListWidget::itemDoubleClicked, this, GoContext, [this] { GoClick(); });
    GuardedConnect(AgainButton, &QPushButton::clicked, this, CheckContext, [this] { AgainClick(); });
    GuardedConnect(CloseButton, &QPushButton::clicked, this, CheckContext, [this] { CloseClick(); });
}

void TTextResultsForm::Command(const QString& context, const std::function<void()>& command) {
    // The controller's runner waits its turn and commits the writer's typing first; without one,
    // the command only runs under Guarded with its context.
    if (Runner)
        Runner(context, command);
    else
        Guarded(context, command);
}

void TTextResultsForm::Run(TMsProject& book, TMsNode* item, TTextCheckKind kind, TGotoEvent onGoto) {
    // While a check runs, a new Run is dropped whole, so the running check's Project, Kind and
    // OnGoto are not swapped under it.
    if (Busy) return;
    Project = &book;
    // The root counts as the whole book, stored as an empty ScopeId, just as a null item is.
    ScopeId = item && item != book.Root() ? item->Id() : std::string();
    Kind = kind;
    OnGoto = std::move(onGoto);
    setWindowTitle(kind == tcSingle ? "Single Speech Marks" : "Double Speech Marks");
    Fill([this] {
        if (RowIds.empty()) {
            hide();
            Prompter.Info(InfoLabel->text());
            return;
        }
        // The window is centred on its owner only when it appears; a window already open stays
        // where the writer moved it.
        if (!isVisible()) PlaceOnOwner();
        show();
        raise();
        activateWindow();
    });
}

void TTextResultsForm::PlaceOnOwner() {
    if (const QWidget* owner = parentWidget()) {
        QRect frame = geometry();
        frame.moveCenter(owner->geometry().center());
        move(frame.topLeft());
    }
}

void TTextResultsForm::Fill(std::function<void()> then) {
    if (Busy) return;
    TMsNode* item = ScopeId.empty() ? nullptr : Project->FindById(ScopeId);
    // The scoped item has left the book: no job runs, the list shows the gone message, and the
    // follow-up still runs, so Run hides the window and tells that message.
    if (!item && !ScopeId.empty()) {
        ShowRows({}, true);
        if (then) then();
        return;
    }
    // The check reads copies, so the writer may type on while it runs.
    auto texts = std::make_shared<const std::vector<TCheckedText>>(ScopeTexts(*Project, item));
    auto rows = std::make_shared<TTextCheckRows>();
    // Kind is copied so the worker never reads the window's members.
    const TTextCheckKind kind = Kind;
    const TJobWork work = [texts, rows, kind](TJobToken& token) { *rows = CheckTexts(*texts, kind, &token); };
    const TJobDone done = [this, rows, then = std::move(then)](std::exception_ptr failure) {
        // Busy is cleared before anything can leave early, so a cancelled run allows the next
        // check; failures other than cancellation are not caught here and skip ShowRows and the
        // follow-up.
        Busy = false;
        try {
            RethrowFailure(failure);
        } catch (const EJobCancelled&) {
            return; // the list stays as it was
        }
        ShowRows(*rows, false);
        if (then) then();
    };
    // Busy is set before Start because an inline runner may call done at once, and done must be
    // the one to clear it.
    Busy = true;
    // Used only when no job runner was given.
    TInlineJobs inPlace;
    (Jobs ? *Jobs : static_cast<IJobRunner&>(inPlace))
        .Start({"Checking " + CheckedMarks(Kind) + "...", false, true}, work, done);
}

void TTextResultsForm::ShowRows(const TTextCheckRows& rows, bool scopeGone) {
    // The item is needed only for the scope's name in the summary; null means the whole book or a
    // scope that is gone.
    TMsNode* item = ScopeId.empty() || scopeGone ? nullptr : Project->FindById(ScopeId);
    ResultsList->setUpdatesEnabled(false);
    ResultsList->clear();
    // The three vectors are cleared with the list so that RowCount and list row numbers keep
    // matching.
    RowIds.clear();
    RowStarts.clear();
    RowLengths.clear();
    if (scopeGone) {
        InfoLabel->setText("What was checked is no longer in the book.");
    } else {
        for (const TTextCheckRow& row : rows) {
            auto* line = new QListWidgetItem(RowText(row), ResultsList);
            line->setToolTip(Q(row.Caption()));
            RowIds.push_back(row.Id);
            RowStarts.push_back(row.Problem.Start);
            RowLengths.push_back(row.Problem.Length);
        }
        QString info = Q(CheckSummary(rows.size(), Kind, ScopeName(*Project, item)));
        if (!rows.empty()) {
            info += " Double-click one to go to it.";
            if (Kind == tcSingle)
                info += " (Single marks double as apostrophes, so some of these may be fine.)";
        }
        InfoLabel->setText(info);
    }
    ResultsList->setUpdatesEnabled(true);
    // The first row is made current so Go To and Return act without a click.
    if (!RowIds.empty()) ResultsList->setCurrentRow(0);
    GoButton->setEnabled(!RowIds.empty());
}

void TTextResultsForm::GoClick() {
    Command(GoContext, [this] {
        const int row = ResultsList->currentRow();
        // A current row that is not selected is ignored, as is a click before any Run has set
        // Project or OnGoto.
        if (row < 0 || row >= RowCount() || !ResultsList->item(row)->isSelected() || !OnGoto || !Project)
            return;
        // The id is looked up again because the book may have changed since the check.
        TMsNode* node = Project->FindById(RowIds[size_t(row)]);
        if (!node) {
            Prompter.Info("That item is no longer in the book. Try Check Again.");
            return;
        }
        OnGoto(node, RowStarts[size_t(row)], RowLengths[size_t(row)]);
    });
}

void TTextResultsForm::AgainClick() {
    // Before the first Run there is no book, so Check Again does nothing.
    if (Project) Command(CheckContext, [this] { Fill(); });
}

void TTextResultsForm::CloseClick() {
    hide();
}

bool TTextResultsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ResultsList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter open the place.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            GoClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the Tidy Spaces question -------------------------------------------------------------

TTidySpacesDialog::TTidySpacesDialog(const QString& scopeName, const TTidyOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("TidySpacesDialog");
    setWindowTitle("Tidy Spaces");
    setFixedSize(420, 250);
    auto* heading = new QLabel("Tidy the spaces in " + scopeName + ":", this);
    heading->setGeometry(16, 14, 388, 20);
    DoubleBox = new QCheckBox("Double spaces become single spaces", this);
    DoubleBox->setGeometry(24, 44, 380, 22);
    TrailingBox = new QCheckBox("Remove spaces at the end of lines", this);
    TrailingBox->setGeometry(24, 70, 380, 22);
    LeadingBox = new QCheckBox("Remove spaces at the start of lines (indents stay)", this);
    LeadingBox->setGeometry(24, 96, 380, 22);
    auto* backup = new QLabel("A backup of the book is made first, in its backup folder.", this);
    backup->setWordWrap(true);
    backup->setGeometry(16, 128, 388, 44);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setGeometry(196, 196, 100, 30);
    TidyButton = new QPushButton("Tidy", this);
    TidyButton->setGeometry(304, 196, 100, 30);
    TidyButton->setDefault(true);

    // The boxes start from the caller's options, so the last ticks are offered again.
    DoubleBox->setChecked(options.DoubleSpaces);
    TrailingBox->setChecked(options.TrailingSpaces);
    LeadingBox->setChecked(options.LeadingSpaces);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(TidyButton, &QPushButton::clicked, this, &QDialog::accept);
}

TTidyOptions TTidySpacesDialog::Options() const {
    return {DoubleBox->isChecked(), TrailingBox->isChecked(), LeadingBox->isChecked()};
}

bool TidySpacesDialog(QWidget* parent, const QString& scopeName, TTidyOptions& options) {
    TTidySpacesDialog dialog(scopeName, options, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    options = dialog.Options();
    // Accepting with no box ticked still stores three false options but returns false, so
    // TidyItemClick stops before any backup.
    return options.DoubleSpaces || options.TrailingSpaces || options.LeadingSpaces;
}
