// Settings.ini: where it lives, the layout of a fresh file, what hostile or
// hand-edited values load as, the migration from the earlier version's file,
// what a save keeps, and what a failed save leaves behind.
#include "TestHelpers.h"
#include "model/msFileFaults.h"
#include "model/msSafeFile.h"
#include "settings/msSettings.h"
#include "theme/msPageColours.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <variant>

using namespace aq;

namespace {

using T = TAppSettings;

// Sets an environment variable (nullptr: removes it) for the life of the object.
class TEnvVar {
public:
    // The old value is copied into a std::string before Set runs, because the text getenv points
    // at may change once setenv is called; the destructor needs that copy to restore it.
    TEnvVar(const char* name, const char* value) : Name(name) {
        if (const char* old = std::getenv(name)) Old = old;
        Set(value);
    }
    // Restores the value seen at construction, or removes the variable if it was unset then, so a
    // test that changes HOME or XDG_CONFIG_HOME leaves the process environment as it found it.
    ~TEnvVar() { Set(Old ? Old->c_str() : nullptr); }
    // Copying is deleted because each copy would restore the variable again at its own
    // destruction.
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;
    // Public, so a test can change the variable part-way through, as FoldersFollowTheEnvironment
    // does through Xdg, while the value from construction still returns at destruction; overwrite
    // flag 1 replaces any existing value.
    void Set(const char* value) {
        if (value)
            ::setenv(Name, value, 1);
        else
            ::unsetenv(Name);
    }

private:
    // Held as a pointer and not copied, so the caller's text must outlive the object; every name
    // passed in this file is a string literal.
    const char* Name;
    // Empty when the variable was unset at construction, which the destructor turns into unsetenv.
    std::optional<std::string> Old;
};

// Every test runs with a scratch home folder, so nothing touches the real settings.
class SettingsTest : public testing::Test {
protected:
    // Also clears a fault left active by a test that failed before its own ClearFileFaults, so the
    // next test is not affected by it.
    void TearDown() override { ClearFileFaults(); }

    // XDG_CONFIG_HOME is pointed here, so this is where the settings code looks for its config
    // files.
    std::string ConfigHome() const { return Dir / "config"; }
    // The path every test expects the current settings file to have under the scratch config home.
    std::string SettingsFile() const { return ConfigHome() + "/Alderquill/Settings.ini"; }

