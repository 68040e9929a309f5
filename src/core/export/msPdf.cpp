// The PDF layout: blocks made by the writer operations, lines broken with the
// font's advances, and the pagination. Drawing is in msPdfRender.cpp.
#include "msPdf.h"

#include "export/msBidi.h"
#include "export/msPictureFiles.h"
#include "model/msText.h"

#include <algorithm>
#include <cmath>

namespace aq {

namespace {

// Page sizes in points: A4 is 595 by 842 and Letter is 612 by 792. After the 72-point margins the
// text column is 451 points wide on A4 and 468 on Letter.
constexpr double A4Width = 595, A4Height = 842, LetterWidth = 612, LetterHeight = 792;
// Two segments meet when one ends within this of where the other starts.
constexpr double SameX = 0.01;
// A line fits when it ends no further than this below the bottom limit.
constexpr double FitSlack = 0.01;
// Pictures are 96 pixels an inch.
constexpr double PointsPerPixel = 0.75;
// What ends a shortened running head's title or author.
const char* const Ellipsis = "\xE2\x80\xA6";

// Double spacing wins over everything else. Otherwise the percentage is used as a factor: 150
// gives 1.5, and any value under 100, such as 90, gives 1.15.
double LineFactorOf(const TMsDocxOptions& options) {
    if (options.DoubleSpaced != 0) return 2;
    if (options.LineSpacing < 100) return 1.15;
    return options.LineSpacing / 100.0;
}

// The bold argument forces the bold style even when the run's flags lack fmtBold, as headings
// need. Italic is added on top, so a bold italic run gets StyleBold + StyleItalic.
int StyleOf(TFmt flags, bool bold) {
    return (bold || (flags & fmtBold) ? StyleBold : 0) + (flags & fmtItalic ? StyleItalic : 0);
}

// The line being filled while a block is broken.
class TLineFiller {
public:
    // Fills one TLine at a time and moves each finished line into Block.Lines. The first line is
    // recognised by Block.Lines still being empty.
    TLineFiller(TBlock& block, double textWidth) : Block(block), TextWidth(textWidth) {}

