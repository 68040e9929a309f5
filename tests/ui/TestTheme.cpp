// Light, dark and the desktop's colours. The desktop's preference comes from
// a settings portal on a session bus that this test starts itself, with a
// small portal of its own on it: read when the window opens, followed while it
// runs, and no error where there is no portal at all. The dark window is
// Fusion with a dark palette; its editors show the dark page with every text
// colour and highlight of the markup; light gives back what the window was.
#include "WindowFixture.h"
#include "app/Actions.h"
#include "app/PrefsController.h"
#include "app/PrefsForm.h"
#include "editor/StyledDisplay.h"
#include "theme/SystemScheme.h"
#include "theme/Theme.h"
#include "theme/msPageColours.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

using namespace aq;

namespace {

// Every text colour and highlight of the markup, one paragraph each.
std::string EveryColour() {
    std::string text;
    for (int i = 1; i <= ColourCount; ++i)
        text += std::string("{") + TextColourNames[i] + "}colour " + TextColourNames[i] + "{/" +
                TextColourNames[i] + "} {=" + HighlightNames[i] + "}highlight " + HighlightNames[i] +
                "{/=" + HighlightNames[i] + "}\n";
    return text + "plain ink";
}

QColor Paper(TManuscriptMemo& memo) {
    return memo.palette().color(QPalette::Base);
}

bool WindowIsDark() {
    return QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) == 0 &&
           QApplication::palette().color(QPalette::Window).lightness() < 80;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT
    TScratchHome Home;
    QProcess Bus, Portal;
    QString LightStyle;
    int Made = 0;

    std::string Book(TWindowFixture& w) {
        return w.MakeBook("Book-" + QString::number(++Made) + ".aqproj",
                          [](TMsProject& p) { p.GetChapter(0)->GetChild(0)->SetText(EveryColour()); });
    }

