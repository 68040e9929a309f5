#include "msTextImport.h"
#include "model/msUtf8.h"

#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <QString>
#include <algorithm>
#include <array>
#include <new>
#include <string_view>
#include <vector>

namespace aq {

namespace {

// ---- is it text at all -------------------------------------------------------------

// Binary files give themselves away early: the first 64 KB decide.
constexpr size_t SampleSize = 64 * 1024;

// Control characters that no text file holds (tab, line feed, form feed and
// carriage return are text).
bool IsStrayControl(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7F;
}

// ---- headings --------------------------------------------------------------------------

using TView = std::string_view;

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool SameWord(TView text, TView lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] | 0x20) != lowerWord[i]) return false;
    return true;
}

template <size_t N> bool OneOf(TView word, const std::array<TView, N>& words) {
    return std::any_of(words.begin(), words.end(), [&](TView w) { return SameWord(word, w); });
}

constexpr std::array<TView, 9> UnitWords = {"one", "two",   "three", "four", "five",
                                            "six", "seven", "eight", "nine"};
constexpr std::array<TView, 9> UnitOrdinals = {"first", "second",  "third",  "fourth", "fifth",
                                               "sixth", "seventh", "eighth", "ninth"};
constexpr std::array<TView, 10> TeenWords = {"ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                             "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<TView, 10> TeenOrdinals = {"tenth",      "eleventh",  "twelfth",   "thirteenth",
                                                "fourteenth", "fifteenth", "sixteenth", "seventeenth",
                                                "eighteenth", "nineteenth"};
constexpr std::array<TView, 8> TensWords = {"twenty", "thirty",  "forty",  "fifty",
                                            "sixty",  "seventy", "eighty", "ninety"};
constexpr std::array<TView, 8> TensOrdinals = {"twentieth", "thirtieth",  "fortieth",  "fiftieth",
                                               "sixtieth",  "seventieth", "eightieth", "ninetieth"};

bool IsUnit(TView word) {
    return OneOf(word, UnitWords) || OneOf(word, UnitOrdinals);
}

// The run of ASCII letters at the start of text.
TView LeadingLetters(TView text) {
    size_t n = 0;
    while (n < text.size() && IsAsciiLetter(text[n]))
        ++n;
    return text.substr(0, n);
}

// A Roman numeral in one letter case, in its usual form (XIV, not XIIII or IIV).
bool IsRomanNumeral(TView word) {
    if (word.empty()) return false;
    const bool upper = word[0] >= 'A' && word[0] <= 'Z';
    std::string digits;
    for (char c : word) {
        if ((c >= 'A' && c <= 'Z') != upper) return false;
        digits += static_cast<char>(c | 0x20);
    }
    // Thousands, hundreds, tens and units, each in its only valid spellings.
    auto take = [&](size_t& at, std::initializer_list<TView> forms) {
        for (TView form : forms) {
            if (TView(digits).substr(at, form.size()) == form) {
                at += form.size();
                return;
            }
        }
    };
    size_t at = 0;
    take(at, {"mmm", "mm", "m"});
    take(at, {"cm", "cd", "dccc", "dcc", "dc", "d", "ccc", "cc", "c"});
    take(at, {"xc", "xl", "lxxx", "lxx", "lx", "l", "xxx", "xx", "x"});
    take(at, {"ix", "iv", "viii", "vii", "vi", "v", "iii", "ii", "i"});
    return at == digits.size();
}

// The length of the chapter number at the start of text (digits, a Roman
// numeral, or number words such as "Twelve", "Twentieth", "Twenty-One"), or 0.
size_t NumberLength(TView text) {
    if (!text.empty() && IsAsciiDigit(text[0])) {
        size_t n = 0;
        while (n < text.size() && IsAsciiDigit(text[n]))
            ++n;
        return n;
    }
    const TView word = LeadingLetters(text);
    if (word.empty()) return 0;
    if (OneOf(word, TensWords)) {
        // "Twenty-One", "Twenty One", "Thirty-First"
        if (word.size() + 1 < text.size() && (text[word.size()] == '-' || text[word.size()] == ' ')) {
            const TView unit = LeadingLetters(text.substr(word.size() + 1));
            if (IsUnit(unit)) return word.size() + 1 + unit.size();
        }
        return word.size();
    }
    if (IsUnit(word) || OneOf(word, TeenWords) || OneOf(word, TeenOrdinals) || OneOf(word, TensOrdinals) ||
        IsRomanNumeral(word))
        return word.size();
    return 0;
}

constexpr std::array<TView, 4> Separators = {".", ":", "-", "\xE2\x80\x94"}; // the last is an em dash

// Whether a trimmed line is a heading: "Chapter" or "Part" in any letter case,
// a space, a number, then nothing or a separator and perhaps a title, all of it
// short enough to be a title. Anything else is a paragraph of the draft.
bool IsHeading(TView line, TMsNodeKind& kind) {
    if (CodePointCount(std::string(line)) > 60) return false; // it would not fit in a title
    const TView word = LeadingLetters(line);
    if (SameWord(word, "chapter"))
        kind = nkChapter;
    else if (SameWord(word, "part"))
        kind = nkPart;
    else
        return false;
    TView rest = line.substr(word.size());
    if (rest.empty() || !IsBlank(rest[0])) return false;
    while (!rest.empty() && IsBlank(rest[0]))
        rest.remove_prefix(1);
    const size_t number = NumberLength(rest);
    if (number == 0) return false;
    rest.remove_prefix(number);
    if (!rest.empty() && (IsAsciiLetter(rest[0]) || IsAsciiDigit(rest[0]))) return false; // "1st", "IIa"
    while (!rest.empty() && IsBlank(rest[0]))
        rest.remove_prefix(1);
    if (rest.empty()) return true;
    return std::any_of(Separators.begin(), Separators.end(),
                       [&](TView separator) { return rest.substr(0, separator.size()) == separator; });
}

// ---- paragraphs -------------------------------------------------------------------------

// The emphasis conventions of plain-text drafts: _word_ and *word* for italic,
// **word** for bold. A mark opens at the start of a word (no letter or digit
// before it, no space after it) and closes at the end of one (no space before
// it, no letter or digit after it); marks that do not pair up, or follow a
// backslash, stay as they are, so "2*3*4", "__init__" and "\*" are text. Gives the text without the paired
// marks and one format per UTF-16 unit. One pass, one open mark per kind.
void ReadEmphasis(const QString& text, QString& plain, std::vector<TFmt>& formats) {
    const int n = int(text.size());
    auto isWord = [&](int i) {
        return i >= 0 && i < n && (text[i].isLetterOrNumber() || text[i].isSurrogate());
    };
    auto isSpace = [&](int i) { return i < 0 || i >= n || text[i].isSpace(); };
    enum { mkUnderscore, mkAsterisk, mkDouble, mkKinds };
    int open[mkKinds] = {-1, -1, -1};
    std::vector<char> mark(size_t(n), 0);
    std::vector<int> italic(size_t(n) + 1, 0), bold(size_t(n) + 1, 0); // differences: +1 where a span starts
    for (int i = 0; i < n;) {
        const char16_t c = text[i].unicode();
        if (c != u'_' && c != u'*') {
            ++i;
            continue;
        }
        int len = 1;
        while (i + len < n && text[i + len].unicode() == c)
            ++len;
        const int kind = c == u'_' ? (len == 1 ? mkUnderscore : -1) : (len <= 2 ? mkAsterisk + len - 1 : -1);
        const bool escaped = i > 0 && text[i - 1] == u'\\'; // a draft's own "\*" means the character
        if (kind >= 0 && !escaped) {
            const bool canOpen = !isWord(i - 1) && !isSpace(i + len);
            const bool canClose = !isSpace(i - 1) && !isWord(i + len);
            if (open[kind] >= 0 && canClose) {
                const int from = open[kind];
                std::fill(mark.begin() + from, mark.begin() + from + len, 1);
                std::fill(mark.begin() + i, mark.begin() + i + len, 1);
                std::vector<int>& spans = kind == mkDouble ? bold : italic;
                ++spans[size_t(from + len)];
                --spans[size_t(i)];
                open[kind] = -1;
            } else if (canOpen) {
                open[kind] = i; // an earlier mark that never closed stays text
            }
        }
        i += len;
    }
    plain.clear();
    plain.reserve(n);
    formats.clear();
    formats.reserve(size_t(n));
    int inItalic = 0, inBold = 0;
    for (int i = 0; i < n; ++i) {
        inItalic += italic[size_t(i)];
        inBold += bold[size_t(i)];
        if (mark[size_t(i)]) continue;
        plain.append(text[i]);
        formats.push_back(TFmt((inItalic > 0 ? fmtItalic : 0) | (inBold > 0 ? fmtBold : 0)));
    }
}

// A draft paragraph as stored markup: its characters kept as text where the
// markup would read them (escaped), its emphasis as italic and bold unless
// literal, and a paragraph that starts like a paragraph mark or a picture line
// made flush first, so that its own "<-", "->" or picture sign stays text.
std::string ParagraphMarkup(const std::string& paragraph, bool emphasis) {
    std::string markup;
    if (paragraph.find_first_of("*_{") == std::string::npos) {
        markup = paragraph;
    } else {
        const QString text = ToQString(paragraph);
        QString plain = text;
        std::vector<TFmt> formats;
        if (emphasis) ReadEmphasis(text, plain, formats);
        bool lost = false;
        markup = MarkupFromFormatted(plain, formats, lost);
        // Formats the markup cannot hold would take the marks with them: the
        // paragraph is then kept as it was written.
        if (lost) markup = MarkupFromFormatted(text, {}, lost);
    }
    if (IsFlushLine(markup) || IsCentredLine(markup) || IsPictureLine(markup)) markup.insert(0, "<- ");
    return markup;
}

TView TrimmedView(TView s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20)
        s.remove_suffix(1);
    return s;
}

