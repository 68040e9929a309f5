// The Text Tools menu: Check Double Speech Marks, Check Single Speech Marks
// and Tidy Spaces..., over the item selected in the Overview. The checks save
// the book and list their places in the results window; tidying asks which
// spaces, makes a backup, tidies the texts in scope and reports how many
// places changed. What the tools need of the main window goes through
// ITextToolsView, which the window provides.
#pragma once

#include "search/msTextTools.h"

#include <QObject>
#include <QPointer>
#include <functional>

class INavigator;
class IPrompter;
class TCommandGate;
class TTextResultsForm;
class QWidget;

namespace aq {
class IJobRunner;
class TBookLifecycle;
class TMsNode;
class TMsProject;
} // namespace aq

class ITextToolsView {
public:
    virtual ~ITextToolsView() = default;
    // The scope: the item selected in the Overview, or null.
    virtual aq::TMsNode* SelectedNode() const = 0;
    // Puts what the writer typed but the model has not yet taken into the model.
    virtual void CommitEdits() = 0;
    // The texts of the book changed under the panes: show the shown item again.
    virtual void ShowShownAgain() = 0;
};

class TTextToolsController : public QObject {
    Q_OBJECT
public:
    // The Tidy Spaces question: true to tidy, with the choices in options.
    using TTidyAsker = std::function<bool(const QString& scopeName, aq::TTidyOptions& options)>;

    // The checks and the tidying run as jobs, on a worker; a row of the
    // results is shown through the navigator.
    TTextToolsController(aq::TMsProject& book, aq::TBookLifecycle& life, IPrompter& prompter,
                         TCommandGate& gate, aq::IJobRunner& jobs, ITextToolsView& view,
                         INavigator& navigator, QWidget* window);
    ~TTextToolsController() override;

    // ---- the Text Tools menu ----
    void CheckDoubleItemClick() { RunSpeechCheck(aq::tcDouble); }
    void CheckSingleItemClick() { RunSpeechCheck(aq::tcSingle); }
    void TidyItemClick();
    void RunSpeechCheck(aq::TTextCheckKind kind);

    // The results window, once a check has run (null before).
    TTextResultsForm* ResultsForm() const;
    // Tidy Spaces' choices: all three at first, kept until the program ends.
    const aq::TTidyOptions& TidyOptions() const { return Tidy; }
    // Who answers the Tidy Spaces question (the dialog unless set).
    void SetTidyAsker(TTidyAsker asker) { AskTidy = std::move(asker); }

signals:
    void Status(const QString& text);

private:
    // After the snapshot: the tidying of the scope's copies as a job, then
    // the changes written and the writer told.
    void TidyAfterBackup(const std::string& scopeId, const std::string& name);
    void TidyDone(const std::vector<aq::TTidyChange>& plan, const std::string& name);

    aq::TMsProject& Book;
    aq::TBookLifecycle& Life;
    IPrompter& Prompter;
    TCommandGate& Gate;
    aq::IJobRunner& Jobs;
    ITextToolsView& View;
    INavigator& Navigator;
    QWidget* Window;
    QPointer<TTextResultsForm> TextResultsForm;
    aq::TTidyOptions Tidy;
    TTidyAsker AskTidy;
};
