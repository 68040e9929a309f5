// Kinds of stored line: centred, flush, break, divider and picture lines, and
// the leading tabs of an indented paragraph. Pure functions on one UTF-8 line.
#pragma once

#include <string>

std::string DividerLine();                        // thirty U+2500
std::string PictureLine(const std::string& name); // "▣ Picture: " + trimmed name

bool IsDividerLine(const std::string& line); // one trailing CR allowed
bool IsPictureLine(const std::string& line);
bool IsBreakLine(const std::string& line);
bool IsCentredLine(const std::string& line);
bool IsFlushLine(const std::string& line);
std::string LeadingTabs(const std::string& line);

// Makes the first text paragraph flush ("<- " after its tabs), unless the first
// line that is neither empty nor centred is a break, a divider or already flush.
std::string AddFirstLineMark(const std::string& text);
