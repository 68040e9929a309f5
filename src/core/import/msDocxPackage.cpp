/*
 * Opens a Word package as a zip archive, from a file or from bytes in memory, refusing anything
 * over MaxDocxFileBytes, and hands out its parts as byte streams. A zip entry over its limit is
 * rethrown as EMsImport naming the part, and any other zip error becomes EDocxDamaged with the
 * reason, so callers can show these messages to the writer. A TPart owns its zip entry and keeps
 * the part's name for those messages, both when it is opened and while it is read.
 */
#include "msDocxPackage.h"

#include "model/msSafeFile.h"
#include "model/msText.h"
#include "model/msZip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace aq {

EDocxDamaged DamagedDocument(const std::string& why) {
    return EDocxDamaged("This file can't be read as a Word document (" + why + ")");
}

std::string Mebibytes(uint64_t bytes) {
    // Rounds down. 1.5 GiB gives "1 GiB", 3.5 MiB gives "3 MiB", and anything under 1 MiB gives "0
    // MiB".
    return bytes >= (uint64_t(1) << 30) ? std::to_string(bytes >> 30) + " GiB"
                                        : std::to_string(bytes >> 20) + " MiB";
}

EMsImport PartTooLarge(const std::string& name, uint64_t limit) {
    return EMsImport("This Word document is too large to import: its part " + Quoted(name) +
                     " unpacks to more than " + Mebibytes(limit) + ".");
}

TDocxPackage TDocxPackage::OpenFile(const std::string& path) {
    // Opened without blocking and checked through the descriptor, so that a FIFO
    // cannot hang the reader and the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // errno is saved before anything else can change it.
        const int err = errno;
        throw EMsImport(FileErrorText("Could not open " + Quoted(path), err));
    }
    struct stat st {};
    // Directories, FIFOs and devices are refused. On each failure path the descriptor is closed
    // before throwing, because nothing else owns it yet.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw DamagedDocument("it is not a regular file");
    }
    // The size is checked before any zip structure is read.
    if (static_cast<uint64_t>(st.st_size) > MaxDocxFileBytes) {
        ::close(fd);
        throw EMsImport("This file is too large to be a Word document: it is over " +
                        Mebibytes(MaxDocxFileBytes) + ".");
    }
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        // errno is saved before close, which could change it.
        const int err = errno;
        ::close(fd);
        throw EMsImport(FileErrorText("Could not open " + Quoted(path), err));
    }
    TDocxPackage package;
    try {
        package.Archive = TZipReader::OpenFile(file, static_cast<uint64_t>(st.st_size));
    } catch (const EZip& e) {
        throw DamagedDocument(e.what());
    }
    return package;
}

TDocxPackage TDocxPackage::OpenBytes(std::string bytes) {
    if (bytes.size() > MaxDocxFileBytes)
        throw EMsImport("This file is too large to be a Word document: it is over " +
                        Mebibytes(MaxDocxFileBytes) + ".");
    TDocxPackage package;
    try {
        package.Archive = TZipReader::OpenBytes(std::move(bytes));
    } catch (const EZip& e) {
        throw DamagedDocument(e.what());
    }
    return package;
}

TDocxPackage::TDocxPackage(TDocxPackage&&) noexcept = default;
TDocxPackage& TDocxPackage::operator=(TDocxPackage&&) noexcept = default;
TDocxPackage::~TDocxPackage() = default;

bool TDocxPackage::Has(const std::string& name) const {
    // Find gives a negative index for a name that is not in the archive.
    return Archive->Find(name) >= 0;
}

TDocxPackage::TPart TDocxPackage::Open(const std::string& name, uint64_t limit) const {
    const int64_t index = Archive->Find(name);
    if (index < 0) throw DamagedDocument("it has no part " + Quoted(name));
    try {
        return TPart(Archive->Open(static_cast<uint64_t>(index), limit), name);
    } catch (const EZipEntryTooLarge& e) {
        throw PartTooLarge(name, e.Limit);
    } catch (const EZip& e) {
        throw DamagedDocument(name + ": " + e.what());
    }
}

std::string TDocxPackage::ReadAll(const std::string& name, uint64_t limit) const {
    TPart part = Open(name, limit);
    std::string bytes;
    // The claimed size is 0 when unknown, so nothing is reserved in that case. The entry's limit
    // still applies to each Read, and the loop stops at the first read that returns 0 bytes.
    bytes.reserve(static_cast<size_t>(part.ClaimedSize()));
    char buffer[1 << 16];
    while (const size_t n = part.Read(buffer, sizeof buffer))
        bytes.append(buffer, n);
    return bytes;
}

TDocxPackage::TPart::TPart(TZipEntry entry, std::string name)
    : Entry(std::make_unique<TZipEntry>(std::move(entry))), PartName(std::move(name)) {}

TDocxPackage::TPart::TPart(TPart&& other) noexcept = default;
TDocxPackage::TPart::~TPart() = default;

uint64_t TDocxPackage::TPart::BytesRead() const {
    return Entry->BytesRead();
}

uint64_t TDocxPackage::TPart::ClaimedSize() const {
    return Entry->ClaimedSize().value_or(0);
}

// Errors are translated as in Open, because a limit or damage can also surface partway through
// reading.
size_t TDocxPackage::TPart::Read(char* buffer, size_t capacity) {
    try {
        return Entry->Read(buffer, capacity);
    } catch (const EZipEntryTooLarge& e) {
        throw PartTooLarge(PartName, e.Limit);
    } catch (const EZip& e) {
        throw DamagedDocument(PartName + ": " + e.what());
    }
}

} // namespace aq
