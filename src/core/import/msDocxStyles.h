// Run properties and the styles that give them: a Word document's italic, bold,
// underline, colours and highlights may be a run's own or come from a
// character style (w:rStyle) or a paragraph style, each possibly based on
// another. The heading levels of paragraph styles are read from the same part.
#pragma once

#include "markup/msMarkup.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace aq {

class TPartXml;

// Formatting as one level gives it (the run itself, its character style, its
// paragraph's style): each property set on or off, or left to the level below.
struct TRunFormat {
    TFmt Given = 0; // which bits of Value this level sets: italic, bold, underline, the colour's
    TFmt Value = 0;
    int8_t Highlight = -1; // from a highlight element, 0..4; -1 when none is given
    int8_t Shading = -1;   // from a shading fill, 0..5; -1 when none is given

    // This level over the one below: what this one leaves unset comes from below.
    TRunFormat Over(const TRunFormat& below) const;
    // The format word: a highlight element wins over shading.
    TFmt Format() const;
};

// Reads the current start element, a child of an rPr, into format. Only the
// first element of each name counts, as Word reads them.
void ReadRunProperty(const TPartXml& xml, TRunFormat& format);

// An on/off property's value: off when it is "0", "false", "off" or "none" in
// any case; on otherwise, and when the value is missing.
bool IsOnValue(QStringView value);
// A text colour's index 1..5 from a colour value ("FF0000"); 0 for none, for
// "auto", for anything but six hex digits and for greys.
int TextColourIndex(QStringView value);
// A highlight's index 1..4 from a highlight name ("yellow"); 0 for none.
int HighlightIndex(QStringView name);
// A highlight's index 1..5 from a shading fill; 0 for none, "auto" and white.
int ShadingIndex(QStringView fill);
// A whole decimal number (an optional minus sign, then digits only), else fallback.
int32_t WholeNumber(QStringView text, int32_t fallback);

// Paragraph style id -> heading level 1..9.
using TStyleMap = QHash<QString, int32_t>;

// basedOn chains longer than this are cut, as are chains that come round again.
constexpr int MaxStyleDepth = 32;

// What word/styles.xml says about paragraphs and runs.
struct TDocxStyles {
    TStyleMap Levels;
    // Each style's run formatting with its basedOn chain already applied.
    QHash<QString, TRunFormat> ParagraphFormats, CharacterFormats;
    QString DefaultParagraph, DefaultCharacter; // the styles marked w:default

    // The formatting of a paragraph or character style by id; the default style's
    // when the id is missing or names no style of that type.
    TRunFormat ParagraphFormat(const QString& id) const;
    TRunFormat CharacterFormat(const QString& id) const;
};

// Reads word/styles.xml. Heading levels: a style named "heading 1".."heading 9"
// has that level, any other paragraph style its outline level plus 1.
TDocxStyles ReadStyles(TPartXml& xml);

} // namespace aq
