// TManuscriptMemo: the editor in which the writer types scene text and notes.
// Its text is the stored markup itself; the control keeps re-applying display
// formats to it as it changes (italic and bold, colours and highlights, marks
// dimmed or hidden, centred and flush lines, block indents, dividers, the found
// hit). Restyling is two-staged so that a key costs the same in a long chapter:
// the changed paragraphs at once, and 400 ms after typing stops every
// paragraph whose text or kind differs from what was styled last.
//
// Positions in the public interface are 0-based code points; Qt's positions
// are UTF-16 units and are converted at this edge.
//
// While the marks are hidden the writer edits what they see (HiddenMarks):
// wherever the writer puts the caret, it lands in a paragraph's text, never
// in front of a "<- " that would then be typed into; deleting and starting
// paragraphs keep every mark whole.
#pragma once

#include "GapText.h"
#include "HiddenMarks.h"
#include "MemoUndo.h"
#include "StyledDisplay.h"

#include <QElapsedTimer>
#include <QFont>
#include <QTextEdit>
#include <QTimer>
#include <optional>
#include <string>

class QMenu;

namespace aq {
class TMsSpeller;
struct TWordSpan;
} // namespace aq

class TManuscriptMemo : public QTextEdit {
    Q_OBJECT
public:
    explicit TManuscriptMemo(QWidget* parent = nullptr);
    ~TManuscriptMemo() override;

    // The stored markup (UTF-8, LF between paragraphs).
    std::string Text() const;
    void SetText(const std::string& text);
    // The stored markup of `length` UTF-16 units from `start`, read at the cost of
    // that range alone.
    std::string TextRange16(int start, int length) const;

    // Properties; a changed value restyles everything.
    int FirstLineIndent() const { return FFirstLineIndent; }
    void SetFirstLineIndent(int points); // below 0 becomes 0
    bool ShowMarks() const { return FShowMarks; }
    void SetShowMarks(bool show);
    bool Formatted() const { return FFormatted; }
    void SetFormatted(bool formatted); // off: a plain memo, no styling at all
    bool FitDividers() const { return FFitDividers; }
    void SetFitDividers(bool fit);
    int LineSpacing() const { return FLineSpacing; }
    void SetLineSpacing(int percent); // clamped to 100..300
    int BlockIndent() const { return FBlockIndent; }
    void SetBlockIndent(int points); // below 4 becomes 4
    bool RevealAtCursor() const { return FRevealAtCursor; }
    void SetRevealAtCursor(bool reveal);
    // The paper, the ink and the markup's colours on screen (the palette's too).
    const aq::TPageColours& PageColours() const { return FColours; }
    void SetPageColours(const aq::TPageColours& colours);

    void BeginUpdateStyle();
    void EndUpdateStyle();
    void Restyle() { DoRestyle(true); }
    void DoRestyle(bool full);
    // Rewrites the text through its changed middle only: the view stays where
    // it is and only the changed paragraphs are styled. Not recorded for undo,
    // unless asStep: then the change is one step of the undo history, as a
    // formatting command is to the writer.
    void ReplaceText(const std::string& text, bool asStep = false);

    // A search hit, painted in the found colours with the caret at its start.
    void ShowFound(int start, int length);
    bool FoundAtCaret() const;
    // The selection's length, or the shown hit's when nothing is selected and the
    // hit sits at the caret: a match just shown counts as selected.
    int SelectedLength() const { return SelLength() > 0 ? SelLength() : FoundAtCaret() ? FoundLength : 0; }
    void ClearFound(bool restoreSelection);

    void StyleRange16(int start, int length);
    void StyleSome(int first, int last);
    int ParagraphAt(int offset16) const;
    int CaretParagraph() const;
    TDisplayOptions Options(int caretPara);
    double DividerKern() const;
    void MeasureHang();

    // Caret and selection in code points. SetSelection keeps a caret (length 0)
    // out of hidden marks as the writer's own moves do.
    int SelStart() const;
    int SelLength() const;
    void SetSelection(int start, int length);
    // The paragraph marks are hidden, so the writer edits around them.
    bool MarksHidden() const;

    // The editor's own undo history (the Edit menu and Ctrl+Z, Ctrl+Shift+Z).
    void Undo();
    void Redo();
    bool CanUndo() const { return History.CanUndo(); }
    bool CanRedo() const { return History.CanRedo(); }
    void ForgetUndo();
    const TMemoUndo& UndoHistory() const { return History; } // read-only inspection