    // Members are built in declaration order, so Dir exists before Home and Xdg read its path, and
    // it is destroyed only after they have restored the environment.
    TScratchDir Dir;
    // HOME and XDG_CONFIG_HOME both point into the scratch folder for the whole test, so every
    // path the settings code builds lands there.
    TEnvVar Home{"HOME", Dir.Path().c_str()};
    TEnvVar Xdg{"XDG_CONFIG_HOME", ConfigHome().c_str()};
};

// A settings object that differs from a new one in every field.
TAppSettings Customised(const std::string& folder) {
    // Every assignment below differs from the value a new object has, as the fresh-file layout
    // test shows, so a round trip that drops any field changes the saved text.
    TAppSettings s(folder);
    s.AutosaveSeconds = 7;
    s.IdleCloseMinutes = 30;
    s.BackupOnOpen = false;
    s.BackupFolder = "/mnt/My Backups "; // a folder name may end in a blank
    s.Keep = 0;
    s.Paper = 1;
    s.ShowMarks = true;
    s.ShowNotes = false;
    s.Zoom = 110;
    s.OverviewZoom = 150;
    s.OverviewWidth = 260;
    s.NotesWidth = 310;
    s.Theme = 2;
    s.FocusColumn = 64;
    s.Typewriter = true;
    s.FadeOthers = true;
    // The path mixes non-ASCII letters with ';', '"', '=' and '#', so a save or load that treated
    // any of them as syntax would change it.
    s.LastBook = "/home/me/Bücher/Tom; \"Jerry\" = #1.aqproj";
    s.SpellAsYouType = false;
    s.GrammarCheck = true;
    s.AutoCorrect = true;
    s.SmartQuotes = true;
    s.SmartDashes = true;
    s.SpellingLanguage = "en_GB";
    s.DayStartHour = 6;
    s.BelowZero = false;
    s.WindowLeft = -1920; // on a screen left of the main one
    // The 32-bit extremes check that the full int32 range is written and read back, not just
    // typical screen positions.
    s.WindowTop = INT32_MIN;
    s.WindowWidth = INT32_MAX;
    s.WindowHeight = 900;
    s.WindowMaximized = true;
    return s;
}

// ---- where the files are ----------------------------------------------------------

#ifndef __APPLE__
TEST_F(SettingsTest, FoldersFollowTheEnvironment) {
    // Each case sets XDG_CONFIG_HOME and builds a new object: an unset, empty or relative value
    // falls back to HOME/.config, and a trailing slash is dropped, so "/etc/xdg/" gives
    // "/etc/xdg/" + the app folder without a double slash.
    const std::string home = Dir.Path();
    struct TCase {
        const char* Xdg;
        std::string Parent;
    } cases[] = {
        {nullptr, home + "/.config"},
        {"", home + "/.config"},
        {"relative/config", home + "/.config"}, // never the working folder's
        {"/etc/xdg/", "/etc/xdg"},
        {"/srv/cfg", "/srv/cfg"},
    };
    for (const TCase& c : cases) {
        // SCOPED_TRACE cannot take a null pointer, so the unset case is labelled with a fixed
        // text.
        SCOPED_TRACE(c.Xdg ? c.Xdg : "(unset)");
        Xdg.Set(c.Xdg);
        TAppSettings s;
        EXPECT_EQ(s.SettingsFolder(), c.Parent + "/Alderquill");
        EXPECT_EQ(s.FileName(), c.Parent + "/Alderquill/Settings.ini");
        // The earlier version's file sits in a sibling folder under the same parent, so it moves
        // with XDG_CONFIG_HOME as well.
        EXPECT_EQ(s.OldSettingsFileName(), c.Parent + "/Manuscript/Settings.ini");
    }

    // Puts XDG_CONFIG_HOME back on the scratch config home, which is where the user-dirs.dirs file
    // written next is placed, so DefaultBackupFolder can find it.
    Xdg.Set(ConfigHome().c_str());
    EXPECT_EQ(TAppSettings::DefaultBackupFolder(), home + "/Documents/Alderquill Backups");
    // A desktop in another language names its Documents folder differently.
    WriteAll(ConfigHome() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The file's "$HOME" is expanded to the scratch home, so "$HOME/Dokumente" gives home +
    // "/Dokumente" followed by the backup folder's name.
    EXPECT_EQ(TAppSettings::DefaultBackupFolder(), home + "/Dokumente/Alderquill Backups");
}
#endif

// ---- loading ---------------------------------------------------------------------

TEST_F(SettingsTest, FirstStartWithoutAnyFileHasTheDefaultsAndWritesNothing) {
    // With no file in the scratch home, Load leaves every field at its default; the empty listing
    // of the scratch folder shows that Load creates no folder or file either.
    TAppSettings s;
    s.Load();
    EXPECT_EQ(s.AutosaveSeconds, 2);
    EXPECT_EQ(s.Keep, 20);
    EXPECT_TRUE(s.BackupOnOpen);
    EXPECT_TRUE(s.ShowNotes);
    EXPECT_TRUE(s.SpellAsYouType);
    EXPECT_TRUE(s.BelowZero);
    EXPECT_EQ(s.Zoom, 100);
    EXPECT_EQ(s.Paper, 0);
    EXPECT_EQ(s.WindowWidth, 0);
    EXPECT_EQ(s.LastBook, "");
    EXPECT_EQ(ListDir(Dir.Path()), std::vector<std::string>{});
}

TEST_F(SettingsTest, UnreadableFileIsNoError) {
    std::filesystem::create_directories(ConfigHome() + "/Alderquill");
    // A FIFO stands where the file belongs; the test passing at all shows Load does not block on
    // it, and Zoom keeping the 150 set before Load shows the FIFO is treated as if no file were
    // there.
    ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0600), 0); // would hang a blocking reader
    TAppSettings s;
    s.Zoom = 150;
    s.Load();
    EXPECT_EQ(s.Zoom, 150);
}

