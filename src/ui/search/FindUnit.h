// The Find and Replace window: a small window above the main window, created
// once at start-up and hidden between uses. Its boxes feed the controller,
// which does the work; the window asks the writer's questions.
//
// The "Search in" list is the node checklist's: until it is placed with
// SetScope, the window holds an empty placeholder (ScopeList) where it goes.
#pragma once

#include "FindController.h"
#include "FindHost.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TFindForm : public QDialog, public TFindQuestions {
    Q_OBJECT
public:
    explicit TFindForm(TFindHost& host, QWidget* parent = nullptr);
    ~TFindForm() override;

    TFindController& Controller() { return *Find; }

    // The node checklist over its list widget: the widget takes the place of the
    // ScopeList placeholder, the scope serves the controller.
    void SetScope(TFindScope* scope, QWidget* list);
    QWidget* ScopeList() const { return ScopeWidget; }

    // ---- called by the main window ----
    // MenuFindClick: prepares the list for the book, puts a one-line selection
    // (empty: none) into the Find box, shows the window and selects the Find box.
    void Open(TMsProject* book, const TMsNode* shown, const QString& selection);
    // StructureChanged, which the main window's TellFindStructureChanged calls
    // after every rebuild of the tree and every rename: refills the list (shown
    // or hidden) once the window has a book, keeping the ticks.
    void StructureChanged();
    // ShowNode tells the window the item shown.
    void SetCurrentNode(const TMsNode* node) { Find->SetCurrentNode(node); }

    // The options the boxes say.
    TMsSearchOptions Options() const;

    // ---- TFindQuestions: message boxes ----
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
    // A warning with two custom buttons, the second being default and cancel.
    bool AskCustom(const QString& caption, const QString& text, const QString& yes, const QString& cancel);

    std::unique_ptr<TFindController> Find;
    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* MatchCaseCheck = nullptr;
    QCheckBox* WholeWordCheck = nullptr;
    QCheckBox* RegexCheck = nullptr;
    QCheckBox* NotesCheck = nullptr;
    QLabel* ScopeLabel = nullptr;
    QWidget* ScopeWidget = nullptr; // the placeholder until SetScope
    QVBoxLayout* ScopeBox = nullptr;
    QPushButton* AllButton = nullptr;
    QPushButton* NoneButton = nullptr;
    QPushButton* CurrentButton = nullptr;
    QPushButton* FindPrevButton = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* ReplaceAllButton = nullptr;
    QLabel* StatusLabel = nullptr;
    QPointer<QWidget> FocusBeforeHit;
};
