// The Settings dialog: every control filled from the settings and the book and
// written back unchanged (values that none of the fixed choices offers too),
// changed controls written back, the backup folder's buttons, the dialog
// without a book, its size on a small screen, and Settings... from the menu
// putting into effect what changed.
#include "WindowFixture.h"
#include "app/FormatController.h"
#include "app/IconBar.h"
#include "app/OutlineIcons.h"
#include "app/OutlineTree.h"
#include "app/PrefsController.h"
#include "app/PrefsForm.h"
#include "app/WritingAidsController.h"
#include "base/UiHelpers.h"
#include "lifecycle/msWordCounts.h"
#include "spelling/msSpelling.h"
#include "theme/msPageColours.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace aq;

Q_DECLARE_METATYPE(aq::TAppSettings)
Q_DECLARE_METATYPE(aq::TBookSettings)

namespace {

const char* const MissingFont = "Quillon Nowhere Serif";

// What the dialog shows, one text per control in a fixed order; a ticked box is "x".
QString Shown(const TPrefsForm& d) {
    const auto box = [](const QCheckBox* b) { return QString(b->isChecked() ? "x" : "-"); };
    return QStringList{QString::number(d.AutosaveSpin->value()),
                       d.IdleCloseCombo->currentText(),
                       box(d.BackupOnOpenCheck),
                       d.BackupFolderEdit->text(),
                       d.KeepCombo->currentText(),
                       d.WhiteRadio->isChecked()   ? "White"
                       : d.CreamRadio->isChecked() ? "Cream"
                                                   : "neither",
                       d.OverviewSizeCombo->currentText(),
                       d.ThemeCombo->currentText(),
                       QString::number(d.FocusColumnSpin->value()),
                       d.DayStartCombo->currentText(),
                       box(d.BelowZeroCheck),
                       box(d.SpellCheck),
                       box(d.GrammarCheck),
                       box(d.AutoCorrectCheck),
                       box(d.SmartQuotesCheck),
                       box(d.SmartDashesCheck),
                       d.SpellingCombo->currentText(),
                       d.BookGroup->title(),
                       d.FontCombo->currentText(),
                       QString::number(d.SizeSpin->value()),
                       d.SceneBreakCombo->currentText(),
                       d.SpacingCombo->currentText()}
        .join(" | ");
}

// Every field the dialog edits, as text, so that a failed comparison names the field.
QStringList Fields(const TAppSettings& s) {
    return {"AutosaveSeconds=" + QString::number(s.AutosaveSeconds),
            "IdleCloseMinutes=" + QString::number(s.IdleCloseMinutes),
            "BackupOnOpen=" + QString::number(s.BackupOnOpen),
            "BackupFolder=" + Q(s.BackupFolder),
            "Keep=" + QString::number(s.Keep),
            "Paper=" + QString::number(s.Paper),
            "OverviewZoom=" + QString::number(s.OverviewZoom),
            "Theme=" + QString::number(s.Theme),
            "FocusColumn=" + QString::number(s.FocusColumn),
            "DayStartHour=" + QString::number(s.DayStartHour),
            "BelowZero=" + QString::number(s.BelowZero),
            "SpellAsYouType=" + QString::number(s.SpellAsYouType),
            "GrammarCheck=" + QString::number(s.GrammarCheck),
            "AutoCorrect=" + QString::number(s.AutoCorrect),
            "SmartQuotes=" + QString::number(s.SmartQuotes),
            "SmartDashes=" + QString::number(s.SmartDashes),
            "SpellingLanguage=" + Q(s.SpellingLanguage)};
}

// The opposite of every value the dialog edits (booleans flipped, numbers made
// different), for a round trip in which nothing may stay as it was by chance.
TAppSettings Scrambled(const std::string& folder) {
    TAppSettings s(folder);
    s.AutosaveSeconds = 99;
    s.IdleCloseMinutes = 3;
    s.BackupOnOpen = !s.BackupOnOpen;
    s.BackupFolder = "/scrambled";
    s.Keep = 3;
    s.Paper = 7;
    s.OverviewZoom = 3;
    s.Theme = 5;
    s.FocusColumn = 3;
    s.DayStartHour = 5;
    s.BelowZero = !s.BelowZero;
    s.SpellAsYouType = !s.SpellAsYouType;
    s.GrammarCheck = !s.GrammarCheck;
    s.AutoCorrect = !s.AutoCorrect;
    s.SmartQuotes = !s.SmartQuotes;
    s.SmartDashes = !s.SmartDashes;
    s.SpellingLanguage = "scrambled";
    return s;
}

} // namespace