using TField = std::variant<int32_t T::*, bool T::*, std::string T::*>;

// Renders whichever member a TField names as the text the case tables expect: a bool as "true" or
// "false", an int32 in decimal, and a string as it is, so one table can mix fields of all three
// types.
std::string Shown(const TAppSettings& s, const TField& field) {
    return std::visit(
        [&](auto member) -> std::string {
            // Reads the field through the pointer-to-member, so value's type picks the branch at
            // compile time.
            const auto& value = s.*member;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
                return value ? "true" : "false";
            else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int32_t>)
                return std::to_string(value);
            else
                return value;
        },
        field);
}

// Each case writes a one-key file and loads it into a new object. The clamped ranges follow from
// the cases: AutosaveSeconds 0 gives 1 and 500 gives 120, DayStartHour 9 gives 6, Zoom runs
// 75–300, OverviewZoom 100–150, FocusColumn 30–200 and Theme 0–2. Zoom 110 stays 110, so values
// need not be steps. Numbers that do not fit 32 bits are rejected and not clamped:
// AutosaveSeconds=99999999999999 leaves the default 2 and not 120.
TEST_F(SettingsTest, HandEditedAndHostileValuesLoadInRange) {
    // A number must be the whole trimmed value: "12abc", "1.5", "0x10" and empty are all rejected,
    // while " 7 " reads as 7. A boolean is true only when it starts with '1', so "true" and "yes"
    // read as false, and a blank value keeps the default. Paper is 1 only for "cream" after
    // trimming, and the match is case-sensitive.
    struct TCase {
        const char* File;
        TField Field;
        const char* Expected;
    } cases[] = {
        // ranges
        {"[Saving]\nAutosaveSeconds=0", &T::AutosaveSeconds, "1"},
        {"[Saving]\nAutosaveSeconds=500", &T::AutosaveSeconds, "120"},
        {"[Saving]\nIdleCloseMinutes=-15", &T::IdleCloseMinutes, "0"},
        {"[Backups]\nKeep=-3", &T::Keep, "0"},
        {"[Today]\nDayStartHour=9", &T::DayStartHour, "6"},
        {"[Today]\nDayStartHour=-1", &T::DayStartHour, "0"},
        {"[Appearance]\nZoom=110", &T::Zoom, "110"}, // not a step, but inside the range
        {"[Appearance]\nZoom=20", &T::Zoom, "75"},
        {"[Appearance]\nZoom=301", &T::Zoom, "300"},
        {"[Appearance]\nOverviewZoom=99", &T::OverviewZoom, "100"},
        {"[Appearance]\nOverviewZoom=155", &T::OverviewZoom, "150"},
        {"[Appearance]\nOverviewWidth=-1", &T::OverviewWidth, "0"},
        {"[Appearance]\nNotesWidth=-40", &T::NotesWidth, "0"},
        {"[Appearance]\nTheme=2", &T::Theme, "2"},
        {"[Appearance]\nTheme=3", &T::Theme, "2"},
        {"[Appearance]\nTheme=-1", &T::Theme, "0"},
        {"[Appearance]\nFocusColumn=90", &T::FocusColumn, "90"},
        {"[Appearance]\nFocusColumn=5", &T::FocusColumn, "30"},
        {"[Appearance]\nFocusColumn=5000", &T::FocusColumn, "200"},
        {"[Appearance]\nTypewriter=1", &T::Typewriter, "true"},
        {"[Appearance]\nFadeOthers=yes", &T::FadeOthers, "false"},
        {"[Window]\nLeft=-1920", &T::WindowLeft, "-1920"},
        {"[Window]\nLeft=-2147483648", &T::WindowLeft, "-2147483648"},
        // numbers that do not fit 32 bits, or are no numbers: the value stays
        {"[Window]\nWidth=99999999999999", &T::WindowWidth, "0"},
        {"[Window]\nTop=2147483648", &T::WindowTop, "0"},
        {"[Window]\nHeight=-99999999999999999999999", &T::WindowHeight, "0"},
        {"[Saving]\nAutosaveSeconds=99999999999999", &T::AutosaveSeconds, "2"},
        {"[Backups]\nKeep=abc", &T::Keep, "20"},
        {"[Backups]\nKeep=12abc", &T::Keep, "20"},
        {"[Backups]\nKeep=1.5", &T::Keep, "20"},
        {"[Backups]\nKeep=0x10", &T::Keep, "20"},
        {"[Backups]\nKeep=", &T::Keep, "20"},
        {"[Backups]\nKeep = 7 ", &T::Keep, "7"},
        // paper and booleans
        {"[Appearance]\nPaper=cream", &T::Paper, "1"},
        {"[Appearance]\nPaper= cream ", &T::Paper, "1"},
        {"[Appearance]\nPaper=Cream", &T::Paper, "0"},
        {"[Appearance]\nPaper=", &T::Paper, "0"},
        {"[Appearance]\nShowNotes=true", &T::ShowNotes, "false"}, // only a leading "1" is true
        {"[Appearance]\nShowMarks=1yes", &T::ShowMarks, "true"},
        {"[Appearance]\nShowNotes=", &T::ShowNotes, "true"},
        {"[Appearance]\nShowNotes=   ", &T::ShowNotes, "true"},
        {"[Writing]\nSpellAsYouType=0", &T::SpellAsYouType, "false"},
        // names, duplicates and places
        {"[saving]\nautosaveseconds=7", &T::AutosaveSeconds, "7"},
        {"[ WINDOW ]\n MAXIMIZED =1", &T::WindowMaximized, "true"},
        {"[Appearance]\nZoom=150\nzoom=200", &T::Zoom, "150"},
        {"[Appearance]\nZoom=150\n[Saving]\n[APPEARANCE]\nZoom=200", &T::Zoom, "150"},
        {"[Appearance]\nPaper=cream\n[Saving]\n[Appearance]\nZoom=200", &T::Zoom, "200"},
        {"Zoom=150\n[Appearance]", &T::Zoom, "100"},
        {"[Window]\nZoom=150", &T::Zoom, "100"},
        {"[Appearance]\n;Zoom=150\n#Zoom=175", &T::Zoom, "100"},
        {"\xEF\xBB\xBF[Saving]\r\nAutosaveSeconds=7\r\n", &T::AutosaveSeconds, "7"},
        // text values
        {"[General]\nLastBook=/a=b; c", &T::LastBook, "/a=b; c"},
        {"[General]\nLastBook=", &T::LastBook, ""},
        {"[Backups]\nFolder=  /mnt/b  ", &T::BackupFolder, "/mnt/b  "},
    };
    // Section and key names are matched without regard to case and spacing. The first occurrence
    // of a key wins, even across a repeated section, but a repeated section still supplies keys
    // not yet seen. Keys before any section or in the wrong section are ignored, ';' and '#' start
    // comment lines, and a BOM and CRLF are accepted. A text value keeps everything after '='
    // except leading blanks.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        WriteAll(SettingsFile(), c.File);
        TAppSettings s;
        s.Load();
        EXPECT_EQ(Shown(s, c.Field), c.Expected);
    }
}

