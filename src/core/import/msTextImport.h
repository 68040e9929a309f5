// A new book from a plain-text draft. Blank lines separate paragraphs (a draft
// without any blank line has one paragraph per line); short lines such as
// "Chapter 3", "PART TWO" or "Chapter Twenty-One: The Return" start chapters
// and parts; break lines (only #, *, +, ~ and spaces) start new scenes. Every
// word of the draft reaches the book, and the draft's own characters are kept
// as text even where the book's markup would read them otherwise.
#pragma once

#include <string>

namespace aq {

class TMsProject;

struct TTextImportOptions {
    // Keep the draft's emphasis marks (_word_, *word*, **word**) as the characters
    // they are instead of reading them as italic and bold.
    bool Literal = false;
};

// Why these bytes cannot be a plain-text draft (NUL bytes, UTF-16, or a first
// 64 KB that is mostly not UTF-8 text), or empty when they can.
std::string NotPlainTextReason(const std::string& bytes);

// The bytes of a draft file. A file that is not plain text is refused with
// EMsProject "\"path\" is not a plain-text file: " and the reason.
std::string ReadDraftFile(const std::string& path);

// Fills an empty model from the draft's text (any line endings). Refuses a
// draft that is not plain text (EMsProject).
void ImportPlainText(TMsProject& project, const std::string& draft, const TTextImportOptions& options = {});

} // namespace aq