class TestPrefs : public QObject {
    Q_OBJECT
    TScratchHome Home;
    int Made = 0;

    // A book on disk with the given typesetting, opened in a model of its own.
    std::unique_ptr<TMsProject> OpenBook(const TBookSettings& wanted) {
        TWindowFixture w(Home);
        const std::string path =
            w.MakeBook("Book-" + QString::number(++Made) + ".aqproj", [&](TMsProject& p) {
                p.SetTitle(wanted.Title);
                p.SetFontName(wanted.FontName);
                p.SetFontSize(wanted.FontSize);
                p.SetSceneBreak(wanted.SceneBreak);
                p.SetLineSpacing(wanted.LineSpacing);
            });
        auto book = std::make_unique<TMsProject>();
        book->LoadFromFolder(path);
        return book;
    }

private slots:
    void everyControlShowsItsValueAndOkKeepsIt_data() {
        QTest::addColumn<TAppSettings>("settings");
        QTest::addColumn<TBookSettings>("book");
        QTest::addColumn<QString>("shown");

        TAppSettings plain(Home / "plain");
        TBookSettings plainBook;
        plainBook.Title = "Plain";
        QTest::newRow("the defaults")
            << plain << plainBook
            << QString("2 | Never | x | (Documents > Alderquill Backups) | 20 backups of each book | White | "
                       "100% | Light | 70 | Midnight | x | x | - | - | - | - | Same as the system | This "
                       "book: Plain | "
                       "Times New Roman | 12 | *** | 1.15");

        // Values a settings file or a book may hold that no fixed entry offers:
        // each shows as an entry of its own, and OK keeps it.
        TAppSettings odd(Home / "odd");
        odd.AutosaveSeconds = 120;
        odd.IdleCloseMinutes = 45;
        odd.BackupOnOpen = false;
        odd.BackupFolder = "/srv/backups of mine";
        odd.Keep = 7;
        odd.Paper = 1;
        odd.OverviewZoom = 115;
        odd.Theme = thSystem;
        odd.FocusColumn = 95;
        odd.DayStartHour = 6;
        odd.BelowZero = false;
        odd.SpellAsYouType = false;
        odd.GrammarCheck = true;
        odd.AutoCorrect = true;
        odd.SmartQuotes = true;
        odd.SmartDashes = true;
        odd.SpellingLanguage = "cy_GB"; // no Welsh dictionary here
        TBookSettings oddBook;
        oddBook.Title = "Ödd «Book»";
        oddBook.FontName = MissingFont;
        oddBook.FontSize = 72;
        oddBook.SceneBreak = "#";
        oddBook.LineSpacing = 130;
        QTest::newRow("values of their own")
            << odd << oddBook
            << QString("120 | 45 minutes | - | /srv/backups of mine | 7 backups of each book | Cream | 115% "
                       "| Same as the system | 95 | 6 am | - | - | x | x | x | x | Welsh (United Kingdom) | "
                       "This book: Ödd «Book» | "
                       "Quillon Nowhere Serif | 72 | # | 1.3");

        TAppSettings fixed(Home / "fixed");
        fixed.AutosaveSeconds = 1;
        fixed.IdleCloseMinutes = 120;
        fixed.Keep = 0;
        fixed.OverviewZoom = 150;
        fixed.Theme = thDark;
        fixed.FocusColumn = FocusColumnMax;
        fixed.DayStartHour = 1;
        fixed.SpellingLanguage = "en_GB";
        TBookSettings blank;
        blank.Title = "Blank";
        blank.FontSize = 6;
        blank.SceneBreak = "";
        blank.LineSpacing = 200;
        QTest::newRow("the ends of the lists")
            << fixed << blank
            << QString("1 | 2 hours | x | (Documents > Alderquill Backups) | All backups (no limit) | White "
                       "| 150% | Dark | 200 | 1 am | x | x | - | - | - | - | English (United Kingdom) | This "
                       "book: Blank | "
                       "Times New Roman | 6 | A blank line | 2.0  (double)");
    }