// Neither a key the file lacks nor a value that cannot be parsed resets a field: Keep keeps the 50
// set before Load even though the file names it.
TEST_F(SettingsTest, MissingAndUnusableValuesKeepTheCurrentOnes) {
    WriteAll(SettingsFile(), "[Backups]\nKeep=lots\n");
    TAppSettings s;
    s.Keep = 50;
    s.Zoom = 150;
    s.LastBook = "/books/Emma.aqproj";
    s.Load();
    EXPECT_EQ(s.Keep, 50);
    EXPECT_EQ(s.Zoom, 150);
    EXPECT_EQ(s.LastBook, "/books/Emma.aqproj");
}

// With no new file yet, Load reads the earlier version's file; Save writes only the new file and
// leaves the old one byte for byte.
TEST_F(SettingsTest, EarlierVersionsFileIsReadUntilTheFirstSave) {
    const std::string oldFile = ConfigHome() + "/Manuscript/Settings.ini";
    const std::string oldText = "[Appearance]\nZoom=150\n[Backups]\nKeep=5\n";
    WriteAll(oldFile, oldText);

    TAppSettings s;
    ASSERT_EQ(s.OldSettingsFileName(), oldFile);
    s.Load();
    EXPECT_EQ(s.Zoom, 150);
    EXPECT_EQ(s.Keep, 5);
    s.Save();
    EXPECT_EQ(ReadAll(oldFile), oldText);

    // From now on the new file counts, whatever the old one says.
    WriteAll(oldFile, "[Appearance]\nZoom=200\n");
    // Now that the new file exists it is the only one read, so the Zoom=200 written to the old
    // file is not seen.
    TAppSettings again;
    again.Load();
    EXPECT_EQ(again.Zoom, 150);
    EXPECT_EQ(again.Keep, 5);
}

