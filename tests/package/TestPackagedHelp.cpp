// Help opens the guide the build set, from the build tree and from the package
// unpacked into a scratch root, each seen from its own executable's folder,
// with the desktop's viewer replaced by a recording one. The About box shows
// the version the installed aqtool gives.
#include "ExportSupport.h"
#include "ScriptedPrompter.h"
#include "TestHelpers.h"
#include "app/AboutUnit.h"
#include "app/HelpCommands.h"

#include <QFileInfo>
#include <QTest>

using namespace aq;

class TestPackagedHelp : public QObject {
    Q_OBJECT
private slots:
    void opensTheGuide_data() {
        QTest::addColumn<QString>("exeFolder");
        QTest::addColumn<QString>("guide");
        QTest::newRow("build tree") << AQ_APP_DIR << AQ_APP_DIR "/Read Me First.pdf";
        QTest::newRow("package") << AQ_PACKAGE_ROOT "/usr/bin"
                                 << AQ_PACKAGE_ROOT "/usr/share/alderquill/Read Me First.pdf";
    }

    void opensTheGuide() {
        QFETCH(QString, exeFolder);
        QFETCH(QString, guide);
        QVERIFY(QFileInfo(exeFolder + "/alderquill").isExecutable());
        QVERIFY(QFileInfo(guide).size() > 0);
        TViewer viewer;
        TScriptedPrompter prompter;
        HelpItemClick(prompter, exeFolder);
        QCOMPARE(prompter.Seen, QStringList());
        QCOMPARE(viewer.Opened, QList<QUrl>{QUrl::fromLocalFile(guide)});
    }

    void aboutBoxShowsTheVersionOfAqtool() {
        const TRun run = RunProgram(AQ_PACKAGE_ROOT "/usr/bin/aqtool", {"--version"});
        QCOMPARE(run.Code, 0);
        const QString printed = QString::fromStdString(run.Out).trimmed();
        QVERIFY2(printed.startsWith("aqtool "), qPrintable(printed));
        TAboutForm about;
        QCOMPARE(about.VersionText(), "Version " + printed.mid(7));
    }
};

QTEST_MAIN(TestPackagedHelp)
#include "TestPackagedHelp.moc"
