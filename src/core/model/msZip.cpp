/*
 * Wraps libzip for reading and writing archives. TZipSource lets a C++ object serve as a libzip
 * source, and its callback turns every exception into a libzip error after keeping the first one
 * in the owner's sink. TZipReader opens an archive from a source, an open file or memory, and
 * hands out TZipEntry objects that count inflated bytes against the caller's limit as they arrive.
 * TZipWriter collects entries, compression and times, and writes them into a target source or a
 * kept memory buffer. Close does the actual writing and can be stopped from the progress callback,
 * and Bytes reads the memory buffer back afterwards.
 */
#include "msZip.h"

#include <algorithm>
#include <cstdio>

namespace aq {

namespace {

// libzip's words for the error, which is then released.
std::string TextOf(zip_error_t& error) {
    // The message is copied into a std::string before zip_error_fini releases the error that holds
    // it.
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return why;
}

} // namespace

std::string ZipErrorText(int code) {
    // A temporary error is built from the bare code only so that libzip can word it;
    // TZipEntry::Read uses this for the code zip_fclose returns.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    return TextOf(error);
}

// ---- TZipSource ------------------------------------------------------------------------

TZipSource::TZipSource(std::exception_ptr* sink) : Sink(sink) {
    // Error starts empty; Callback fills it on failure, and libzip reads it back through
    // ZIP_SOURCE_ERROR.
    zip_error_init(&Error);
}

TZipSource::~TZipSource() {
    zip_error_fini(&Error);
}

zip_source_t* TZipSource::Create() {
    zip_error_t error;
    zip_error_init(&error);
    // libzip passes this object back as the user pointer of every Callback command.
    zip_source_t* source = zip_source_function_create(&Callback, this, &error);
    // The error is worded and released on both paths, success included, so nothing is left
    // allocated.
    const std::string why = TextOf(error);
    if (!source) throw EZip(why);
    return source;
}

zip_int64_t TZipSource::Unsupported() {
    // Used by Handle for commands a subclass does not serve; libzip expects -1 with the error
    // already recorded.
    zip_error_set(&Error, ZIP_ER_OPNOTSUPP, 0);
    return -1;
}

zip_int64_t TZipSource::Seek(int64_t& position, int64_t size, void* data, zip_uint64_t len) {
    // Decodes libzip's seek arguments against the current position and size, and sets Error when
    // the target falls outside the source. Example: a seek of -10 from the end of a 100-byte
    // source gives 90.
    const zip_int64_t to = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(position),
                                                          static_cast<zip_uint64_t>(size), data, len, &Error);
    if (to < 0) return -1;
    position = to;
    return 0;
}

zip_int64_t TZipSource::Stat(void* data, zip_uint64_t len, zip_uint64_t size, time_t mtime, bool withTime) {
    // ZIP_SOURCE_GET_ARGS sets Error and yields null when len is too small for a zip_stat_t.
    auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &Error);
    if (!st) return -1;
    // zip_stat_init clears valid, so the answer claims only the size, and the time only when it is
    // set below.
    zip_stat_init(st);
    st->valid |= ZIP_STAT_SIZE;
    st->size = size;
    if (withTime) {
        st->valid |= ZIP_STAT_MTIME;
        st->mtime = mtime;
    }
    // The returned length tells libzip how much of the struct was filled.
    return sizeof(zip_stat_t);
}

zip_int64_t TZipSource::Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* source = static_cast<TZipSource*>(self);
    // Handled here so that the recorded error reaches libzip without ever passing through Handle.
    if (cmd == ZIP_SOURCE_ERROR) return zip_error_to_data(&source->Error, data, len);
    if (cmd == ZIP_SOURCE_FREE) return 0; // the object belongs to the code that made it
    try {
        return source->Handle(data, len, cmd);
    } catch (...) {
        // Only the first exception is kept, so an exception from a later command does not replace
        // the cause.
        if (source->Sink && !*source->Sink) *source->Sink = std::current_exception();
        const bool writing = cmd == ZIP_SOURCE_BEGIN_WRITE || cmd == ZIP_SOURCE_WRITE ||
                             cmd == ZIP_SOURCE_SEEK_WRITE || cmd == ZIP_SOURCE_COMMIT_WRITE;
        // The code matches the kind of command, so libzip's text fits: an open failure, a
        // write-side failure, or otherwise a read failure.
        zip_error_set(&source->Error,
                      cmd == ZIP_SOURCE_OPEN ? ZIP_ER_OPEN
                      : writing              ? ZIP_ER_WRITE
                                             : ZIP_ER_READ,
                      0);
        return -1;
    }
}

