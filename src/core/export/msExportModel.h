// The export model: one walk over the book drives an abstract document writer,
// so the Word document, the PDF and the notes preview all come out of the same
// traversal and lay the same paragraphs out each in their own way.
//
//   TMsDocxOptions    what the writer is asked to produce (copied by value)
//   TDocWriter        the writer interface every output format implements
//   WriteManuscript   the ticked chapters, parts, scenes and pictures
//   WriteNotes        the notes of the ticked chapters and scenes
//   text routines     chapter headings, running head, notes title, word counts
//
// Nothing here touches the GUI: an export may run on a worker thread, reporting
// through a TExportProgress callback that can also stop it.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace aq {

class TMsProject;

// An export that could not be done, with a message for the writer. File errors
// of the safe file routines (EFileError) pass through unchanged.
class EMsExport : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The writer asked the export to stop; nothing was written.
class EMsExportCancelled : public EMsExport {
public:
    EMsExportCancelled() : EMsExport("The export was cancelled.") {}
};

// Told how far an export has come (done of total steps) on the exporting
// thread; returning false stops the export with EMsExportCancelled.
using TExportProgress = std::function<bool(int done, int total)>;

// What the writer should hear about a document that was made all the same:
// each picture left out, characters that could not be printed. One sentence
// each, in the order they were met.
using TExportReport = std::vector<std::string>;

// ---- options ------------------------------------------------------------------

struct TMsDocxOptions {
    std::string ChapterHeading;               // "{n}" and "{title}" template; empty: the chapter's title
    std::string SceneBreak = "***";           // text of a scene break; blank gives an empty paragraph
    std::string FontName = "Times New Roman"; // body font family
    int32_t FontSize = 12;                    // points
    int32_t DoubleSpaced = 0;                 // non-zero overrides LineSpacing
    int32_t LineSpacing = 115;                // percent of single; below 100 counts as 115
    bool IndentFirstLines = true;             // 1 cm first-line indent on normal paragraphs
    bool A4Paper = true;                      // false: US Letter
    bool Captions = false;                    // a picture's title printed under it
    bool Colours = false;                     // keep text colours and highlights
    bool TitlePage = false;                   // title page first, numbered as page 0
    bool NotesDocument = false;               // the notes document: WriteNotes, no blank paragraphs
};

TMsDocxOptions DefaultDocxOptions();
// The manuscript's options for a book: the defaults with the book's font, size,
// line spacing and scene break, its captions, colours and title-page settings,
// and the paper chosen.
TMsDocxOptions ManuscriptOptionsOf(const TMsProject& project, bool a4Paper);
// The notes document's: the manuscript's without title page, first-line
// indents or extra line spacing.
TMsDocxOptions NotesOptionsOf(const TMsProject& project, bool a4Paper);
// Whether some item directly under the story root is a ticked chapter (parts,
// scenes and pictures alone make no manuscript).
bool AnyChapterIncluded(const TMsProject& project);

// ---- the writer interface ----------------------------------------------------------

// How a writer sets one body paragraph.
enum TDocParaKind : int32_t {
    pkNormal = 0,   // first-line indent when IndentFirstLines
    pkFlush = 1,    // no first-line indent
    pkCentred = 2,  // centred, no indent
    pkIndented = 3, // the whole paragraph indented by `level` steps of 1 cm
    pkBlank = 4,    // a kept blank line; its text is empty
};

// A document writer receives one traversal (WriteManuscript or WriteNotes) and
// is then asked by its owner for the finished output in its own format.
//
// Texts are UTF-8. Headings, titles, captions and break texts are plain text;
// only Para texts are markup whose inline formats the writer interprets
// (ParseRuns). The writer never sees the book itself, so any output format can
// be driven by the same calls.
class TDocWriter {
public:
    explicit TDocWriter(const TMsDocxOptions& options) : Options(options) {}
    virtual ~TDocWriter() = default;
    TDocWriter(const TDocWriter&) = delete;
    TDocWriter& operator=(const TDocWriter&) = delete;