    void everyControlShowsItsValueAndOkKeepsIt() {
        QFETCH(TAppSettings, settings);
        QFETCH(TBookSettings, book);
        QFETCH(QString, shown);
        TScriptedPrompter prompter;
        TPrefsForm dialog(prompter);
        auto project = OpenBook(book);
        const TBookSettings stored = project->BookSettings();

        dialog.Fill(settings, *project);
        QCOMPARE(Shown(dialog), shown);
        QVERIFY(dialog.BookGroup->isEnabled());
        QVERIFY(dialog.WritingGroup->isEnabled());
        QCOMPARE(dialog.WritingGroup->title(), QString("Writing aids (from the system)"));

        // OK without a change: every field from its control, none left as it was by chance.
        TAppSettings back = Scrambled(Home / "back");
        dialog.WriteBack(back, *project);
        QCOMPARE(Fields(back), Fields(settings));
        QVERIFY(project->BookSettings() == stored);
        QVERIFY(!project->IsModified());

        // The lists keep their entries; the next filling shows the same again.
        dialog.Fill(settings, *project);
        QCOMPARE(Shown(dialog), shown);
    }

    void changedControlsAreWrittenBack() {
        TScriptedPrompter prompter;
        TPrefsForm dialog(prompter);
        TBookSettings oddBook;
        oddBook.FontName = MissingFont;
        oddBook.SceneBreak = "#";
        oddBook.LineSpacing = 130;
        auto project = OpenBook(oddBook);
        TAppSettings settings(Home / "changed");
        settings.Keep = 7;
        dialog.Fill(settings, *project);
        QVERIFY(dialog.FontCombo->count() > 1); // the system's fonts, and the missing one
        const QString otherFont = dialog.FontCombo->itemText(dialog.FontCombo->currentIndex() == 0 ? 1 : 0);

        const auto pick = [](QComboBox* combo, const QString& text) {
            const int index = combo->findText(text);
            QVERIFY2(index >= 0, qPrintable(text));
            combo->setCurrentIndex(index);
        };
        dialog.AutosaveSpin->setValue(30);
        pick(dialog.IdleCloseCombo, "15 minutes");
        dialog.BackupOnOpenCheck->setChecked(false);
        pick(dialog.KeepCombo, "50 backups of each book");
        dialog.CreamRadio->setChecked(true);
        pick(dialog.OverviewSizeCombo, "140%");
        pick(dialog.ThemeCombo, "Dark");
        dialog.FocusColumnSpin->setValue(64);
        pick(dialog.DayStartCombo, "4 am");
        dialog.BelowZeroCheck->setChecked(false);
        for (QCheckBox* box : {dialog.SpellCheck, dialog.GrammarCheck, dialog.AutoCorrectCheck,
                               dialog.SmartQuotesCheck, dialog.SmartDashesCheck})
            box->setChecked(!box->isChecked());
        pick(dialog.SpellingCombo, "English (United States)");
        pick(dialog.FontCombo, otherFont);
        dialog.SizeSpin->setValue(14);
        pick(dialog.SceneBreakCombo, "A blank line");
        pick(dialog.SpacingCombo, "1.0  (single)");
        dialog.WriteBack(settings, *project);

        QCOMPARE(Fields(settings), (QStringList{"AutosaveSeconds=30", "IdleCloseMinutes=15", "BackupOnOpen=0",
                                                "BackupFolder=", "Keep=50", "Paper=1", "OverviewZoom=140",
                                                "Theme=1", "FocusColumn=64", "DayStartHour=4", "BelowZero=0",
                                                "SpellAsYouType=0", "GrammarCheck=1", "AutoCorrect=1",
                                                "SmartQuotes=1", "SmartDashes=1", "SpellingLanguage=en_US"}));
        QCOMPARE(Q(project->FontName()), otherFont);
        QCOMPARE(project->FontSize(), 14);
        QCOMPARE(project->SceneBreak(), std::string());
        QCOMPARE(project->LineSpacing(), 100);
        QVERIFY(project->IsModified()); // the autosave stores the book's new settings

        // The entries added for values of their own stay, and choosing one stores its value.
        pick(dialog.KeepCombo, "7 backups of each book");
        pick(dialog.SpacingCombo, "1.3");
        pick(dialog.SceneBreakCombo, "#");
        dialog.WriteBack(settings, *project);
        QCOMPARE(settings.Keep, 7);
        QCOMPARE(project->LineSpacing(), 130);
        QCOMPARE(project->SceneBreak(), std::string("#"));
        // A font that was missing stays listed in its place among the sorted names.
        const int missing = dialog.FontCombo->findText(MissingFont);
        QVERIFY(missing >= 0);
        if (missing > 0)
            QVERIFY(dialog.FontCombo->itemText(missing - 1).compare(MissingFont, Qt::CaseInsensitive) <= 0);
        if (missing + 1 < dialog.FontCombo->count())
            QVERIFY(dialog.FontCombo->itemText(missing + 1).compare(MissingFont, Qt::CaseInsensitive) >= 0);
    }

