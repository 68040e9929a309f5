/*
 * Builds and runs the Settings dialog: six groups in two columns inside a scroll area, above OK
 * and Cancel. Execute fills every control from the application settings and the open book, sizes
 * the dialog to the screen, runs it modally and, only on OK, writes the controls back. Drop-down
 * lists are filled once per dialog and carry their values as item data; a value no entry holds
 * gets an entry of its own, so it comes back unchanged. The book's group is usable only while a
 * book is open, and its settings are written only then.
 */
#include "PrefsForm.h"

#include "base/Prompter.h"
#include "base/QtEdge.h"
#include "base/UiHelpers.h"
#include "model/msProject.h"
#include "settings/msSettings.h"
#include "spelling/msSpelling.h"
#include "theme/msPageColours.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

using namespace aq;

namespace {

// Shown in the read-only folder field for an unset folder; ChosenFolder turns this exact text back
// into an empty path.
const char* const DefaultFolderText = "(Documents > Alderquill Backups)";
const char* const BookHint =
    "Saved with the book and used in the exported manuscript. The font and line spacing "
    "are used on screen too (the font a little larger).";
const char* const NoBookHint = "Open a book to choose its font and size.";
const char* const SystemLanguage = "Same as the system";
const char* const WritingCaption = "Writing aids (from the system)";
const char* const NoWritingCaption = "Writing aids (not available on this system)";

// Fill clamps stored values into these ranges, so OK writes the clamped value back.
constexpr int MinAutosave = 1, MaxAutosave = 120;
constexpr int MinFontSize = 6, MaxFontSize = 72;
// The day-start list's index is the hour: 0 is midnight, up to 6 am, seven entries in all.
constexpr int LastDayStartHour = 6;
// The dialog keeps this much of the screen's free height for the window's frame.
constexpr int FrameAllowance = 48;

// Zero reads as never, 60 and 120 read in hours, any other count in minutes: 1 gives "1 minute",
// 90 gives "90 minutes".
QString IdleText(int minutes) {
    if (minutes == 0) return QStringLiteral("Never");
    if (minutes == 60) return QStringLiteral("1 hour");
    if (minutes == 120) return QStringLiteral("2 hours");
    return QString::number(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// Zero stands for no limit.
QString KeepText(int snapshots) {
    return snapshots == 0 ? QStringLiteral("All backups (no limit)")
                          : QString::number(snapshots) + " backups of each book";
}

QString ZoomText(int percent) {
    return QString::number(percent) + "%";
}

QString SceneBreakText(const QString& text) {
    return text.isEmpty() ? QStringLiteral("A blank line") : text;
}

// 130 -> "1.3", 300 -> "3.0", 105 -> "1.05".
QString SpacingText(int percent) {
    switch (percent) {
    case 100:
        return QStringLiteral("1.0  (single)");
    case 200:
        return QStringLiteral("2.0  (double)");
    default:
        break;
    }
    // Whole part, point, and the remainder padded to two digits: 130 first gives "1.30", 105 gives
    // "1.05".
    QString text =
        QString::number(percent / 100) + "." + QString::number(percent % 100).rightJustified(2, '0');
    // Trailing zeros go until ".0" is reached, so "3.00" keeps one decimal and "1.30" becomes
    // "1.3".
    while (text.endsWith('0') && !text.endsWith(".0"))
        text.chop(1);
    return text;
}

// Line spacings in percent, each shown through SpacingText.
const int SpacingChoices[] = {100, 110, 115, 125, 150, 175, 200};
const char* const SceneBreakChoices[] = {"***", "* * *", "###", "+++", "~~~", ""};

// Only an empty list is filled, so entries added by SelectValue survive later openings of the
// reused dialog; each entry's data is its value, its text made by text.
template <typename Values, typename Text> void FillOnce(QComboBox* combo, const Values& values, Text text) {
    if (combo->count() > 0) return;
    for (const auto& value : values)
        combo->addItem(text(value), QVariant::fromValue(value));
}

// Selects the entry holding value; a value none of them holds gets an entry of
// its own (which stays in the list), so that OK gives back what was there.
void SelectValue(QComboBox* combo, const QVariant& value, const QString& text) {
    // Example: a stored value of 45 that no choice holds gets an entry of its own at the end,
    // which is then selected.
    int index = combo->findData(value);
    if (index < 0) {
        combo->addItem(text, value);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

// A drop-down list as wide as its longest entry, an entry added later too.
QComboBox* FixedList() {
    auto* combo = new QComboBox;
    // AdjustToContents recomputes the width whenever an entry is added.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

QLabel* Grey(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // The placeholder-text colour makes the hint grey.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// "Save [2] seconds after I stop typing": a control between two words.
QHBoxLayout* Between(const QString& before, QWidget* control, const QString& after) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(before));
    row->addWidget(control);
    // An empty after leaves out the second label.
    if (!after.isEmpty()) row->addWidget(new QLabel(after));
    row->addStretch();
    return row;
}

} // namespace

// Strips a trailing bracketed foundry from each family, drops names left empty, sorts without
// regard to case and removes exact repeats. Example: "Sans [One]" and "Sans [Two]" both become
// "Sans", and one is kept.
QStringList PlainFontFamilies(const QStringList& families) {
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]\\s*$"));
    QStringList plain;
    for (QString family : families) {
        family.remove(foundry);
        if (!family.isEmpty()) plain << family;
    }
    plain.sort(Qt::CaseInsensitive);
    plain.removeDuplicates();
    return plain;
}

// A code whose language QLocale doesn't know (QLocale::C) is shown as it is. Example: "en_GB"
// gives "English (United Kingdom)" and "de" gives "German"; a name that doesn't rebuild its code
// exactly gets ": " and the code appended.
QString DictionaryName(const QString& code) {
    const QLocale locale(code);
    if (locale.language() == QLocale::C) return code;
    QString name = QLocale::languageToString(locale.language());
    if (code.contains(u'_') && locale.territory() != QLocale::AnyTerritory)
        name += " (" + QLocale::territoryToString(locale.territory()) + ")";
    // "de_DE_frami" reads as German (Germany) too: such a name keeps its code.
    const bool exact =
        code.contains(u'_') ? locale.name() == code : QLocale::languageToCode(locale.language()) == code;
    return exact ? name : name + ": " + code;
}

// CustomizeWindowHint drops the default title-bar buttons; only the title and the close button are
// asked back.
TPrefsForm::TPrefsForm(IPrompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Prompter(prompter) {
    setObjectName("PrefsForm");
    setWindowTitle(QStringLiteral("Settings"));

    // ---- Saving
    auto* saving = new QGroupBox(QStringLiteral("Saving"));
    AutosaveSpin = new QSpinBox;
    AutosaveSpin->setRange(MinAutosave, MaxAutosave);
    IdleCloseCombo = FixedList();
    auto* savingLayout = new QVBoxLayout(saving);
    savingLayout->addLayout(Between("Save", AutosaveSpin, "seconds after I stop typing"));
    savingLayout->addLayout(Between("Close Alderquill after", IdleCloseCombo, "with no activity"));

    // ---- Backups
    auto* backups = new QGroupBox(QStringLiteral("Backups"));
    BackupOnOpenCheck = new QCheckBox(QStringLiteral("Back up the book each time it opens"));
    BackupFolderEdit = new QLineEdit;
    // Read-only: the folder changes only through Choose... and Use Default.
    BackupFolderEdit->setReadOnly(true);
    ChooseFolderButton = new QPushButton(QStringLiteral("Choose..."));
    DefaultFolderButton = new QPushButton(QStringLiteral("Use Default"));
    KeepCombo = FixedList();
    auto* folderButtons = new QHBoxLayout;
    folderButtons->addStretch();
    folderButtons->addWidget(ChooseFolderButton);
    folderButtons->addWidget(DefaultFolderButton);
    auto* backupsLayout = new QVBoxLayout(backups);
    backupsLayout->addWidget(BackupOnOpenCheck);
    backupsLayout->addWidget(new QLabel(QStringLiteral("Backup folder:")));
    backupsLayout->addWidget(BackupFolderEdit);
    backupsLayout->addLayout(folderButtons);
    backupsLayout->addWidget(Grey(QStringLiteral("One folder holds the backups of all your books.")));
    backupsLayout->addLayout(Between("Keep at most:", KeepCombo, {}));

    // ---- This book
    BookGroup = new QGroupBox(QStringLiteral("This book"));
    FontCombo = new QComboBox;
    FontCombo->setMaxVisibleItems(20);
    // Sized for 20 characters rather than the longest family name, with at most 20 rows dropped
    // down at a time.
    FontCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FontCombo->setMinimumContentsLength(20);
    SizeSpin = new QSpinBox;
    SizeSpin->setRange(MinFontSize, MaxFontSize);
    SceneBreakCombo = FixedList();
    SpacingCombo = FixedList();
    BookHintLabel = Grey(QString());
    auto* bookForm = new QFormLayout;
    bookForm->addRow(QStringLiteral("Font:"), FontCombo);
    bookForm->addRow(QStringLiteral("Size:"), SizeSpin);
    bookForm->addRow(QStringLiteral("Scene break:"), SceneBreakCombo);
    bookForm->addRow(QStringLiteral("Line spacing:"), SpacingCombo);
    auto* bookLayout = new QVBoxLayout(BookGroup);
    bookLayout->addLayout(bookForm);
    bookLayout->addWidget(BookHintLabel);

    // ---- Appearance
    auto* appearance = new QGroupBox(QStringLiteral("Appearance"));
    WhiteRadio = new QRadioButton(QStringLiteral("White"));
    CreamRadio = new QRadioButton(QStringLiteral("Cream"));
    // The group makes the two paper buttons exclusive; it is parented to the dialog, not placed in
    // a layout.
    auto* paper = new QButtonGroup(this);
    paper->addButton(WhiteRadio);
    paper->addButton(CreamRadio);
    OverviewSizeCombo = FixedList();
    OverviewSizeCombo->setToolTip(QStringLiteral("How large the names in the Overview show"));
    auto* paperRow = new QHBoxLayout;
    paperRow->addWidget(WhiteRadio);
    paperRow->addWidget(CreamRadio);
    paperRow->addStretch();
    ThemeCombo = FixedList();
    // In the order of the setting's values.
    ThemeCombo->addItems(
        {QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Same as the system")});
    ThemeCombo->setToolTip(QStringLiteral("The window's colours; the paper above is the light page's"));
    FocusColumnSpin = new QSpinBox;
    FocusColumnSpin->setRange(FocusColumnMin, FocusColumnMax);
    auto* appearanceLayout = new QVBoxLayout(appearance);
    appearanceLayout->addLayout(paperRow);
    appearanceLayout->addLayout(Between("Colours", ThemeCombo, {}));
    appearanceLayout->addLayout(Between("Overview", OverviewSizeCombo, {}));
    appearanceLayout->addLayout(Between("Focus mode shows", FocusColumnSpin, "characters a line"));

    // ---- Today's words
    auto* today = new QGroupBox(QStringLiteral("Today's words"));
    DayStartCombo = FixedList();
    BelowZeroCheck = new QCheckBox(QStringLiteral("Can go below zero (more cut than written)"));
    auto* todayLayout = new QVBoxLayout(today);
    todayLayout->addLayout(Between("A new day starts at", DayStartCombo, {}));
    todayLayout->addWidget(BelowZeroCheck);

    // ---- Writing aids
    WritingGroup = new QGroupBox(QString::fromUtf8(WritingCaption));
    SpellCheck = new QCheckBox(QStringLiteral("Check spelling as I type"));
    GrammarCheck = new QCheckBox(QStringLiteral("Check grammar with spelling"));
    AutoCorrectCheck = new QCheckBox(QStringLiteral("Correct spelling automatically"));
    SmartQuotesCheck = new QCheckBox(QStringLiteral("Smart quotes"));
    SmartDashesCheck = new QCheckBox(QStringLiteral("Smart dashes"));
    SpellingCombo = FixedList();
    auto* writingLayout = new QVBoxLayout(WritingGroup);
    for (QCheckBox* box : {SpellCheck, GrammarCheck, AutoCorrectCheck, SmartQuotesCheck, SmartDashesCheck})
        writingLayout->addWidget(box);
    writingLayout->addLayout(Between("Spelling language:", SpellingCombo, {}));
    writingLayout->addWidget(
        Grey(QStringLiteral("Smart quotes and dashes change only what you type from now on.")));

    // Two columns, so that the whole dialog fits a small laptop screen; a
    // scroll area for anything smaller still.
    auto* left = new QVBoxLayout;
    left->addWidget(saving);
    left->addWidget(backups);
    left->addWidget(BookGroup);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(appearance);
    right->addWidget(today);
    right->addWidget(WritingGroup);
    right->addStretch();
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    // Each column as wide as its widest row asks, so that no list is cut short.
    columns->addLayout(left);
    columns->addLayout(right);
    // The content resizes with the scroll area and only scrolls vertically; FitToScreen gives the
    // dialog the content's width.
    Scroller = new QScrollArea;
    Scroller->setFrameShape(QFrame::NoFrame);
    Scroller->setWidgetResizable(true);
    Scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Scroller->setWidget(content);

    OKButton = new QPushButton(QStringLiteral("OK"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    // Stretch 1 gives any spare height to the scroll area, keeping the buttons at the bottom.
    layout->addWidget(Scroller, 1);
    layout->addLayout(buttons);

    const QString failed = QStringLiteral("Could not choose the folder:");
    GuardedConnect(ChooseFolderButton, &QPushButton::clicked, this, failed,
                   [this] { ChooseFolderButtonClick(); });
    GuardedConnect(DefaultFolderButton, &QPushButton::clicked, this, failed,
                   [this] { DefaultFolderButtonClick(); });
    // accept and reject end exec in Execute with their result.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- the backup folder ------------------------------------------------------------------------

void TPrefsForm::ShowFolder(const QString& path) {
    // A blank or all-space path shows the default text.
    BackupFolderEdit->setText(path.trimmed().isEmpty() ? QString::fromUtf8(DefaultFolderText) : path);
}

QString TPrefsForm::ChosenFolder() const {
    const QString shown = BackupFolderEdit->text();
    return shown == QString::fromUtf8(DefaultFolderText) ? QString() : shown;
}

void TPrefsForm::ChooseFolderButtonClick() {
    // The current choice, empty for the default, is passed as the starting folder.
    const QString chosen =
        Prompter.ChooseFolder(QStringLiteral("Choose a folder for backups"), ChosenFolder());
    // An empty answer leaves the field as it was.
    if (chosen.isEmpty()) return;
    ShowFolder(QDir::cleanPath(chosen)); // no trailing separator
}

void TPrefsForm::DefaultFolderButtonClick() {
    // An empty path shows the default text, which ChosenFolder reads back as empty.
    ShowFolder(QString());
}

// ---- filling and writing back -----------------------------------------------------------------

void TPrefsForm::FillLists() {
    // Called on every Fill; lists already filled stay as they are, entries added earlier included.
    FillOnce(IdleCloseCombo, IdleCloseChoices, IdleText);
    FillOnce(KeepCombo, BackupLimitChoices, KeepText);
    FillOnce(OverviewSizeCombo, OverviewZoomSteps, ZoomText);
    FillOnce(SpacingCombo, SpacingChoices, SpacingText);
    if (SceneBreakCombo->count() == 0)
        for (const char* choice : SceneBreakChoices)
            SceneBreakCombo->addItem(SceneBreakText(QString::fromUtf8(choice)), QString::fromUtf8(choice));
    if (DayStartCombo->count() == 0) {
        DayStartCombo->addItem(QStringLiteral("Midnight"));
        // Hours 1 to 6 follow Midnight, so each entry's index equals its hour.
        for (int hour = 1; hour <= LastDayStartHour; ++hour)
            DayStartCombo->addItem(QString::number(hour) + " am");
    }
    // Read once, so fonts installed while the dialog exists aren't listed.
    if (FontCombo->count() == 0) FontCombo->addItems(PlainFontFamilies(QFontDatabase::families()));
    if (SpellingCombo->count() == 0) {
        // The first entry stands for the system's language; the installed dictionaries follow,
        // sorted by shown name, then by code.
        SpellingCombo->addItem(QString::fromUtf8(SystemLanguage), QString());
        std::vector<std::pair<QString, QString>> named; // shown, code
        for (const QString& code : TMsSpeller::InstalledDictionaries())
            named.emplace_back(DictionaryName(code), code);
        std::sort(named.begin(), named.end());
        for (const auto& [shown, code] : named)
            SpellingCombo->addItem(shown, code);
    }
}

void TPrefsForm::Fill(const TAppSettings& settings, const TMsProject& book) {
    FillLists();
    AutosaveSpin->setValue(std::clamp<int>(settings.AutosaveSeconds, MinAutosave, MaxAutosave));
    SelectValue(IdleCloseCombo, settings.IdleCloseMinutes, IdleText(settings.IdleCloseMinutes));
    BackupOnOpenCheck->setChecked(settings.BackupOnOpen);
    ShowFolder(Q(settings.BackupFolder));
    SelectValue(KeepCombo, settings.Keep, KeepText(settings.Keep));

    (settings.Paper == 1 ? CreamRadio : WhiteRadio)->setChecked(true);
    SelectValue(OverviewSizeCombo, settings.OverviewZoom, ZoomText(settings.OverviewZoom));
    // The index doubles as the setting's value, clamped to the range the list holds; WriteBack
    // stores the index straight back.
    ThemeCombo->setCurrentIndex(std::clamp<int>(settings.Theme, thLight, thSystem));
    FocusColumnSpin->setValue(std::clamp<int>(settings.FocusColumn, FocusColumnMin, FocusColumnMax));
    // The hour doubles as the index, clamped to 0 through 6.
    DayStartCombo->setCurrentIndex(std::clamp<int>(settings.DayStartHour, 0, LastDayStartHour));
    BelowZeroCheck->setChecked(settings.BelowZero);

    SpellCheck->setChecked(settings.SpellAsYouType);
    GrammarCheck->setChecked(settings.GrammarCheck);
    AutoCorrectCheck->setChecked(settings.AutoCorrect);
    SmartQuotesCheck->setChecked(settings.SmartQuotes);
    SmartDashesCheck->setChecked(settings.SmartDashes);
    // A dictionary this system lacks (a settings file from another machine) keeps its entry.
    const QString language = Q(settings.SpellingLanguage);
    SelectValue(SpellingCombo, language, DictionaryName(language));
    // Without writing aids the group is disabled and retitled, its boxes still filled from the
    // settings.
    WritingGroup->setEnabled(AidsAvailable);
    WritingGroup->setTitle(QString::fromUtf8(AidsAvailable ? WritingCaption : NoWritingCaption));

    // A book counts as open when it has a folder.
    BookOpen = !book.Folder().empty();
    BookGroup->setEnabled(BookOpen);
    // Without a book the group's controls keep whatever they showed last, disabled, and WriteBack
    // skips them.
    if (!BookOpen) {
        BookGroup->setTitle(QStringLiteral("This book"));
        BookHintLabel->setText(QString::fromUtf8(NoBookHint));
        return;
    }
    BookGroup->setTitle("This book: " + Q(book.Title()));
    const QString font = Q(book.FontName());
    // An exact, case-sensitive match comes first; otherwise the font is inserted at its
    // case-insensitive sorted place. Example: in "Alpha", "Gamma", "Omega", a missing "Beta" goes
    // in at index 1.
    int fontIndex = FontCombo->findText(font, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (fontIndex < 0) {
        // A font this system lacks still shows, in its place in the list.
        fontIndex = 0;
        while (fontIndex < FontCombo->count() &&
               FontCombo->itemText(fontIndex).compare(font, Qt::CaseInsensitive) < 0)
            ++fontIndex;
        // The inserted entry stays for later openings, where the exact match then finds it.
        FontCombo->insertItem(fontIndex, font);
    }
    FontCombo->setCurrentIndex(fontIndex);
    // An out-of-range size shows clamped and is written back so.
    SizeSpin->setValue(std::clamp<int>(book.FontSize(), MinFontSize, MaxFontSize));
    const QString sceneBreak = Q(book.SceneBreak());
    SelectValue(SceneBreakCombo, sceneBreak, SceneBreakText(sceneBreak));
    SelectValue(SpacingCombo, book.LineSpacing(), SpacingText(book.LineSpacing()));
    BookHintLabel->setText(QString::fromUtf8(BookHint));
}

// Copies every control into the settings and, while a book is open, into the book's own settings.
void TPrefsForm::WriteBack(TAppSettings& settings, TMsProject& book) const {
    settings.AutosaveSeconds = AutosaveSpin->value();
    settings.BackupOnOpen = BackupOnOpenCheck->isChecked();
    settings.BackupFolder = U(ChosenFolder());
    // Every entry holds its value, an entry added for a value of its own too.
    const auto chosen = [](const QComboBox* combo, int32_t& field) {
        // With no entry selected the field keeps its stored value.
        if (combo->currentIndex() >= 0) field = combo->currentData().toInt();
    };
    chosen(IdleCloseCombo, settings.IdleCloseMinutes);
    chosen(KeepCombo, settings.Keep);
    chosen(OverviewSizeCombo, settings.OverviewZoom);
    // Cream is 1 and white 0, the same mapping Fill reads.
    settings.Paper = CreamRadio->isChecked() ? 1 : 0;
    settings.Theme = ThemeCombo->currentIndex();
    settings.FocusColumn = FocusColumnSpin->value();
    settings.SpellAsYouType = SpellCheck->isChecked();
    settings.GrammarCheck = GrammarCheck->isChecked();
    settings.AutoCorrect = AutoCorrectCheck->isChecked();
    settings.SmartQuotes = SmartQuotesCheck->isChecked();
    settings.SmartDashes = SmartDashesCheck->isChecked();
    if (SpellingCombo->currentIndex() >= 0)
        settings.SpellingLanguage = U(SpellingCombo->currentData().toString());
    if (DayStartCombo->currentIndex() >= 0) settings.DayStartHour = DayStartCombo->currentIndex();
    settings.BelowZero = BelowZeroCheck->isChecked();

    // Both the state Fill saw and the book now must show an open book before its settings change.
    if (!BookOpen || book.Folder().empty()) return;
    // The font list carries no item data, so its shown text is the name stored.
    if (FontCombo->currentIndex() >= 0) book.SetFontName(U(FontCombo->currentText()));
    book.SetFontSize(SizeSpin->value());
    if (SceneBreakCombo->currentIndex() >= 0)
        book.SetSceneBreak(U(SceneBreakCombo->currentData().toString()));
    if (SpacingCombo->currentIndex() >= 0) book.SetLineSpacing(SpacingCombo->currentData().toInt());
}

// Fill must come before FitToScreen, which measures the filled lists. Cancel or closing the window
// returns false with nothing written.
bool TPrefsForm::Execute(TAppSettings& settings, TMsProject& book) {
    Fill(settings, book);
    FitToScreen();
    // The dialog is reused, so its scroll goes back to the top each time.
    Scroller->verticalScrollBar()->setValue(0);
    OKButton->setFocus();
    if (exec() != QDialog::Accepted) return false;
    WriteBack(settings, book);
    return true;
}

// Sizes the dialog to its content, bounded by the screen. Example: a layout hint of 500×300, with
// the scroll area asking 100×100 and its content 700×900, wants 1100×1100; on a 1366×768 available
// area the room is 1366×720, so the height is cut, a scroll bar of 16 pixels, say, widens it to
// 1116, and the result is 1116×720.
void TPrefsForm::FitToScreen() {
    // Before the dialog is first shown its layouts keep the sizes they were
    // asked for while the lists were still empty: have them measure afresh.
    for (QLayout* each : findChildren<QLayout*>())
        each->invalidate();
    for (QWidget* each : findChildren<QWidget*>())
        each->updateGeometry();
    // The scroll area asks for little room of its own: ask for its content's.
    const QSize content = Scroller->widget()->sizeHint();
    QSize want = layout()->sizeHint() - Scroller->sizeHint() + content;
    // The parent's screen is preferred; with no screen found the dialog takes its full wanted
    // size.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (screen) {
        const QSize room = screen->availableGeometry().size() - QSize(0, FrameAllowance);
        if (want.height() > room.height()) // the scroll bar takes some width
            want.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        want = want.boundedTo(room);
    }
    resize(want);
}
