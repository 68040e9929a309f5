// Hostile project.xml files: reading must never crash, and whatever was read
// must be written back in a form that reads back to exactly the same file.
#include "model/msProject.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace aq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TMsProject first;
    try {
        first.ReadStructureXml(bytes);
    } catch (const EMsProject&) {
        return 0; // refused with a message: fine
    }
    const std::string written = first.StructureXml();
    TMsProject second;
    second.ReadStructureXml(written);
    if (second.StructureXml() != written || !second.Warnings().empty()) std::abort();
    return 0;
}