// A .cfg file directly in the config home supplies LastBook, with its section and key matched
// regardless of case, and nothing else: its AutosaveSeconds=9 leaves the default 2.
TEST_F(SettingsTest, RuntimeConfigFileGivesOnlyTheLastBookAndOnlyWithoutSettingsFiles) {
    WriteAll(ConfigHome() + "/Alderquill.cfg",
             "[general]\nlastbook=/books/Moby.aqproj\n[Saving]\nAutosaveSeconds=9\n");
    TAppSettings s;
    s.Load();
    EXPECT_EQ(s.LastBook, "/books/Moby.aqproj");
    EXPECT_EQ(s.AutosaveSeconds, 2);

    // Once the settings file exists, the .cfg is not consulted, so LastBook stays empty even
    // though the settings file does not name it.
    WriteAll(SettingsFile(), "[Saving]\nAutosaveSeconds=3\n");
    TAppSettings withFile;
    withFile.Load();
    EXPECT_EQ(withFile.LastBook, "");
    EXPECT_EQ(withFile.AutosaveSeconds, 3);
}

// ---- saving ----------------------------------------------------------------------

TEST_F(SettingsTest, FreshFileHasTheSectionsAndKeysInOrder) {
    // Save creates the missing parent folders first. The expected text fixes the whole layout:
    // sections in the order Saving, Backups, Appearance, General, Writing, Today, Window, a blank
    // line between sections and none at the end, booleans as 1 or 0, and Paper written as a word.
    const std::string folder = Dir / "not/yet/made";
    TAppSettings(folder).Save();
    EXPECT_EQ(ReadAll(folder + "/Settings.ini"), "[Saving]\n"
                                                 "AutosaveSeconds=2\n"
                                                 "IdleCloseMinutes=0\n"
                                                 "\n"
                                                 "[Backups]\n"
                                                 "BackupOnOpen=1\n"
                                                 "Folder=\n"
                                                 "Keep=20\n"
                                                 "\n"
                                                 "[Appearance]\n"
                                                 "Paper=white\n"
                                                 "ShowMarks=0\n"
                                                 "ShowNotes=1\n"
                                                 "Zoom=100\n"
                                                 "OverviewZoom=100\n"
                                                 "OverviewWidth=0\n"
                                                 "NotesWidth=0\n"
                                                 "Theme=0\n"
                                                 "FocusColumn=70\n"
                                                 "Typewriter=0\n"
                                                 "FadeOthers=0\n"
                                                 "\n"
                                                 "[General]\n"
                                                 "LastBook=\n"
                                                 "\n"
                                                 "[Writing]\n"
                                                 "SpellAsYouType=1\n"
                                                 "GrammarCheck=0\n"
                                                 "AutoCorrect=0\n"
                                                 "SmartQuotes=0\n"
                                                 "SmartDashes=0\n"
                                                 "SpellingLanguage=\n"
                                                 "\n"
                                                 "[Today]\n"
                                                 "DayStartHour=0\n"
                                                 "BelowZero=1\n"
                                                 "\n"
                                                 "[Window]\n"
                                                 "Left=0\n"
                                                 "Top=0\n"
                                                 "Width=0\n"
                                                 "Height=0\n"
                                                 "Maximized=0\n");
}

