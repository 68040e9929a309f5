// The book's lifecycle in the window: new books and their names, opening (with
// warnings, the old .msproj extension, a path to project.xml), dropped files,
// the caption and the autosave countdown.
#include "ModalAnswerer.h"
#include "app/MainUnit.h"
#include "app/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "model/msBookPaths.h"
#include "model/msSafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestLifecycle : public QObject {
    Q_OBJECT

    QTemporaryDir Home;
    int Settings = 0;

    // A window with its own settings (no backups on opening, autosave after one second).
    std::unique_ptr<TMainForm> Window() {
        const std::string folder = U(Home.path() + "/settings-" + QString::number(++Settings));
        TAppSettings s(folder);
        s.BackupOnOpen = false;
        s.AutosaveSeconds = 1;
        s.Save();
        return std::make_unique<TMainForm>(folder, false);
    }

    std::string Book(const QString& name) {
        const std::string path = U(Home.path() + "/" + name);
        TMsProject p;
        MakeNewBook(p, BookNameOf(path));
        p.SaveAs(path);
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/.config").toUtf8());
    }

    void newBooksAndTheirNames_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("folder");
        QTest::newRow("extension added") << "Novel"
                                         << "Novel.aqproj";
        QTest::newRow("extension in capitals kept") << "Saga.AQPROJ"
                                                    << "Saga.AQPROJ";
    }

    void newBooksAndTheirNames() {
        QFETCH(QString, chosen);
        QFETCH(QString, folder);
        auto form = Window();
        TModalAnswerer answerer;
        form->CreateNewBook(Home.path() + "/" + chosen);
        QVERIFY(answerer.Seen.isEmpty());
        const QString path = Home.path() + "/" + folder;
        QCOMPARE(Q(form->Project().Folder()), path);
        QVERIFY(QFileInfo::exists(path + "/project.xml"));
        QCOMPARE(form->windowTitle(), "Alderquill - " + QFileInfo(folder).completeBaseName());
        QCOMPARE(form->StatusText(1), "Created " + path);
        QCOMPARE(form->Project().GetChapter(0)->Title(), std::string("Chapter 1"));
        QCOMPARE(form->Shown(), form->Project().GetChapter(0)->GetChild(0));

        // The same name again is refused and nothing changes.
        form->CreateNewBook(Home.path() + "/" + chosen);
        QCOMPARE(answerer.Seen.value(0),
                 "Something called \"" + folder + "\" is already there. Please choose another name.");
        QCOMPARE(Q(form->Project().Folder()), path);
    }

    void openingShowsTheProblemsOfADamagedBook() {
        const std::string path = Book("Damaged.aqproj");
        std::string xml = ReadFileBytes(path + "/project.xml");
        xml.insert(xml.find("  <research/>"),
                   "  <node export=\"1\" id=\"bad id\" kind=\"chapter\" title=\"Lost\"/>\n");
        AtomicWriteString(path + "/project.xml", xml);
        auto form = Window();
        TModalAnswerer answerer;
        QVERIFY(form->OpenBook(Q(path + "/project.xml").section('/', 0, -2)));
        QCOMPARE(
            answerer.Seen.value(0),
            QString(
                "The book opened, but with these problems:\nSkipped an item with an invalid id \"bad id\""));
        QCOMPARE(form->StatusText(1), "Opened " + Q(path));
    }

    void theOldExtensionIsRenamedUnlessTheNewNameIsTaken() {
        const std::string old = Book("Memoir.msproj");
        auto form = Window();
        {
            TModalAnswerer answerer;
            QVERIFY(form->OpenBook(Q(old)));
            QCOMPARE(Q(form->Project().Folder()), Home.path() + "/Memoir.aqproj");
            QVERIFY(!QFileInfo::exists(Q(old)));
            QVERIFY(answerer.Seen.value(0).startsWith("This book's folder now ends in .aqproj"));
        }
        const std::string clash = Book("Diary.msproj");
        Book("Diary.aqproj");
        TModalAnswerer answerer;
        QVERIFY(form->OpenBook(Q(clash)));
        QCOMPARE(form->Project().Folder(), clash); // opened under its old name, no message
        QVERIFY(answerer.Seen.isEmpty());
    }

    void droppedFiles() {
        const std::string path = Book("Dropped.aqproj");
        auto form = Window();
        TModalAnswerer answerer;
        form->AppDropFiles({Home.path() + "/photo.jpg"});
        QCOMPARE(answerer.Seen.value(0), QString("Open a book first, then drop pictures on it."));
        QDir().mkpath(Home.path() + "/Not a book");
        form->AppDropFiles({Home.path() + "/Not a book/"});
        QCOMPARE(answerer.Seen.value(1), QString("\"Not a book\" is not an Alderquill book."));
        // The path of project.xml inside a book opens that book.
        form->AppDropFiles({Q(path + "/project.xml")});
        QCOMPARE(form->Project().Folder(), path);
        QCOMPARE(form->windowTitle(), QString("Alderquill - Dropped"));
        QCOMPARE(answerer.Seen.size(), 2);
    }

    void autosaveWaitsForTheWriterToPause() {
        const std::string path = Book("Typing.aqproj");
        auto form = Window();
        QVERIFY(form->OpenBook(Q(path)));
        form->show();
        auto* scene = form->findChild<TManuscriptMemo*>("SceneMemo");
        const std::string file =
            path + "/content/" + form->Project().GetChapter(0)->GetChild(0)->Id() + ".txt";
        scene->setFocus();
        scene->moveCursor(QTextCursor::End);
        // A key every 200 ms for well over a second: the one-second countdown keeps starting again.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(scene, Qt::Key_A);
            QTest::qWait(200);
            QCOMPARE(form->StatusText(1), QString("Not saved yet..."));
        }
        QVERIFY(ReadFileBytes(file) == "<- ");
        QTRY_VERIFY_WITH_TIMEOUT(form->StatusText(1).startsWith("Saved at "), 5000);
        QCOMPARE(ReadFileBytes(file), std::string("<- aaaaaaa"));
        QVERIFY(!form->Project().IsModified());
    }
};

QTEST_MAIN(TestLifecycle)
#include "TestLifecycle.moc"
