// The roll-forward journal of a save that replaces several files of a book.
//
// Such a save first writes every new file whole under its temporary name and
// forces it to disk; then ".aqjournal" at the book's root lists each of those
// prepared files with its target, and is itself forced to disk; only then are
// the files renamed into place, one by one, and the journal removed after the
// last. A save cut short before the journal was whole renamed nothing: the book
// is wholly as it was. A save cut short after it may have renamed some files
// but not all: whoever next takes the book for changes finishes the renames
// from the journal before anything else, and the book is wholly new.
//
// The journal is one UTF-8 text, lines ending in LF, fields separated by tabs:
//   Alderquill save journal 1
//   <size> <crc32> <prepared path> <target path>     one line per file
//   end <number of files> <crc32 of all the lines before this one>
// Sizes are decimal byte counts, CRCs (zlib's CRC-32) eight lower-case hex
// digits, paths relative to the book with "/" between folders. A journal
// without its last line, or whose line count or CRC is wrong, was never whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace aq {

extern const char* const JournalFileName; // ".aqjournal"

struct TJournalEntry {
    std::string Prepared; // relative to the book: the file as written, e.g. "content/<id>.txt.tmp"
    std::string Target;   // relative to the book: where it goes, e.g. "content/<id>.txt"
    uint64_t Size = 0;
    uint32_t Crc = 0;
};

// The CRC-32 that journals record for a file's bytes.
uint32_t JournalCrc(const std::string& bytes);

// The journal's text for these entries. Throws EFileError for a path a journal
// cannot hold (absolute, with "." or "..", with a tab or a line break).
std::string JournalText(const std::vector<TJournalEntry>& entries);
// The entries of a whole journal whose paths all stay inside the book by their
// names (relative, without "." or "..", not naming ".aqlock" or the journal);
// false for anything else, entries then empty.
bool ParseJournal(const std::string& text, std::vector<TJournalEntry>& entries);

std::string JournalPath(const std::string& bookFolder);
bool JournalExists(const std::string& bookFolder);

// Writes the journal (replacing any earlier one). Not forced to disk: the
// caller does that together with the prepared files.
void WriteJournal(const std::string& bookFolder, const std::vector<TJournalEntry>& entries);
// Removes the journal once every rename it lists is done. Not forced to disk:
// a journal that outlives its save finds nothing left to do, since a prepared
// file is renamed only while it still holds the bytes the journal names.
void RemoveJournal(const std::string& bookFolder);

enum TJournalOutcome {
    joNone,      // there was no journal
    joFinished,  // a save cut short was finished: every file it prepared is in place
    joDiscarded, // a journal never made whole, or naming a place outside the book, was removed; nothing
                 // renamed
};

// What the holder of the book's lock for changes does with a journal, while
// readers are held off: finishes every rename of a whole journal whose
// prepared files are still there with the bytes it names, then removes it; a
// journal that is not whole, or that names a path outside the book (through a
// linked folder, too), is removed without renaming anything. Prepared files
// that are not renamed stay where they are; saving sweeps them into the trash
// with the other leftovers. A rename that fails throws (EFileError) and leaves
// the journal for the next attempt.
TJournalOutcome FinishJournal(const std::string& bookFolder);

} // namespace aq