    double X() const { return Current.Width; }
    // Room left for the line being filled. Only the first line also loses FirstIndent: on Letter
    // with a 28.35 indent that is 468 - 28.35 = 439.65, and 468 on later lines.
    double Available() const {
        return TextWidth - Block.LeftIndent - (Block.Lines.empty() ? Block.FirstIndent : 0);
    }
    // A piece that continues the last segment exactly, with the same style and flags, is merged
    // into it. A run of words in one look then stays one segment instead of one per word and
    // space.
    void Place(const std::string& text, int style, TFmt flags, int size, double width) {
        if (!Current.Segs.empty()) {
            TSeg& last = Current.Segs.back();
            if (last.Style == style && last.Flags == flags && std::fabs(last.X + last.Width - X()) <= SameX) {
                last.Text += text;
                last.Width += width;
                Current.Width += width;
                return;
            }
        }
        Current.Segs.push_back({text, style, size, flags, X(), width});
        Current.Width += width;
    }
    // Current is moved out and then reset, so the next line starts empty at X 0.
    void Finish() {
        Block.Lines.push_back(std::move(Current));
        Current = {};
    }

private:
    TBlock& Block;
    const double TextWidth;
    TLine Current;
};

} // namespace

// ---- TPdfWriter ---------------------------------------------------------------------------

TPdfWriter::TPdfWriter(const TMsDocxOptions& options, TFontFolders fontFolders)
    : TDocWriter(options), PageWidth(options.A4Paper ? A4Width : LetterWidth),
      PageHeight(options.A4Paper ? A4Height : LetterHeight), LineFactor(LineFactorOf(options)),
      Folders(std::move(fontFolders)) {}

TPdfWriter::~TPdfWriter() = default;

// The old files and glyphs are cleared first. A failed lookup therefore leaves no fonts: Measure
// then gives 0 and Render throws.
bool TPdfWriter::LoadFonts(const std::string& family) {
    Files = {};
    Glyphs.reset();
    if (!FindFontFiles(family, Files, Folders)) return false;
    // A style the family lacks falls back to the regular file's path, so all styles can always be
    // opened.
    for (std::string& path : Files.Paths)
        if (path.empty()) path = Files.Paths[StyleRegular]; // italic text upright, and so on
    Glyphs = std::make_unique<TFontSet>(Files, Folders);

    AscentRatio = 0.891;
    DescentRatio = 0.216;
    LineGapRatio = 0.042;
    const TFontFace& regular = Glyphs->Font(StyleRegular);
    // These defaults stay when the regular face reports no units per em or no Win ascent.
    // Otherwise the Win ascent and descent set the line's height. Any extra height the hhea
    // metrics give over them becomes the line gap, and the gap is never negative.
    if (regular.UnitsPerEm() > 0 && regular.WinAscent() > 0) {
        const double upem = regular.UnitsPerEm();
        AscentRatio = regular.WinAscent() / upem;
        DescentRatio = regular.WinDescent() / upem;
        const int gap = regular.HheaAscender() - regular.HheaDescender() + regular.HheaLineGap() -
                        regular.WinAscent() - regular.WinDescent();
        LineGapRatio = std::max(0, gap) / upem;
    }
    return true;
}

// Out-of-range styles and a missing font set are answered with 0 rather than an error, like empty
// text.
double TPdfWriter::Measure(std::string_view text, int style, double size) const {
    if (text.empty() || style < 0 || style >= StyleCount || !Glyphs) return 0;
    return Glyphs->Width(text, style, size);
}

std::string TPdfWriter::RunningHeadText(const std::string& author, const std::string& title,
                                        int number) const {
    const std::string page = std::to_string(number);
    const auto fits = [&](const std::string& head) {
        // The page number is measured together with the head, because both share the space between
        // the margins.
        return Measure(PrintableText(head + page), StyleRegular, Options.FontSize) <= TextW();
    };
    const std::string whole = RunningHead(author, title);
    if (fits(whole)) return PrintableText(whole + page);
    // The longest start of the title (then of the author) that fits with "…"
    // after it: widths only grow with the characters kept.
    std::string shortAuthor = Trim(author), shortTitle = Trim(title);
    // The title is shortened first; the author is tried only when even "…" alone as the title does
    // not fit. ends[k-1] is the byte just past the k-th code point, so a cut never splits a
    // multibyte character.
    for (std::string* part : {&shortTitle, &shortAuthor}) {
        const std::string full = *part;
        if (full.empty()) continue;
        std::vector<size_t> ends; // where each character ends
        for (size_t i = 0; i < full.size();) {
            NextCodePoint(full, i);
            ends.push_back(i);
        }
        const auto headWith = [&](size_t kept) {
            *part = Trim(full.substr(0, kept ? ends[kept - 1] : 0)) + Ellipsis;
            return RunningHead(shortAuthor, shortTitle);
        };
        size_t low = 0, high = ends.size(); // fits with `low` characters; `high` is known not to
        // The binary search below keeps the rule "low fits, high does not". Example: for a
        // 40-character title where 25 fit, low and high close in until low is 25 and high 26.
        if (!fits(headWith(0))) continue;   // even "…" alone is too long: the next part gives way too
        while (high - low > 1) {
            const size_t mid = (low + high) / 2;
            (fits(headWith(mid)) ? low : high) = mid;
        }
        return PrintableText(headWith(low) + page);
    }
    // Reached when neither part fits even as "…" alone, or when both are empty. The head is then
    // built from whatever the loop left, possibly "…" for both.
    return PrintableText(RunningHead(shortAuthor, shortTitle) + page);
}

TBlock& TPdfWriter::NewBlock(int size) {
    TBlock& block = Items.emplace_back();
    block.Ascent = size * AscentRatio;
    block.Descent = size * DescentRatio;
    block.LineHeight = size * (AscentRatio + DescentRatio + LineGapRatio) * LineFactor;
    return block;
}

// Plain text becomes one run in the format fmt, and empty plain text becomes no runs. In either
// case BreakLines still gives the block one (empty) line, which is how blank paragraphs take up
// space.
TBlock& TPdfWriter::AddText(const std::string& text, bool plain, int size, bool bold, int align, TFmt fmt,
                            double leftIndent, double firstIndent, double spaceBefore, double spaceAfter) {
    TBlock& block = NewBlock(size);
    block.Align = align;
    block.LeftIndent = leftIndent;
    block.FirstIndent = firstIndent;
    block.SpaceBefore = spaceBefore;
    block.SpaceAfter = spaceAfter;
    TFmtRuns runs;
    if (plain) {
        if (!text.empty()) runs.push_back({text, fmt});
    } else {
        runs = ParseRuns(text);
    }
    BreakLines(block, runs, size, bold);
    return block;
}

// Each run is cut into maximal stretches of spaces and of non-spaces: "a  bc" becomes "a", "  "
// and "bc". Each stretch is measured whole, and the characters no font has are counted for each
// run.
std::vector<TPiece> TPdfWriter::Tokens(const TFmtRuns& runs, double size, bool bold) {
    std::vector<TPiece> pieces;
    for (const TFmtRun& run : runs) {
        const std::string text = PrintableText(run.Text); // tabs become spaces
        // Without Options.Colours the format word is masked before use, so the segments carry no
        // colour.
        const TFmt flags = Options.Colours ? run.Fmt : TFmt(run.Fmt & 0xF00F);
        const int style = StyleOf(flags, bold);
        size_t missing = 0;
        for (size_t start = 0; start < text.size();) {
            const bool space = text[start] == ' ';
            size_t end = start;
            while (end < text.size() && (text[end] == ' ') == space)
                ++end;
            std::string piece = text.substr(start, end - start);
            const double width = Glyphs ? Glyphs->Width(piece, style, size, &missing) : 0;
            pieces.push_back({std::move(piece), style, flags, width, space});
            start = end;
        }
        CountMissing(missing);
    }
    return pieces;
}

// Counts go into the last entry only while Item stays the same. An item that comes back later gets
// a new entry, which ReportMissing merges.
void TPdfWriter::CountMissing(size_t missing) {
    if (missing == 0) return;
    if (Missing.empty() || Missing.back().first != Item) Missing.emplace_back(Item, 0);
    Missing.back().second += missing;
}

// Entries with the same item are summed across the whole list. Each item is then named once in one
// remark, an empty item name meaning the title page, and the list is emptied for the next render.
void TPdfWriter::ReportMissing() {
    // An item met twice (its title and its text) is named once.
    std::vector<std::pair<std::string, size_t>> items;
    for (const auto& missing : Missing) {
        auto known = std::find_if(items.begin(), items.end(),
                                  [&](const auto& seen) { return seen.first == missing.first; });
        if (known == items.end())
            items.push_back(missing);
        else
            known->second += missing.second;
    }
    for (const auto& [item, count] : items) {
        const std::string where = item.empty() ? "on the title page" : "in \"" + item + "\"";
        Remark(std::to_string(count) + (count == 1 ? " character " : " characters ") + where +
               " could not be printed: no installed font has " + (count == 1 ? "it." : "them."));
    }
    Missing.clear();
}

// Scanning the whole text for the paragraph direction is skipped unless some piece may run right
// to left.
void TPdfWriter::BreakLines(TBlock& block, const TFmtRuns& runs, int size, bool bold) {
    const std::vector<TPiece> pieces = Tokens(runs, size, bold);
    if (std::any_of(pieces.begin(), pieces.end(),
                    [](const TPiece& piece) { return MayRunRightToLeft(piece.Text); })) {
        std::u32string text;
        for (const TPiece& piece : pieces)
            for (size_t i = 0; i < piece.Text.size();)
                text += NextCodePoint(piece.Text, i);
        block.RightToLeft = RightToLeftParagraph(text);
    }
    TLineFiller line(block, TextW());
    // A word: the non-space pieces from first up to the next space (a word
    // half in italics stays one word).
    const auto wordEnd = [&](size_t first) {
        while (first < pieces.size() && !pieces[first].IsSpace)
            ++first;
        return first;
    };
    const auto widthOf = [&](size_t first, size_t end) {
        double width = 0;
        for (size_t k = first; k < end; ++k)
            width += pieces[k].Width;
        return width;
    };

    for (size_t i = 0; i < pieces.size();) {
        const TPiece& piece = pieces[i];
        // Spaces are never placed at the start of a line, before another space piece, or at the
        // end of the text. A space is placed only when the word after it fits on the same line.
        if (piece.IsSpace) {
            const size_t next = i + 1;
            if (next < pieces.size() && !pieces[next].IsSpace) {
                const double word = widthOf(next, wordEnd(next));
                // Example: with 100 available, a line at 80, a space of 3 and a word of 20 give
                // 103. The line is finished and the word opens the next one.
                if (line.X() > 0 && line.X() + piece.Width + word > line.Available())
                    line.Finish(); // the space is dropped at the break
                else if (line.X() > 0)
                    line.Place(piece.Text, piece.Style, piece.Flags, size, piece.Width);
            }
            ++i;
            continue;
        }
        const size_t end = wordEnd(i);
        const double word = widthOf(i, end);
        // A word that does not fit after what the line already holds starts a new line. A word
        // reaching the line's width is still placed whole.
        if (line.X() > 0 && line.X() + word > line.Available()) line.Finish();
        // Only a word wider than an empty line is split. Each character is measured on its own,
        // and every line takes at least one character, however narrow the column.
        if (word > line.Available()) {
            // Wider than the column: broken between characters, never inside one.
            for (size_t k = i; k < end; ++k) {
                const std::string& text = pieces[k].Text;
                for (size_t at = 0; at < text.size();) {
                    const size_t from = at;
                    NextCodePoint(text, at);
                    const std::string character = text.substr(from, at - from);
                    const double width = Measure(character, pieces[k].Style, size);
                    if (line.X() > 0 && line.X() + width > line.Available()) line.Finish();
                    line.Place(character, pieces[k].Style, pieces[k].Flags, size, width);
                }
            }
        } else {
            for (size_t k = i; k < end; ++k)
                line.Place(pieces[k].Text, pieces[k].Style, pieces[k].Flags, size, pieces[k].Width);
        }
        i = end;
    }
    // The last partly filled line is kept; an empty one is added only when no line exists at all.
    if (line.X() > 0) line.Finish();
    if (block.Lines.empty()) block.Lines.emplace_back(); // every text block has a line
}

// ---- the writer operations ----------------------------------------------------------------------

void TPdfWriter::TitlePage(const std::string& title, const std::string& author, int32_t words) {
    const int s = Options.FontSize;
    // The word count goes at the top left. The title follows 180 points below, centred, then "by"
    // and the author only when an author is given.
    AddText(ApproxWords(words), true, s, false, 0, 0, 0, 0, 0, 0);
    AddText(Trim(title), true, s, false, 1, 0, 0, 0, 180, 0);
    if (Trim(author).empty()) return;
    AddText("by", true, s, false, 1, 0, 0, 0, 12, 0);
    AddText(Trim(author), true, s, false, 1, 0, 0, 0, 12, 0);
}

void TPdfWriter::Heading(const std::string& text) {
    // Chapter heading: always on a new page, 72 points down, and held with the first lines of the
    // text after it.
    TBlock& block = AddText(text, true, 16, true, 1, 0, 0, 0, 72, 24);
    block.PageBreakBefore = block.KeepWithNext = true;
    block.OutlineLevel = 2;
}

void TPdfWriter::PartHeading(const std::string& text) {
    // Part heading: larger, lower on its page (216 points), and a top-level outline entry that
    // later chapter entries go under.
    TBlock& block = AddText(text, true, 20, true, 1, 0, 0, 0, 216, 24);
    block.PageBreakBefore = block.KeepWithNext = true;
    block.OutlineLevel = 1;
}

void TPdfWriter::SceneBreak(const std::string& text) {
    // A blank scene break is a blank body line; a marked one is centred with 12 points around it.
    if (Trim(text).empty())
        AddText({}, true, Options.FontSize, false, 0, 0, 0, 0, 0, 0);
    else
        AddText(text, true, Options.FontSize, false, 1, 0, 0, 0, 12, 12);
}

void TPdfWriter::Picture(const std::string& path, const std::string& caption) {
    TPictureInfo info;
    if (!ReadPictureInfo(path, info)) {
        PictureLeftOut(path, caption);
        return;
    }
    // Placed as it is seen: a photo turned by its orientation is that much wider than high.
    double w = (info.Turned ? info.Height : info.Width) * PointsPerPixel;
    double h = (info.Turned ? info.Width : info.Height) * PointsPerPixel;
    if (w > TextW()) {
        h *= TextW() / w;
        w = TextW();
    }
    const double maxH = (PageHeight - 2 * PageMargin) * 0.75;
    if (h > maxH) {
        w *= maxH / h;
        h = maxH;
    }
    // A caption is added only when captions are on and the caption is not blank. The picture is
    // then kept with it and sits only 3 points above it.
    const bool captioned = Options.Captions && !Trim(caption).empty();
    TBlock& block = NewBlock(Options.FontSize);
    block.IsPicture = true;
    block.PictureFile = path;
    block.PictureTitle = caption;
    block.PictureW = w;
    block.PictureH = h;
    block.Align = 1;
    block.SpaceBefore = 12;
    block.SpaceAfter = captioned ? 3 : 12;
    block.KeepWithNext = captioned;
    if (captioned) AddText(Trim(caption), true, Options.FontSize, false, 1, 0, 0, 0, 0, 12);
}

void TPdfWriter::Para(TDocParaKind kind, int32_t level, const std::string& markup) {
    const int s = Options.FontSize;
    // Notes documents separate paragraphs with 10 points; a manuscript relies on first-line
    // indents alone.
    const double after = Options.NotesDocument ? 10 : 0;
    switch (kind) {
    case pkNormal:
        AddText(markup, false, s, false, 0, 0, 0, Options.IndentFirstLines ? IndentStep : 0, 0, after);
        break;
    case pkFlush:
        AddText(markup, false, s, false, 0, 0, 0, 0, 0, after);
        break;
    case pkCentred:
        AddText(markup, false, s, false, 1, 0, 0, 0, 0, after);
        break;
    case pkIndented:
        // Each level indents the whole paragraph by one IndentStep: level 2 gives 56.7 points.
        // Negative levels count as 0.
        AddText(markup, false, s, false, 0, 0, std::max(0, level) * IndentStep, 0, 0, after);
        break;
    case pkBlank:
        AddText({}, true, s, false, 0, 0, 0, 0, 0, after);
        break;
    }
}

void TPdfWriter::NoteHeading(const std::string& title, bool chapterLevel) {
    // A chapter-level note heading is 14 points, bold and underlined, and gets a chapter bookmark.
    // Lower note headings use the body size, bold, with no bookmark. Both stay with what follows.
    TBlock& block = chapterLevel ? AddText(title, true, 14, true, 0, fmtUnderline, 0, 0, 18, 10)
                                 : AddText(title, true, Options.FontSize, true, 0, 0, 0, 0, 6, 10);
    block.KeepWithNext = true;
    block.OutlineLevel = chapterLevel ? 2 : 0;
}

// ---- pagination -----------------------------------------------------------------------------------

namespace {

class TPaginator {
public:
    // Places each block from top to bottom, keeping a running Y on the current page. Bottom is the
    // lowest y a line may reach.
    TPaginator(const std::deque<TBlock>& blocks, double pageHeight, bool titlePage)
        : Blocks(blocks), Bottom(pageHeight - PageMargin), TitlePage(titlePage) {}

