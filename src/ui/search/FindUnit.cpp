/*
 * The Find and Replace window. It builds its boxes, option ticks, scope list and buttons, and
 * hands every button to a TFindController it owns. The form is also the controller's
 * TFindQuestions and answers through the prompter. Each click goes through Step, which copies the
 * boxes and ticks into the controller first. The controller's signals drive the status line, give
 * the focus back after a hit is shown, and disable the controls while Replace All runs.
 */
#include "FindUnit.h"

#include "ChecklistScope.h"
#include "StatusLine.h"
#include "base/Prompter.h"
#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "model/msText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace aq;

TFindForm::TFindForm(TFindHost& host, IPrompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Tool), Prompter(prompter) {
    setObjectName("FindForm");
    setWindowTitle("Find and Replace");
    setModal(false);
    resize(560, 420);
    setMinimumSize(480, 380);
    // Passing *this makes the question methods at the end of this file the controller's prompts.
    // Find must exist before SetScope below, which hands it the scope.
    Find = std::make_unique<TFindController>(host, *this);
    BuildControls();
    // A null list keeps the list BuildControls made; only the controller is told the scope.
    SetScope(OwnScope.get(), nullptr);
    connect(Find.get(), &TFindController::StatusChanged, StatusLabel, &TStatusLine::ShowStatus);
    connect(Find.get(), &TFindController::AboutToShowHit, this, &TFindForm::RememberFocus);
    connect(Find.get(), &TFindController::HitShown, this, &TFindForm::RestoreFocus);
    connect(Find.get(), &TFindController::BusyChanged, this, &TFindForm::SetBusy);
}

TFindForm::~TFindForm() = default;

void TFindForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QGridLayout;
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName("FindEdit");
    ReplaceEdit = new QLineEdit(this);
    ReplaceEdit->setObjectName("ReplaceEdit");
    auto* findLabel = new QLabel("Find:", this);
    findLabel->setBuddy(FindEdit);
    auto* replaceLabel = new QLabel("Replace with:", this);
    replaceLabel->setBuddy(ReplaceEdit);
    boxes->addWidget(findLabel, 0, 0);
    boxes->addWidget(FindEdit, 0, 1);
    boxes->addWidget(replaceLabel, 1, 0);
    boxes->addWidget(ReplaceEdit, 1, 1);
    layout->addLayout(boxes);

    auto check = [this](const char* name, const QString& text) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(name);
        return box;
    };
    MatchCaseCheck = check("MatchCaseCheck", "Match case");
    WholeWordCheck = check("WholeWordCheck", "Whole words");
    RegexCheck = check("RegexCheck", "Regular expression");
    RegexCheck->setToolTip(
        "Regex: ^ and $ are the start and end of a paragraph.\nIn \"Replace with\", $1, $2... "
        "insert captured groups; \\$ is a dollar sign.");
    NotesCheck = check("NotesCheck", "Also search notes");
    auto* options = new QGridLayout;
    options->addWidget(MatchCaseCheck, 0, 0);
    options->addWidget(WholeWordCheck, 0, 1);
    options->addWidget(RegexCheck, 1, 0);
    options->addWidget(NotesCheck, 1, 1);
    layout->addLayout(options);

    ScopeLabel = new QLabel("Search in (tick chapters and scenes):", this);
    ScopeLabel->setObjectName("ScopeLabel");
    layout->addWidget(ScopeLabel);
    ScopeBox = new QVBoxLayout;
    auto* list = new QListWidget(this);
    // OwnScope wraps the list made here, and SetScope may later replace both.
    OwnScope = std::make_unique<TChecklistScope>(list);
    ScopeWidget = list;
    ScopeWidget->setObjectName("ScopeList");
    ScopeWidget->setMinimumHeight(120);
    ScopeBox->addWidget(ScopeWidget);
    layout->addLayout(ScopeBox, 1);

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // With auto-default off on every button, Return does not go to whichever button has the
        // focus; only Find Next is made default.
        b->setAutoDefault(false);
        return b;
    };
    AllButton = button("AllButton", "All");
    NoneButton = button("NoneButton", "None");
    CurrentButton = button("CurrentButton", "Current only");
    auto* scopeButtons = new QHBoxLayout;
    scopeButtons->addWidget(AllButton);
    scopeButtons->addWidget(NoneButton);
    scopeButtons->addWidget(CurrentButton);
    scopeButtons->addStretch();
    layout->addLayout(scopeButtons);

    FindPrevButton = button("FindPrevButton", "Find Previous");
    FindNextButton = button("FindNextButton", "Find Next");
    FindNextButton->setDefault(true); // Return finds the next match
    ReplaceButton = button("ReplaceButton", "Replace");
    ReplaceAllButton = button("ReplaceAllButton", "Replace All");
    auto* actions = new QHBoxLayout;
    actions->addWidget(FindPrevButton);
    actions->addWidget(FindNextButton);
    actions->addStretch();
    actions->addWidget(ReplaceButton);
    actions->addWidget(ReplaceAllButton);
    layout->addLayout(actions);

    StatusLabel = new TStatusLine(this);
    StatusLabel->setObjectName("StatusLabel");
    layout->addWidget(StatusLabel);

    // Each button is paired with the controller member it calls; all of them run through Step so
    // the query is fresh.
    const std::pair<QPushButton*, void (TFindController::*)()> steps[] = {
        {CurrentButton, &TFindController::CheckCurrentOnly},
        {FindNextButton, &TFindController::FindNext},
        {FindPrevButton, &TFindController::FindPrevious},
        {ReplaceButton, &TFindController::Replace},
        {ReplaceAllButton, &TFindController::ReplaceAll}};
    // Plain names, not structured bindings: clang before 16 cannot capture those.
    for (const auto& buttonStep : steps) {
        const auto step = buttonStep.second;
        GuardedConnect(buttonStep.first, &QPushButton::clicked, this, "Something went wrong:", [this, step] {
            // step is a pointer to a controller member, called on the controller Find owns.
            Step([this, step] { (Find.get()->*step)(); });
        });
    }
    for (const auto& buttonFlag : {std::pair(AllButton, true), std::pair(NoneButton, false)}) {
        const bool flag = buttonFlag.second;
        GuardedConnect(buttonFlag.first, &QPushButton::clicked, this, "Something went wrong:", [this, flag] {
            Step([this, flag] { Find->CheckAll(flag); });
        });
    }
}

