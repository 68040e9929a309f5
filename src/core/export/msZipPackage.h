// A ZIP package assembled in memory with libzip: the container of a Word
// document. The entries are stored in the order given, each deflated.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

struct TPackageEntry {
    std::string Name;  // the entry's name inside the package ("word/document.xml")
    std::string Bytes; // its content
};

// Told the fraction done (0..1) while the entries are compressed; returning
// false stops the work with EMsExportCancelled.
using TPackageProgress = std::function<bool(double fraction)>;

// The bytes of a ZIP archive holding the entries in order, each deflated with
// zlib's fastest level and stamped with `stamp`. Throws EMsExport when
// libzip fails.
std::string ZipPackage(const std::vector<TPackageEntry>& entries, time_t stamp,
                       const TPackageProgress& progress = {});
