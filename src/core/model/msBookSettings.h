// The book's own settings (title, author, export choices, today's baseline, the
// font and spacing of the manuscript) as one value, and the one table of keys
// that reads them from project.xml, writes them back, and knows each default and
// range. Application-wide settings live in Settings.ini instead.
#pragma once

#include <cstdint>
#include <string>

namespace aq {

struct TXmlElement;

struct TBookSettings {
    static constexpr const char* DefaultFontName = "Times New Roman";
    static constexpr int32_t DefaultFontSize = 12;
    static constexpr int32_t DefaultLineSpacing = 115;
    static constexpr const char* DefaultSceneBreak = "***";

    std::string Title;
    std::string Author;
    bool PictureCaptions = false;
    bool ExportColours = false;
    bool TitlePage = false;
    std::string Day;      // the writing day of DayWords, "yyyy-mm-dd"
    int32_t DayWords = 0; // the manuscript's words at the start of Day
    std::string FontName = DefaultFontName;
    int32_t FontSize = DefaultFontSize;
    std::string SceneBreak = DefaultSceneBreak; // empty: a blank line
    int32_t LineSpacing = DefaultLineSpacing;

    bool operator==(const TBookSettings&) const = default;
};

// What a setter stores for a value: cleaned of control characters and invalid
// UTF-8, numbers clamped into their range, a blank font name the default.
std::string CleanFontName(const std::string& name);
std::string CleanSceneBreak(const std::string& text);
int32_t ClampFontSize(int32_t points);     // 6..72
int32_t ClampLineSpacing(int32_t percent); // 100..300

// The settings as attributes of the manuscript element. Numbers out of range
// read as their default (not clamped), so a damaged file never yields 72-point text.
void WriteBookSettings(const TBookSettings& settings, TXmlElement& manuscript);
TBookSettings ReadBookSettings(const TXmlElement& manuscript);

} // namespace aq