    void StartPortal(uint scheme) {
        Portal.start(FAKE_PORTAL, {QString::number(scheme)});
        QVERIFY(Portal.waitForReadyRead(10000));
        QCOMPARE(Portal.readLine().trimmed(), QByteArray("ready"));
    }
    void StopPortal() {
        Portal.closeWriteChannel(); // it quits at the end of its input
        if (!Portal.waitForFinished(5000)) Portal.kill();
        Portal.waitForFinished();
    }
    void PortalSays(uint scheme) { Portal.write(QByteArray::number(scheme) + "\n"); }

private slots:
    void initTestCase() {
        LightStyle = QApplication::style()->name();
        // A session bus of our own, for the whole program: Qt reads its address once.
        Bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY2(Bus.waitForReadyRead(10000), "dbus-daemon did not start");
        const QByteArray address = Bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    void cleanupTestCase() {
        StopPortal();
        Bus.terminate();
        if (!Bus.waitForFinished(5000)) Bus.kill();
    }
    void cleanup() { StopPortal(); }

    void theDesktopsPreferenceIsReadAndFollowed() {
        StartPortal(spDark);
        TWindowFixture w(Home);
        w.Settings().Theme = thSystem;
        TMainForm& form = w.Open(Book(w));
        form.show();
        QTRY_VERIFY(form.Theme().DarkPage());
        QVERIFY(WindowIsDark());
        QCOMPARE(Paper(form.SceneMemo()), RGBColour(DarkPage().Paper));
        QCOMPARE(Paper(form.NotesMemo()), RGBColour(DarkPage().Paper));

        PortalSays(spLight);
        QTRY_VERIFY(!form.Theme().DarkPage());
        QCOMPARE(QApplication::style()->name(), LightStyle);
        QCOMPARE(Paper(form.SceneMemo()), QColor(Qt::white));
        PortalSays(spNone); // no preference: light
        PortalSays(spDark);
        QTRY_VERIFY(form.Theme().DarkPage());
        QCOMPARE(form.SceneMemo().palette().color(QPalette::Text), RGBColour(DarkPage().Ink));
    }

    // The writer's own choice stands whatever the desktop prefers.
    void aChoiceOfTheWritersOwnIgnoresTheDesktop_data() {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << int(thLight) << false;
        QTest::newRow("dark") << int(thDark) << true;
    }
    void aChoiceOfTheWritersOwnIgnoresTheDesktop() {
        QFETCH(int, theme);
        QFETCH(bool, dark);
        StartPortal(dark ? spLight : spDark);
        TWindowFixture w(Home);
        w.Settings().Theme = theme;
        TMainForm& form = w.Open(Book(w));
        form.show();
        Settle(200);
        QCOMPARE(form.Theme().DarkPage(), dark);
        QCOMPARE(form.Theme().System().Started(), false); // the portal is not even asked
        PortalSays(dark ? spDark : spLight);
        Settle(200);
        QCOMPARE(form.Theme().DarkPage(), dark);
    }

    void withoutAPortalTheSystemsChoiceIsLight() {
        TWindowFixture w(Home);
        w.Settings().Theme = thSystem;
        TMainForm& form = w.Open(Book(w));
        form.show();
        Settle(300);
        QVERIFY(form.Theme().System().Started());
        QVERIFY(!form.Theme().DarkPage());
        QVERIFY(w.Prompter.Seen.isEmpty()); // nothing to tell the writer
    }

    // Every text colour and highlight takes its dark-page form; the spelling
    // underline and the found hit too. Leaving dark gives the light page back.
    void theDarkPageShowsEveryColourAndHighlight() {
        TWindowFixture w(Home);
        w.Settings().Theme = thDark;
        TMainForm& form = w.Open(Book(w));
        form.show();
        form.Panes().ShowNode(NodeTitled(form.Project(), "Scene 1"));
        Settle();
        TManuscriptMemo& memo = form.SceneMemo();
        const TPageColours dark = DarkPage(), light = LightPage(0);
        const QString text = memo.toPlainText();
        for (int i = 1; i <= ColourCount; ++i) {
            const int coloured = int(text.indexOf(QString("colour ") + TextColourNames[i]));
            const int lit = int(text.indexOf(QString("highlight ") + HighlightNames[i]));
            QCOMPARE(memo.FormatAt(coloured).foreground().color(), RGBColour(dark.Text[size_t(i)]));
            QCOMPARE(memo.FormatAt(lit).background().color(), RGBColour(dark.Highlight[size_t(i)]));
            // Dark ink on a light highlight, never the page's light ink.
            QCOMPARE(memo.FormatAt(lit).foreground().color(), RGBColour(dark.TextOnHighlight[0]));
        }
        memo.ShowFound(int(text.indexOf("plain")), 5);
        QCOMPARE(memo.FormatAt(int(text.indexOf("plain"))).background().color(), RGBColour(dark.FoundBack));

        // Settings: Light.
        TPrefsForm& dialog = form.Prefs().Form();
        QTimer::singleShot(0, &dialog, [&] {
            dialog.ThemeCombo->setCurrentIndex(thLight);
            dialog.OKButton->click();
        });
        form.Prefs().SettingsItemClick();
        QCOMPARE(form.Settings().Theme, int(thLight));
        QVERIFY(!form.Theme().DarkPage());
        QCOMPARE(QApplication::style()->name(), LightStyle);
        const int coloured = int(text.indexOf("colour red"));
        QCOMPARE(memo.FormatAt(coloured).foreground().color(), RGBColour(light.Text[1]));
        QCOMPARE(Paper(memo), QColor(Qt::white));
        const int lit = int(text.indexOf("highlight yellow"));
        QVERIFY(!memo.FormatAt(lit).hasProperty(QTextFormat::ForegroundBrush)); // the ink, as always
    }

    // A window that goes leaves the application as light as it found it.
    void aDarkWindowGivesTheLightColoursBack() {
        {
            TWindowFixture w(Home);
            w.Settings().Theme = thDark;
            w.Open();
            QVERIFY(WindowIsDark());
        }
        QCOMPARE(QApplication::style()->name(), LightStyle);
    }
};

QTEST_MAIN(TestTheme)
#include "TestTheme.moc"
