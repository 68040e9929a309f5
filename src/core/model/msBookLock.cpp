#include "msBookLock.h"

#include "msBookJournal.h"
#include "msPaths.h"
#include "msSafeFile.h"
#include "msText.h"
#include "platform/msPlatform.h"

#include <QCoreApplication>
#include <QDateTime>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <shared_mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace aq {

using namespace std::chrono;

const char* const LockFileName = ".aqlock";
const char* const ProgramAlderquill = "Alderquill";
const char* const ProgramAqtool = "aqtool";

namespace {

constexpr long ChangesByte = 0;
constexpr long ReadersByte = 1;

std::atomic<long long> WaitLimitMs{60 * 1000};

// ---- the line -------------------------------------------------------------------

std::string Field(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "?";
    return name;
}

std::string UserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    return std::to_string(::getuid());
}

bool ParseIsoUtc(const std::string& text, sys_seconds& time) {
    // yyyy-mm-ddThh:mm:ssZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return false;
    int y, mo, d, h, mi, s;
    if (!ReadDigits(text, 0, 4, y) || !ReadDigits(text, 5, 2, mo) || !ReadDigits(text, 8, 2, d) ||
        !ReadDigits(text, 11, 2, h) || !ReadDigits(text, 14, 2, mi) || !ReadDigits(text, 17, 2, s))
        return false;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok() || h > 23 || mi > 59 || s > 59) return false;
    time = sys_days(date) + hours(h) + minutes(mi) + seconds(s);
    return true;
}

// ---- the lock file ------------------------------------------------------------------

bool IsBook(const std::string& folder) {
    return FileExists(folder + "/project.xml");
}

// A file system that keeps no locks, where the token then locks nothing.
bool NoLocksHere(int err) {
    return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS;
}

// The writer's own folder refuses it a lock file: nobody changes the book from here.
bool NotWritableHere(int err) {
    return err == EACCES || err == EROFS || err == EPERM;
}

int OpenLockFile(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ELOOP) throw EFileError("Unable to open file " + Quoted(path) + ": it is a link");
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFileError("Unable to open file " + Quoted(path) + ": it is not a regular file");
    }
    return fd;
}

std::string ReadLine(int fd) {
    char text[1024];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// Who holds byte 0, from its line. The holder may have taken the lock a moment
// ago and not yet written its line: a short wait for it.
TLockHolder HolderOf(int fd) {
    TLockHolder holder;
    for (int attempt = 0; attempt < 20 && !ParseLockLine(ReadLine(fd), holder); ++attempt)
        std::this_thread::sleep_for(milliseconds(10));
    return holder;
}

// The line is for refusals only: a line that cannot be written (a full disk)
// makes a refusal less precise, and fails nothing.
void WriteLine(int fd, const std::string& line) {
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, line.data(), line.size(), 0);
}

void ClearLine(int fd) {
    (void)!::ftruncate(fd, 0);
}

enum TTake { tkTaken, tkTimedOut, tkNoLocks };

// Takes the lock on one byte, trying again until the deadline.
TTake TakeByte(int fd, long byte, TByteLock kind, steady_clock::time_point deadline) {
    auto pause = milliseconds(1);
    for (;;) {
        if (LockByte(fd, byte, kind) == 0) return tkTaken;
        const int err = errno;
        if (NoLocksHere(err)) return tkNoLocks;
        if (err != EAGAIN) throw EFileError(FileErrorText("Could not lock the book's file", err));
        const auto now = steady_clock::now();
        if (now >= deadline) return tkTimedOut;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, milliseconds(50));
    }
}

steady_clock::time_point Deadline() {
    return steady_clock::now() + milliseconds(WaitLimitMs.load());
}

const char* const ReadTooLong =
    "The book has been read by another program for over a minute, so it could not be "
    "saved just now; nothing in it was changed. Try again in a moment.";

std::string ProgramWords(const TLockHolder& holder) {
    return holder.Program.empty() ? "another program" : holder.Program;
}

} // namespace

// ---- the line ---------------------------------------------------------------------------

std::string IsoUtc(sys_seconds time) {
    const time_t t = system_clock::to_time_t(time);
    struct tm utc {};
    ::gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

TLockHolder ThisProcessAs(const std::string& program) {
    return {program, HostName(), static_cast<long>(::getpid()), UserName(),
            floor<seconds>(system_clock::now())};
}

std::string FormatLockLine(const TLockHolder& holder) {
    return Field(holder.Program) + "\t" + Field(holder.Host) + "\t" + std::to_string(holder.Pid) + "\t" +
           Field(holder.User) + "\t" + IsoUtc(holder.Since) + "\n";
}

bool ParseLockLine(const std::string& text, TLockHolder& holder) {
    holder = {};
    const size_t end = text.find('\n');
    if (end == std::string::npos) return false; // not written whole yet
    const std::vector<std::string> fields = SplitAt(text.substr(0, end), '\t');
    TLockHolder read;
    if (fields.size() != 5 || fields[0].empty()) return false;
    const std::string& pid = fields[2];
    const auto [stop, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), read.Pid);
    if (ec != std::errc() || stop != pid.data() + pid.size() || read.Pid <= 0) return false;
    if (!ParseIsoUtc(fields[4], read.Since)) return false;
    read.Program = fields[0];
    read.Host = fields[1];
    read.User = fields[3];
    holder = std::move(read);
    return true;
}