// Because Customised differs from the defaults in every field, a field that Save writes but Load
// does not read would come back changed in the second save.
TEST_F(SettingsTest, EveryFieldSurvivesARoundTrip) {
    const std::string folder = ConfigHome() + "/Alderquill";
    Customised(folder).Save();
    const std::string written = ReadAll(SettingsFile());

    // Reloaded into a new object and written afresh, the file is the same: a
    // field that Load missed would come back as its default.
    TAppSettings loaded(folder);
    loaded.Load();
    // The file is removed before the second save so it is written in the fresh layout; otherwise
    // Save would merge into the existing lines and could hide a difference.
    std::filesystem::remove(SettingsFile());
    loaded.Save();
    EXPECT_EQ(ReadAll(SettingsFile()), written);
    // Checked directly as well, so a LastBook altered by its quotes, semicolon or '#' fails here
    // with a readable value.
    EXPECT_EQ(loaded.LastBook, Customised(folder).LastBook);
    EXPECT_EQ(loaded.BackupFolder, "/mnt/My Backups ");
}

// The hand-written file mixes a comment, a CRLF, an odd-case key with blanks, an unknown key, an
// unknown section, a duplicate key and a lower-case section name, to show how Save merges into an
// existing file.
TEST_F(SettingsTest, SaveKeepsWhatItDoesNotKnowInItsPlace) {
    WriteAll(SettingsFile(), "; written by hand\r\n"
                             "[Saving]\n"
                             "autosaveseconds = 9\n"
                             "Future=yes\n"
                             "\n"
                             "[Plugins]\n"
                             "Colour=blue\n"
                             "# the look\n"
                             "[appearance]\n"
                             "Zoom=150\n"
                             "Zoom=200\n"
                             "Paper=cream\n"
                             "[Backups]\n"
                             "Keep=5\n");
    TAppSettings s;
    s.Load();
    // Only Keep changes, so every other line Save writes comes from Load or from the defaults.
    s.Keep = 10;
    s.Save();
    // Save keeps comments, unknown keys and unknown sections where they were, along with the
    // section header's own spelling. It rewrites known keys in place with their standard name and
    // no blanks, and drops the later duplicate Zoom. Missing keys go after the last line of their
    // section, and missing sections go at the end in the standard order. The CRLF becomes LF.
    EXPECT_EQ(ReadAll(SettingsFile()), "; written by hand\n"
                                       "[Saving]\n"
                                       "AutosaveSeconds=9\n"
                                       "Future=yes\n"
                                       "IdleCloseMinutes=0\n"
                                       "\n"
                                       "[Plugins]\n"
                                       "Colour=blue\n"
                                       "# the look\n"
                                       "[appearance]\n"
                                       "Zoom=150\n"
                                       "Paper=cream\n"
                                       "ShowMarks=0\n"
                                       "ShowNotes=1\n"
                                       "OverviewZoom=100\n"
                                       "OverviewWidth=0\n"
                                       "NotesWidth=0\n"
                                       "Theme=0\n"
                                       "FocusColumn=70\n"
                                       "Typewriter=0\n"
                                       "FadeOthers=0\n"
                                       "[Backups]\n"
                                       "Keep=10\n"
                                       "BackupOnOpen=1\n"
                                       "Folder=\n"
                                       "\n"
                                       "[General]\n"
                                       "LastBook=\n"
                                       "\n"
                                       "[Writing]\n"
                                       "SpellAsYouType=1\n"
                                       "GrammarCheck=0\n"
                                       "AutoCorrect=0\n"
                                       "SmartQuotes=0\n"
                                       "SmartDashes=0\n"
                                       "SpellingLanguage=\n"
                                       "\n"
                                       "[Today]\n"
                                       "DayStartHour=0\n"
                                       "BelowZero=1\n"
                                       "\n"
                                       "[Window]\n"
                                       "Left=0\n"
                                       "Top=0\n"
                                       "Width=0\n"
                                       "Height=0\n"
                                       "Maximized=0\n");
}