    // Qt names a family that two foundries make "Nimbus Roman [urw]"; stored in
    // a book, no other program knows that name. The list offers plain names, once.
    void fontsAreListedByTheirPlainFamilyNames() {
        QCOMPARE(PlainFontFamilies({"Nimbus Sans [URW ]", "DejaVu Serif", "Nimbus Roman [urw]",
                                    "Nimbus Roman [UKWN]", "Nimbus Sans", "Odd [Name] Sans"}),
                 (QStringList{"DejaVu Serif", "Nimbus Roman", "Nimbus Sans", "Odd [Name] Sans"}));
        TScriptedPrompter prompter;
        TPrefsForm dialog(prompter);
        TMsProject none;
        dialog.Fill(TAppSettings(Home / "fonts"), none);
        QStringList listed;
        for (int i = 0; i < dialog.FontCombo->count(); ++i)
            listed << dialog.FontCombo->itemText(i);
        QVERIFY(listed.size() > 1);
        const QRegularExpression foundry("\\[[^\\]]*\\]\\s*$");
        for (const QString& name : listed)
            QVERIFY2(!foundry.match(name).hasMatch(), qPrintable(name));
        QStringList once = listed;
        once.removeDuplicates();
        QCOMPARE(once, listed);
        // The names Qt lists under a foundry are there without it.
        for (const QString& family : QFontDatabase::families())
            QVERIFY2(listed.contains(QString(family).remove(foundry).trimmed()), qPrintable(family));
    }

    // The spelling language: the system's first, then the dictionaries
    // installed, by name, each holding its code.
    void theSpellingLanguageList() {
        const struct {
            const char* Code;
            const char* Name;
        } names[] = {
            {"en_GB", "English (United Kingdom)"},
            {"en_US", "English (United States)"},
            {"fr_FR", "French (France)"},
            {"en", "English"},
            {"xx_QQ", "xx_QQ"},
        };
        for (const auto& n : names)
            QCOMPARE(DictionaryName(n.Code), QString(n.Name));
        TScriptedPrompter prompter;
        TPrefsForm dialog(prompter);
        TMsProject none;
        dialog.Fill(TAppSettings(Home / "language"), none);
        QComboBox* list = dialog.SpellingCombo;
        QCOMPARE(list->itemText(0), QString("Same as the system"));
        QCOMPARE(list->itemData(0).toString(), QString());
        QCOMPARE(list->currentIndex(), 0);
        QStringList codes;
        for (int i = 1; i < list->count(); ++i) {
            codes << list->itemData(i).toString();
            QCOMPARE(list->itemText(i), DictionaryName(codes.back()));
            if (i > 1) QVERIFY(list->itemText(i - 1) < list->itemText(i));
        }
        QCOMPARE(codes.size(), TMsSpeller::InstalledDictionaries().size());
        for (const char* code : {"en_GB", "en_US"}) // installed by scripts/setup
            QVERIFY2(codes.contains(code), code);
        // Hidden behind the Settings dialog's group: "Spelling language:" labels it.
        QVERIFY(dialog.WritingGroup->isAncestorOf(list));
        bool labelled = false;
        for (const QLabel* label : dialog.WritingGroup->findChildren<QLabel*>())
            labelled = labelled || label->text() == "Spelling language:";
        QVERIFY(labelled);
    }

