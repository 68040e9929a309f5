// The document information of a PDF that QPdfWriter wrote, completed after the
// fact: Qt 6.4 cannot set the author and puts its own name as producer. The
// standard way to change a finished PDF is an incremental update: new
// versions of some objects, a cross-reference section for them and a trailer
// pointing back at the old one, all appended after the file's end.
#pragma once

#include <ctime>
#include <string>

// The bytes to append to pdf (a file with a classic cross-reference table, as
// QPdfWriter writes it) so that its Info dictionary has this title and author
// (blank ones left out), "Alderquill" as creator and producer and now as its
// dates. The update also gives the font dictionaries of each embedded subset
// the subset's tagged name ("ABCDEF+Name") that Qt gives only its font
// descriptor, as a subset's names must agree. Throws EMsExport when the file's
// end is not as expected.
std::string PdfInfoUpdate(const std::string& pdf, const std::string& title, const std::string& author,
                          std::time_t now);

// A PDF text string: UTF-16BE with its byte-order mark, in hex (<FEFF...>).
std::string PdfTextString(const std::string& utf8);