// ---- TZipEntry ---------------------------------------------------------------------------

TZipEntry::TZipEntry(TZipEntry&& other) noexcept
    : File(other.File), Limit(other.Limit), Claimed(other.Claimed), Done(other.Done) {
    // The moved-from entry drops its handle, so only one destructor closes the file.
    other.File = nullptr;
}

TZipEntry::~TZipEntry() {
    if (File) zip_fclose(File);
}

size_t TZipEntry::Read(char* buffer, size_t capacity) {
    if (!File) return 0;
    // Never more than one byte past the limit is asked for.
    const uint64_t left = Limit - Done;
    // Example: with Limit 100, Done 90 and capacity 4096, left is 10 and ask is 11; if 11 bytes
    // arrive, Done becomes 101 and EZipEntryTooLarge follows.
    const uint64_t ask = left < capacity ? left + 1 : capacity;
    const zip_int64_t n = zip_fread(File, buffer, static_cast<zip_uint64_t>(ask));
    if (n < 0) throw EZip(zip_file_strerror(File));
    Done += static_cast<uint64_t>(n);
    if (Done > Limit) throw EZipEntryTooLarge(Limit);
    if (n == 0) {
        // The CRC has been checked by now; closing reports what reading could not.
        zip_file_t* file = File;
        // File is cleared before zip_fclose runs, so a close that throws is never repeated by the
        // destructor.
        File = nullptr;
        if (const int rc = zip_fclose(file); rc != 0) throw EZip(ZipErrorText(rc));
    }
    return static_cast<size_t>(n);
}

uint64_t TZipEntry::ReadToEnd() {
    // One 256 KiB buffer (1 << 18 = 262144 bytes) is reused for every chunk, and its contents are
    // discarded.
    std::string buffer(1 << 18, '\0');
    while (Read(buffer.data(), buffer.size()) > 0) {
    }
    return Done;
}

// ---- TZipReader ----------------------------------------------------------------------------

std::unique_ptr<TZipReader> TZipReader::Open(zip_source_t* source, bool checkConsistency) {
    // The constructor is private, which is why new is used here.
    std::unique_ptr<TZipReader> reader(new TZipReader);
    reader->Start(source, checkConsistency);
    return reader;
}

void TZipReader::Start(zip_source_t* source, bool checkConsistency) {
    zip_error_t error;
    zip_error_init(&error);
    // ZIP_CHECKCONS is added only when the caller asks for it.
    Zip = zip_open_from_source(source, ZIP_RDONLY | (checkConsistency ? ZIP_CHECKCONS : 0), &error);
    if (!Zip) {
        // After a failed open the source is still this function's, so it is freed here, as the
        // header promises.
        zip_source_free(source);
        throw EZip(TextOf(error));
    }
    zip_error_fini(&error);
}

std::unique_ptr<TZipReader> TZipReader::OpenFile(FILE* file, uint64_t length) {
    zip_error_t error;
    zip_error_init(&error);
    // Only the bytes measured by the caller are read, whatever is appended meanwhile.
    zip_source_t* source = zip_source_filep_create(file, 0, static_cast<zip_int64_t>(length), &error);
    if (!source) {
        // This function owns the file, so it closes the file when no source can be made.
        std::fclose(file);
        throw EZip(TextOf(error));
    }
    zip_error_fini(&error);
    // From here on, Open owns the source and frees it if the archive cannot be opened.
    return Open(source);
}

