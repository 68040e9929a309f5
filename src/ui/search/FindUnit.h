// The Find and Replace window: a small window above the main window, created
// once at start-up and hidden between uses. Its boxes feed the controller,
// which does the work; the window asks the writer's questions.
//
// The "Search in" list is the node checklist's; tests may put a scope of their
// own in its place with SetScope.
#pragma once

#include "FindController.h"
#include "FindHost.h"

#include <QDialog>
#include <QPointer>

class IPrompter;
class QCheckBox;
class QLabel;
class TStatusLine;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TFindForm : public QDialog, public TFindQuestions {
    Q_OBJECT
public:
    TFindForm(TFindHost& host, IPrompter& prompter, QWidget* parent = nullptr);
    ~TFindForm() override;

    TFindController& Controller() { return *Find; }

    // Another scope in place of the node checklist (its list widget, when
    // given, takes the checklist's place).
    void SetScope(TFindScope* scope, QWidget* list);
    QWidget* ScopeList() const { return ScopeWidget; }

    // ---- called by the main window ----
    // MenuFindClick: prepares the list for the book, puts a one-line selection
    // (empty: none) into the Find box, shows the window and selects the Find box.
    void Open(aq::TMsProject* book, const aq::TMsNode* shown, const QString& selection);
    // StructureChanged, which the main window's TellFindStructureChanged calls
    // after every rebuild of the tree and every rename: refills the list (shown
    // or hidden) once the window has a book, keeping the ticks.
    void StructureChanged();
    // ShowNode tells the window the item shown.
    void SetCurrentNode(const aq::TMsNode* node) { Find->SetCurrentNode(node); }

    // The options the boxes say.
    aq::TMsSearchOptions Options() const;

    // ---- TFindQuestions, through the prompter ----
    bool ConfirmReplaceAll(int hits, int items, const std::string& replacement) override;
    bool ConfirmDeleteAll(int hits, const std::string& find, int items) override;
    bool ConfirmDeleteOne(const std::string& find) override;
    void ShowPatternProblem(const std::string& message) override;
    void ShowNothingShown() override;
    void ShowFailure(const QString& context, const std::string& message) override;
    bool ReplaceWithoutSnapshot(const std::string& failure) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    // Runs a button's step with the boxes' query; no exception leaves it.
    void Step(const std::function<void()>& step);
    void RememberFocus();
    void RestoreFocus();
    void SetBusy(bool busy);

    IPrompter& Prompter;
    std::unique_ptr<TFindScope> OwnScope;
    std::unique_ptr<TFindController> Find;
    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* MatchCaseCheck = nullptr;
    QCheckBox* WholeWordCheck = nullptr;
    QCheckBox* RegexCheck = nullptr;
    QCheckBox* NotesCheck = nullptr;
    QLabel* ScopeLabel = nullptr;
    QWidget* ScopeWidget = nullptr; // the list the scope ticks
    QVBoxLayout* ScopeBox = nullptr;
    QPushButton* AllButton = nullptr;
    QPushButton* NoneButton = nullptr;
    QPushButton* CurrentButton = nullptr;
    QPushButton* FindPrevButton = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* ReplaceAllButton = nullptr;
    TStatusLine* StatusLabel = nullptr;
    QPointer<QWidget> FocusBeforeHit;
};
