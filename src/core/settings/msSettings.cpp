#include "settings/msSettings.h"

#include "model/msPaths.h"
#include "model/msSafeFile.h"
#include "model/msText.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace aq {

namespace {

// Settings.ini as lines. QSettings would reorder sections, quote values and
// match names by case, so the file is kept as the lines it was read as: a save
// changes only the lines of the keys it writes, and whatever a hand or another
// version put there (comments, unknown keys and sections) stays where it was.
//
// Reading rules: section and key names are trimmed and matched without regard
// to ASCII case; lines starting with ";" or "#" are comments; a value is the
// text after the first "=", less the blanks that follow the "=" (so that a
// hand-written "Zoom = 150" reads as meant). Trailing blanks stay part of a
// text value because a folder name may end in one; numbers, booleans and the
// paper name ignore them. When a key appears more than once (also in repeated
// blocks of the same section), the first one counts.
class TIniFile {
public:
    explicit TIniFile(const std::string& bytes) {
        std::string text = bytes;
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3); // editors that add a byte-order mark
        text = NormaliseLineEndings(text);
        std::string section;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            Lines.push_back(Parse(text.substr(start, end - start), section));
            start = end + 1;
        }
    }

    std::optional<std::string> Value(std::string_view section, std::string_view key) const {
        const std::string s = LowerAscii(std::string(section)), k = LowerAscii(std::string(key));
        for (const TLine& line : Lines)
            if (line.Kind == lkKey && line.Section == s && line.Name == k)
                return line.Text.substr(line.ValueStart);
        return std::nullopt;
    }

    // Replaces the first occurrence of the key and drops its later duplicates, so that the
    // file says one thing for each key we own; a missing key goes after the last key of the
    // section's first block, a missing section to the end of the file.
    void SetValue(std::string_view section, std::string_view key, const std::string& value) {
        // A line break would end the value and let the rest of it pose as keys and sections of
        // its own (a book folder named "x\n[Window]\nWidth=5"). Such a value cannot be stored
        // in one line, so it is not stored at all.
        const bool oneLine = value.find_first_of("\r\n") == std::string::npos;
        std::string sectionName;
        TLine line = Parse(std::string(key) + "=" + (oneLine ? value : std::string()), sectionName);
        line.Section = LowerAscii(std::string(section));

        size_t found = npos, header = npos, insertAfter = npos;
        std::vector<size_t> duplicates;
        bool inFirstBlock = false;
        for (size_t i = 0; i < Lines.size(); ++i) {
            const TLine& l = Lines[i];
            if (l.Kind == lkSection) {
                inFirstBlock = header == npos && l.Name == line.Section;
                if (inFirstBlock) header = insertAfter = i;
            } else if (l.Kind == lkKey) {
                if (inFirstBlock) insertAfter = i;
                if (l.Section == line.Section && l.Name == line.Name) {
                    if (found == npos)
                        found = i;
                    else
                        duplicates.push_back(i);
                }
            }
        }
        if (found != npos) {
            Lines[found] = std::move(line);
            for (auto i = duplicates.rbegin(); i != duplicates.rend(); ++i)
                Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(*i));
        } else if (header != npos) {
            Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(insertAfter + 1), std::move(line));
        } else {
            if (!Lines.empty() && !Trim(Lines.back().Text).empty()) Lines.push_back(Parse("", sectionName));
            std::string header =
                "["; // appended, not concatenated: g++ 12 warns wrongly (-Wrestrict) on the latter
            header += section;
            header += ']';
            Lines.push_back(Parse(header, sectionName));
            Lines.push_back(std::move(line));
        }
    }

    std::string Text() const {
        std::string text;
        for (const TLine& line : Lines)
            text += line.Text + "\n";
        return text;
    }

private:
    static constexpr size_t npos = std::string::npos;
    enum TLineKind { lkOther, lkSection, lkKey };
    struct TLine {
        std::string Text;
        TLineKind Kind = lkOther;
        std::string Name;    // lower case: the section's for a header, the key's for a key
        std::string Section; // lower case: the section a key belongs to
        size_t ValueStart = 0;
    };

    // section is the current section's name, updated by a header.
    static TLine Parse(std::string text, std::string& section) {
        TLine line;
        line.Text = std::move(text);
        const std::string trimmed = Trim(line.Text);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return line;
        if (trimmed[0] == '[' && trimmed.find(']') != npos) {
            line.Kind = lkSection;
            line.Name = section = LowerAscii(Trim(trimmed.substr(1, trimmed.find(']') - 1)));
            return line;
        }
        const size_t equals = line.Text.find('=');
        if (equals == npos) return line;
        line.Kind = lkKey;
        line.Name = LowerAscii(Trim(line.Text.substr(0, equals)));
        line.Section = section;
        line.ValueStart = line.Text.find_first_not_of(" \t", equals + 1);
        if (line.ValueStart == npos) line.ValueStart = line.Text.size();
        return line;
    }

    std::vector<TLine> Lines;
};