    void withoutABookTheBookGroupRestsAndTheBookIsLeftAlone() {
        TScriptedPrompter prompter;
        TPrefsForm dialog(prompter);
        dialog.SetWritingAidsAvailable(false);
        TMsProject none;
        TAppSettings settings(Home / "nobook");
        dialog.Fill(settings, none);
        QVERIFY(!dialog.BookGroup->isEnabled());
        QCOMPARE(dialog.BookGroup->title(), QString("This book"));
        QCOMPARE(dialog.BookHintLabel->text(), QString("Open a book to choose its font and size."));
        QVERIFY(!dialog.WritingGroup->isEnabled());
        QCOMPARE(dialog.WritingGroup->title(), QString("Writing aids (not available on this system)"));
        dialog.SizeSpin->setValue(40);
        dialog.WriteBack(settings, none);
        QCOMPARE(none.FontSize(), TMsProject::DefaultFontSize);
        QVERIFY(!none.IsModified());
    }

    void theBackupFolderButtons() {
        TScriptedPrompter prompter;
        TPrefsForm dialog(prompter);
        const QString placeholder = "(Documents > Alderquill Backups)";
        dialog.ShowFolder("   ");
        QCOMPARE(dialog.BackupFolderEdit->text(), placeholder);
        QCOMPARE(dialog.ChosenFolder(), QString());

        // Choose... starts in the default's place (nothing chosen) and shows the pick without a trailing "/".
        prompter.Files = {{"/srv/kept/"}};
        QTest::mouseClick(dialog.ChooseFolderButton, Qt::LeftButton);
        QCOMPARE(prompter.Last(), QString("Folder: Choose a folder for backups"));
        QCOMPARE(prompter.Started, QString());
        QCOMPARE(dialog.ChosenFolder(), QString("/srv/kept"));
        // The next time it starts in the chosen folder; cancelling keeps it.
        QTest::mouseClick(dialog.ChooseFolderButton, Qt::LeftButton);
        QCOMPARE(prompter.Started, QString("/srv/kept"));
        QCOMPARE(dialog.ChosenFolder(), QString("/srv/kept"));

        QTest::mouseClick(dialog.DefaultFolderButton, Qt::LeftButton);
        QCOMPARE(dialog.BackupFolderEdit->text(), placeholder);
        TAppSettings settings(Home / "folder");
        settings.BackupFolder = "/srv/old";
        TMsProject none;
        dialog.WriteBack(settings, none);
        QCOMPARE(settings.BackupFolder, std::string());
        QCOMPARE(settings.BackupFolderInUse(), TAppSettings::DefaultBackupFolder());
    }

