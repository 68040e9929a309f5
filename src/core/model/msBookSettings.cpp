/*
 * Drives every book setting through one table of keys. Each row names an attribute of the
 * manuscript element, its kind, the TBookSettings member it binds and, for numbers, a range.
 * WriteBookSettings and ReadBookSettings both walk that table and switch on the kind. The Clean
 * and Clamp helpers give setters the cleaning and ranges the table defines; the clamps read their
 * range from the table, so each range is stated once.
 */
#include "msBookSettings.h"

#include "msText.h"
#include "msXml.h"

#include <algorithm>

namespace aq {

namespace {

// Each kind uses exactly one of TKey's member pointers: Text for the text kinds, Flag for Flag,
// Number for the two number kinds.
enum class TKeyKind {
    Text,       // written always, cleaned when read
    DayText,    // written only when set
    Flag,       // "1" when on, left out when off
    Number,     // a whole number; out of range reads as the default
    DayNumber,  // a whole number written only with the day
    FontName,   // trimmed; blank is the default font
    SceneBreak, // trimmed; empty is stored as "blank"; missing is the default
};

// Only the member pointer matching Kind is set; Min and Max keep the full int32_t range unless a
// row gives them, so daywords is never out of range.
struct TKey {
    const char* Attribute;
    TKeyKind Kind;
    std::string TBookSettings::*Text = nullptr;
    bool TBookSettings::*Flag = nullptr;
    int32_t TBookSettings::*Number = nullptr;
    int32_t Min = INT32_MIN;
    int32_t Max = INT32_MAX;
};

using S = TBookSettings;

// Every book setting, once. The writer sorts attributes by name, so the order
// here is only the order a reader of this file meets them in.
const TKey Keys[] = {
    {"title", TKeyKind::Text, &S::Title},
    {"author", TKeyKind::Text, &S::Author},
    {"captions", TKeyKind::Flag, nullptr, &S::PictureCaptions},
    {"colours", TKeyKind::Flag, nullptr, &S::ExportColours},
    {"titlepage", TKeyKind::Flag, nullptr, &S::TitlePage},
    {"day", TKeyKind::DayText, &S::Day},
    {"daywords", TKeyKind::DayNumber, nullptr, nullptr, &S::DayWords},
    {"font", TKeyKind::FontName, &S::FontName},
    {"fontsize", TKeyKind::Number, nullptr, nullptr, &S::FontSize, 6, 72},
    {"linespacing", TKeyKind::Number, nullptr, nullptr, &S::LineSpacing, 100, 300},
    {"scenebreak", TKeyKind::SceneBreak, &S::SceneBreak},
};

// field must be a member named by some Number row, as FontSize and LineSpacing are, because the
// find_if result is dereferenced as found.
const TKey& KeyOf(int32_t TBookSettings::*field) {
    return *std::find_if(std::begin(Keys), std::end(Keys), [&](const TKey& k) { return k.Number == field; });
}

} // namespace

// A name that is blank after cleaning and trimming becomes the default, so "  " gives "Times New
// Roman".
std::string CleanFontName(const std::string& name) {
    std::string value = Trim(CleanValue(name));
    return value.empty() ? TBookSettings::DefaultFontName : value;
}

// Unlike the font name, an empty result stays empty, which for the scene break means a blank line.
std::string CleanSceneBreak(const std::string& text) {
    return Trim(CleanValue(text));
}

// Clamps into the fontsize row's 6..72: 100 gives 72 and 0 gives 6.
int32_t ClampFontSize(int32_t points) {
    const TKey& key = KeyOf(&S::FontSize);
    return std::clamp(points, key.Min, key.Max);
}

int32_t ClampLineSpacing(int32_t percent) {
    const TKey& key = KeyOf(&S::LineSpacing);
    return std::clamp(percent, key.Min, key.Max);
}

// Off flags are left out entirely, as are day and daywords when Day is empty, so such a file reads
// back as false and an empty day.
void WriteBookSettings(const TBookSettings& settings, TXmlElement& manuscript) {
    const bool hasDay = !settings.Day.empty();
    for (const TKey& key : Keys) {
        switch (key.Kind) {
        case TKeyKind::Text:
        case TKeyKind::FontName:
            manuscript.SetAttribute(key.Attribute, settings.*key.Text);
            break;
        case TKeyKind::DayText:
            if (hasDay) manuscript.SetAttribute(key.Attribute, settings.*key.Text);
            break;
        case TKeyKind::Flag:
            if (settings.*key.Flag) manuscript.SetAttribute(key.Attribute, "1");
            break;
        case TKeyKind::Number:
            manuscript.SetAttribute(key.Attribute, std::to_string(settings.*key.Number));
            break;
        case TKeyKind::DayNumber:
            if (hasDay) manuscript.SetAttribute(key.Attribute, std::to_string(settings.*key.Number));
            break;
        case TKeyKind::SceneBreak: {
            const std::string& value = settings.*key.Text;
            // An empty break is written as "blank" so that it differs from a missing attribute,
            // which reads back as "***".
            manuscript.SetAttribute(key.Attribute, value.empty() ? "blank" : value);
            break;
        }
        }
    }
}

// A second default-constructed value supplies the fallbacks, so an out-of-range number reads as
// its own default rather than being clamped.
TBookSettings ReadBookSettings(const TXmlElement& manuscript) {
    TBookSettings settings;
    const TBookSettings defaults;
    for (const TKey& key : Keys) {
        const std::string* value = manuscript.Attribute(key.Attribute);
        switch (key.Kind) {
        case TKeyKind::Text:
        case TKeyKind::DayText:
            settings.*key.Text = value ? CleanValue(*value) : std::string();
            break;
        case TKeyKind::FontName:
            settings.*key.Text = CleanFontName(value ? *value : std::string());
            break;
        case TKeyKind::Flag:
            // Only exactly "1" reads as on; any other value, or none, is off.
            settings.*key.Flag = value && *value == "1";
            break;
        case TKeyKind::Number:
        case TKeyKind::DayNumber: {
            const int32_t fallback = defaults.*key.Number;
            const int32_t number = WholeNumberOr(value, fallback);
            // E.g. fontsize 200 reads as 12, not 72.
            settings.*key.Number = number < key.Min || number > key.Max ? fallback : number;
            break;
        }
        case TKeyKind::SceneBreak:
            // A missing break reads as "***"; "blank", also after trimming, reads as empty.
            if (!value) {
                settings.*key.Text = defaults.*key.Text;
            } else {
                settings.*key.Text = CleanSceneBreak(*value);
                if (settings.*key.Text == "blank") (settings.*key.Text).clear();
            }
            break;
        }
    }
    return settings;
}

} // namespace aq