// Hands the controller a scope and, when a different list widget comes with it, puts that widget
// in the old one's place.
void TFindForm::SetScope(TFindScope* scope, QWidget* list) {
    Find->SetScope(scope);
    if (!list || list == ScopeWidget) return;
    // A foreign scope makes the own one unneeded. It is dropped before the widget it was built
    // over is deleted below.
    if (scope != OwnScope.get()) OwnScope.reset();
    // The new list takes the old one's slot in ScopeBox and its object name, and becomes a child
    // of the form.
    ScopeBox->replaceWidget(ScopeWidget, list);
    delete ScopeWidget;
    ScopeWidget = list;
    list->setParent(this);
    list->setObjectName("ScopeList");
}

// Each ticked box adds one flag, so no ticks gives 0.
TMsSearchOptions TFindForm::Options() const {
    TMsSearchOptions options = 0;
    if (RegexCheck->isChecked()) options |= soRegex;
    if (MatchCaseCheck->isChecked()) options |= soMatchCase;
    if (WholeWordCheck->isChecked()) options |= soWholeWord;
    if (NotesCheck->isChecked()) options |= soNotes;
    return options;
}

void TFindForm::Step(const std::function<void()>& step) {
    Guarded("Something went wrong:", [&] {
        // The boxes are read just before every step, so whatever was typed since the last click is
        // what gets searched.
        Find->SetQuery(U(FindEdit->text()), U(ReplaceEdit->text()), Options());
        step();
    });
}

void TFindForm::Open(TMsProject* book, const TMsNode* shown, const QString& selection) {
    Find->Prepare(book);
    Find->SetCurrentNode(shown);
    // Only a non-empty selection with no line or paragraph break becomes the find text; otherwise
    // the box keeps its last text.
    if (!selection.isEmpty() && !selection.contains('\n') && !selection.contains(QChar(0x2029)))
        FindEdit->setText(selection);
    show();
    raise();
    activateWindow();
    // The find box gets the focus with its text selected, so typing replaces it.
    FindEdit->setFocus();
    FindEdit->selectAll();
}