EBookLocked::EBookLocked(const TLockHolder& holder)
    : std::runtime_error(holder.Program == ProgramAlderquill
                             ? "The book is open in Alderquill. Close it there first, so that neither "
                               "overwrites the other's changes."
                             : "The book is being changed by " + ProgramWords(holder) +
                                   ". Try again when it has finished."),
      Who(holder) {}

EBookOpenElsewhere::EBookOpenElsewhere(const TLockHolder& holder)
    : std::runtime_error("This book is open on " + holder.Host + " (since " +
                         QDateTime::fromSecsSinceEpoch(holder.Since.time_since_epoch().count())
                             .toString("yyyy-MM-dd hh:mm")
                             .toStdString() +
                         ")."),
      Who(holder) {}

// ---- the token ------------------------------------------------------------------------

struct TBookLock::TSection::TState {
    std::string Folder;    // as given, without a trailing separator
    std::string Canonical; // for Holds
    std::string Program;
    int Fd = -1;          // ".aqlock"; -1 when the token locks nothing
    bool Writer = false;  // taken for changes
    bool Changes = false; // byte 0 is held
    std::shared_timed_mutex Sections;
    std::mutex ReadersMutex;
    int Readers = 0; // Reading() sections of a reading token under way: byte 1 is held while any is

    ~TState() {
        if (Fd < 0) return;
        if (Changes) ClearLine(Fd);
        ::close(Fd); // lets every lock of this open go
    }

    // Shared hold of byte 1 for a reader, finishing a save cut short first
    // when nobody else with byte 0 can.
    void TakeReadersByte();
};

void TBookLock::TSection::TState::TakeReadersByte() {
    const auto deadline = Deadline();
    for (;;) {
        const TTake took = TakeByte(Fd, ReadersByte, blShared, deadline);
        if (took == tkNoLocks) return;
        if (took == tkTimedOut)
            throw EFileError("The book could not be read: a save of it by " + ProgramWords(HolderOf(Fd)) +
                             " has not finished. Try again in a moment.");
        if (!JournalExists(Folder)) return;
        // A save was cut short, or its writer is about to finish it. With
        // byte 0 free its writer is gone, and the save is finished here.
        if (LockByte(Fd, ChangesByte, blExclusive) == 0) {
            WriteLine(Fd, FormatLockLine(ThisProcessAs(Program)));
            try {
                // Other readers let go of byte 1 when they find they cannot finish it.
                if (TakeByte(Fd, ReadersByte, blExclusive, deadline) == tkTimedOut)
                    throw EFileError("The book could not be read: other programs kept reading it.");
                FinishJournal(Folder);
            } catch (...) {
                ClearLine(Fd);
                LockByte(Fd, ChangesByte, blUnlock);
                LockByte(Fd, ReadersByte, blUnlock);
                throw;
            }
            LockByte(Fd, ReadersByte, blShared); // back to shared: never waits
            ClearLine(Fd);
            LockByte(Fd, ChangesByte, blUnlock);
            return;
        }
        LockByte(Fd, ReadersByte, blUnlock);
        if (steady_clock::now() >= deadline)
            throw EFileError("The book could not be read: a save of it by " + ProgramWords(HolderOf(Fd)) +
                             " has not finished. Try again in a moment.");
        std::this_thread::sleep_for(milliseconds(5));
    }
}

TBookLock::TBookLock() = default;

TBookLock TBookLock::ForChanges(const std::string& bookFolder, const std::string& program, bool takeOver) {
    auto state = std::make_shared<TState>();
    state->Folder = ExcludeTrailingSeparator(bookFolder);
    state->Canonical = CanonicalPath(state->Folder);
    state->Program = program;
    state->Writer = true;
    if (!IsBook(state->Folder)) return TBookLock(state);
    const std::string path = state->Folder + "/" + LockFileName;
    const int fd = OpenLockFile(path, O_RDWR | O_CREAT);
    if (fd < 0) {
        const int err = errno;
        if (NotWritableHere(err)) return TBookLock(state);
        throw EFileError(FileErrorText("Unable to open file " + Quoted(path), err));
    }
    state->Fd = fd;
    if (LockByte(fd, ChangesByte, blExclusive) != 0) {
        const int err = errno;
        if (NoLocksHere(err)) {
            ::close(fd);
            state->Fd = -1;
            return TBookLock(state);
        }
        if (err != EAGAIN) throw EFileError(FileErrorText("Could not lock " + Quoted(path), err));
        // A holder letting the book go empties its line first and then lets
        // the byte go: with no line to read, the byte may be free by now.
        const TLockHolder holder = HolderOf(fd);
        if (!holder.Program.empty() || LockByte(fd, ChangesByte, blExclusive) != 0) throw EBookLocked(holder);
    }
    // Byte 0 was free here, yet a line is left: from this host it is a
    // process that died; from another, a window open there on the synced book.
    TLockHolder left;
    if (!takeOver && ParseLockLine(ReadLine(fd), left) && left.Host != HostName()) {
        ::close(fd);
        state->Fd = -1;
        throw EBookOpenElsewhere(left);
    }
    state->Changes = true;
    WriteLine(fd, FormatLockLine(ThisProcessAs(program)));
    TBookLock lock(state);
    if (JournalExists(state->Folder)) {
        const TSection saving = lock.Saving();
        FinishJournal(state->Folder);
    }
    return lock;
}

