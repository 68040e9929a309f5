// Word paragraphs read into the book's terms: a heading level, centring, rules,
// the plain text, and the text as inline markup with italic, bold, underline,
// text colour and highlight carried over, whether a run has them of its own or
// from its character style or its paragraph's style. What the paragraph holds
// that a book cannot (notes, comments, pictures, text boxes) is noted.
#pragma once

#include "markup/msMarkup.h"
#include "msDocxStyles.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace aq {

class TPartXml;

// The most characters one paragraph may hold: beyond it the markup is not made.
constexpr int64_t MaxParagraphChars = 1000000;

// A footnote, endnote or comment anchored in a paragraph, by its id in its part.
struct TDocNoteRef {
    enum TKind : uint8_t { nrFootnote, nrEndnote, nrComment };
    TKind Kind = nrFootnote;
    QString Id;
    bool operator==(const TDocNoteRef&) const = default;
};

// One paragraph of the document body as read.
struct TDocPara {
    int32_t Level = 0;    // heading level 1..9, 0 for body text
    bool Centred = false; // the paragraph's own justification is centre
    std::string Markup;   // the text as inline markup, trimmed
    std::string Plain;    // the text without formatting, trimmed
    bool Tangled = false; // the formatting could not be written and the text is not empty
    bool Rule = false;    // borders, or a horizontal-rule shape inside
    // Headings only: the markup with bold added throughout, for a sub-heading
    // line, and whether that bolding could not be written.
    std::string BoldMarkup;
    bool BoldTangled = false;
    // Nothing but the combined view's divider line (and spaces): a scene break.
    // No text read keeps that line: runs of 30 or more "─" are cut to 29.
    bool Divider = false;
    std::vector<TDocNoteRef> NoteRefs; // in the order they stand
    int32_t Pictures = 0, TextBoxes = 0;
};
using TDocParas = std::vector<TDocPara>;

// Text that is nothing but the divider line of the combined view (and spaces).
bool IsDividerText(const std::string& plain);
// Cuts every run of the divider's character to one less than the divider has,
// with the runs' formats; false when there was none to cut.
bool ShortenDividerRuns(QString& text, std::vector<TFmt>& formats);

// A paragraph's characters as collected, each with its format word.
class TRunCollector {
public:
    QString Text;
    std::vector<TFmt> Flags; // one per UTF-16 unit of Text

    // Appends the text with one copy of the format word per unit.
    void Add(QStringView text, TFmt format);
};

// Reads the paragraph whose start element is the current token, to its end
// element. A heading keeps only the formats of its runs and their character
// styles: its paragraph style's look is the heading's, not the text's. Throws
// EMsImport for a paragraph of more than MaxParagraphChars characters.
TDocPara ReadParagraph(TPartXml& xml, const TDocxStyles& styles);

// Where paragraphs go as they are read.
using TParagraphSink = std::function<void(TDocPara&& para)>;
// Reads every paragraph inside the current start element, to its end element:
// tables, rows, cells and content controls are descended into, a section's
// properties are not, and of alternate content only the first fallback is read.
// Adds the tables met to *tables.
void ReadParagraphsWithin(TPartXml& xml, const TDocxStyles& styles, const TParagraphSink& each,
                          int32_t* tables = nullptr);

} // namespace aq