// The spelling language came after the other writing aids: a file without it
// reads as the system's language, and gets it after the keys it has.
TEST_F(SettingsTest, TheSpellingLanguageGoesLastInWriting) {
    WriteAll(SettingsFile(), "[Writing]\n"
                             "SpellAsYouType=1\n"
                             "SmartDashes=1\n"
                             "\n"
                             "[Today]\n"
                             "DayStartHour=2\n");
    TAppSettings s;
    s.SpellingLanguage = "before";
    s.Load();
    EXPECT_EQ(s.SpellingLanguage, "before"); // missing: kept, as every other field
    s.SpellingLanguage = "en_GB";
    s.Save();
    const std::string written = ReadAll(SettingsFile());
    // The text up to "[Today]" is the Writing section alone, and it shows the missing keys
    // inserted after the file's own two keys in their standard order and before the blank line.
    EXPECT_EQ(written.substr(0, written.find("[Today]")), "[Writing]\n"
                                                          "SpellAsYouType=1\n"
                                                          "SmartDashes=1\n"
                                                          "GrammarCheck=0\n"
                                                          "AutoCorrect=0\n"
                                                          "SmartQuotes=0\n"
                                                          "SpellingLanguage=en_GB\n"
                                                          "\n");
    TAppSettings again;
    again.Load();
    EXPECT_EQ(again.SpellingLanguage, "en_GB");
}

// The look's later keys (the colours, focus mode's column, typewriter scrolling
// and fading) come after the keys an earlier version writes in Appearance, so
// a file of that version keeps its lines in place and gains them at the end of
// the section; that version reads past them.
TEST_F(SettingsTest, TheLooksLaterKeysGoLastInAppearance) {
    WriteAll(SettingsFile(), "[Appearance]\n"
                             "Paper=cream\n"
                             "ShowMarks=1\n"
                             "ShowNotes=1\n"
                             "Zoom=150\n"
                             "OverviewZoom=100\n"
                             "OverviewWidth=200\n"
                             "NotesWidth=250\n"
                             "\n"
                             "[Window]\n"
                             "Width=900\n");
    TAppSettings s;
    s.Load();
    // Theme and FocusColumn stay at their defaults because the file lacks them.
    EXPECT_EQ(s.Theme, thLight); // missing: the defaults
    EXPECT_EQ(s.FocusColumn, 70);
    s.Theme = thSystem;
    s.FocusColumn = 80;
    s.Typewriter = true;
    s.Save();
    const std::string written = ReadAll(SettingsFile());
    // Cutting at "\n\n[Window]" keeps the section without its final newline and shows that the
    // four new keys go before the blank line, with Theme written as 2 for thSystem.
    EXPECT_EQ(written.substr(0, written.find("\n\n[Window]")), "[Appearance]\n"
                                                               "Paper=cream\n"
                                                               "ShowMarks=1\n"
                                                               "ShowNotes=1\n"
                                                               "Zoom=150\n"
                                                               "OverviewZoom=100\n"
                                                               "OverviewWidth=200\n"
                                                               "NotesWidth=250\n"
                                                               "Theme=2\n"
                                                               "FocusColumn=80\n"
                                                               "Typewriter=1\n"
                                                               "FadeOthers=0");
    TAppSettings again;
    again.Load();
    EXPECT_EQ(again.Theme, thSystem);
    EXPECT_EQ(again.FocusColumn, 80);
    EXPECT_TRUE(again.Typewriter);
    EXPECT_FALSE(again.FadeOthers);
}

TEST_F(SettingsTest, LineBreakInAValueCannotAddKeys) {
    // A line feed, a lone CR and a CRLF are each tried, in values that would otherwise start a
    // [Window] section or a key of their own.
    const char* values[] = {"/x\n[Window]\nWidth=5", "/x\rWidth=5", "/x\r\n[Window]\r\nMaximized=1"};
    // The same checks run for both free-text fields through a pointer-to-member.
    for (std::string T::*field : {&T::LastBook, &T::BackupFolder}) {
        for (const char* value : values) {
            SCOPED_TRACE(value);
            TAppSettings s;
            s.WindowWidth = 800;
            s.*field = value;
            s.Save();
            TAppSettings loaded;
            loaded.Load();
            EXPECT_EQ(loaded.*field, ""); // not storable in one line, so not stored
            // A smuggled Width=5 or Maximized=1 would show up here; the saved 800 and the
            // unmaximised window must come back unchanged.
            EXPECT_EQ(loaded.WindowWidth, 800);
            EXPECT_FALSE(loaded.WindowMaximized);
        }
    }
}

