// How one editor shows the writing in focus: typewriter scrolling (the line
// with the caret held a third down the view as the writer types, with room
// below the last line for it to get there), the
// text in a centred column some characters wide, and every paragraph but the
// caret's faded. The editor's own layout does all three as it draws, so a key
// costs what it cost before: one caret rectangle, and a scroll when the line
// moves.
#pragma once

#include <QObject>

class TManuscriptLayout;
class TManuscriptMemo;

class TFocusView : public QObject {
    Q_OBJECT
public:
    explicit TFocusView(TManuscriptMemo& memo);

    bool Typewriter() const { return FTypewriter; }
    void SetTypewriter(bool on);
    bool FadeOthers() const { return FFadeOthers; }
    void SetFadeOthers(bool on);
    // The column's width in characters of the editor's font; 0: the editor's width.
    int ColumnCharacters() const { return FColumn; }
    void SetColumnCharacters(int characters);

    // Where typewriter scrolling holds the caret's line: its top, in the
    // editor's viewport, a third of the way down.
    int CaretLineTop() const;
    // Scrolls the caret's line to CaretLineTop (typewriter scrolling on).
    void KeepCaretLine();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TManuscriptLayout* Layout() const;
    void CaretMoved();
    void FitRoom();
    void FitColumn();

    TManuscriptMemo& Memo;
    QObject* Viewport; // the editor's viewport, whose resizes the filter watches
    bool FTypewriter = false;
    bool FFadeOthers = false;
    int FColumn = 0;
    int CaretBlock = -1;
};