// The file's bytes, or nothing when it cannot be read: an unreadable settings
// file is as good as none.
std::string ReadOrEmpty(const std::string& path) {
    try {
        return ReadFileBytes(path);
    } catch (const EFileError&) {
        return {};
    }
}

// A decimal whole number that fits the 32-bit fields. A stale or hostile
// "99999999999999" does not fit and so is no number here: the field keeps its
// value, as with any other text that is not a number.
std::optional<int32_t> WholeNumber(const std::string& value) {
    const std::string text = Trim(value);
    int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// What each field is stored as, in the order Save writes them; Load reads in
// the same order. The order fixes the key order of a fresh file and, through
// the first key of each section, the section order.
enum TKeyKind { kkFlag, kkNumber, kkText, kkPaper };
struct TKeyDef {
    const char* Section;
    const char* Name;
    TKeyKind Kind;
    bool TAppSettings::*Flag = nullptr;
    int32_t TAppSettings::*Number = nullptr;
    std::string TAppSettings::*Text = nullptr;
    int32_t Min = INT32_MIN, Max = INT32_MAX;
};

constexpr TKeyDef FlagKey(const char* section, const char* name, bool TAppSettings::*field) {
    return {section, name, kkFlag, field};
}
constexpr TKeyDef NumberKey(const char* section, const char* name, int32_t TAppSettings::*field,
                            int32_t min = INT32_MIN, int32_t max = INT32_MAX) {
    return {section, name, kkNumber, nullptr, field, nullptr, min, max};
}
constexpr TKeyDef TextKey(const char* section, const char* name, std::string TAppSettings::*field) {
    return {section, name, kkText, nullptr, nullptr, field};
}

using T = TAppSettings;
constexpr TKeyDef Keys[] = {
    NumberKey("Saving", "AutosaveSeconds", &T::AutosaveSeconds, 1, 120),
    FlagKey("Backups", "BackupOnOpen", &T::BackupOnOpen),
    TextKey("Backups", "Folder", &T::BackupFolder),
    NumberKey("Backups", "Keep", &T::Keep, 0),
    {"Appearance", "Paper", kkPaper, nullptr, &T::Paper},
    TextKey("General", "LastBook", &T::LastBook),
    FlagKey("Writing", "SpellAsYouType", &T::SpellAsYouType),
    FlagKey("Writing", "GrammarCheck", &T::GrammarCheck),
    FlagKey("Writing", "AutoCorrect", &T::AutoCorrect),
    FlagKey("Writing", "SmartQuotes", &T::SmartQuotes),
    FlagKey("Writing", "SmartDashes", &T::SmartDashes),
    // Last of its section, after the keys earlier versions write: they keep it as it is.
    TextKey("Writing", "SpellingLanguage", &T::SpellingLanguage),
    FlagKey("Appearance", "ShowMarks", &T::ShowMarks),
    FlagKey("Appearance", "ShowNotes", &T::ShowNotes),
    NumberKey("Today", "DayStartHour", &T::DayStartHour, 0, 6),
    FlagKey("Today", "BelowZero", &T::BelowZero),
    NumberKey("Saving", "IdleCloseMinutes", &T::IdleCloseMinutes, 0),
    NumberKey("Appearance", "Zoom", &T::Zoom, ZoomSteps.front(), ZoomSteps.back()),
    NumberKey("Appearance", "OverviewZoom", &T::OverviewZoom, OverviewZoomSteps.front(),
              OverviewZoomSteps.back()),
    NumberKey("Appearance", "OverviewWidth", &T::OverviewWidth, 0),
    NumberKey("Appearance", "NotesWidth", &T::NotesWidth, 0),
    // Last of their section, after the keys earlier versions write: they keep them as they are.
    NumberKey("Appearance", "Theme", &T::Theme, 0, 2),
    NumberKey("Appearance", "FocusColumn", &T::FocusColumn, FocusColumnMin, FocusColumnMax),
    FlagKey("Appearance", "Typewriter", &T::Typewriter),
    FlagKey("Appearance", "FadeOthers", &T::FadeOthers),
    // The window's place is not checked here: the window fits it to the screen.
    NumberKey("Window", "Left", &T::WindowLeft),
    NumberKey("Window", "Top", &T::WindowTop),
    NumberKey("Window", "Width", &T::WindowWidth),
    NumberKey("Window", "Height", &T::WindowHeight),
    FlagKey("Window", "Maximized", &T::WindowMaximized),
};

const char* PaperName(int32_t paper) {
    return paper == 1 ? "cream" : "white";
}

void ReadKey(const TIniFile& ini, const TKeyDef& key, TAppSettings& settings) {
    const std::optional<std::string> value = ini.Value(key.Section, key.Name);
    switch (key.Kind) {
    case kkFlag: {
        // Only the first character counts: a hand-written "true" reads as false.
        const std::string text = value ? Trim(*value) : std::string();
        if (!text.empty()) settings.*key.Flag = text[0] == '1';
        break;
    }
    case kkNumber: {
        int32_t& field = settings.*key.Number;
        if (value)
            if (std::optional<int32_t> number = WholeNumber(*value)) field = *number;
        field = std::clamp(field, key.Min, key.Max);
        break;
    }
    case kkText:
        if (value) settings.*key.Text = *value;
        break;
    case kkPaper:
        settings.*key.Number = Trim(value.value_or(PaperName(settings.*key.Number))) == "cream" ? 1 : 0;
        break;
    }
}

void WriteKey(TIniFile& ini, const TKeyDef& key, const TAppSettings& settings) {
    std::string value;
    switch (key.Kind) {
    case kkFlag:
        value = settings.*key.Flag ? "1" : "0";
        break;
    case kkNumber:
        value = std::to_string(settings.*key.Number);
        break;
    case kkText:
        value = settings.*key.Text;
        break;
    case kkPaper:
        value = PaperName(settings.*key.Number);
        break;
    }
    ini.SetValue(key.Section, key.Name, value);
}

std::string StripSeparators(std::string path) {
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// Without its trailing separator; empty for the root, so that joining with "/" never doubles it.
std::string HomeFolder() {
    return StripSeparators(QDir::homePath().toStdString());
}

bool IsAbsolute(const std::string& path) {
    return std::filesystem::path(path).is_absolute();
}

// $XDG_CONFIG_HOME, or ~/.config when it is empty; a relative value is ignored,
// as the XDG rules ask, rather than resolved against the working folder.
std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && IsAbsolute(xdg)) return StripSeparators(xdg);
    return HomeFolder() + "/.config";
}