    // The title page: the ApproxWords line, the title, and "by" and the author
    // when the author is not blank.
    virtual void TitlePage(const std::string& title, const std::string& author, int32_t words) = 0;
    // A chapter heading starting a new page.
    virtual void Heading(const std::string& text) = 0;
    // A part heading on a page of its own.
    virtual void PartHeading(const std::string& text) = 0;
    // The scene-break paragraph; an empty paragraph when the text is blank.
    virtual void SceneBreak(const std::string& text) = 0;
    // The picture at path scaled to fit, the caption under it when Captions is
    // on. A picture that cannot be read is left out, and the report says so.
    virtual void Picture(const std::string& path, const std::string& caption) = 0;
    // One body paragraph of markup; level counts only for pkIndented.
    virtual void Para(TDocParaKind kind, int32_t level, const std::string& markup) = 0;
    // A heading of the notes document: chapter level or scene level.
    virtual void NoteHeading(const std::string& title, bool chapterLevel) = 0;

    // Turns one markup text (a chapter's or scene's text, or an item's notes)
    // into Para and SceneBreak calls, one paragraph per line.
    void BodyText(const std::string& markup);

    // Tells the writer which item the calls that follow come from, as the
    // report names it ("Chapter 1 / The Storm"); empty before the first.
    void SetItem(const std::string& place) { Item = place; }
    const TExportReport& Report() const { return Remarks; }

    const TMsDocxOptions Options;

protected:
    // Adds "The picture "title" could not be read and was left out." to the
    // report (the file's name for a picture without a title).
    void PictureLeftOut(const std::string& path, const std::string& title);
    void Remark(std::string sentence) { Remarks.push_back(std::move(sentence)); }

    // The next plain paragraph follows an in-text scene break (made flush).
    bool AfterBreak = false;
    // The item being written (SetItem).
    std::string Item;

private:
    TExportReport Remarks;
};

// ---- traversals ------------------------------------------------------------------------

// The manuscript: title page (when asked), then every ticked item under the
// story root with its ticked scenes and pictures. progress is told after each
// item under the story root.
void WriteManuscript(const TMsProject& project, const TMsDocxOptions& options, TDocWriter& writer,
                     const TExportProgress& progress = {});
// The notes of every ticked item under the story root and of its ticked
// children; items without notes leave no trace.
void WriteNotes(const TMsProject& project, TDocWriter& writer, const TExportProgress& progress = {});

// What a document is made with: the notes document never has a title page.
TMsDocxOptions DocumentOptions(const TMsDocxOptions& options);
// The title in a document's running head: NotesTitle(book title) for the
// notes document, else the book's title.
std::string DocumentTitle(const TMsProject& project, const TMsDocxOptions& options);
// The walk the options ask for: WriteNotes for the notes document, else
// WriteManuscript. progress is told percent of a whole export (done of 100),
// the walk taking its first `share` percent.
void WriteDocument(const TMsProject& project, const TMsDocxOptions& options, TDocWriter& writer,
                   const TExportProgress& progress, int share);

// ---- text routines -------------------------------------------------------------------------

// How the report names an item: its trimmed title, or "(untitled)", after the
// place of the item it belongs to ("Chapter 1 / The Storm").
std::string ItemPlace(const std::string& parentPlace, const std::string& title);

// The heading of chapter number n: the trimmed title with an empty template,
// otherwise the template with "{n}" and "{title}" (the title without a leading
// "Chapter 3:" label) filled in, never ending in a dangling separator and
// never empty.
std::string ChapterHeadingText(const std::string& templ, int32_t number, const std::string& title);
// Adds one to counter, then ChapterHeadingText with the new number.
std::string NextChapterHeading(const std::string& templ, int32_t& counter, const std::string& title);
// "Approx. 85,000 words": exact below 100, to the hundred below 10,000, else to the thousand.
std::string ApproxWords(int32_t count);
// The words of everything WriteManuscript writes (texts of ticked items and
// their ticked children; no notes, parts or pictures).
int32_t ExportedWords(const TMsProject& project);
// Whether the text holds any byte above 32.
bool HasVisibleText(const std::string& text);
// "<title> (notes)", or "Notes" for a blank title.
std::string NotesTitle(const std::string& bookTitle);
// "author / title / " with blank parts left out; the page number follows it.
std::string RunningHead(const std::string& author, const std::string& title);

} // namespace aq
