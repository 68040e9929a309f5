#include "TextToolsController.h"

#include "TextToolsUnit.h"
#include "base/CommandGate.h"
#include "base/Navigator.h"
#include "base/Prompter.h"
#include "base/UiHelpers.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msProject.h"

#include <memory>

using namespace aq;

TTextToolsController::TTextToolsController(TMsProject& book, TBookLifecycle& life, IPrompter& prompter,
                                           TCommandGate& gate, IJobRunner& jobs, ITextToolsView& view,
                                           INavigator& navigator, QWidget* window)
    : QObject(window), Book(book), Life(life), Prompter(prompter), Gate(gate), Jobs(jobs), View(view),
      Navigator(navigator), Window(window) {
    AskTidy = [this](const QString& name, TTidyOptions& options) {
        return TidySpacesDialog(Window, name, options);
    };
}

TTextToolsController::~TTextToolsController() = default;

TTextResultsForm* TTextToolsController::ResultsForm() const {
    return TextResultsForm;
}

void TTextToolsController::RunSpeechCheck(TTextCheckKind kind) {
    if (!NeedBook(Life, Prompter)) return;
    Life.SaveNow(); // a failed save has been told; the check reads the book as it stands
    if (!TextResultsForm) {
        TextResultsForm = new TTextResultsForm(Prompter, Window);
        TextResultsForm->SetJobRunner(&Jobs);
        // Go To and Check Again come from a window of their own: they wait
        // their turn like menu commands and see what the writer just typed.
        TextResultsForm->SetCommandRunner(
            [this](const QString& context, const std::function<void()>& command) {
                Gate.Run(context, [&] {
                    View.CommitEdits();
                    command();
                });
            });
    }
    TextResultsForm->Run(Book, View.SelectedNode(), kind, [this](TMsNode* node, int start, int length) {
        Navigator.ShowPlace(node, swText, start, length);
    });
}

void TTextToolsController::TidyItemClick() {
    if (!NeedBook(Life, Prompter)) return;
    TMsNode* item = View.SelectedNode();
    const std::string name = ScopeName(Book, item);
    if (!AskTidy(Q(name), Tidy)) return;
    // The snapshot runs as a job; the item is looked up again afterwards
    // rather than trusted across it.
    const std::string scopeId = item ? item->Id() : std::string();
    Life.DoBackup(false, [this, scopeId, name](bool made) {
        if (made) TidyAfterBackup(scopeId, name);
    });
}

void TTextToolsController::TidyAfterBackup(const std::string& scopeId, const std::string& name) {
    TMsNode* item = scopeId.empty() ? nullptr : Book.FindById(scopeId);
    if (!scopeId.empty() && !item) return;
    View.CommitEdits();
    auto texts = std::make_shared<std::vector<TCheckedText>>(ScopeTexts(Book, item));
    auto plan = std::make_shared<std::vector<TTidyChange>>();
    const TTidyOptions options = Tidy;
    // Nothing is written until the plan is whole: stopping before that loses nothing.
    Jobs.Start(
        {"Tidying spaces...", true, true},
        [texts, plan, options](TJobToken& token) { *plan = PlanTidy(*texts, options, &token); },
        [this, plan, name](std::exception_ptr failure) {
            try {
                RethrowFailure(failure);
            } catch (const EJobCancelled&) {
                emit Status("Tidy Spaces was cancelled; nothing was changed.");
                return;
            }
            TidyDone(*plan, name);
        });
}

void TTextToolsController::TidyDone(const std::vector<TTidyChange>& plan, const std::string& name) {
    // What the writer typed while the plan was made is in the model first: a
    // text changed since is left as the writer has it.
    View.CommitEdits();
    const int total = ApplyTidy(Book, plan);
    if (total == 0) {
        Prompter.Info(Q(TidySummary(total, name)));
        return;
    }
    View.ShowShownAgain();
    Life.SaveNow();
    Prompter.Info(
        Q(TidySummary(total, name)) +
        "\n\nA backup was made just before, in the book's backup folder, if you need the text as it was.");
}