std::unique_ptr<TZipReader> TZipReader::OpenBytes(std::string bytes, bool checkConsistency) {
    std::unique_ptr<TZipReader> reader(new TZipReader);
    // The bytes are moved into the reader before the source is made, so the source points into
    // memory that lives exactly as long as the reader; freep 0 keeps libzip from freeing it.
    reader->Bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(reader->Bytes.data(), reader->Bytes.size(), 0, &error);
    if (!source) throw EZip(TextOf(error));
    zip_error_fini(&error);
    reader->Start(source, checkConsistency);
    return reader;
}

TZipReader::~TZipReader() {
    // zip_discard closes the archive without writing anything back.
    if (Zip) zip_discard(Zip);
}

int64_t TZipReader::Count() const {
    return zip_get_num_entries(Zip, 0);
}

int64_t TZipReader::Find(const std::string& name) const {
    // ZIP_FL_ENC_RAW compares names as their stored bytes, with no case folding.
    return zip_name_locate(Zip, name.c_str(), ZIP_FL_ENC_RAW);
}

std::string TZipReader::Name(uint64_t index) const {
    const char* name = zip_get_name(Zip, index, ZIP_FL_ENC_RAW);
    // A null name means the index is out of range; the archive's last error words it.
    if (!name) throw EZip(zip_strerror(Zip));
    return name;
}

TZipReader::TEntryInfo TZipReader::Info(uint64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(Zip, index, ZIP_FL_ENC_RAW, &st) != 0) throw EZip(zip_strerror(Zip));
    TEntryInfo info;
    // A field the directory does not supply stays 0.
    if (st.valid & ZIP_STAT_SIZE) info.Size = st.size;
    if (st.valid & ZIP_STAT_CRC) info.Crc = st.crc;
    return info;
}

TZipEntry TZipReader::Open(uint64_t index, uint64_t limit) const {
    zip_stat_t st;
    zip_stat_init(&st);
    std::optional<uint64_t> claimed;
    if (zip_stat_index(Zip, index, ZIP_FL_ENC_RAW, &st) != 0) throw EZip(zip_strerror(Zip));
    if (st.valid & ZIP_STAT_SIZE) {
        // A claim above the limit fails before any byte is inflated; a smaller claim is only
        // recorded for ClaimedSize.
        if (st.size > limit) throw EZipEntryTooLarge(limit);
        claimed = st.size;
    }
    zip_file_t* file = zip_fopen_index(Zip, index, 0);
    if (!file) throw EZip(zip_strerror(Zip));
    return TZipEntry(file, limit, claimed);
}

// ---- TZipWriter ------------------------------------------------------------------------------

TZipWriter::TZipWriter(zip_source_t* target) {
    Start(target);
}

TZipWriter::TZipWriter() {
    // The archive is written into a buffer source that outlives the archive,
    // so its bytes can be read back once libzip has closed it.
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source that grows as libzip writes the archive into it.
    Buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!Buffer) throw EZip(TextOf(error));
    zip_error_fini(&error);
    // zip_source_keep adds a reference, so the buffer survives the release by zip_close or
    // zip_discard; the destructor drops this extra reference.
    zip_source_keep(Buffer);
    try {
        Start(Buffer);
    } catch (...) {
        // Start's failure path has already freed one reference; this drops the one taken by keep,
        // so the buffer is fully released.
        zip_source_free(Buffer);
        throw;
    }
}

void TZipWriter::Start(zip_source_t* target) {
    zip_error_t error;
    zip_error_init(&error);
    // ZIP_TRUNCATE starts the archive empty, whatever the target already holds.
    Archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!Archive) {
        zip_source_free(target); // the reference zip_open_from_source did not take
        throw EZip(TextOf(error));
    }
    zip_error_fini(&error);
}

TZipWriter::~TZipWriter() {
    // Archive is still set only when Close did not succeed; zip_discard then throws away
    // everything added.
    if (Archive) zip_discard(Archive);
    if (Buffer) zip_source_free(Buffer);
}

