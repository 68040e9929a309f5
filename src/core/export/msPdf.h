// The PDF writer: the manuscript (or the notes) laid out by Alderquill itself
// and drawn into a PDF that the system viewer opens for printing.
//
//   TPdfWriter   the writer interface's PDF implementation: every heading,
//                paragraph, scene break and picture becomes a TBlock of lines
//                broken with the fonts' own advance widths (the body font's,
//                and a fallback's for a character it lacks)
//   Paginate     the blocks onto pages: keep-with-next, widow and orphan
//                control, space dropped at the top of an overflow page
//   Render       the pages drawn with cairo's PDF surface: each run of text
//                with its own characters, right-to-left runs in visual order,
//                fonts embedded as subsets, pictures as they are stored where
//                a PDF can hold them, the document information and an outline
//                of the parts and chapters
//   ExportPdf    the whole export, into a ".part" sibling renamed over the target
//
// All lengths are in points (1/72 inch) from the page's top-left corner, y
// growing downwards. An export may run on any thread.
#pragma once

#include "export/msExportModel.h"
#include "export/msFontSet.h"
#include "markup/msMarkup.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace aq {

class TMsProject;

// Page geometry: 72-point margins on every side.
constexpr double PageMargin = 72;
// 1 cm: the first-line indent and the step of an indented paragraph.
constexpr double IndentStep = 28.35;

// One placed piece of text in a line.
struct TSeg {
    std::string Text; // UTF-8, printable (PrintableText)
    int Style = StyleRegular;
    int Size = 12;
    TFmt Flags = 0; // the format word, colours cleared when they are not kept
    double X = 0;   // from the line's start
    double Width = 0;
};

struct TLine {
    std::vector<TSeg> Segs;
    double Width = 0; // the x reached by the last segment
};

// One measured token before breaking: a stretch of spaces or of non-spaces.
struct TPiece {
    std::string Text;
    int Style = StyleRegular;
    TFmt Flags = 0;
    double Width = 0;
    bool IsSpace = false;
};

// One paragraph, heading, break or picture, laid out.
struct TBlock {
    bool IsPicture = false;
    std::vector<TLine> Lines;
    int Align = 0; // 0 left, 1 centred
    double LeftIndent = 0;
    double FirstIndent = 0; // extra indent of the first line
    double LineHeight = 0;  // one line's top to the next
    double Ascent = 0, Descent = 0;
    double SpaceBefore = 0, SpaceAfter = 0;
    bool PageBreakBefore = false;
    bool KeepWithNext = false; // shares its page with the start of the next block
    bool RightToLeft = false;  // the paragraph's first strong character runs right to left
    int OutlineLevel = 0;      // a bookmark in the viewer's outline: 1 a part, 2 a chapter; 0 none
    std::string PictureFile;
    std::string PictureTitle;
    double PictureW = 0, PictureH = 0;

    double TextHeight(size_t lineCount) const { return double(lineCount) * LineHeight; }
};

// Where pagination put things: a line of a text block (Line >= 0) or a
// picture (Line -1), with its top.
struct TPlaced {
    size_t Block = 0;
    int Line = -1;
    double Top = 0;
};
struct TPage {
    int Number = 0; // in the running head; 0: the title page, no head
    std::vector<TPlaced> Items;
};

// Lays the blocks out on pages of the given height, the first line at the top
// margin and none below the bottom margin. With a title page the first page
// is number 0 (no running head). A block that keeps with the next starts a
// new page unless it fits with its space after and the first two lines of the
// next; a paragraph leaves no single first line at the foot of a page and no
// single last line at the head of the next.
std::vector<TPage> Paginate(const std::deque<TBlock>& blocks, double pageHeight, bool titlePage);

class TPdfWriter : public TDocWriter {
public:
    // fontFolders pins where the body font is looked for (tests); empty: the system's fonts.
    explicit TPdfWriter(const TMsDocxOptions& options, TFontFolders fontFolders = {});
    ~TPdfWriter() override;

    // Finds the family (or a fallback), opens its four styles (a missing style
    // takes the regular file) and reads the vertical metrics. False when no
    // family at all is found.
    bool LoadFonts(const std::string& family);
    // The width in points of the text set in that style and size: the
    // advances of its code points, each from the font that prints it, no
    // kerning; 0 for an empty text or before LoadFonts.
    double Measure(std::string_view text, int style, double size) const;
    // The text column: the page width less the margins.
    double TextW() const { return PageWidth - 2 * PageMargin; }

    // Appends a block with the vertical metrics of a font size.
    TBlock& NewBlock(int size);
    // A new block whose text (markup, or plain text taken as one run of the
    // format word fmt) is broken into lines.
    TBlock& AddText(const std::string& text, bool plain, int size, bool bold, int align, TFmt fmt,
                    double leftIndent, double firstIndent, double spaceBefore, double spaceAfter);
    // Fills the block's lines from the runs; every block gets at least one line.
    void BreakLines(TBlock& block, const TFmtRuns& runs, int size, bool bold);

    void TitlePage(const std::string& title, const std::string& author, int32_t words) override;
    void Heading(const std::string& text) override;
    void PartHeading(const std::string& text) override;
    void SceneBreak(const std::string& text) override;
    void Picture(const std::string& path, const std::string& caption) override;
    void Para(TDocParaKind kind, int32_t level, const std::string& markup) override;
    void NoteHeading(const std::string& title, bool chapterLevel) override;

    // The running head of a page: RunningHead(author, title) and the page
    // number, shortened with "…" where it would not fit between the margins
    // (the title first, then the author).
    std::string RunningHeadText(const std::string& author, const std::string& title, int number) const;

    // Paginates the blocks and writes the PDF to path, a file that must not
    // exist yet (created without following a link); the document information
    // carries the title and author, the outline a bookmark for each part and
    // chapter. progress is told pages drawn of pages. On failure the file is
    // removed. The report then also names the pictures that could not be
    // drawn and the characters no installed font has.
    void Render(const std::string& path, const std::string& author, const std::string& title,
                const TExportProgress& progress = {});

    const std::deque<TBlock>& Blocks() const { return Items; }
    const TFontFiles& Fonts() const { return Files; }
    // The fonts text is set in; LoadFonts makes them.
    TFontSet& FontSet() const { return *Glyphs; }

    const double PageWidth, PageHeight;
    const double LineFactor; // 2 double-spaced; the line spacing / 100, 1.15 below 100 %
    // Fractions of the font size; these until LoadFonts reads the real ones.
    double AscentRatio = 0.891, DescentRatio = 0.216, LineGapRatio = 0.042;

private:
    std::vector<TPiece> Tokens(const TFmtRuns& runs, double size, bool bold);
    // Characters no installed font has, counted for the item being written.
    void CountMissing(size_t missing);
    void ReportMissing();

    const TFontFolders Folders;
    TFontFiles Files;
    std::unique_ptr<TFontSet> Glyphs;
    std::deque<TBlock> Items;                            // a deque: blocks handed out stay where they are
    std::vector<std::pair<std::string, size_t>> Missing; // per item, in the order met
};

// Writes the manuscript (or, with NotesDocument, the notes) of the book as a
// PDF at path: drawn into path + ".part", forced to disk and renamed over
// path. On any failure, cancelling included, the ".part" file is removed and
// an existing PDF at path is left as it was. No font family at all: "No font
// could be found to make the PDF with." progress is told percent done. Gives
// the pictures left out and the characters no installed font has.
TExportReport ExportPdf(const TMsProject& project, const std::string& path, const TMsDocxOptions& options,
                        const TExportProgress& progress = {}, const TFontFolders& fontFolders = {});

} // namespace aq
