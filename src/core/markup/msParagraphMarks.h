// Paragraph marks and special lines. A stored text is a sequence of paragraphs
// separated by LF; a paragraph may be centred ("-> text <-"), flush ("<- text"),
// a break line (only #, *, +, ~ with spaces), a divider (thirty U+2500), a
// picture line, and may start with tabs for a block indent. Pure functions.
#pragma once

#include "msMarkup.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace aq {

enum TParaMark : int32_t { pmNone = 0, pmCentred = 1, pmFlush = 2 };
enum TParaKind : int32_t { plNormal = 0, plFlush = 1, plCentred = 2, plDivider = 3 };

struct TParaInfo {
    int32_t Start = 0; // 0-based UTF-16 offset of the paragraph in the whole text
    int32_t Len = 0;   // UTF-16 units, its line feed included (the last has none)
    TParaKind Kind = plNormal;
};
using TParaInfos = std::vector<TParaInfo>;

struct TMarkSpan {
    int32_t Start = 0; // 0-based UTF-16 offset in the paragraph
    int32_t Len = 0;
    TFmt Fmt = 0;
    bool IsMark = false; // markup characters rather than text
};
using TMarkSpans = std::vector<TMarkSpan>;

std::string DividerLine();                        // thirty U+2500
std::string PictureLine(const std::string& name); // "▣ Picture: " + trimmed name

// Line tests on one UTF-8 line.
bool IsDividerLine(const std::string& line); // one trailing CR allowed
bool IsPictureLine(const std::string& line);
bool IsBreakLine(const std::string& line);
bool IsCentredLine(const std::string& line);
bool IsFlushLine(const std::string& line);
std::string LeadingTabs(const std::string& line);

// The trimmed text between the arrows of a centred line (else the trimmed line).
std::string CentredInner(const std::string& line);
// The trimmed text after the back-arrow of a flush line (else the trimmed line).
std::string FlushInner(const std::string& line);
TParaMark MarkOf(const std::string& line);
// The line's text without its paragraph mark, trimmed.
std::string UnmarkedText(const std::string& line);

// One element per paragraph (an empty text has one empty paragraph).
TParaInfos ParagraphLayout(const std::string& text);
// The same for a text already in UTF-16, as the editor holds it.
TParaInfos ParagraphLayout(QStringView text);
// Quick test: could this paragraph hold any markup at all?
bool MayHaveMarks(const QString& paragraph);
// The paragraph (without its LF) cut into mark spans and formatted text spans.
TMarkSpans ParagraphSpans(const QString& paragraph);
// What the reader sees of a selection (0-based code points), markup removed.
std::string PlainTextOf(const std::string& text, int start, int length);

// Makes the first text paragraph flush ("<- " after its tabs), unless the first
// line that is neither empty nor centred is a break, a divider or already flush.
std::string AddFirstLineMark(const std::string& text);

} // namespace aq