void TZipWriter::OnProgress(std::function<bool(double)> progress) {
    Progress = std::move(progress);
    if (!Progress) return;
    // libzip reports progress in steps of 0.01, about every 1% of the work.
    zip_register_progress_callback_with_state(
        Archive, 0.01,
        [](zip_t*, double fraction, void* self) {
            auto* writer = static_cast<TZipWriter*>(self);
            // Once Cancelled is set, Progress is not called again, and the cancel callback below
            // makes zip_close stop.
            if (!writer->Cancelled && !writer->Progress(fraction)) writer->Cancelled = true;
        },
        nullptr, this);
    zip_register_cancel_callback_with_state(
        Archive, [](zip_t*, void* self) { return static_cast<TZipWriter*>(self)->Cancelled ? 1 : 0; },
        nullptr, this);
}

uint64_t TZipWriter::Add(const std::string& name, zip_source_t* source) {
    // A name libzip refuses under the UTF-8 flag is tried again as raw bytes.
    zip_int64_t index = zip_file_add(Archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) index = zip_file_add(Archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) {
        // libzip takes the source only when an add succeeds, so a failed add leaves it here to
        // free.
        zip_source_free(source);
        throw EZip(zip_strerror(Archive));
    }
    return static_cast<uint64_t>(index);
}

uint64_t TZipWriter::AddBorrowed(const std::string& name, const std::string& bytes) {
    // freep 0: the source points into bytes without copying them, which is why they must outlive
    // Close.
    zip_source_t* source = zip_source_buffer(Archive, bytes.data(), bytes.size(), 0);
    if (!source) throw EZip(zip_strerror(Archive));
    return Add(name, source);
}

void TZipWriter::Compress(uint64_t index, bool deflate, int level) {
    zip_set_file_compression(Archive, index, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                             static_cast<zip_uint32_t>(level));
}

void TZipWriter::SetTime(uint64_t index, time_t mtime, bool exact) {
    // The DOS time holds local time in two-second steps.
    zip_file_set_mtime(Archive, index, mtime, 0);
    // The extended timestamp holds unsigned 32-bit seconds, so times before the epoch or past
    // INT32_MAX keep only the DOS time.
    if (!exact || mtime < 0 || mtime > INT32_MAX) return;
    const auto t = static_cast<uint32_t>(mtime);
    // Flag 1 says that only a modification time follows, then the seconds least significant byte
    // first. Example: t = 0x01020304 gives 1, 4, 3, 2, 1.
    const zip_uint8_t field[5] = {1, zip_uint8_t(t), zip_uint8_t(t >> 8), zip_uint8_t(t >> 16),
                                  zip_uint8_t(t >> 24)};
    // 0x5455 is the extended timestamp field; it is written to both the local and the central
    // header.
    zip_file_extra_field_set(Archive, index, 0x5455, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                             ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
}

void TZipWriter::Close() {
    if (zip_close(Archive) != 0) {
        const std::string why = zip_strerror(Archive);
        // A cancellation takes precedence over libzip's own wording of the failure.
        if (Cancelled) throw EZipCancelled();
        throw EZip(why);
    }
    // The archive is released by a successful zip_close; clearing the pointer keeps the destructor
    // from discarding it.
    Archive = nullptr;
    // A cancellation asked for while zip_close still succeeded is reported as well.
    if (Cancelled) throw EZipCancelled();
}

std::string TZipWriter::Bytes() const {
    zip_stat_t st;
    // Buffer is null for a writer made over a target source, so Bytes fails there.
    if (!Buffer || zip_source_stat(Buffer, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        zip_source_open(Buffer) != 0)
        throw EZip("the archive cannot be read back from memory");
    std::string bytes(static_cast<size_t>(st.size), '\0');
    const zip_int64_t got = zip_source_read(Buffer, bytes.data(), st.size);
    // The source is closed before the length check, so it is never left open.
    zip_source_close(Buffer);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
        throw EZip("the archive cannot be read back from memory");
    return bytes;
}

} // namespace aq
