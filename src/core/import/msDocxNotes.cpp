#include "msDocxNotes.h"

#include "model/msText.h"
#include "msDocxXml.h"

namespace aq {

namespace {

// The non-empty paragraphs of the note element at the current token, one per line.
std::string NoteText(TPartXml& xml, const TDocxStyles& styles) {
    std::string text;
    ReadParagraphsWithin(xml, styles, [&](TDocPara&& para) {
        if (para.Markup.empty()) return;
        if (!text.empty()) text += '\n';
        text += para.Markup;
    });
    return text;
}

// Calls read for each child of the root named `element`, with its id; skips the rest.
template <typename TRead> void ForEachNote(TPartXml& xml, QStringView element, TRead read) {
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        if (xml.Token() != QXmlStreamReader::StartElement || xml.Depth() != 2) continue;
        if (xml.Name() != element) {
            xml.SkipElement();
            continue;
        }
        read(xml.Attribute(u"id").toString());
    }
}

// "Footnote 3:" and the text after a space, or nothing after the colon without text.
std::string NoteLine(const std::string& label, const std::string& text) {
    return text.empty() ? label : label + " " + text;
}

} // namespace

void TDocxNotes::ReadFootnotes(TPartXml& xml, const TDocxStyles& styles) {
    ForEachNote(xml, u"footnote", [&](const QString& id) {
        // Separators and continuation notices have a type; footnotes have none.
        const QStringView type = xml.Attribute(u"type");
        const bool isNote = type.isEmpty() || type == u"normal";
        std::string text = NoteText(xml, styles);
        if (isNote && !Footnotes.contains(id)) Footnotes.insert(id, std::move(text));
    });
}

void TDocxNotes::ReadComments(TPartXml& xml, const TDocxStyles& styles) {
    ForEachNote(xml, u"comment", [&](const QString& id) {
        TComment comment;
        // The name stands in markup on a line of its own: one line, nothing read as a marker.
        QString author = xml.Attribute(u"author").toString();
        for (QChar& c : author)
            if (c.unicode() < 0x20) c = u' ';
        comment.Author = EscapeMarkup(Trim(author.toStdString()));
        comment.Text = NoteText(xml, styles);
        if (!Comments.contains(id)) Comments.insert(id, std::move(comment));
    });
}

std::string TDocxNotes::LinesFor(const std::vector<TDocNoteRef>& refs) {
    std::string lines;
    auto add = [&](const std::string& line) {
        if (!lines.empty()) lines += '\n';
        lines += line;
    };
    for (const TDocNoteRef& ref : refs) {
        switch (ref.Kind) {
        case TDocNoteRef::nrFootnote:
            if (FootnotesUsed.contains(ref.Id)) break;
            FootnotesUsed.insert(ref.Id);
            add(NoteLine("Footnote " + std::to_string(++FootnoteNumber) + ":", Footnotes.value(ref.Id)));
            break;
        case TDocNoteRef::nrComment: {
            if (CommentsUsed.contains(ref.Id)) break;
            CommentsUsed.insert(ref.Id);
            const TComment comment = Comments.value(ref.Id);
            add(NoteLine(comment.Author.empty() ? "Comment:" : "Comment (" + comment.Author + "):",
                         comment.Text));
            break;
        }
        case TDocNoteRef::nrEndnote:
            EndnotesMet.insert(ref.Id);
            break;
        }
    }
    return lines;
}

} // namespace aq