    // Settings... from the menu, on a small screen: the dialog fits, Cancel
    // changes nothing, OK saves the settings and puts into effect what changed.
    void settingsFromTheMenuApplyWhatChanged() {
        TWindowFixture w(Home);
        // Entries of their own, longer than the fixed ones, the first time the dialog shows.
        w.Settings().IdleCloseMinutes = 1440;
        w.Settings().Keep = 1000;
        const std::string path = w.MakeBook("Menu.aqproj");
        TMainForm& form = w.Open(path);
        form.show();
        QApplication::setActiveWindow(&form);
        Settle();
        const QDateTime now(QDate(2026, 5, 5), QTime(2, 30));
        form.WordCounts().SetClock([now] { return now; });
        form.WordCounts().ShowWordCounts();
        TMsProject& book = form.Project();
        QCOMPARE(Q(book.Day()), QString("2026-05-05"));
        book.GetChapter(0)->GetChild(0)->SetText("<- Words waiting to be saved.");
        QCOMPARE(w.Autosave.Interval, 1000);
        QSignalSpy aids(&form.Prefs(), &TPrefsController::WritingAidsChanged);
        TPrefsForm& dialog = form.Prefs().Form();

        // Whatever the dialog holds when the modal loop runs, then OK or Cancel.
        const auto answer = [&](bool ok, const std::function<void()>& edit) {
            bool ran = false;
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
                ran = true;
                QScreen* screen = dialog.screen();
                QVERIFY(dialog.frameGeometry().height() <= screen->availableGeometry().height());
                QVERIFY(dialog.width() <= screen->availableGeometry().width());
                // No list is cut short.
                for (const QComboBox* list : dialog.findChildren<QComboBox*>())
                    QVERIFY2(list->width() >= list->sizeHint().width(), qPrintable(list->currentText()));
                if (edit) edit();
                QTest::mouseClick(ok ? dialog.OKButton : dialog.CancelButton, Qt::LeftButton);
            });
            form.Actions()[TActionId::SettingsItem]->trigger();
            QVERIFY(ran);
            QVERIFY(!dialog.isVisible());
        };

        const TBookSettings bookBefore = book.BookSettings();
        answer(false, [&] {
            dialog.AutosaveSpin->setValue(50);
            dialog.CreamRadio->setChecked(true);
        });
        QCOMPARE(form.Settings().AutosaveSeconds, 1);
        QCOMPARE(form.Settings().Paper, 0);
        QVERIFY(book.BookSettings() == bookBefore);
        QCOMPARE(aids.count(), 0);

        // Only the interval: the countdown under way runs from the new one.
        answer(true, [&] { dialog.AutosaveSpin->setValue(9); });
        QVERIFY(w.Autosave.Running);
        QCOMPARE(w.Autosave.Interval, 9000);
        QVERIFY(book.BookSettings() == bookBefore);
        QCOMPARE(aids.count(), 0);

        QVERIFY(form.SceneMemo().CheckSpelling() && form.NotesMemo().CheckSpelling());
        answer(true, [&] {
            dialog.SpellCheck->setChecked(false);
            dialog.CreamRadio->setChecked(true);
            dialog.OverviewSizeCombo->setCurrentIndex(dialog.OverviewSizeCombo->findText("150%"));
            dialog.DayStartCombo->setCurrentIndex(3);
            dialog.FontCombo->setCurrentIndex(dialog.FontCombo->findText("DejaVu Sans Mono"));
            dialog.SizeSpin->setValue(20);
            dialog.SmartQuotesCheck->setChecked(true);
        });
        QVERIFY(w.Prompter.Seen.isEmpty());
        QCOMPARE(w.Autosave.Interval, 9000); // the book's new settings wait to be saved
        // The editors' paper and the book's font.
        const QColor paper = form.SceneMemo().palette().color(QPalette::Base);
        QVERIFY2(paper != QColor(Qt::white), qPrintable(paper.name()));
        QCOMPARE(form.NotesMemo().palette().color(QPalette::Base), paper);
        QCOMPARE(book.FontName(), std::string("DejaVu Sans Mono"));
        QCOMPARE(book.FontSize(), 20);
        QCOMPARE(form.SceneMemo().font().family(), QString("DejaVu Sans Mono"));
        QVERIFY(form.SceneMemo().font().pointSize() > 20);
        // The outline at its new size.
        QCOMPARE(form.Tree().iconSize(), QSize(OutlineIconSize(150), OutlineIconSize(150)));
        // Today's baseline now belongs to the day that starts at 3 am.
        QCOMPARE(Q(book.Day()), QString("2026-05-04"));
        QCOMPARE(aids.count(), 1);
        // The window put the changed writing aids into effect in both editors.
        QVERIFY(!form.SceneMemo().CheckSpelling() && !form.NotesMemo().CheckSpelling());
        // Saved in the settings file.
        TAppSettings stored(form.Settings().SettingsFolder());
        stored.Load();
        QCOMPARE(Fields(stored), Fields(form.Settings()));
        QCOMPARE(stored.AutosaveSeconds, 9);
        QCOMPARE(stored.OverviewZoom, 150);
        QCOMPARE(stored.IdleCloseMinutes, 1440); // not among the choices, and not changed
        QCOMPARE(stored.Keep, 1000);

        // OK with no change leaves the writing aids alone.
        answer(true, {});
        QCOMPARE(aids.count(), 1);
        // Another spelling language is put into effect like the switches.
        QCOMPARE(form.WritingAids().Speller().Language(), QString("en_US")); // the system's: none here
        answer(true, [&] { dialog.SpellingCombo->setCurrentIndex(dialog.SpellingCombo->findData("en_GB")); });
        WaitForJobs(form); // the dictionary loads as a job
        QCOMPARE(aids.count(), 2);
        QCOMPARE(form.WritingAids().Speller().Language(), QString("en_GB"));
        QVERIFY(book.BookSettings().FontName == "DejaVu Sans Mono");
        QVERIFY(form.close());
    }
};

QTEST_MAIN(TestPrefs)
#include "TestPrefs.moc"