    // ---- writing aids ----
    // The speller that judges the words (owned by whoever sets it; null: none).
    void SetSpeller(aq::TMsSpeller* speller);
    aq::TMsSpeller* Speller() const { return FSpeller; }
    // Refused words underlined as the writer types; a changed value restyles everything once.
    bool CheckSpelling() const { return FCheckSpelling; }
    void SetCheckSpelling(bool check);
    // Curly quotes and dashes while typing (never on paste); each is its own
    // step of the undo history, so Undo gives the straight character back.
    bool SmartQuotes() const { return FSmartQuotes; }
    void SetSmartQuotes(bool on) { FSmartQuotes = on; }
    bool SmartDashes() const { return FSmartDashes; }
    void SetSmartDashes(bool on) { FSmartDashes = on; }
    // The refused word at a UTF-16 position (whether or not underlines are
    // shown), its Start a document position.
    std::optional<aq::TWordSpan> MisspeltWordAt(int position16) const;
    // Replaces units start..start+length (a word) as one undo step, selecting nothing.
    void ReplaceWord(int start16, int length16, const QString& text);

    // What the timers do when they fire.
    void StyleTimerTimer();
    void CaretTimerTimer();

    // Read-only inspection: the format the layout draws at a UTF-16 position,
    // a paragraph's block format, and how much styling has been done.
    struct TRestyleCounts {
        int Immediate = 0;    // paragraphs styled at once as the text changed
        int Delayed = 0;      // paragraphs styled by partial restyles
        int FullRestyles = 0; // restyles of every paragraph
    };
    QTextCharFormat FormatAt(int position16) const;
    QTextBlockFormat ParagraphFormat(int paragraph) const;
    const TRestyleCounts& RestyleCounts() const { return Counts; }

signals:
    // The text changed, whoever changed it: at UTF-16 position `start`, `removed`
    // units gave way to `added` units. A start of -1 is a change that cannot be
    // followed by position (the whole text set anew): read the text whole.
    void TextEdited(int start, int removed, int added);
    // A key or the input method's text has been handled, caret moves and
    // scrolling included. (Qt's cursorPositionChanged does not come for every
    // typed key: the restyle during the change holds the document's signals.)
    void KeyHandled();
    // The writer chose Learn Spelling or Ignore Spelling for a word in the context menu.
    void LearnWordRequested(const QString& word);
    void IgnoreWordRequested(const QString& word);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void ContentsChange(int from, int removed, int added);
    void CursorMoved();
    void ApplyStep(int pos, int length, const QString& text, bool selectText);
    int StyleBlocks(int firstBlock, int lastBlock);
    aq::TParaKind KindOfBlock(const QTextBlock& block) const;
    void CaptureBaseFont();
    void SetProperty(int& field, int value);
    void SetProperty(bool& field, bool value);
    void ClearStyles();
    QString RawText() const;
    void SubstituteTyped();
    void AddSpellingItems(QMenu& menu, const QPoint& at);
    // ---- hidden marks ----
    void KeepCaretInText();
    void PlaceCaret(int anchor, int position);
    // A key that edits, done as the writer sees the text; false: Qt's own handling.
    bool EditAsSeen(QKeyEvent* event);
    void ApplyAsSeen(const TDocEdit& edit);
    // The context menu's Cut (cut) and Delete.
    void RemoveSelection(bool cut);
    // Whether a change of units from..to would reach a hidden mark.
    bool ReachesMarks(int from, int to) const;

    int FFirstLineIndent = 28;
    bool FShowMarks = false;
    bool FFormatted = true;
    bool FFitDividers = true;
    int FLineSpacing = 100;
    int FBlockIndent = 36;
    bool FRevealAtCursor = false;
    aq::TPageColours FColours = aq::LightPage(0);
    aq::TMsSpeller* FSpeller = nullptr;
    bool FCheckSpelling = false;
    bool FSmartQuotes = false;
    bool FSmartDashes = false;
    int TypingAt = -1;         // while the immediate restyle of a typed key runs: the caret
    TCaretStep Step = csNone;  // while an arrow key moves the caret: which way
    bool CaretPlaced = false;  // the program put the caret where it is: it stays
    bool PlacingCaret = false; // the caret is being moved out of a mark
    int LastCaret = 0;

    QTimer StyleTimer;           // 400 ms after the last change: the delayed restyle
    QTimer CaretTimer;           // 150 ms: the caret's paragraph, for RevealAtCursor
    aq::TParaInfos StoredLayout; // at the last restyle
    QString StoredText;
    bool HasDividers = false;
    bool FullRestyle = false;
    double LastKern = 0;
    int CaretPara = -1;
    std::optional<QFont> BaseFont;
    int UpdateDepth = 0;
    bool RestylePending = false;
    int FoundStart = 0, FoundLength = 0;     // code points
    int FoundStart16 = 0, FoundLength16 = 0; // UTF-16 units
    double Hang[4] = {0, 0, 0, 0};
    bool HangMeasured = false;

    // Who is changing the text, so the change report knows what to do with it.
    enum TChanger { chWriter, chProgram, chReplace, chHistory };
    TChanger Changer = chWriter;
    bool TypingKey = false;    // a key that types, deletes or starts a paragraph
    bool Substituting = false; // a typed character becoming its curly or dashed form
    TGapText Shadow;
    TMemoUndo History;
    bool RunOpen = false; // the last recorded step may be continued by typing
    int RunCaret = -1;
    qint64 RunTime = 0;
    QElapsedTimer Clock;
    TRestyleCounts Counts;
};