// The per-user file that the application runtime keeps by default; only the last book is taken from it.
std::string RuntimeConfigFileName() {
    return ConfigHome() + "/Alderquill.cfg";
}

// Replacing a link with a file would cut the link that a user who keeps their
// settings elsewhere (a dotfiles folder) made on purpose: write where it points.
std::string WriteTarget(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

} // namespace

TAppSettings::TAppSettings() : TAppSettings(DefaultSettingsFolder()) {}

TAppSettings::TAppSettings(const std::string& settingsFolder)
    : Folder(ExcludeTrailingSeparator(settingsFolder)) {}

void TAppSettings::Load() {
    std::string path = FileName();
    if (!FileExists(path)) {
        if (FileExists(OldSettingsFileName())) {
            // Read only: the next Save writes FileName and the old file stays for the old version.
            path = OldSettingsFileName();
        } else {
            const std::string runtimeFile = RuntimeConfigFileName();
            if (FileExists(runtimeFile))
                if (auto book = TIniFile(ReadOrEmpty(runtimeFile)).Value("General", "LastBook"))
                    LastBook = *book;
            return;
        }
    }
    const TIniFile ini(ReadOrEmpty(path));
    for (const TKeyDef& key : Keys)
        ReadKey(ini, key, *this);
}

void TAppSettings::Save() const {
    try {
        EnsureDir(Folder);
    } catch (const EFileError&) {
        // The write below fails too and says which file could not be written.
    }
    const std::string target = WriteTarget(FileName());
    TIniFile ini(ReadOrEmpty(target));
    for (const TKeyDef& key : Keys)
        WriteKey(ini, key, *this);
    AtomicWriteString(target, ini.Text());
}

std::string TAppSettings::FileName() const {
    return Folder + "/Settings.ini";
}

std::string TAppSettings::OldSettingsFileName() const {
    const size_t slash = Folder.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : Folder.substr(0, slash);
    return parent + "/Manuscript/Settings.ini";
}

std::string TAppSettings::BackupFolderInUse() const {
    if (Trim(BackupFolder).empty() || !IsAbsolute(BackupFolder)) return DefaultBackupFolder();
    return ExcludeTrailingSeparator(BackupFolder);
}

std::string TAppSettings::DefaultSettingsFolder() {
#ifdef __APPLE__
    return HomeFolder() + "/Library/Application Support/Alderquill";
#else
    return ConfigHome() + "/Alderquill";
#endif
}

std::string TAppSettings::DefaultBackupFolder() {
    std::string documents;
#ifndef __APPLE__
    // The desktop's own Documents folder, which is named in the user's language.
    documents =
        StripSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
#endif
    if (!IsAbsolute(documents)) documents = HomeFolder() + "/Documents";
    return documents + "/Alderquill Backups";
}

} // namespace aq