void TFindForm::StructureChanged() {
    Guarded("Something went wrong:", [this] { Find->StructureChanged(); });
}

void TFindForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows the program asks for are centred. A spontaneous show from the window system, or a
    // form with no parent, keeps its place.
    if (event->spontaneous() || !parentWidget()) return;
    // Centred on the main window each time it opens.
    const QRect main = parentWidget()->window()->frameGeometry();
    // Moves the form so that its centre lies on the centre of the main window's frame.
    move(main.center() - rect().center());
}

void TFindForm::RememberFocus() {
    // Recorded just before the main window shows a hit, since showing it there can take the focus.
    FocusBeforeHit = focusWidget();
}

void TFindForm::RestoreFocus() {
    raise();
    // The focus goes back only to a widget still enabled and visible; otherwise the form is just
    // raised.
    if (FocusBeforeHit && FocusBeforeHit->isEnabled() && FocusBeforeHit->isVisible()) {
        activateWindow();
        FocusBeforeHit->setFocus();
    }
}

void TFindForm::SetBusy(bool busy) {
    // While busy, the two boxes, the scope list and all buttons are disabled; the option ticks are
    // not in this list.
    for (QWidget* w : {static_cast<QWidget*>(FindEdit), static_cast<QWidget*>(ReplaceEdit),
                       static_cast<QWidget*>(AllButton), static_cast<QWidget*>(NoneButton),
                       static_cast<QWidget*>(CurrentButton), static_cast<QWidget*>(FindPrevButton),
                       static_cast<QWidget*>(FindNextButton), static_cast<QWidget*>(ReplaceButton),
                       static_cast<QWidget*>(ReplaceAllButton), ScopeWidget})
        w->setEnabled(!busy);
}

// ---- questions --------------------------------------------------------------------------

bool TFindForm::ConfirmReplaceAll(int hits, int items, const std::string& replacement) {
    // One pass: a "%1" typed in a box stays as typed.
    return Prompter.Confirm(QString("Replace %1 match(es) in %2 scene(s) with %3?")
                                .arg(QString::number(hits), QString::number(items), Q(Quoted(replacement))));
}

// The multi-argument arg also fills all three in one pass, so a "%2" in the find text stays as
// typed.
bool TFindForm::ConfirmDeleteAll(int hits, const std::string& find, int items) {
    return Prompter.AskCustom(
        "Delete All Matches?",
        QString("The Replace box is empty, so this will delete all %1 match(es) of %2 in %3 scene(s).")
            .arg(QString::number(hits), Q(Quoted(find)), QString::number(items)),
        "Delete All", "Cancel");
}

// Asked by ConfirmDelete only when the Replace box is empty, once per find text.
bool TFindForm::ConfirmDeleteOne(const std::string& find) {
    return Prompter.AskCustom(
        "Delete the Found Text?",
        QString("The Replace box is empty, so this will delete %1 rather than replace it.")
            .arg(Q(Quoted(find))),
        "Delete", "Cancel");
}

void TFindForm::ShowPatternProblem(const std::string& message) {
    Prompter.Error(Q(message));
}

void TFindForm::ShowNothingShown() {
    // Shown by CheckCurrentOnly when the shown item cannot be found in the book.
    Prompter.Info("Select a scene or chapter in the main window first.");
}

// The context and the message go into one error box, joined by a line break.
void TFindForm::ShowFailure(const QString& context, const std::string& message) {
    Prompter.Error(context + "\n" + Q(message));
}

// One of the TReplaceQuestions the controller passes to aq::FinishReplaceAll as Ask; it asks
// whether to replace even though no snapshot could be made.
bool TFindForm::ReplaceWithoutSnapshot(const std::string& failure) {
    return Prompter.YesNo("No snapshot of the book could be made before replacing:\n" + Q(failure) +
                          "\n\nReplace all the same?");
}
