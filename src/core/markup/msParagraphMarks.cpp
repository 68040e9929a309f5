#include "msParagraphMarks.h"

#include "model/msText.h"

namespace {
const char* const BoxLine = "\xE2\x94\x80"; // U+2500
const char* const PicturePrefix = "\xE2\x96\xA3 Picture: ";
constexpr size_t PicturePrefixBytes = 13;

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}
bool EndsWith(const std::string& s, const char* suffix) {
    std::string x(suffix);
    return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}
} // namespace

std::string DividerLine() {
    std::string line;
    for (int i = 0; i < 30; ++i)
        line += BoxLine;
    return line;
}

std::string PictureLine(const std::string& name) {
    return PicturePrefix + Trim(name);
}

bool IsDividerLine(const std::string& line) {
    std::string l = EndsWith(line, "\r") ? line.substr(0, line.size() - 1) : line;
    return l == DividerLine();
}

bool IsPictureLine(const std::string& line) {
    return line.size() >= PicturePrefixBytes && StartsWith(line, PicturePrefix);
}

bool IsBreakLine(const std::string& line) {
    bool symbol = false;
    for (char c : line) {
        if (c == '#' || c == '*' || c == '+' || c == '~')
            symbol = true;
        else if (c != ' ' && c != '\t')
            return false;
    }
    return symbol;
}

bool IsCentredLine(const std::string& line) {
    std::string t = Trim(line);
    return t.size() >= 4 && StartsWith(t, "->") && EndsWith(t, "<-");
}

bool IsFlushLine(const std::string& line) {
    std::string t = Trim(line);
    return t.size() >= 2 && StartsWith(t, "<-") && !IsCentredLine(line);
}

std::string LeadingTabs(const std::string& line) {
    size_t n = 0;
    while (n < line.size() && line[n] == '\t')
        ++n;
    return line.substr(0, n);
}

std::string AddFirstLineMark(const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!Trim(line).empty() && !IsCentredLine(line)) {
            if (IsBreakLine(line) || IsDividerLine(line) || IsFlushLine(line)) return text;
            std::string tabs = LeadingTabs(line);
            size_t rest = tabs.size();
            while (rest < line.size() && static_cast<unsigned char>(line[rest]) <= 0x20)
                ++rest;
            return text.substr(0, start) + tabs + "<- " + line.substr(rest) + text.substr(end);
        }
        start = end + 1;
    }
    return text;
}
