// The commands that work on the text in the two pane editors: italic, bold,
// underline, colours and highlights, centre and the first-line marks, block
// indents, Copy as Plain Text, the indent of a list number typed at a
// paragraph start, and the found hit turned into a selection when the window
// comes back. How the editors look (zoom, fonts, paper, marks, the notes pane)
// is the view settings' business (TViewSettingsController).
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

class QWidget;
class TActions;
class TManuscriptMemo;
class TPanesController;
class TViewSettingsController;

namespace aq {
struct TSelectionEdit;
} // namespace aq

struct TFormatParts {
    TPanesController& Panes;
    const TActions& Menu;
    TManuscriptMemo& SceneMemo;
    TManuscriptMemo& NotesMemo;
    // The view stays where it was, and the scene's indent follows the zoom.
    TViewSettingsController& View;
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
    void ToggleSelection(aq::TFmt bit);
    void FormatSelection(aq::TFormatKind kind, int value);
    void MarkParagraphs(aq::TParaMark mark, bool toggle, bool keepCentred);
    void IndentSelection(int direction);
    void MenuCopyPlainClick();

    // ---- a list number typed at a paragraph start ----
    void MemoUTF8KeyPress(TManuscriptMemo* memo, const QString& typed);
    void NumberIndentLater();

    // ---- a found hit when the window comes back ----
    void MainActivate();
    void SelectFound();

signals:
    // A short report for status panel 1.
    void Status(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsEditor(const QWidget* widget) const;
    QWidget* Focused() const;
    void PutBack(TManuscriptMemo* memo, const aq::TSelectionEdit& edit, bool focus);

    TFormatParts P;
    QWidget* Window;
    bool FromBar = false;
    QPointer<TManuscriptMemo> NumberMemo;
};
