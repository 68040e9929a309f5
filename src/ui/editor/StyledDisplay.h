// The one place where the editor talks to Qt's text system: paragraph layouts
// and mark spans become block formats and per-block layout formats, and a few
// view services (scroll position, reveal, range replacement, keeping a floating
// window off a found hit). The formats never change a character: the text of
// the editor is always exactly the stored markup.
#pragma once

#include "markup/msParagraphMarks.h"
#include "theme/msPageColours.h"

#include <QColor>
#include <QTextCharFormat>
#include <cstdint>
#include <vector>

class QFont;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace aq {
class TMsSpeller;
} // namespace aq

// Widths and indents are set in points; on the Mac a point is one
// device-independent pixel, and so it is taken here, in this one place.
double PointsToPixels(double points);

// A stretch of text marked as taken out or put in, when two versions of a
// text are shown as one: 0-based UTF-16 document positions.
struct TChangeMark {
    int32_t Start = 0;
    int32_t Len = 0;
    bool Added = false;
};

// Built by the editor control for each styling call.
struct TDisplayOptions {
    double FirstIndent = 0; // points, first-line indent of normal paragraphs
    double DividerKern = 0; // points after each divider character; 0 = none
    bool ShowMarks = false;
    int32_t CaretPara = -1; // index (in the layout passed) whose marks are shown
    double LineHeight = 1.0;
    double BlockIndent = 0;            // points per leading tab; also the tab interval
    int32_t FoundStart = 0;            // 0-based UTF-16
    int32_t FoundLen = 0;              // 0 or less: no hit
    double Hang[4] = {0, 0, 0, 0};     // [1..3]: list numbers of 1, 2, 3 digits with ". "
    aq::TMsSpeller* Speller = nullptr; // words it refuses get the red wavy underline; null: none
    int32_t TypingAt = -1;             // a word ending here (0-based UTF-16) is being typed: not judged yet
    // Removed text struck through in red, added text in green, in document order.
    std::vector<TChangeMark> Changes;
    const aq::TPageColours* Colours = nullptr; // the page's colours; null: the light page
};

// The colours of the light page.
QColor MarkColour();      // shown marks and divider lines
QColor FoundBackground(); // the found hit
QColor FoundForeground();
QColor MisspeltColour(); // the wavy underline of a refused word
QColor RemovedColour();  // text taken out, struck through
QColor AddedColour();    // text put in
QColor RGBColour(uint32_t rgb);
// The paper and ink of an editor's palette.
void SetPagePalette(QWidget& editor, const aq::TPageColours& colours);

// Styles paragraphs first..last of layout, whose starts are document
// positions. Each paragraph's text is read from its block; its kind is kept in
// the block's user state so that later partial restyles find it. Everything is
// one edit block with the document's signals held, so the writer's change
// handlers never see a restyle and the range is laid out once. baseFont null:
// paragraph styles and divider colours only. Returns the paragraphs styled.
int StyleParagraphs(QTextDocument* doc, const aq::TParaInfos& layout, int first, int last,
                    const TDisplayOptions& options, const QFont* baseFont);

// Takes every display format off the text: a plain memo.
void ClearParagraphStyles(QTextDocument* doc);

// The vertical scroll offset in pixels; -1 without a scroll bar.
int GetScrollTop(const QTextEdit* edit);
// Negative offsets are ignored.
void SetScrollTop(QTextEdit* edit, int offset);
// Scrolls so that the UTF-16 range is in view, without touching the selection.
void RevealRange(QTextEdit* edit, int start, int length);
// True when the editor's window is the active one (or there is no editor).
bool InKeyWindow(const QTextEdit* edit);
// Replaces units start..start+length in one document change; false when the
// range is not inside the text.
bool ReplaceRange16(QTextEdit* edit, int start, int length, const QString& text);
// Moves a floating window (the Find window) so that it does not cover the
// first line of the hit.
void MoveWindowClear(QTextEdit* edit, int start, int length, QWidget* window);

// The character format at a document position as the layout draws it: the
// document's own format with the block's layout formats merged over it.
QTextCharFormat EffectiveFormatAt(const QTextDocument* doc, int position);
