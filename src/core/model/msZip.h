// The one layer over libzip: every zip archive the program writes (snapshots,
// Word documents) or reads (the check of a snapshot, a Word document to
// import) goes through here, and so do the rules that make reading safe.
//
//   TZipSource   a libzip source served by a C++ object (a file stream, a
//                book file), whose exceptions never cross libzip
//   TZipReader   an archive opened for reading, its entries found by exact name
//   TZipEntry    one entry being inflated: the bytes are counted against a
//                limit as they arrive, never taken from the archive's own
//                (forgeable) headers, and the CRC is checked at the end
//   TZipWriter   an archive being written, into a file or into memory
//
// Failures are EZip with libzip's own words; each caller puts them into its
// own sentence for the writer.
#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace aq {

class EZip : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// An entry inflates, or says it will inflate, to more than its limit.
class EZipEntryTooLarge : public EZip {
public:
    explicit EZipEntryTooLarge(uint64_t limit) : EZip("the entry is too large"), Limit(limit) {}
    uint64_t Limit;
};
// The progress callback of a TZipWriter asked to stop.
class EZipCancelled : public EZip {
public:
    EZipCancelled() : EZip("cancelled") {}
};

// libzip's words for one of its error codes.
std::string ZipErrorText(int code);

// A libzip source served by a C++ object. Exceptions never cross libzip: the
// first one is kept in the owner's sink and rethrown once libzip gives up, so
// the writer hears the file routine's own message.
class TZipSource {
public:
    explicit TZipSource(std::exception_ptr* sink);
    virtual ~TZipSource();
    TZipSource(const TZipSource&) = delete;
    TZipSource& operator=(const TZipSource&) = delete;

    // A new libzip source calling this object; the object must outlive it.
    // Throws EZip when libzip cannot make one.
    zip_source_t* Create();

protected:
    virtual zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) = 0;

    zip_int64_t Unsupported();
    // The seek libzip asks for within [0, size]; position moves there.
    zip_int64_t Seek(int64_t& position, int64_t size, void* data, zip_uint64_t len);
    // Answers ZIP_SOURCE_STAT with the size, and the time when withTime.
    zip_int64_t Stat(void* data, zip_uint64_t len, zip_uint64_t size, time_t mtime, bool withTime);

    zip_error_t Error;

private:
    static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd);
    std::exception_ptr* Sink;
};

// One entry being inflated, read in chunks.
class TZipEntry {
public:
    TZipEntry(const TZipEntry&) = delete;
    TZipEntry& operator=(const TZipEntry&) = delete;
    TZipEntry(TZipEntry&& other) noexcept;
    ~TZipEntry();

    // Up to capacity bytes into buffer; 0 at the end of the entry, once its
    // CRC has been checked. Never asks libzip for more than one byte past the
    // limit, so a bomb stops after inflating no more than the limit. Throws
    // EZipEntryTooLarge past the limit, EZip when the entry is damaged.
    size_t Read(char* buffer, size_t capacity);
    // Reads the rest of the entry, keeping nothing; the bytes read in all.
    uint64_t ReadToEnd();
    uint64_t BytesRead() const { return Done; }
    // The inflated size the archive claims, when it claims one: a guide for
    // progress and a check of the archive's own consistency, never a limit.
    const std::optional<uint64_t>& ClaimedSize() const { return Claimed; }

private:
    friend class TZipReader;
    TZipEntry(zip_file_t* file, uint64_t limit, std::optional<uint64_t> claimed)
        : File(file), Limit(limit), Claimed(claimed) {}
    zip_file_t* File;
    uint64_t Limit;
    std::optional<uint64_t> Claimed;
    uint64_t Done = 0;
};

// An archive opened for reading. Entry names are compared as raw bytes, case
// kept, nothing of a directory part ignored.
class TZipReader {
public:
    // Over a source it takes (freed when the archive cannot be opened);
    // checkConsistency also compares the local headers with the directory.
    static std::unique_ptr<TZipReader> Open(zip_source_t* source, bool checkConsistency = false);
    // The first length bytes of an open file, which it takes and closes.
    static std::unique_ptr<TZipReader> OpenFile(FILE* file, uint64_t length);
    // An archive held in memory.
    static std::unique_ptr<TZipReader> OpenBytes(std::string bytes, bool checkConsistency = false);

    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;
    ~TZipReader();

    int64_t Count() const;
    // The entry's index, or -1 when there is none of that name.
    int64_t Find(const std::string& name) const;
    std::string Name(uint64_t index) const;
    // What the directory says of an entry, without inflating it: enough to
    // tell whether two archives hold the same file.
    struct TEntryInfo {
        uint64_t Size = 0; // inflated, as claimed
        uint32_t Crc = 0;
    };
    TEntryInfo Info(uint64_t index) const;
    // Opens an entry to inflate no more than limit bytes; a claim above the
    // limit is believed at once (EZipEntryTooLarge), one below it is not trusted.
    TZipEntry Open(uint64_t index, uint64_t limit = UINT64_MAX) const;

private:
    TZipReader() = default;
    void Start(zip_source_t* source, bool checkConsistency);
    zip_t* Zip = nullptr;
    std::string Bytes; // the archive itself, when it was given in memory
};

// An archive being written; discarded unless Close succeeds.
class TZipWriter {
public:
    // Into a target source it takes (a file written through TZipSource).
    explicit TZipWriter(zip_source_t* target);
    // Into memory: the archive's bytes come from Bytes() after Close.
    TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;
    ~TZipWriter();

    // Told the fraction done (0..1) while Close compresses; returning false
    // stops the work, and Close throws EZipCancelled.
    void OnProgress(std::function<bool(double fraction)> progress);

    // Adds an entry from a source it takes (freed when it cannot be added).
    // The name is flagged UTF-8; one that is not valid UTF-8 is kept as its bytes.
    uint64_t Add(const std::string& name, zip_source_t* source);
    // The same from bytes that must outlive Close.
    uint64_t AddBorrowed(const std::string& name, const std::string& bytes);
    // Deflated at the level (1 fastest .. 9 smallest), or stored.
    void Compress(uint64_t index, bool deflate, int level);
    // The DOS time of the entry; with exact, also the extended timestamp, the
    // time to the second in UTC, which restores a file's time exactly (the DOS
    // time holds local time in two-second steps).
    void SetTime(uint64_t index, time_t mtime, bool exact = false);

    void Close();
    // The archive written into memory.
    std::string Bytes() const;

private:
    void Start(zip_source_t* target);
    zip_t* Archive = nullptr;
    zip_source_t* Buffer = nullptr; // the memory target, kept past Close
    std::function<bool(double)> Progress;
    bool Cancelled = false;
};

} // namespace aq
