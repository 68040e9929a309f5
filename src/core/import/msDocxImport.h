// A Word (.docx) document made into a new book: chapters and parts from its
// headings (or from lines such as "Chapter 3"), scenes cut at scene-break lines,
// rules and dividers (and, on request, at empty paragraphs), the formatting of
// every run kept as inline markup, footnotes and comments kept as notes.
//
// No GUI: the whole job may run on a worker thread, reporting its progress.
#pragma once

#include "msDocxBook.h"
#include "msDocxPackage.h"
#include "msDocxParagraphs.h"

#include <cstdint>
#include <functional>
#include <string>

namespace aq {

class TMsProject;
class TPartXml;

// Called with 0..100 as the work goes on, from the thread doing the work.
using TImportProgress = std::function<void(int percent)>;

// The body's paragraphs in order, each handed on as it is read (tables and
// content controls descended into, the tables counted into *tables); throws
// EMsImport "This Word document has no text." without a body.
void ReadBody(TPartXml& xml, const TDocxStyles& styles, const TParagraphSink& each,
              int32_t* tables = nullptr);
// The same, gathered.
TDocParas ReadBodyParagraphs(TPartXml& xml, const TDocxStyles& styles);

// A document part of more than this that holds no text at all is refused rather
// than made into an empty book.
constexpr uint64_t MaxEmptyDocumentBytes = uint64_t(1) << 20;

// Reads the package into the new, empty book and sets its author; throws
// EMsImport with a message for the writer. The document is only read.
void ImportDocx(const TDocxPackage& package, TMsProject& project, const TDocxImportOptions& options,
                TDocxImportStats& stats, const TImportProgress& progress = {});
void ImportDocx(const std::string& documentPath, TMsProject& project, const TDocxImportOptions& options,
                TDocxImportStats& stats, const TImportProgress& progress = {});

// ---- a new book beside the document --------------------------------------------------

// The book's name: the document's file name without its extension, trimmed.
std::string ImportedBookName(const std::string& documentPath);
// Beside the document and named after it: "Novel.aqproj", or "Novel 2.aqproj",
// "Novel 3.aqproj" and so on when something of that name is there.
std::string ImportedBookPath(const std::string& documentPath);

struct TImportedBook {
    std::string Path;
    TDocxImportStats Stats;
    bool HasUnused = false; // some text was put into Unused Material
};

// Imports the document into a new book titled `title`, with the given font and
// size, written at bookPath whole or not at all.
TImportedBook ImportDocxAsBook(const std::string& documentPath, const std::string& bookPath,
                               const std::string& title, const TDocxImportOptions& options,
                               const std::string& fontName, int32_t fontSize,
                               const TImportProgress& progress = {});

// What the writer is told after a successful import.
std::string ImportReport(const std::string& documentPath, const TImportedBook& book);

} // namespace aq