// The draft's lines, trimmed (blank lines are empty).
std::vector<TView> TrimmedLines(TView text) {
    std::vector<TView> lines;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == TView::npos) end = text.size();
        lines.push_back(TrimmedView(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// Whether a blank line stands between two lines of text: then blank lines
// separate paragraphs; otherwise every line is one.
bool HasBlankLineBetweenText(const std::vector<TView>& lines) {
    auto first = std::find_if(lines.begin(), lines.end(), [](TView l) { return !l.empty(); });
    auto last = std::find_if(lines.rbegin(), lines.rend(), [](TView l) { return !l.empty(); });
    if (first == lines.end()) return false;
    return std::any_of(first, last.base(), [](TView l) { return l.empty(); });
}

class TDraftReader {
public:
    TDraftReader(TMsProject& project, const TTextImportOptions& options)
        : Project(project), Emphasis(!options.Literal) {}

    void Read(const std::string& draft) {
        // Editors on Windows start a UTF-8 file with a byte-order mark; it would hide a first heading.
        const bool bom = draft.rfind("\xEF\xBB\xBF", 0) == 0;
        const std::string text = NormaliseLineEndings(CleanValue(bom ? draft.substr(3) : draft));
        const std::vector<TView> lines = TrimmedLines(text);
        const bool blankLinesSeparate = HasBlankLineBetweenText(lines);
        std::string paragraph;
        int paragraphLines = 0;
        auto endParagraph = [&] {
            if (paragraphLines > 0) Take(paragraph, paragraphLines == 1);
            paragraph.clear();
            paragraphLines = 0;
        };
        for (TView line : lines) {
            if (line.empty()) {
                endParagraph();
                continue;
            }
            // The lines of a paragraph are joined by single spaces.
            if (paragraphLines++ > 0) paragraph += ' ';
            paragraph.append(line);
            if (!blankLinesSeparate) endParagraph();
        }
        endParagraph();
        Flush();
    }

private:
    void Take(const std::string& paragraph, bool oneLine) {
        TMsNodeKind kind = nkScene;
        if (oneLine && IsHeading(paragraph, kind)) {
            Flush();
            if (kind == nkChapter) {
                Chapter = Project.AddChapter(paragraph, -1);
                PartTitle.clear();
            } else {
                Project.AddPart(paragraph, -1);
                Chapter = nullptr;
                PartTitle = LimitTitle(paragraph);
            }
        } else if (IsBreakLine(paragraph)) {
            Flush();
        } else {
            if (!Pending.empty()) Pending += '\n';
            Pending += ParagraphMarkup(paragraph, Emphasis);
        }
    }

    // Turns the paragraphs gathered since the last heading or break into a scene:
    // in the open chapter, or out of the book in Unused Material, each piece
    // before the first chapter a scene of its own.
    void Flush() {
        if (Pending.empty()) return;
        TMsNode* scene;
        if (Chapter) {
            scene = Chapter->AddScene("Scene " + std::to_string(Chapter->GetChildCount() + 1), -1);
        } else if (!PartTitle.empty()) {
            scene = Project.Unused()->AddScene("After " + PartTitle, -1);
        } else {
            ++Openings;
            scene = Project.Unused()->AddScene(
                "Before the first chapter" + (Openings == 1 ? "" : " (" + std::to_string(Openings) + ")"),
                -1);
        }
        scene->SetText(AddFirstLineMark(Pending));
        Pending.clear();
    }

    TMsProject& Project;
    const bool Emphasis;
    TMsNode* Chapter = nullptr;
    int Openings = 0;
    std::string PartTitle;
    std::string Pending;
};

} // namespace

std::string NotPlainTextReason(const std::string& bytes) {
    if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0)
        return "it is written in UTF-16; save it as UTF-8 and import it again";
    const size_t size = std::min(bytes.size(), SampleSize);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::find(p, p + size, 0) != p + size) return "it holds NUL bytes, as binary files do";
    size_t strange = 0;
    for (size_t i = 0; i < size;) {
        // A sequence cut off by the end of the sample is judged by the whole text.
        const size_t length = ValidSequenceLength(bytes, i);
        if (length == 0 || (length == 1 && IsStrayControl(p[i]))) {
            ++strange;
            ++i;
        } else {
            i += length;
        }
    }
    if (strange * 2 > size) return "most of its first 64 KB is not UTF-8 text";
    return {};
}

std::string ReadDraftFile(const std::string& path) {
    std::string bytes = ReadFileToMemory(path).Bytes();
    if (const std::string why = NotPlainTextReason(bytes); !why.empty())
        throw EMsProject("\"" + path + "\" is not a plain-text file: " + why);
    return bytes;
}

void ImportPlainText(TMsProject& project, const std::string& draft, const TTextImportOptions& options) {
    if (const std::string why = NotPlainTextReason(draft); !why.empty())
        throw EMsProject("The draft is not a plain-text file: " + why);
    try {
        TDraftReader(project, options).Read(draft);
    } catch (const std::bad_alloc&) {
        throw EMsProject("Not enough memory to import the draft");
    }
}

} // namespace aq
