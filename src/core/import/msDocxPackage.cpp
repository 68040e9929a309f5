#include "msDocxPackage.h"

#include "model/msSafeFile.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct TZipArchive {
    zip_t* Zip = nullptr;
    std::string Bytes; // the package itself, when it was given in memory
    ~TZipArchive() {
        if (Zip) zip_discard(Zip);
    }
};

namespace {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string ZipErrorText(zip_error_t* error) {
    const std::string why = zip_error_strerror(error);
    zip_error_fini(error);
    return why;
}

// Opens the archive over a source that it then owns; the source is freed on failure.
std::unique_ptr<TZipArchive> OpenArchive(std::unique_ptr<TZipArchive> archive, zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    archive->Zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive->Zip) {
        zip_source_free(source);
        throw DamagedDocument(ZipErrorText(&error));
    }
    zip_error_fini(&error);
    return archive;
}

} // namespace

EDocxDamaged DamagedDocument(const std::string& why) {
    return EDocxDamaged("This file can't be read as a Word document (" + why + ")");
}

std::string Mebibytes(uint64_t bytes) {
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
        const int err = errno;
        throw EMsImport(FileErrorText("Could not open " + QuotedPath(path), err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw DamagedDocument("it is not a regular file");
    }
    if (static_cast<uint64_t>(st.st_size) > MaxDocxFileBytes) {
        ::close(fd);
        throw EMsImport("This file is too large to be a Word document: it is over " +
                        Mebibytes(MaxDocxFileBytes) + ".");
    }
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int err = errno;
        ::close(fd);
        throw EMsImport(FileErrorText("Could not open " + QuotedPath(path), err));
    }
    zip_error_t error;
    zip_error_init(&error);
    // Only the bytes measured above are read, whatever is appended meanwhile.
    zip_source_t* source = zip_source_filep_create(file, 0, static_cast<zip_int64_t>(st.st_size), &error);
    if (!source) {
        std::fclose(file);
        throw DamagedDocument(ZipErrorText(&error));
    }
    zip_error_fini(&error);
    TDocxPackage package;
    package.Archive = OpenArchive(std::make_unique<TZipArchive>(), source);
    return package;
}

TDocxPackage TDocxPackage::OpenBytes(std::string bytes) {
    if (bytes.size() > MaxDocxFileBytes)
        throw EMsImport("This file is too large to be a Word document: it is over " +
                        Mebibytes(MaxDocxFileBytes) + ".");
    auto archive = std::make_unique<TZipArchive>();
    archive->Bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive->Bytes.data(), archive->Bytes.size(), 0, &error);
    if (!source) throw DamagedDocument(ZipErrorText(&error));
    zip_error_fini(&error);
    TDocxPackage package;
    package.Archive = OpenArchive(std::move(archive), source);
    return package;
}

TDocxPackage::TDocxPackage(TDocxPackage&&) noexcept = default;
TDocxPackage& TDocxPackage::operator=(TDocxPackage&&) noexcept = default;
TDocxPackage::~TDocxPackage() = default;

bool TDocxPackage::Has(const std::string& name) const {
    // Raw names: compared byte for byte, case kept, no directory part ignored.
    return zip_name_locate(Archive->Zip, name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

TDocxPackage::TPart TDocxPackage::Open(const std::string& name, uint64_t limit) const {
    const zip_int64_t index = zip_name_locate(Archive->Zip, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) throw DamagedDocument("it has no part " + Quoted(name));
    zip_stat_t st;
    zip_stat_init(&st);
    uint64_t claimed = 0;
    if (zip_stat_index(Archive->Zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) == 0 &&
        (st.valid & ZIP_STAT_SIZE)) {
        // A claim above the limit is believed at once; one below it is not trusted.
        if (st.size > limit) throw PartTooLarge(name, limit);
        claimed = st.size;
    }
    zip_file_t* file = zip_fopen_index(Archive->Zip, static_cast<zip_uint64_t>(index), 0);
    if (!file) throw DamagedDocument(name + ": " + zip_strerror(Archive->Zip));
    return TPart(file, name, limit, claimed);
}

std::string TDocxPackage::ReadAll(const std::string& name, uint64_t limit) const {
    TPart part = Open(name, limit);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(part.ClaimedSize()));
    char buffer[1 << 16];
    while (const size_t n = part.Read(buffer, sizeof buffer))
        bytes.append(buffer, n);
    return bytes;
}

TDocxPackage::TPart::TPart(TPart&& other) noexcept
    : File(other.File), PartName(std::move(other.PartName)), Limit(other.Limit), Claimed(other.Claimed),
      Done(other.Done) {
    other.File = nullptr;
}

TDocxPackage::TPart::~TPart() {
    if (File) zip_fclose(static_cast<zip_file_t*>(File));
}

size_t TDocxPackage::TPart::Read(char* buffer, size_t capacity) {
    if (!File) return 0;
    auto* file = static_cast<zip_file_t*>(File);
    // Never more than one byte past the limit is asked for, so a bomb is stopped
    // after inflating no more than the limit, whatever its headers said.
    const uint64_t room = Limit - Done + 1;
    const zip_int64_t n =
        zip_fread(file, buffer, static_cast<zip_uint64_t>(std::min<uint64_t>(capacity, room)));
    if (n < 0) throw DamagedDocument(PartName + ": " + zip_file_strerror(file));
    Done += static_cast<uint64_t>(n);
    if (Done > Limit) throw PartTooLarge(PartName, Limit);
    if (n == 0) {
        // The CRC has been checked by now; closing reports what reading could not.
        File = nullptr;
        if (const int rc = zip_fclose(file); rc != 0) {
            zip_error_t error;
            zip_error_init_with_code(&error, rc);
            throw DamagedDocument(PartName + ": " + ZipErrorText(&error));
        }
    }
    return static_cast<size_t>(n);
}