    std::vector<TPage> Run() {
        StartPage();
        for (size_t b = 0; b < Blocks.size(); ++b) {
            const TBlock& block = Blocks[b];
            // A forced break on a page that is still empty starts no further page, so no blank
            // page appears.
            if (block.PageBreakBefore && !AtTop) StartPage();
            double keep = 0;
            // Keeping is ignored when the next block starts its own page anyway.
            if (block.KeepWithNext && b + 1 < Blocks.size() && !Blocks[b + 1].PageBreakBefore)
                keep = Needed(Blocks[b + 1]);
            if (block.IsPicture)
                PlacePicture(b, keep);
            else
                PlaceText(b, keep);
        }
        return std::move(Pages);
    }

private:
    // What a block needs on the page it starts on: its space before and its
    // picture or its first two lines.
    static double Needed(const TBlock& block) {
        if (block.IsPicture) return block.SpaceBefore + block.PictureH;
        // A one-line block needs one line; anything longer needs two.
        return block.SpaceBefore + block.TextHeight(std::min<size_t>(2, block.Lines.size()));
    }

    void StartPage() {
        ++Count;
        // With a title page the numbers run 0, 1, 2…, so the body's first page is 1.
        Pages.push_back({TitlePage ? Count - 1 : Count, {}});
        Y = PageMargin;
        AtTop = true;
    }

