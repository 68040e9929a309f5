#include "msZipPackage.h"

#include "export/msExportModel.h"
#include "model/msZip.h"

namespace aq {

namespace {

// Deflate's fastest level: a manuscript's XML packs only a fifth larger than
// at the default level, in well under half the time.
constexpr int FastestDeflate = 1;

} // namespace

TPackageProgress PackingProgress(const TExportProgress& progress, int fromPercent, int toPercent) {
    return [progress, fromPercent, toPercent](double fraction) {
        return !progress ||
               progress(fromPercent + static_cast<int>(fraction * (toPercent - fromPercent)), 100);
    };
}

std::string ZipPackage(const std::vector<TPackageEntry>& entries, time_t stamp,
                       const TPackageProgress& progress) {
    std::unique_ptr<TZipWriter> writer;
    try {
        writer = std::make_unique<TZipWriter>();
    } catch (const EZip& e) {
        throw EMsExport(std::string("Could not prepare the document: ") + e.what());
    }
    if (progress) writer->OnProgress(progress);
    for (const TPackageEntry& entry : entries) {
        try {
            // The entry's bytes are borrowed until Close: entries outlives the writer.
            const uint64_t index = writer->AddBorrowed(entry.Name, entry.Bytes);
            writer->Compress(index, !entry.Stored, entry.Stored ? 0 : FastestDeflate);
            writer->SetTime(index, stamp);
        } catch (const EZip& e) {
            throw EMsExport("Could not add " + entry.Name + " to the document: " + e.what());
        }
    }
    try {
        writer->Close();
    } catch (const EZipCancelled&) {
        throw EMsExportCancelled();
    } catch (const EZip& e) {
        throw EMsExport(std::string("Could not write the document: ") + e.what());
    }
    try {
        return writer->Bytes();
    } catch (const EZip&) {
        throw EMsExport("Could not read the document back from memory");
    }
}

} // namespace aq
