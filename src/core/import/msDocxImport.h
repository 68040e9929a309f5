// A Word (.docx) document made into a new book: chapters and parts from its
// headings (or from lines such as "Chapter 3"), scenes cut at scene-break lines,
// rules and dividers (and, on request, at empty paragraphs), the formatting of
// every run kept as inline markup.
//
// No GUI: the whole job may run on a worker thread, reporting its progress.
#pragma once

#include "msDocxPackage.h"
#include "msDocxParagraphs.h"

#include <cstdint>
#include <functional>
#include <string>

class TMsProject;
class TPartXml;

struct TDocxImportOptions {
    // False: an empty paragraph is an empty line of its scene ("Keep them as empty
    // lines"). True: it ends the scene ("Start a new scene at each one").
    bool EmptyLinesEndScenes = false;
};

struct TDocxImportStats {
    int32_t Chapters = 0;
    int32_t Scenes = 0;     // inside chapters; Unused Material's are not counted
    int32_t Paragraphs = 0; // text paragraphs and sub-headings stored
    int32_t Parts = 0;
    std::string FoundFrom; // how the chapters were found
    int32_t Tangled = 0;   // paragraphs stored plain because their formatting could not be written
    std::string Title;     // from the document's core properties, trimmed
    std::string Author;
};

// Called with 0..100 as the work goes on, from the thread doing the work.
using TImportProgress = std::function<void(int percent)>;

// A chapter title: trimmed and lower-cased, at most 60 bytes, beginning
// "chapter ", "prologue:" or "epilogue:", or exactly "prologue" or "epilogue".
bool IsChapterTitle(const std::string& text);
// A part title: at most 60 bytes, "part " and then a number, a number word or a
// Roman numeral ("Part Two: The Return"; not "Part of the plan").
bool IsPartTitle(const std::string& text);

// Heading levels of paragraph styles, from word/styles.xml.
TStyleMap ReadStyleMap(TPartXml& xml);
// The body's paragraphs in order (tables and content controls descended into);
// throws EMsImport "This Word document has no text." without a body.
TDocParas ReadBodyParagraphs(TPartXml& xml, const TStyleMap& styles);
// Fills the empty book from the paragraphs.
void BuildBook(const TDocParas& paras, TMsProject& project, const TDocxImportOptions& options,
               TDocxImportStats& stats);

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
