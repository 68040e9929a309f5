// The user's preferences that belong to no book, kept in Settings.ini: how
// often to save, where backups go, the look of the windows, the writing aids,
// the rules of today's count, the last book and the main window's place.
//
// The main window owns one TAppSettings, loads it once at start-up and saves
// it after changing any field; the fields are public so that the windows read
// and set them directly (settings.Zoom = 150; settings.Save();).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace aq {

// The choices offered for Keep; 0 is "All backups (no limit)".
inline constexpr std::array<int32_t, 7> BackupLimitChoices{5, 10, 20, 30, 50, 100, 0};
// Editor zoom steps in percent; Load keeps Zoom between the first and the last.
inline constexpr std::array<int32_t, 8> ZoomSteps{75, 100, 125, 150, 175, 200, 250, 300};
// Outline zoom choices in percent; Load keeps OverviewZoom between the first and the last.
inline constexpr std::array<int32_t, 6> OverviewZoomSteps{100, 110, 120, 130, 140, 150};
// The range of FocusColumn, in characters.
inline constexpr int32_t FocusColumnMin = 30, FocusColumnMax = 200;
// The choices offered for IdleCloseMinutes; 0 is never.
inline constexpr std::array<int32_t, 5> IdleCloseChoices{0, 15, 30, 60, 120};

class TAppSettings {
public:
    // [Saving]
    int32_t AutosaveSeconds = 2;  // quiet after the last change before the book is saved, 1..120
    int32_t IdleCloseMinutes = 0; // close after this long without input; 0 = never
    // [Backups]
    bool BackupOnOpen = true;
    std::string BackupFolder; // "Folder"; empty = DefaultBackupFolder (see BackupFolderInUse)
    int32_t Keep = 20;        // snapshots kept per book; 0 = no limit
    // [Appearance]
    int32_t Paper = 0; // 0 = "white", 1 = "cream"
    bool ShowMarks = false;
    bool ShowNotes = true;
    int32_t Zoom = 100;         // percent, ZoomSteps.front()..ZoomSteps.back()
    int32_t OverviewZoom = 100; // percent, OverviewZoomSteps.front()..OverviewZoomSteps.back()
    int32_t OverviewWidth = 0;  // pixels; 0 = the window's own default
    int32_t NotesWidth = 0;     // pixels; 0 = the window's own default
    int32_t Theme = 0;          // 0 light, 1 dark, 2 the system's (TTheme, msPageColours.h)
    int32_t FocusColumn = 70;   // the width of focus mode's column, in characters of the book's font
    bool Typewriter = false;    // the caret's line stays a third down the scene editor
    bool FadeOthers = false;    // focus mode shows the paragraphs around the caret's faded
    // [General]
    std::string LastBook; // folder of the last book opened or created
    // [Writing]
    bool SpellAsYouType = true;
    bool GrammarCheck = false;
    bool AutoCorrect = false;
    bool SmartQuotes = false;
    bool SmartDashes = false;
    std::string SpellingLanguage; // the dictionary's code ("en_GB"); empty = the system's language
    // [Today]
    int32_t DayStartHour = 0; // 0..6: the hour at which a new writing day starts
    bool BelowZero = true;    // today's count may go below zero
    // [Window] "Left", "Top", "Width", "Height", "Maximized"; a width or height of 0 = no saved place
    int32_t WindowLeft = 0;
    int32_t WindowTop = 0;
    int32_t WindowWidth = 0;
    int32_t WindowHeight = 0;
    bool WindowMaximized = false;

    // The settings live in DefaultSettingsFolder(); tests and tools pass a folder of their own.
    TAppSettings();
    explicit TAppSettings(const std::string& settingsFolder);

    // Reads FileName (or, when it is missing, OldSettingsFileName) into the fields and brings
    // every value into its range. Fields missing from the file, and values that are not a
    // 32-bit whole number, keep their current values. When neither file exists, only LastBook
    // is taken from the runtime's per-user Alderquill.cfg. A missing or unreadable file
    // changes nothing and is no error.
    void Load();
    // Writes every field to FileName, creating SettingsFolder when needed. The file is replaced
    // atomically; keys, sections and comments that this version does not know are kept in
    // place. A text value holding a line break is written empty, as it cannot be kept on one
    // line. Throws EFileError (msSafeFile.h) when the file cannot be written; the old file is
    // then as it was.
    void Save() const;

    const std::string& SettingsFolder() const { return Folder; }
    std::string FileName() const; // SettingsFolder + "/Settings.ini"
    // The earlier version's file, read once for migration: the parent of SettingsFolder +
    // "/Manuscript/Settings.ini".
    std::string OldSettingsFileName() const;

    // The folder for every book's snapshots: BackupFolder without a trailing separator, or
    // DefaultBackupFolder when BackupFolder is blank or not an absolute path (a relative one
    // would depend on the folder the application happened to start in). The book does not
    // influence the result: all books share one backup folder.
    std::string BackupFolderInUse() const; // one folder for every book

    // $XDG_CONFIG_HOME/Alderquill, or ~/.config/Alderquill when that variable is empty or not an
    // absolute path; ~/Library/Application Support/Alderquill on macOS.
    static std::string DefaultSettingsFolder();
    // The user's Documents folder + "/Alderquill Backups".
    static std::string DefaultBackupFolder();

private:
    std::string Folder;
};

} // namespace aq
