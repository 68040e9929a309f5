// The EPUB 3 writer: TEpubWriter turns the export traversal into XHTML pages,
// one per part and chapter, and ExportEpub packs them with the navigation, the
// NCX, the stylesheet, the cover and the pictures into a ZIP that replaces the
// target in one step.
#pragma once

#include "export/msExportModel.h"
#include "markup/msMarkup.h"

#include <string>
#include <vector>

namespace aq {

class TMsNode;
class TMsProject;

// One run of text with a format word (msMarkup) as XHTML: i, b and u, inside
// spans of the colour and highlight when colours are kept; nothing for an
// empty text.
std::string RunXHTML(const std::string& text, TFmt fmt, bool colours);
// The runs of one paragraph of markup.
std::string ParagraphRunsXHTML(const std::string& markup, bool colours);

// A picture as the package carries it: PNG, JPEG and GIF as they are, any
// other picture (BMP, TIFF) made into a PNG, since readers need show no more.
struct TEpubImage {
    std::string Path;      // the picture's file
    std::string Href;      // "images/image3.png"
    std::string MediaType; // "image/png"
    std::string Converted; // the PNG made of it; empty: the file's own bytes go in
};

// One XHTML page of the book: a part, or a chapter with its scenes.
struct TEpubPage {
    std::string Href;  // "chapter2.xhtml"
    std::string Label; // its title in the contents, never blank
    bool Part = false;
    bool UnderPart = false; // a chapter after a part
    std::string Body;       // XHTML
};

// The EPUB implementation of the writer interface. Each heading starts a page
// of its own (a reader starts each file on a new screen); paragraphs, breaks
// and pictures go onto the page last started. Files inside the package are
// named by number, never by title.
class TEpubWriter : public TDocWriter {
public:
    explicit TEpubWriter(const TMsDocxOptions& options) : TDocWriter(options) {}

    void TitlePage(const std::string& title, const std::string& author, int32_t words) override;
    void Heading(const std::string& text) override;
    void PartHeading(const std::string& text) override;
    void SceneBreak(const std::string& text) override;
    void Picture(const std::string& path, const std::string& caption) override;
    void Para(TDocParaKind kind, int32_t level, const std::string& markup) override;
    void NoteHeading(const std::string& title, bool chapterLevel) override;

    // Places the picture at path as the cover; false, and the report says so,
    // when it cannot be read.
    bool CoverPicture(const std::string& path, const std::string& title);

    const std::vector<TEpubPage>& Pages() const { return Written; }
    // The pages, handed over whole (they are most of an export's memory).
    std::vector<TEpubPage> TakePages() { return std::move(Written); }
    // The title page's XHTML when TitlePage was called, else empty.
    const std::string& TitlePageBody() const { return TitleBody; }
    const std::vector<TEpubImage>& Images() const { return Placed; }
    // The cover picture's index in Images(), or -1.
    int Cover() const { return CoverIndex; }

private:
    void StartPage(const std::string& heading, const std::string& label, const char* headingClass, bool part);
    TEpubPage& Page();
    // The picture's index in Images(); -1 when it cannot be read.
    int Place(const std::string& path);

    std::vector<TEpubPage> Written;
    std::vector<TEpubImage> Placed;
    std::string TitleBody;
    int CoverIndex = -1;
    int Chapters = 0;
    bool InPart = false;
};

// The title page's text as XHTML: the word-count line when words is 0 or
// more, the title, and "by" and the author when the author is not blank.
std::string TitlePageXHTML(const std::string& title, const std::string& author, int32_t words = -1);
// The first picture in Research Notes (folders included) titled "Cover", in
// any case; none when there is none.
const TMsNode* CoverPictureOf(const TMsProject& project);

// Writes the manuscript (or, with NotesDocument, the notes) of the book as an
// EPUB 3 book at path: the package goes to path + ".part", is forced to disk
// and renamed over path. language is the dictionary code of the settings
// (EpubLanguage). On any failure, cancelling included, the ".part" file is
// removed and an existing book at path is left as it was. progress is told
// percent done (done of 100) on the calling thread. Gives what the book lacks
// (pictures left out).
TExportReport ExportEpub(const TMsProject& project, const std::string& path, const TMsDocxOptions& options,
                         const std::string& language, const TExportProgress& progress = {});

} // namespace aq
