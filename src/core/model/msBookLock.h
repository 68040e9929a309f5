// The book's lock: one process at a time changes a book, and nobody reads it
// while a save is replacing several of its files.
//
// It lives in the book itself, so that every process on the machine sees it
// whatever its environment (a window, aqtool from cron, over ssh or as another
// user): the file ".aqlock" at the book's root, created the first time the book
// is opened and never deleted. Open-file-description locks on it (msPlatform's
// LockByte) do the locking, and the kernel lets them go when a process dies:
//   byte 0  held exclusively by the process that has the book for changes (the
//           window while the book is open, aqtool replace and tidy while they run);
//   byte 1  held shared by readers while they read the book's files, and
//           exclusively by the process with byte 0 while it saves.
// The process with byte 0 writes one line into the file saying who it is
// (FormatLockLine), so that a refusal can name it, and empties the file when
// it lets the book go.
//
// Inside one process the lock is taken once and handed on as a TBookLock
// token (copies share it): a second open of ".aqlock" in the same process
// would conflict with the first. Sections taken through the token keep jobs
// of the same process apart too: Reading() waits while a Saving() of the
// token is under way, and the other way round.
//
// A multi-file save cut short (msBookJournal) is finished by whoever takes
// byte 0 next, before anything else; a reader that finds a journal takes byte 0
// itself if it can (the writer died) and finishes it, or else waits.
#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace aq {

extern const char* const LockFileName;      // ".aqlock"
extern const char* const ProgramAlderquill; // "Alderquill", the window
extern const char* const ProgramAqtool;     // "aqtool"

// Who has a book for changes, as the line in ".aqlock" says. The line is five
// fields separated by tabs and ended by LF:
//   program  host name  process id  user name  since
// "since" being the UTC time the book was taken, ISO 8601 to the second
// ("2026-03-02T14:05:09Z"). The file is empty while nobody has the book.
struct TLockHolder {
    std::string Program;
    std::string Host;
    long Pid = 0;
    std::string User;
    std::chrono::sys_seconds Since{};
};

// This process, now, as the given program.
TLockHolder ThisProcessAs(const std::string& program);
// The line for a holder. Tabs and control characters in a field become spaces.
std::string FormatLockLine(const TLockHolder& holder);
// Reads the first line of a lock file's text; false (holder empty) for an
// empty file or a line not of that form.
bool ParseLockLine(const std::string& text, TLockHolder& holder);
// "2026-03-02T14:05:09Z".
std::string IsoUtc(std::chrono::sys_seconds time);

// The book is had for changes by another process (or another token of this
// one). The message names the holder from its line: "The book is open in
// Alderquill. ...", "The book is being changed by aqtool. ...".
class EBookLocked : public std::runtime_error {
public:
    explicit EBookLocked(const TLockHolder& holder); // Program empty: the line could not be read
    const TLockHolder& Holder() const { return Who; }

private:
    TLockHolder Who;
};

// The book's ".aqlock" names another machine: the book is open there (or was,
// when that machine stopped without closing it). A synced folder carries the
// line but not the locks, which only this machine's processes see. The
// message is "This book is open on <host> (since <local time>)."
class EBookOpenElsewhere : public std::runtime_error {
public:
    explicit EBookOpenElsewhere(const TLockHolder& holder);
    const TLockHolder& Holder() const { return Who; }

private:
    TLockHolder Who;
};

class TBookLock {
public:
    TBookLock(); // holds nothing

    // Byte 0, for as long as a copy of the token lives; finishes a save cut
    // short first. Throws EBookLocked when another has the book, EFileError
    // when the lock file cannot be used (a link, say). A folder without
    // project.xml is no book: the token then locks nothing and loading the
    // book reports what is wrong. Where the folder cannot hold a lock file (a
    // read-only disk) or its file system has no locks, the token locks nothing
    // either: nobody can change the book there through this machine's locks.
    //
    // A line left in ".aqlock" by another host is EBookOpenElsewhere, unless
    // takeOver: then the book is taken over from it. A line of this host whose
    // process is gone is stale and taken over as a matter of course.
    static TBookLock ForChanges(const std::string& bookFolder, const std::string& program,
                                bool takeOver = false);
    // For readers: takes nothing until Reading(). program (the application's
    // name when empty) is what the line says while a save cut short is finished.
    static TBookLock ForReading(const std::string& bookFolder, const std::string& program = {});

    bool Holds(const std::string& bookFolder) const; // any token of that folder
    bool MayChange() const;                          // taken for changes
    void Release();                                  // this token; the lock goes with its last copy

    // A section of work with the book's files, ended by its destructor.
    class TSection {
    public:
        TSection() = default;
        TSection(TSection&& other) noexcept;
        TSection& operator=(TSection&& other) noexcept;
        TSection(const TSection&) = delete;
        TSection& operator=(const TSection&) = delete;
        ~TSection();

    private:
        friend class TBookLock;
        struct TState;
        std::shared_ptr<TState> State;
        bool Saving = false;
    };
    // The book's files may be read: no save replaces any of them meanwhile.
    // Waits for a save under way (for the wait limit at most, then throws
    // EFileError). A token that holds nothing gives an empty section.
    [[nodiscard]] TSection Reading() const;
    // A save may replace files: readers wait meanwhile. Only for a token taken
    // for changes; waits for readers to finish (for the wait limit at most).
    [[nodiscard]] TSection Saving() const;

    // How long Reading() and Saving() wait for others before they give up
    // (a minute). For tests.
    static void SetWaitLimit(std::chrono::milliseconds limit);

private:
    using TState = TSection::TState;
    explicit TBookLock(std::shared_ptr<TState> state) : State(std::move(state)) {}
    std::shared_ptr<TState> State;
};

} // namespace aq