    // Space is kept at the top of the first page and below a forced break, and
    // dropped at the top of a page reached by overflow.
    double SpaceBefore(const TBlock& block) const {
        // Count > 1 keeps the space on the very first page, where the title's 180 points depend on
        // it.
        return AtTop && !block.PageBreakBefore && Count > 1 ? 0 : block.SpaceBefore;
    }

    // A block kept with the next moves to a new page unless it, its space
    // after and what the next one needs all fit.
    bool KeepFails(double height, const TBlock& block, double keep) const {
        // The whole block is weighed here, not just its first lines. A block already at the top of
        // a page never moves.
        return keep > 0 && !AtTop && Bottom < Y + height + block.SpaceAfter + keep;
    }

    void PlaceText(size_t b, double keep) {
        const TBlock& block = Blocks[b];
        const size_t n = block.Lines.size();
        double before = SpaceBefore(block);
        if (KeepFails(before + block.TextHeight(n), block, keep)) {
            StartPage();
            before = 0;
        }
        Y += before;
        for (size_t i = 0; i < n;) {
            // FitSlack lets a line that ends a hair below Bottom count as fitting. Example: 30.01
            // points left with 15.86-point lines gives 1 line.
            const size_t fit = size_t(std::max(0.0, std::floor((Bottom - Y + FitSlack) / block.LineHeight)));
            size_t m = n - i;
            if (fit < n - i) {
                m = fit;
                // With one line of room before a paragraph of two or more lines, nothing is placed
                // and the paragraph starts on the next page.
                if (i == 0 && fit == 1 && n >= 2) m = 0;           // no single first line at the foot
                // Example: 5 lines with room for 4 would leave a single last line. So 3 are
                // placed, and 2 go to the next page.
                if (n - i - m == 1 && m > 1 && n > 2) --m;         // no single last line at the head
                // This stops an endless loop when a fresh page still has no room for even one
                // line.
                if (m == 0 && AtTop) m = std::max<size_t>(fit, 1); // a fresh page always takes something
            }
            for (size_t k = 0; k < m; ++k, ++i) {
                Pages.back().Items.push_back({b, int(i), Y});
                Y += block.LineHeight;
                AtTop = false;
            }
            // The continuation starts at the top margin, without the block's space before again.
            if (i < n) StartPage();
        }
        Y += block.SpaceAfter;
    }

    void PlacePicture(size_t b, double keep) {
        const TBlock& block = Blocks[b];
        double before = SpaceBefore(block);
        if (!AtTop &&
            (Bottom < Y + before + block.PictureH || KeepFails(before + block.PictureH, block, keep))) {
            StartPage();
            before = 0;
        }
        Y += before;
        Pages.back().Items.push_back({b, -1, Y});
        Y += block.PictureH + block.SpaceAfter;
        AtTop = false;
    }

    const std::deque<TBlock>& Blocks;
    const double Bottom;
    const bool TitlePage;
    std::vector<TPage> Pages;
    int Count = 0;
    double Y = 0;
    bool AtTop = true;
};

} // namespace

// Pagination keeps all its state in the paginator, so each call starts over from the first page.
std::vector<TPage> Paginate(const std::deque<TBlock>& blocks, double pageHeight, bool titlePage) {
    return TPaginator(blocks, pageHeight, titlePage).Run();
}

} // namespace aq
