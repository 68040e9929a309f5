// The commands that work on the text in the two pane editors: italic, bold,
// underline, colours and highlights, centre and the first-line marks, block
// indents, Copy as Plain Text, the indent of a list number typed at a
// paragraph start, zoom and the editors' fonts and paper, the formatting marks
// and the notes pane, and the found hit turned into a selection when the
// window comes back.
//
// No command sets a display format itself: each reads the editor's markup and
// selection, has the core rewrite them, and puts the new text back as one step
// of the editor's undo history, with the selection restored and the view kept
// where it was.
#pragma once

#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"
#include "markup/msSelectionEdits.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QToolButton;
class QWidget;
class TActions;
class TAppSettings;
class TManuscriptMemo;
class TMsProject;
class TPanesController;
struct TSelectionEdit;

struct TFormatParts {
    TMsProject& Book;
    TAppSettings& Settings;
    TPanesController& Panes;
    const TActions& Menu;
    TManuscriptMemo& SceneMemo;
    TManuscriptMemo& NotesMemo;
    QWidget& ScenePanel;
    QWidget& NotesPanel;
    // Writes the settings after a change (reporting a failure itself).
    std::function<void()> SaveSettings;
    // Whether the editors show the dark page (null: never).
    std::function<bool()> DarkPage = {};
};

class TFormatController : public QObject {
    Q_OBJECT
public:
    TFormatController(const TFormatParts& parts, QWidget* window);

    // ---- which editor ----
    // Runs a command started from the icon bar: the formatting commands then act
    // on the editor used last, whatever holds the focus; the focus goes back to
    // that editor afterwards (AfterBarCommand).
    void RunFromBar(const std::function<void()>& command);
    bool BarCommand() const { return FromBar; }
    // The focused editor, or the one used last for a command from the bar; null
    // when neither applies.
    TManuscriptMemo* FormatTarget() const;

    // ---- characters, paragraphs, the clipboard ----
    void ToggleSelection(TFmt bit);
    void FormatSelection(TFormatKind kind, int value);
    void MarkParagraphs(TParaMark mark, bool toggle, bool keepCentred);
    void IndentSelection(int direction);
    void MenuCopyPlainClick();

    // ---- a list number typed at a paragraph start ----
    void MemoUTF8KeyPress(TManuscriptMemo* memo, const QString& typed);
    void NumberIndentLater();

    // ---- the view stays where it was ----
    void KeepScroll(TManuscriptMemo* memo, int top);
    void KeepScrollLater();

    // ---- zoom and appearance ----
    // The zoom as a share of the book's size on screen: 100 % zoom shows 1.25 times.
    double ScreenPercent() const;
    void SetZoom(int percent);
    void ZoomInItemClick();
    void ZoomOutItemClick();
    void ActualSizeItemClick() { SetZoom(100); }
    // Fonts, line spacing and paper of both editors, from the open book (or the defaults).
    void ApplyAppearance();
    void ApplySceneIndent();

    // ---- marks and notes ----
    void ShowMarksItemClick();
    void ShowNotesItemClick();
    void ApplyShowNotes();
    // The small button at the top right of the notes pane (or of the scene pane
    // while the notes are hidden) that shows or hides the notes.
    QToolButton* NotesToggle() const { return Toggle; }

    // ---- a found hit when the window comes back ----
    void MainActivate();
    void SelectFound();

signals:
    // A short report for status panel 1.
    void Status(const QString& text);
    // The zoom shown (on the icon bar's label).
    void ZoomShown(int percent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsEditor(const QWidget* widget) const;
    QWidget* Focused() const;
    void PutBack(TManuscriptMemo* memo, const TSelectionEdit& edit, bool focus);
    void PlaceNotesToggle();

    TFormatParts P;
    QWidget* Window;
    QToolButton* Toggle;
    bool FromBar = false;
    QPointer<TManuscriptMemo> NumberMemo;
    QPointer<TManuscriptMemo> KeepScrollMemo;
    int KeepScrollTop = -1;
};
