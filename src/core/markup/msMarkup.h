// The inline markup in which every text of a book is stored: asterisks for
// italic and bold, doubled underscores for underline, and brace tags for five
// text colours and five highlights. Pure functions, no state.
//
// The parser and serialiser work on UTF-16 (QString) and count positions in
// UTF-16 units from 1, as the positions in TParsed and the serialiser's map do;
// the editor speaks 0-based code points, converted by CharToUTF16/UTF16ToChar.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace aq {

// One format word per character: bit 0 italic, bit 1 bold, bit 2 underline,
// bits 4-7 the text colour index, bits 8-11 the highlight index.
using TFmt = uint16_t;
using TFmtWords = std::vector<TFmt>; // the 16-bit format word of each character
using TIntArray = std::vector<int32_t>;

constexpr TFmt fmtItalic = 1;
constexpr TFmt fmtBold = 2;
constexpr TFmt fmtUnderline = 4;
constexpr TFmt fmtColourMask = 0xF0;
constexpr TFmt fmtHighlightMask = 0xF00;

constexpr int ColourCount = 5;
// Indexed 1..5; element 0 stands for "none". The single source of every colour
// shown, offered, exported and matched on import.
extern const char* const TextColourNames[ColourCount + 1];
extern const uint32_t TextColourRGB[ColourCount + 1];
extern const char* const HighlightNames[ColourCount + 1];
extern const uint32_t HighlightRGB[ColourCount + 1];
extern const char* const HighlightWordNames[ColourCount + 1];

inline int ColourOf(TFmt f) {
    return (f >> 4) & 15;
}
inline int HighlightOf(TFmt f) {
    return (f >> 8) & 15;
}

// Code units below 33 and U+00A0.
bool IsSpaceW(char16_t c);

QString TagName(bool highlight, int index);
QString OpenTag(bool highlight, int index);
QString CloseTag(bool highlight, int index);

struct TTag {
    bool Highlight = false;
    int Index = 0;
    bool Closing = false;
    int Next = 0; // 1-based position after the tag
};
// A recognised colour or highlight tag at the 1-based position P.
bool ReadTag(const QString& s, int p, TTag& tag);

// Look-aheads for a closing asterisk run (count 1..3) or "__" from position P.
bool HasCloser(const QString& s, int p, int count);
bool HasUnderCloser(const QString& s, int p);

struct TParsed {
    QString Text;  // the plain text
    TFmtWords Fmt; // Fmt[i] formats Text[i] (1-based); Fmt[0] = 0
    TIntArray Pos; // Pos[i]: 1-based position in the markup of Text[i]'s source; Pos[0] = 0
};
TParsed Parse(const QString& markup);

struct TFmtRun {
    std::string Text; // UTF-8, never empty
    TFmt Fmt = 0;
};
using TFmtRuns = std::vector<TFmtRun>;
// The plain text of UTF-8 markup cut into maximal runs of equal format.
TFmtRuns ParseRuns(const std::string& markup);

QString Asterisks(TFmt f);
QString CloseMarkers(TFmt oldFmt, TFmt newFmt);
QString OpenMarkers(TFmt oldFmt, TFmt newFmt);
// The formatting two words have in common.
TFmt Shared(TFmt a, TFmt b);
// Every run of spaces takes the formatting its two neighbours share.
void TidySpaceFormats(const QString& text, TFmtWords& fmt);

// Canonical markup for a plain text and its formats (fmt is 1-based like
// TParsed::Fmt; missing entries count as 0). map gets Length + 2 entries:
// map[i] is where character i is written (its escaping backslash, if any),
// map[Length + 1] the position after the final closers.
QString Serialize(const QString& text, const TFmtWords& fmt, bool escape, TIntArray& map);
// Parsing the markup gives exactly this text and these formats.
bool SameParse(const QString& markup, const QString& text, const TFmtWords& fmt);

// Markup for a paragraph of formatted text (formats 0-based, one per UTF-16
// unit). When the formats cannot be written so that they read back the same,
// the text is returned unformatted (special characters escaped) and lost is set.
std::string MarkupFromFormatted(const QString& text, const std::vector<TFmt>& formats, bool& lost);

// Markup that reads back as exactly this plain text (UTF-8): every "*", "_"
// and "{" escaped.
std::string EscapeMarkup(const std::string& plain);
// Markup showing plain text (UTF-8) between an opening and a closing marker
// string such as "**" and "**". The text is escaped, and what would keep the
// markers from pairing stays outside them, unformatted: spaces at either end,
// and backslashes at the end (one there would escape the closer). A text with
// nothing else is only escaped.
std::string EnclosePlain(const std::string& plain, const std::string& open, const std::string& close);

// 0-based code-point index -> 1-based UTF-16 position, and back.
int CharToUTF16(const QString& s, int n);
int UTF16ToChar(const QString& s, int p);

} // namespace aq