// The settings file is a symlink to a file elsewhere. Save must update the target, which a load
// from that folder shows to hold the new Zoom and the original AutosaveSeconds, and the link must
// still be a link afterwards.
TEST_F(SettingsTest, SaveWritesThroughALinkToTheFileItNames) {
    const std::string kept = Dir / "dotfiles/Settings.ini";
    WriteAll(kept, "[Saving]\nAutosaveSeconds=9\n");
    std::filesystem::create_directories(ConfigHome() + "/Alderquill");
    std::filesystem::create_symlink(kept, SettingsFile());

    TAppSettings s;
    s.Load();
    s.Zoom = 125;
    s.Save();
    EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile()));
    TAppSettings loaded(Dir / "dotfiles");
    loaded.Load();
    EXPECT_EQ(loaded.AutosaveSeconds, 9);
    EXPECT_EQ(loaded.Zoom, 125);
}

// For each of a failing rename, write and fsync, Save must throw EFileError and leave the previous
// text byte for byte. After the fault is cleared, the same object saves, showing that the failure
// left nothing that blocks a later save.
TEST_F(SettingsTest, FailedSaveThrowsAndLeavesTheOldFile) {
    const std::string oldText = "[Appearance]\nZoom=150\n";
    struct TCase {
        TFileFaultOp Op;
        int Err;
    } cases[] = {{ffRename, EIO}, {ffWrite, ENOSPC}, {ffFsync, EIO}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Op);
        WriteAll(SettingsFile(), oldText);
        TAppSettings s;
        s.Load();
        s.Zoom = 200;
        // Injects the case's operation failing with its errno; the remaining arguments are passed
        // as the fault helper expects them.
        InjectFileFault(c.Op, c.Err, 1, 0, "Settings.ini");
        EXPECT_THROW(s.Save(), EFileError);
        EXPECT_EQ(ReadAll(SettingsFile()), oldText);
        // Cleared here as well as in TearDown, so the retry on the next line runs without the
        // fault.
        ClearFileFaults();
        s.Save();
        TAppSettings loaded;
        loaded.Load();
        EXPECT_EQ(loaded.Zoom, 200);
    }
}

TEST_F(SettingsTest, SaveReportsAFolderThatCannotBeMade) {
    // A regular file stands where the settings folder must go, so the folder cannot be created and
    // Save must report it as EFileError.
    WriteAll(ConfigHome() + "/Alderquill", "a file where the folder belongs");
    EXPECT_THROW(TAppSettings().Save(), EFileError);
}

// ---- backup folder ---------------------------------------------------------------

TEST_F(SettingsTest, BackupFolderInUseIsTheDefaultUnlessGivenAnAbsoluteFolder) {
    // The folder set by the user is used only when it is absolute: blank, relative and "~/" paths
    // (a tilde is not expanded) give DefaultBackupFolder. Trailing slashes are dropped, but "/"
    // stays as it is, and inner blanks are kept.
    const std::string standard = TAppSettings::DefaultBackupFolder();
    struct TCase {
        const char* Folder;
        std::string Expected;
    } cases[] = {
        {"", standard},
        {"   ", standard},
        {" \t ", standard},
        {"Backups", standard},
        {"./Backups", standard},
        {"~/Backups", standard},
        {"/mnt/b/", "/mnt/b"},
        {"/mnt/b//", "/mnt/b"},
        {"/mnt/My Backups", "/mnt/My Backups"},
        {"/", "/"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder);
        TAppSettings s;
        s.BackupFolder = c.Folder;
        EXPECT_EQ(s.BackupFolderInUse(), c.Expected);
    }
}

} // namespace
