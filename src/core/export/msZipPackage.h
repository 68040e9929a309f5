// A ZIP package assembled in memory with libzip: the container of a Word
// document or an EPUB book. The entries are stored in the order given, each
// deflated unless it asks to be stored as it is.
#pragma once

#include "export/msExportModel.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace aq {

struct TPackageEntry {
    std::string Name;    // the entry's name inside the package ("word/document.xml")
    std::string Bytes;   // its content
    bool Stored = false; // kept uncompressed (an EPUB's "mimetype", which readers sniff)
};

// Told the fraction done (0..1) while the entries are compressed; returning
// false stops the work with EMsExportCancelled.
using TPackageProgress = std::function<bool(double fraction)>;
// Packing told to an export's progress (percent of 100) as the stretch from
// fromPercent to toPercent; nothing is told without progress.
TPackageProgress PackingProgress(const TExportProgress& progress, int fromPercent, int toPercent);

// The bytes of a ZIP archive holding the entries in order, each deflated with
// zlib's fastest level (or stored, when it asks) and stamped with `stamp`.
// Throws EMsExport when libzip fails.
std::string ZipPackage(const std::vector<TPackageEntry>& entries, time_t stamp,
                       const TPackageProgress& progress = {});

} // namespace aq
