#include "msZipPackage.h"

#include "export/msExportModel.h"

#include <zip.h>

#include <memory>

namespace {

constexpr zip_uint32_t FastestDeflate = 1;

struct TZipErrorText {
    zip_error_t Error;
    TZipErrorText() { zip_error_init(&Error); }
    ~TZipErrorText() { zip_error_fini(&Error); }
    std::string Text() { return zip_error_strerror(&Error); }
};

// What libzip's progress and cancel callbacks share with the caller.
struct TProgressState {
    const TPackageProgress* Progress = nullptr;
    bool Cancelled = false;
};

void OnProgress(zip_t*, double fraction, void* state) {
    auto* s = static_cast<TProgressState*>(state);
    if (!s->Cancelled && !(*s->Progress)(fraction)) s->Cancelled = true;
}

int OnCancel(zip_t*, void* state) {
    return static_cast<TProgressState*>(state)->Cancelled ? 1 : 0;
}

struct TSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

} // namespace

TPackageProgress PackingProgress(const TExportProgress& progress, int fromPercent, int toPercent) {
    return [progress, fromPercent, toPercent](double fraction) {
        return !progress ||
               progress(fromPercent + static_cast<int>(fraction * (toPercent - fromPercent)), 100);
    };
}

std::string ZipPackage(const std::vector<TPackageEntry>& entries, time_t stamp,
                       const TPackageProgress& progress) {
    // The archive is written into a buffer source that outlives the archive,
    // so its bytes can be read back once libzip has closed it.
    TZipErrorText error;
    std::unique_ptr<zip_source_t, TSourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error.Error));
    if (!buffer) throw EMsExport("Could not prepare the document: " + error.Text());
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error.Error);
    if (!archive) {
        zip_source_free(buffer.get()); // the reference zip_open_from_source did not take
        throw EMsExport("Could not prepare the document: " + error.Text());
    }

    TProgressState state{&progress, false};
    if (progress) {
        zip_register_progress_callback_with_state(archive, 0.01, OnProgress, nullptr, &state);
        zip_register_cancel_callback_with_state(archive, OnCancel, nullptr, &state);
    }
    for (const TPackageEntry& entry : entries) {
        // The entry's bytes are borrowed until zip_close: entries outlives the archive.
        zip_source_t* source = zip_source_buffer(archive, entry.Bytes.data(), entry.Bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            const std::string why = zip_strerror(archive);
            if (source) zip_source_free(source);
            zip_discard(archive);
            throw EMsExport("Could not add " + entry.Name + " to the document: " + why);
        }
        // Deflate's fastest level: a manuscript's XML packs only a fifth larger
        // than at the default level, in well under half the time.
        if (entry.Stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     FastestDeflate);
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), stamp, 0);
    }
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        if (state.Cancelled) throw EMsExportCancelled();
        throw EMsExport("Could not write the document: " + why);
    }
    if (state.Cancelled) throw EMsExportCancelled();

    zip_stat_t st;
    if (zip_source_stat(buffer.get(), &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        zip_source_open(buffer.get()) != 0)
        throw EMsExport("Could not read the document back from memory");
    std::string bytes(static_cast<size_t>(st.size), '\0');
    const zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), st.size);
    zip_source_close(buffer.get());
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
        throw EMsExport("Could not read the document back from memory");
    return bytes;
}
