// The Settings dialog: the application's settings (saving, backups, the look,
// today's words, the writing aids) and the open book's font, size, scene break
// and line spacing. Created once and reused: the lists are filled the first
// time and keep any entry added for a value of their own; every control is set
// afresh from the settings and the book each time the dialog opens.
//
// A value that none of the fixed choices offers (a keep of 7, an idle close
// of 45 minutes, an Overview of 115 %, a scene break "#", a line spacing of
// 130) is shown as an entry of its own, so that OK keeps what the writer did
// not change.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class IPrompter;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;

namespace aq {
class TAppSettings;
class TMsProject;
} // namespace aq

// The font families as other programs name them. Qt calls a family that two
// foundries make "Nimbus Roman [urw]", a name that fontconfig, Word and
// LibreOffice do not know: the foundry goes, and each family is listed once.
QStringList PlainFontFamilies(const QStringList& families);

// A dictionary's code as the writer reads it: "en_GB" is "English (United
// Kingdom)"; a code the locale tables do not name exactly keeps the code.
QString DictionaryName(const QString& code);

class TPrefsForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrefsForm(IPrompter& prompter, QWidget* parent = nullptr);

    // Fills the dialog, shows it modally and on OK writes it back; true for OK.
    // Cancel or closing the dialog changes nothing. The caller saves the settings.
    bool Execute(aq::TAppSettings& settings, aq::TMsProject& book);
    // Execute's two halves.
    void Fill(const aq::TAppSettings& settings, const aq::TMsProject& book);
    void WriteBack(aq::TAppSettings& settings, aq::TMsProject& book) const;

    // False greys out the writing aids (no spelling service on this system).
    void SetWritingAidsAvailable(bool available) { AidsAvailable = available; }

    // The backup folder shown; blank shows the placeholder for the default.
    void ShowFolder(const QString& path);
    // The folder shown, empty for the default.
    QString ChosenFolder() const;
    void ChooseFolderButtonClick();
    void DefaultFolderButtonClick();

    // "Saving"
    QSpinBox* AutosaveSpin;
    QComboBox* IdleCloseCombo;
    // "Backups"
    QCheckBox* BackupOnOpenCheck;
    QLineEdit* BackupFolderEdit;
    QPushButton* ChooseFolderButton;
    QPushButton* DefaultFolderButton;
    QComboBox* KeepCombo;
    // "This book"
    QGroupBox* BookGroup;
    QComboBox* FontCombo;
    QSpinBox* SizeSpin;
    QComboBox* SceneBreakCombo;
    QComboBox* SpacingCombo;
    QLabel* BookHintLabel;
    // "Appearance"
    QRadioButton* WhiteRadio;
    QRadioButton* CreamRadio;
    QComboBox* OverviewSizeCombo;
    QComboBox* ThemeCombo;     // "Light", "Dark", "Same as the system": the Theme setting
    QSpinBox* FocusColumnSpin; // focus mode's column, in characters
    // "Today's words"
    QComboBox* DayStartCombo;
    QCheckBox* BelowZeroCheck;
    // "Writing aids"
    QGroupBox* WritingGroup;
    QCheckBox* SpellCheck;
    QCheckBox* GrammarCheck;
    QCheckBox* AutoCorrectCheck;
    QCheckBox* SmartQuotesCheck;
    QCheckBox* SmartDashesCheck;
    QComboBox* SpellingCombo; // "Same as the system", then the dictionaries installed

    QPushButton* OKButton;
    QPushButton* CancelButton;
    QScrollArea* Scroller;

private:
    void FillLists();
    // As large as the groups ask, but never beyond the screen's free area.
    void FitToScreen();

    IPrompter& Prompter;
    bool AidsAvailable = true;
    bool BookOpen = false; // when filled
};
