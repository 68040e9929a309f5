// A new book built from a Word document's paragraphs: which paragraphs start
// parts and chapters, how the text between them is cut into scenes, where notes
// and comments go, and how much one import may make.
//
// Where the chapters are depends on every paragraph of the document, so the
// paragraphs are kept until all are read: compactly (TParagraphStore), in one
// buffer of the texts building needs, with runs of empty paragraphs counted
// rather than kept one by one.
#pragma once

#include "msDocxParagraphs.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace aq {

class TMsProject;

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
    // What the book holds differently, or not at all.
    int32_t Footnotes = 0; // put into the notes of the items they were anchored in
    int32_t Comments = 0;  // likewise
    int32_t Endnotes = 0;  // left out
    int32_t Pictures = 0;  // left out
    int32_t TextBoxes = 0; // left out, with their text
    int32_t Tables = 0;    // their cells' paragraphs read one after another
    // Chapter titles cut to the title limit (as stored); the whole heading is the
    // first line of the chapter's notes.
    std::vector<std::string> ShortenedTitles;
};

// A chapter title: trimmed and lower-cased, at most 60 bytes, beginning
// "chapter ", "prologue:" or "epilogue:", or exactly "prologue" or "epilogue".
bool IsChapterTitle(const std::string& text);
// A part title: at most 60 bytes, "part " and then a number, a number word or a
// Roman numeral ("Part Two: The Return"; not "Part of the plan").
bool IsPartTitle(const std::string& text);

// What one import may make: parts, chapters and scenes together, and bytes of
// text and notes, as a multiple of the text (and notes) the document holds,
// with room for the marks every scene gains.
constexpr int32_t MaxImportItems = 20000;
constexpr uint64_t BookBytesPerTextByte = 4;
constexpr uint64_t BookBytesAllowance = uint64_t(1) << 20;

// One paragraph as building uses it; its texts lie in the store.
struct TStoredPara {
    int32_t Level = 0;
    bool Centred = false, Rule = false, Tangled = false, BoldTangled = false, Divider = false;
    bool HasText = false;      // its plain text is not empty
    bool PartTitle = false;    // IsPartTitle of its plain text
    bool ChapterTitle = false; // IsChapterTitle of its plain text
    bool BreakLine = false;    // its plain text is a scene-break line
    // Each kept only where building may use it: the plain text of headings and
    // titles, the markup of text and headings, the bold form of headings.
    std::string_view Plain, Markup, BoldMarkup;
    std::string_view Notes; // note lines anchored in the paragraph
    uint32_t Repeat = 1;    // empty paragraphs alike in a row, kept as one
};

class TParagraphStore {
public:
    // Keeps what building needs of the paragraph, with the note lines anchored in it.
    void Add(const TDocPara& para, const std::string& notes = {});
    void ForEach(const std::function<void(const TStoredPara&)>& each) const;

    // Whether heading level k (1..9) holds some text that is not a part title.
    bool LevelUsed(int level) const { return Used[size_t(level)]; }
    bool AnyChapterTitle() const { return ChapterTitles; }
    // Whether any paragraph has text or anchors a note: a book would hold something.
    bool HoldsText() const { return AnyText; }
    // Bytes of plain text and notes in the document.
    uint64_t TextBytes() const { return Text; }

private:
    struct TRecord {
        uint64_t Offset = 0; // where its texts begin in Bytes: plain, markup, bold, notes
        uint32_t PlainLength = 0, MarkupLength = 0, BoldLength = 0, NotesLength = 0;
        uint32_t Repeat = 1;
        uint16_t Flags = 0;
        uint8_t Level = 0;
    };
    std::vector<TRecord> Records;
    std::string Bytes;
    std::array<bool, 10> Used{};
    bool ChapterTitles = false, AnyText = false;
    uint64_t Text = 0;
};

// Fills the empty book from the paragraphs. Throws EMsImport, before the book
// is written anywhere, when it would hold more than MaxImportItems items or more
// text than the document's allows.
void BuildBook(const TParagraphStore& paras, TMsProject& project, const TDocxImportOptions& options,
               TDocxImportStats& stats);
void BuildBook(const TDocParas& paras, TMsProject& project, const TDocxImportOptions& options,
               TDocxImportStats& stats);

} // namespace aq