TBookLock TBookLock::ForReading(const std::string& bookFolder, const std::string& program) {
    auto state = std::make_shared<TState>();
    state->Folder = ExcludeTrailingSeparator(bookFolder);
    state->Canonical = CanonicalPath(state->Folder);
    state->Program = program.empty() ? QCoreApplication::applicationName().toStdString() : program;
    if (state->Program.empty()) state->Program = ProgramAlderquill;
    if (!IsBook(state->Folder)) return TBookLock(state);
    const std::string path = state->Folder + "/" + LockFileName;
    int fd = OpenLockFile(path, O_RDWR | O_CREAT);
    // Someone else's book, or one on a read-only disk: read-only opens take
    // shared locks too. Without a lock file there, nobody has taken it to
    // change it.
    if (fd < 0 && NotWritableHere(errno)) fd = OpenLockFile(path, O_RDONLY);
    if (fd < 0 && errno != ENOENT && !NotWritableHere(errno)) {
        const int err = errno;
        throw EFileError(FileErrorText("Unable to open file " + Quoted(path), err));
    }
    state->Fd = fd;
    return TBookLock(state);
}

bool TBookLock::Holds(const std::string& bookFolder) const {
    if (!State) return false;
    const std::string folder = ExcludeTrailingSeparator(bookFolder);
    const std::string canonical = CanonicalPath(folder);
    return canonical.empty() ? folder == State->Folder : canonical == State->Canonical;
}

bool TBookLock::MayChange() const {
    return State && State->Writer;
}

void TBookLock::Release() {
    State.reset();
}

void TBookLock::SetWaitLimit(milliseconds limit) {
    WaitLimitMs = limit.count();
}

TBookLock::TSection TBookLock::Reading() const {
    TSection section;
    if (!State) return section;
    if (!State->Sections.try_lock_shared_until(Deadline()))
        throw EFileError("The book could not be read: a save of it has not finished. Try again in a moment.");
    if (!State->Writer && State->Fd >= 0) {
        const std::lock_guard<std::mutex> guard(State->ReadersMutex);
        if (State->Readers == 0) {
            try {
                State->TakeReadersByte();
            } catch (...) {
                State->Sections.unlock_shared();
                throw;
            }
        }
        ++State->Readers;
    }
    section.State = State;
    return section;
}

TBookLock::TSection TBookLock::Saving() const {
    TSection section;
    if (!State) return section;
    if (!State->Writer) throw EFileError("The book was taken only for reading, so it cannot be saved.");
    if (!State->Sections.try_lock_until(Deadline())) throw EFileError(ReadTooLong);
    if (State->Fd >= 0) {
        TTake took;
        try {
            took = TakeByte(State->Fd, ReadersByte, blExclusive, Deadline());
        } catch (...) {
            State->Sections.unlock();
            throw;
        }
        if (took == tkTimedOut) {
            State->Sections.unlock();
            throw EFileError(ReadTooLong);
        }
    }
    section.State = State;
    section.Saving = true;
    return section;
}

TBookLock::TSection::TSection(TSection&& other) noexcept
    : State(std::move(other.State)), Saving(other.Saving) {
    other.State.reset();
}

TBookLock::TSection& TBookLock::TSection::operator=(TSection&& other) noexcept {
    if (this != &other) {
        TSection old(std::move(*this));
        State = std::move(other.State);
        Saving = other.Saving;
        other.State.reset();
    }
    return *this;
}

TBookLock::TSection::~TSection() {
    if (!State) return;
    if (Saving) {
        if (State->Fd >= 0) LockByte(State->Fd, ReadersByte, blUnlock);
        State->Sections.unlock();
        return;
    }
    if (!State->Writer && State->Fd >= 0) {
        const std::lock_guard<std::mutex> guard(State->ReadersMutex);
        if (--State->Readers == 0) LockByte(State->Fd, ReadersByte, blUnlock);
    }
    State->Sections.unlock_shared();
}

} // namespace aq
