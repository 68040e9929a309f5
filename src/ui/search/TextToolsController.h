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

class IJobRunner;
class IPrompter;
class TBookLifecycle;
class TCommandGate;
class TManuscriptMemo;
class TMsNode;
class TMsProject;
class TOutlineController;
class TOutlineTree;
class TPanesController;
class TTextResultsForm;
class QWidget;

class ITextToolsView {
public:
    virtual ~ITextToolsView() = default;
    // The scope: the item selected in the Overview, or null.
    virtual TMsNode* SelectedNode() const = 0;
    // Puts what the writer typed but the model has not yet taken into the model.
    virtual void CommitEdits() = 0;
    // Selects the item in the Overview, scrolls to it and shows it on its own.
    virtual void ShowItem(TMsNode* node) = 0;
    // Marks a place of the shown item's text in the scene editor (1-based
    // character start and length) and puts the caret there.
    virtual void SelectInScene(int start, int length) = 0;
    // The texts of the book changed under the panes: show the shown item again.
    virtual void ShowShownAgain() = 0;
};

// ITextToolsView over the main window's outline, panes and editors.
class TOutlineTextToolsView : public ITextToolsView {
public:
    TOutlineTextToolsView(TOutlineController& outline, TOutlineTree& tree, TPanesController& panes,
                          TManuscriptMemo& scene, TManuscriptMemo& notes)
        : Outline(outline), Tree(tree), Panes(panes), Scene(scene), Notes(notes) {}
    TMsNode* SelectedNode() const override;
    void CommitEdits() override;
    void ShowItem(TMsNode* node) override;
    void SelectInScene(int start, int length) override;
    void ShowShownAgain() override;

private:
    TOutlineController& Outline;
    TOutlineTree& Tree;
    TPanesController& Panes;
    TManuscriptMemo& Scene;
    TManuscriptMemo& Notes;
};

class TTextToolsController : public QObject {
    Q_OBJECT
public:
    // The Tidy Spaces question: true to tidy, with the choices in options.
    using TTidyAsker = std::function<bool(const QString& scopeName, TTidyOptions& options)>;

    // The checks run through jobs, on a worker.
    TTextToolsController(TMsProject& book, TBookLifecycle& life, IPrompter& prompter, TCommandGate& gate,
                         IJobRunner& jobs, ITextToolsView& view, QWidget* window);
    ~TTextToolsController() override;

    // ---- the Text Tools menu ----
    void CheckDoubleItemClick() { RunSpeechCheck(tcDouble); }
    void CheckSingleItemClick() { RunSpeechCheck(tcSingle); }
    void TidyItemClick();
    void RunSpeechCheck(TTextCheckKind kind);

    // The results window, once a check has run (null before).
    TTextResultsForm* ResultsForm() const;
    // Tidy Spaces' choices: all three at first, kept until the program ends.
    const TTidyOptions& TidyOptions() const { return Tidy; }
    // Who answers the Tidy Spaces question (the dialog unless set).
    void SetTidyAsker(TTidyAsker asker) { AskTidy = std::move(asker); }

private:
    TMsProject& Book;
    TBookLifecycle& Life;
    IPrompter& Prompter;
    TCommandGate& Gate;
    IJobRunner& Jobs;
    ITextToolsView& View;
    QWidget* Window;
    QPointer<TTextResultsForm> TextResultsForm;
    TTidyOptions Tidy;
    TTidyAsker AskTidy;
};
