// Word paragraphs read into the book's terms: a heading level, centring, rules,
// the plain text, and the text as inline markup with italic, bold, underline,
// text colour and highlight carried over from each run's own properties
// (formatting that comes from a paragraph or character style is not read).
#pragma once

#include "markup/msMarkup.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <vector>

class TPartXml;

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
};
using TDocParas = std::vector<TDocPara>;

// Paragraph style id -> heading level 1..9 (from word/styles.xml).
using TStyleMap = QHash<QString, int32_t>;

// A paragraph's characters as collected, each with its format word.
class TRunCollector {
public:
    QString Text;
    std::vector<TFmt> Flags; // one per UTF-16 unit of Text

    // Appends the text with one copy of the format word per unit.
    void Add(QStringView text, TFmt format);
};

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

// Reads the paragraph whose start element is the current token, to its end element.
TDocPara ReadParagraph(TPartXml& xml, const TStyleMap& styles);
