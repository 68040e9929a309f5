// A Word document's package: a zip archive whose parts are read by their exact
// names and inflated in memory, a chunk at a time, never extracted to disk.
//
// The documents come from other people, so every size is a limit checked while
// reading: the file itself, and the bytes each part inflates to, counted as they
// arrive rather than taken from the archive's own (forgeable) headers.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace aq {

// Why a Word document cannot be imported, with a message for the writer.
class EMsImport : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document is damaged or is no Word document at all. The message is the
// whole sentence the writer sees ("This file can't be read as a Word document (...)").
class EDocxDamaged : public EMsImport {
public:
    using EMsImport::EMsImport;
};

// "This file can't be read as a Word document (" + why + ")".
EDocxDamaged DamagedDocument(const std::string& why);

constexpr uint64_t MaxDocxFileBytes = uint64_t(1) << 30;       // the .docx file
constexpr uint64_t MaxDocumentPartBytes = uint64_t(256) << 20; // word/document.xml, inflated
constexpr uint64_t MaxOtherPartBytes = uint64_t(16) << 20;     // any other part, inflated

class TZipEntry;
class TZipReader;

class TDocxPackage {
public:
    // Opens the file at path; refuses anything but a regular file of at most MaxDocxFileBytes.
    static TDocxPackage OpenFile(const std::string& path);
    // The package held in memory (tests and fuzzing).
    static TDocxPackage OpenBytes(std::string bytes);

    TDocxPackage(TDocxPackage&&) noexcept;
    TDocxPackage& operator=(TDocxPackage&&) noexcept;
    ~TDocxPackage();

    // Whether an entry of exactly this name (bytes compared, case kept) exists.
    bool Has(const std::string& name) const;

    // One part being inflated. Read hands out the next chunk and counts it against
    // the part's limit; the whole part is checked against its CRC at its end.
    class TPart {
    public:
        TPart(const TPart&) = delete;
        TPart& operator=(const TPart&) = delete;
        TPart(TPart&& other) noexcept;
        ~TPart();

        // Up to capacity bytes into buffer; 0 at the end of the part.
        size_t Read(char* buffer, size_t capacity);
        const std::string& Name() const { return PartName; }
        uint64_t BytesRead() const;
        // The inflated size the archive claims (0 when it claims none); only a guide for progress.
        uint64_t ClaimedSize() const;

    private:
        friend class TDocxPackage;
        TPart(TZipEntry entry, std::string name);
        std::unique_ptr<TZipEntry> Entry;
        std::string PartName;
    };

    // Opens the named part with its inflated-size limit; throws EDocxDamaged when the
    // entry is missing or cannot be opened, EMsImport when it claims to be too big.
    TPart Open(const std::string& name, uint64_t limit) const;
    // The whole part in memory, read through the same limit.
    std::string ReadAll(const std::string& name, uint64_t limit) const;

private:
    TDocxPackage() = default;
    std::unique_ptr<TZipReader> Archive;
};

// The refusal of a part that inflates to more than its limit.
EMsImport PartTooLarge(const std::string& name, uint64_t limit);

// A size for a message in whole MiB (or GiB from 1 GiB up), rounded down: "256 MiB".
std::string Mebibytes(uint64_t bytes);

} // namespace aq
