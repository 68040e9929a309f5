/*
 * Writes the notes document as editor markup. The export model's WriteNotes drives TPreviewWriter,
 * whose overrides append lines to Out, and NotesPreview trims those lines and joins them. Each
 * paragraph is followed by one empty line, and a chapter-level note heading adds one more before
 * itself.
 */
#include "msPreview.h"

#include "markup/msMarkup.h"

#include <algorithm>

namespace aq {

namespace {

const char* const NoNotesLine =
    "There are no notes in the chapters and scenes ticked in File > Export Manuscript.";

// Centred text is marked by arrows around it: "Scene" becomes "-> Scene <-".
std::string Centred(const std::string& markup) {
    return "-> " + markup + " <-";
}

} // namespace

void TPreviewWriter::Paragraph(std::string line) {
    Out.push_back(std::move(line));
    Out.emplace_back();
}

void TPreviewWriter::SceneBreak(const std::string& text) {
    Paragraph(Centred(EscapeMarkup(text)));
}

void TPreviewWriter::Para(TDocParaKind kind, int32_t level, const std::string& markup) {
    switch (kind) {
    case pkBlank:
        return;
    case pkCentred:
        Paragraph(Centred(markup));
        return;
    case pkIndented:
        // A negative level counts as zero: level 2 puts two tabs before the markup, and level -1
        // puts none.
        Paragraph(std::string(static_cast<size_t>(std::max(level, 0)), '\t') + markup);
        return;
    default:
        Paragraph(markup);
    }
}

void TPreviewWriter::NoteHeading(const std::string& title, bool chapterLevel) {
    if (chapterLevel) {
        // The extra empty line is skipped at the very start, so the preview never opens with an
        // empty line.
        if (!Out.empty()) Out.emplace_back();
        Paragraph(EnclosePlain(title, "**__", "__**"));
    } else {
        Paragraph(EnclosePlain(title, "**", "**"));
    }
}

std::string NotesPreview(const TMsProject& project, const TMsDocxOptions& options) {
    TPreviewWriter writer(options);
    WriteNotes(project, writer);
    std::vector<std::string> lines = writer.Lines();
    // Every Paragraph leaves an empty line after itself. Dropping the trailing ones also turns
    // output made only of empty lines into the no-notes line.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.empty()) lines.emplace_back(NoNotesLine);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace aq
