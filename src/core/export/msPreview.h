// The notes preview: the third writer of the export model, which writes the
// notes document back as markup so that the book's own editor control can
// show it with its formatting.
#pragma once

#include "export/msExportModel.h"

#include <string>
#include <vector>

namespace aq {

class TMsProject;

// Each operation appends whole markup lines. Titles and the break text are
// plain text: their markup characters are escaped, so a title such as
// "*Draft* {red}" reads as written. Paragraph texts are markup already and
// keep their formats. The manuscript's title page, headings and pictures are
// no part of the notes and write nothing.
class TPreviewWriter : public TDocWriter {
public:
    explicit TPreviewWriter(const TMsDocxOptions& options) : TDocWriter(options) {}

    void TitlePage(const std::string&, const std::string&, int32_t) override {}
    void Heading(const std::string&) override {}
    void PartHeading(const std::string&) override {}
    void Picture(const std::string&, const std::string&) override {}
    void SceneBreak(const std::string& text) override;
    void Para(TDocParaKind kind, int32_t level, const std::string& markup) override;
    void NoteHeading(const std::string& title, bool chapterLevel) override;

    const std::vector<std::string>& Lines() const { return Out; }

private:
    // A paragraph line followed by the empty line that keeps paragraphs apart.
    void Paragraph(std::string line);

    std::vector<std::string> Out;
};

// The notes of the ticked chapters and scenes as the preview shows them: the
// preview writer's lines without trailing empty ones, each ending in a line
// feed; when no line remains, the line saying there are no notes.
std::string NotesPreview(const TMsProject& project, const TMsDocxOptions& options);

} // namespace aq
