// The Word document (DOCX) writer: TBodyWriter turns the export traversal into
// the paragraphs of a WordprocessingML body, and ExportDocx wraps them with the
// styles, running heads, relationships and pictures into a ZIP package that
// replaces the target in one step.
#pragma once

#include "export/msExportModel.h"
#include "markup/msMarkup.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aq {

class TMsProject;

// One run (w:r) of text with a format word (msMarkup); nothing for an empty
// text. Without colours only italic, bold and underline are kept.
std::string RunXML(const std::string& text, TFmt fmt, bool colours);
// The runs of one paragraph of markup.
std::string ParagraphRunsXML(const std::string& markup, bool colours);

// The picture's extent in EMU at 96 pixels an inch, shrunk to the text width
// and to three quarters of the text height of the page.
void PictureExtent(int32_t width, int32_t height, bool a4Paper, int64_t& cx, int64_t& cy);

// The Word implementation of the writer interface: each operation appends
// complete paragraph fragments (w:p) to Body.
class TBodyWriter : public TDocWriter {
public:
    explicit TBodyWriter(const TMsDocxOptions& options) : TDocWriter(options) {}

    void TitlePage(const std::string& title, const std::string& author, int32_t words) override;
    void Heading(const std::string& text) override;
    void PartHeading(const std::string& text) override;
    void SceneBreak(const std::string& text) override;
    void Picture(const std::string& path, const std::string& caption) override;
    void Para(TDocParaKind kind, int32_t level, const std::string& markup) override;
    void NoteHeading(const std::string& title, bool chapterLevel) override;

    // Every body entry followed by one LF.
    std::string XML() const;
    const std::vector<std::string>& Body() const { return Entries; }
    // Full paths of the pictures placed; image N is Images()[N - 1].
    const std::vector<std::string>& Images() const { return ImageFiles; }

private:
    std::vector<std::string> Entries;
    std::vector<std::string> ImageFiles;
};

// Writes the manuscript (or, with NotesDocument, the notes) of the book as a
// Word document at path: the package goes to path + ".part", is forced to disk
// and renamed over path. On any failure, cancelling included, the ".part" file
// is removed and an existing document at path is left as it was. progress is
// told percent done (done of 100) on the calling thread. Gives the pictures
// left out.
TExportReport ExportDocx(const TMsProject& project, const std::string& path, const TMsDocxOptions& options,
                         const TExportProgress& progress = {});

} // namespace aq
