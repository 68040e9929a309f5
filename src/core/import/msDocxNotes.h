// The footnotes and comments of a Word document, read from their own parts so
// that the import can put each one into the notes of the item whose text it was
// anchored in ("Footnote 3: ...", "Comment (Ann): ..."). Endnotes are only
// counted: the writer is told they were left out.
#pragma once

#include "msDocxParagraphs.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace aq {

class TPartXml;

class TDocxNotes {
public:
    // Reads word/footnotes.xml: each footnote's text by its id (the separators
    // Word keeps there are no footnotes).
    void ReadFootnotes(TPartXml& xml, const TDocxStyles& styles);
    // Reads word/comments.xml: each comment's author and text by its id.
    void ReadComments(TPartXml& xml, const TDocxStyles& styles);

    // The note lines that these anchors bring in, one per footnote or comment
    // met for the first time, joined by line feeds. Footnotes are numbered in
    // the order they are met; a footnote or comment whose text was not found
    // still gets its line, so that the writer sees where it was.
    std::string LinesFor(const std::vector<TDocNoteRef>& refs);

    int32_t FootnotesBroughtIn() const { return FootnoteNumber; }
    int32_t CommentsBroughtIn() const { return int32_t(CommentsUsed.size()); }
    int32_t EndnotesLeftOut() const { return int32_t(EndnotesMet.size()); }

private:
    struct TComment {
        std::string Author, Text;
    };
    QHash<QString, std::string> Footnotes; // id -> text as markup, paragraphs on lines of their own
    QHash<QString, TComment> Comments;
    QSet<QString> FootnotesUsed, CommentsUsed, EndnotesMet;
    int32_t FootnoteNumber = 0;
};

} // namespace aq
