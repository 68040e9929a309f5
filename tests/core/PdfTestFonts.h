// The fonts the PDF tests pin: copies of installed font files (Debian's
// fonts-liberation2, fonts-dejavu, fonts-wqy-microhei and fonts-symbola) in a
// folder of the test's own, so that a lookup sees those and nothing else.
#pragma once

#include "TestHelpers.h"

#include <filesystem>
#include <string>
#include <vector>

const std::string LiberationFolder = "/usr/share/fonts/truetype/liberation2";
const std::string DejaVuFolder = "/usr/share/fonts/truetype/dejavu";
const std::string WenQuanYiFolder = "/usr/share/fonts/truetype/wqy";           // fonts-wqy-microhei: CJK
const std::string SymbolaFolder = "/usr/share/fonts/truetype/ancient-scripts"; // fonts-symbola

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

// Liberation Serif's four styles, and beside them the fonts that stand in for
// characters it lacks: DejaVu Serif and Sans (symbols, dingbats, emoji),
// WenQuanYi Micro Hei (CJK); made once for the whole test program.
inline const std::string& PinnedFallbackFolder() {
    static TScratchDir folder;
    static const bool made = [] {
        for (const std::string& file : LiberationSerifFiles)
            CopyFont(LiberationFolder, file, folder.Path(), file);
        CopyFont(LiberationFolder, "LiberationSans-Regular.ttf", folder.Path(), "LiberationSans-Regular.ttf");
        for (const char* file : {"DejaVuSerif.ttf", "DejaVuSans.ttf"})
            CopyFont(DejaVuFolder, file, folder.Path(), file);
        CopyFont(WenQuanYiFolder, "wqy-microhei.ttc", folder.Path(), "wqy-microhei.ttc");
        return true;
    }();
    (void)made;
    return folder.Path();
}
