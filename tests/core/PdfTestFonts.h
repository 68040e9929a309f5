// The fonts the PDF tests pin: copies of installed TrueType files (Debian's
// fonts-liberation2 and fonts-dejavu) in a folder of the test's own, so that
// a lookup sees those and nothing else.
#pragma once

#include "TestHelpers.h"

#include <filesystem>
#include <string>
#include <vector>

const std::string LiberationFolder = "/usr/share/fonts/truetype/liberation2";
const std::string DejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// Copies each file of a font folder to folder/name; the copy's path.
inline std::string CopyFont(const std::string& from, const std::string& file, const std::string& folder,
                            const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(folder + "/" + name).parent_path());
    std::filesystem::copy_file(from + "/" + file, folder + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
    return folder + "/" + name;
}

const std::vector<std::string> LiberationSerifFiles = {
    "LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
    "LiberationSerif-BoldItalic.ttf"};

// A folder holding Liberation Serif's four styles under their own names; made
// once for the whole test program.
inline const std::string& PinnedSerifFolder() {
    static TScratchDir folder;
    static const bool made = [] {
        for (const std::string& file : LiberationSerifFiles)
            CopyFont(LiberationFolder, file, folder.Path(), file);
        return true;
    }();
    (void)made;
    return folder.Path();
}
