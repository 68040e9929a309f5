// The Export Notes window, driven offscreen: the preview in the book's editor
// control with its formats, Save as Word and the PDF through the export rules
// (questions through a scripted prompter, nothing half-written left behind),
// and the File menu command that shows it.
#include "ExportSupport.h"
#include "ScriptedPrompter.h"
#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/FindCommands.h"
#include "base/CommandGate.h"
#include "base/JobRunner.h"
#include "base/UiHelpers.h"
#include "editor/ManuscriptMemo.h"
#include "export/ExportController.h"
#include "export/NotesDocUnit.h"
#include "model/msSafeFile.h"
#include "search/FindUnit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace aq;

namespace {

// The expected preview. The chapter heading is wrapped bold and underlined, with its own asterisks
// escaped, and scene a's title is bold. The three blank lines in a's notes come out as one. Scene
// b, which has no notes, and the excluded chapter Two are missing.
const QString Preview = "**__\\*Draft\\* one__**\n\nChapter *notes*.\n\n"
                        "**a**\n\n-> Centred <-\n\n\tIn once.\n";
// Page colours passed to Prepare; the preview's Base palette must equal this page's paper colour.
const TPageColours Page = LightPage(1);
const QColor Paper = RGBColour(Page.Paper);

// Chapter "*Draft* one" with notes and scenes a (notes) and b (none); chapter
// "Two" with notes, left out. Saved as Home/Dusk.aqproj.
struct TFixture {
    // The fixture's own temporary folder, holding Dusk.aqproj and the Word exports. It is separate
    // from the class's scratch home.
    QTemporaryDir Home;
    TMsProject Project;
    // Answers dialogs from queued Files and Answers and logs each question in Seen; the tests read
    // Seen, Last, Proposed and Filter.
    TScriptedPrompter Prompter;
    TCommandGate Gate;
    // Members are built in declaration order: Jobs needs Gate, Controller needs Project, Prompter
    // and Jobs, and Form needs Controller. Moving these lines above what they use would hand them
    // unbuilt objects.
    TJobRunner Jobs{nullptr, Gate};
    TExportController Controller{Project, Prompter, Jobs};
    // The options are computed afresh on each call from the project's current export ticks, which
    // is why Fill picks up a chapter being unticked.
    TNotesDocForm Form{Controller, [this] { return NotesOptionsOf(Project, true); }};
    TMsNode *One, *Two;

    // Title and author feed the proposed file name "Dusk (notes).docx" and the Word header "Ann /
    // Dusk (notes) / ". Saving puts the book in Home, so exports are proposed beside it.
    TFixture() {
        Project.SetTitle("Dusk");
        Project.SetAuthor("Ann");
        One = Project.AddChapter("*Draft* one", -1);
        One->SetNotes("Chapter *notes*.");
        One->AddScene("a", -1)->SetNotes("-> Centred <-\n\n\n\tIn once.");
        One->AddScene("b", -1)->SetText("Scene text is no note.");
        Two = Project.AddChapter("Two", -1);
        Two->SetNotes("Left out.");
        Two->SetIncludeInExport(false);
        Project.SaveAs(U(Path("Dusk.aqproj")));
        // Font size 14 and this page's colours are what the preview test checks on the memo.
        Form.Prepare(14, Page);
    }
    QString Path(const QString& name) const { return Home.path() + "/" + name; }
    // Clicks a button and waits for the worker when an export started.
    bool Click(QPushButton* button) {
        QSignalSpy finished(&Controller, &TExportController::Finished);
        button->click();
        if (!Form.Exporting()) return false;
        return finished.wait(60000);
    }
};

int Position(const TManuscriptMemo& memo, const QString& what) {
    // UTF-16 index of the first occurrence in the memo text, or -1 when absent.
    return int(QString::fromStdString(memo.Text()).indexOf(what));
}

} // namespace

// Home here serves only the menu test's window fixture; the other slots use TFixture's temporary
// folder.
class TestNotesDoc : public QObject {
    Q_OBJECT
    TScratchHome Home;
private slots:
    void previewShowsTheNotesWithTheirFormats() {
        TFixture f;
        QCOMPARE(f.Form.windowTitle(), QString("Export Notes"));
        QCOMPARE(QString::fromStdString(f.Form.Memo->Text()), Preview);
        QCOMPARE(f.Form.Memo->textCursor().position(), 0);
        QCOMPARE(f.Form.Memo->FirstLineIndent(), 0);
        QCOMPARE(f.Form.Memo->font().pointSize(), 14);
        QCOMPARE(f.Form.Memo->font().family(), QString::fromStdString(f.Project.FontName()));
        QCOMPARE(f.Form.Memo->palette().color(QPalette::Base), Paper);
        QCOMPARE(f.Form.Memo->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(f.Form.InfoLabel->text(),
                 QString("The notes of the chapters and scenes ticked in File > Export "
                         "Manuscript. Scenes without notes are left out."));
        QCOMPARE(f.Form.WordButton->text(), QString("Export to Word..."));
        QCOMPARE(f.Form.PdfButton->text(), QString("Print or PDF..."));
        QCOMPARE(f.Form.CloseButton->text(), QString("Close"));

        // The heading is bold and underlined throughout; its asterisks are text, not italic.
        const QTextCharFormat heading = f.Form.Memo->FormatAt(Position(*f.Form.Memo, "Draft"));
        QVERIFY(heading.fontWeight() >= QFont::Bold);
        QVERIFY(heading.fontUnderline());
        QVERIFY(!heading.fontItalic());
        // "a**" first occurs in the scene heading "**a**", since nothing in the chapter heading or
        // its notes contains it.
        const QTextCharFormat scene = f.Form.Memo->FormatAt(Position(*f.Form.Memo, "a**"));
        QVERIFY(scene.fontWeight() >= QFont::Bold && !scene.fontUnderline());
        QVERIFY(f.Form.Memo->FormatAt(Position(*f.Form.Memo, "notes*")).fontItalic());

        // Read-only: typing changes nothing.
        f.Form.show();
        QTest::keyClicks(f.Form.Memo, "typed");
        QTest::keyClick(f.Form.Memo, Qt::Key_Return);
        QCOMPARE(QString::fromStdString(f.Form.Memo->Text()), Preview);

        // Rebuilt from the book each time.
        f.One->SetIncludeInExport(false);
        f.Form.Fill();
        QCOMPARE(
            QString::fromStdString(f.Form.Memo->Text()),
            QString("There are no notes in the chapters and scenes ticked in File > Export Manuscript.\n"));
    }

    void bottomPanelKeepsItsPlaces() {
        TFixture f;
        f.Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.Form));
        // Opening size and minimum size are fixed values.
        QCOMPARE(f.Form.size(), QSize(640, 620));
        QCOMPARE(f.Form.minimumSize(), QSize(480, 360));
        // Worked for width 640: Word at x 236, PDF at 376, Close at 516, all at y 460 (500 − 92 +
        // 52). The label sits at y 414 and the memo is 624 × 392. The buttons keep their distance
        // from the right edge while the memo and label stretch.
        for (const int width : {640, 800}) {
            f.Form.resize(width, 500);
            // Lets the resize's layout pass run before positions are read.
            QTest::qWait(0);
            const auto at = [&](QWidget* w) { return w->mapTo(&f.Form, QPoint(0, 0)); };
            QCOMPARE(at(f.Form.WordButton), QPoint(width - 404, 500 - 92 + 52));
            QCOMPARE(at(f.Form.PdfButton), QPoint(width - 264, 500 - 92 + 52));
            QCOMPARE(at(f.Form.CloseButton), QPoint(width - 124, 500 - 92 + 52));
            QCOMPARE(f.Form.CloseButton->size(), QSize(112, 30));
            QCOMPARE(at(f.Form.InfoLabel), QPoint(12, 500 - 92 + 6));
            QCOMPARE(f.Form.InfoLabel->width(), width - 24);
            QCOMPARE(f.Form.Memo->geometry(), QRect(8, 8, width - 16, 500 - 92 - 16));
        }
        // Escape closes the dialog as rejected, just like a Close button.
        QTest::keyClick(&f.Form, Qt::Key_Escape);
        QVERIFY(!f.Form.isVisible());
        QCOMPARE(f.Form.result(), int(QDialog::Rejected));
    }

    void savesAsWordBesideTheBook() {
        TFixture f;
        // The answer has no extension; .docx is added, as the confirmation "Saved as Dusk
        // notes.docx." shows.
        f.Prompter.Files.push_back({f.Path("Dusk notes")});
        QVERIFY(f.Click(f.Form.WordButton));
        QCOMPARE(f.Prompter.Seen,
                 (QStringList{"Save: Save the notes as", "Info: Saved as Dusk notes.docx."}));
        QCOMPARE(f.Prompter.Proposed, f.Path("Dusk (notes).docx"));
        QCOMPARE(f.Prompter.Filter, QString("Word document (*.docx)"));
        const QString document = Unzipped(f.Path("Dusk notes.docx"), "word/document.xml");
        // The asterisks of the title come through as plain text, and the "-> <-" markers around
        // "Centred" are gone from the Word text.
        QVERIFY(document.contains(">*Draft* one<"));
        QVERIFY(document.contains(">Centred<"));
        QVERIFY(!document.contains("Left out."));
        QVERIFY(!document.contains("Scene text is no note."));
        QVERIFY(Unzipped(f.Path("Dusk notes.docx"), "word/header1.xml").contains(">Ann / Dusk (notes) / <"));
        // After Finished, the buttons come back enabled and Cancel reads Close again.
        QVERIFY(f.Form.WordButton->isEnabled() && !f.Form.Exporting());
        QCOMPARE(f.Form.CloseButton->text(), QString("Close"));
    }

    void asksBeforeReplacingAndLeavesNothingHalfWritten() {
        TFixture f;
        WriteAll(U(f.Path("Old.docx")), "the earlier document");
        f.Prompter.Files.push_back({f.Path("Old")});
        // Declining the replacement starts no export, so Click returns false and the old file's
        // bytes are unchanged.
        f.Prompter.Answers = {false};
        QVERIFY(!f.Click(f.Form.WordButton));
        QCOMPARE(f.Prompter.Last(),
                 QString("YesNo: \"Old.docx\" already exists.\nDo you want to replace it?"));
        QCOMPARE(ReadAll(U(f.Path("Old.docx"))), std::string("the earlier document"));

        // A folder where the document would go, and a folder that is not there.
        QVERIFY(QDir().mkpath(f.Path("Taken.docx")));
        for (const QString& target : {f.Path("Taken.docx"), f.Path("missing/Out.docx")}) {
            // Forget clears the log, so Seen then holds only this round: the save question and the
            // error.
            f.Prompter.Forget();
            f.Prompter.Files.push_back({target});
            QVERIFY(f.Click(f.Form.WordButton));
            QCOMPARE(f.Prompter.Seen.size(), 2);
            QVERIFY2(f.Prompter.Last().startsWith("Error: The export failed:\n"),
                     qPrintable(f.Prompter.Last()));
        }
        // Only the book, the untouched Old.docx and the empty Taken.docx folder remain, so no
        // failed export left a file behind.
        QCOMPARE(QDir(f.Home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"Dusk.aqproj", "Old.docx", "Taken.docx"}));
        QVERIFY(QDir(f.Path("Taken.docx")).isEmpty());
    }

    void pdfIsMadeInTheUsersOwnFolderAndOpened() {
        // Declared before the fixture, so they exist before any export runs and outlive the form.
        TScratchTemp temp;
        TViewer viewer;
        TFixture f;
        QVERIFY(f.Click(f.Form.PdfButton));
        // The PDF goes to the temporary folder with no question asked, then is handed to the
        // viewer.
        QCOMPARE(f.Prompter.Seen, QStringList());
        const QString pdf = temp.Folder() + "/Dusk (notes).pdf";
        QCOMPARE(viewer.Opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        QVERIFY(ReadFileBytes(U(pdf)).starts_with("%PDF-"));
        QCOMPARE(QDir(temp.Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"Dusk (notes).pdf"});
        // Nobody but the user may look into the folder (mode 0700).
        QCOMPARE(QFileInfo(temp.Folder()).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

        // The worker fails: a folder stands where the PDF would go; nothing opens.
        QVERIFY(QFile::remove(pdf));
        // A folder now stands at the PDF's path, so the worker cannot write there.
        QVERIFY(QDir().mkpath(pdf));
        QVERIFY(f.Click(f.Form.PdfButton));
        QCOMPARE(f.Prompter.Seen.size(), 1);
        QVERIFY(f.Prompter.Last().startsWith("Error: The PDF could not be made:\n"));
        // The viewer count stays at 1, so nothing was opened for the failed run; the listing still
        // shows only the name that is now that folder.
        QCOMPARE(viewer.Opened.size(), 1);
        QCOMPARE(QDir(temp.Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"Dusk (notes).pdf"});
    }

    void closingWhileExportingStopsTheExportNotTheWindow() {
        TScratchTemp temp;
        TViewer viewer;
        TFixture f;
        f.Form.show();
        // The spy exists before the click so the cancelled export's Finished is caught.
        QSignalSpy finished(&f.Controller, &TExportController::Finished);
        f.Form.PdfButton->click();
        QVERIFY(f.Form.Exporting());
        QCOMPARE(f.Form.CloseButton->text(), QString("Cancel"));
        QVERIFY(!f.Form.WordButton->isEnabled() && !f.Form.PdfButton->isEnabled());
        // While exporting, this button is Cancel: it stops the export and leaves the window open.
        f.Form.CloseButton->click();
        QVERIFY(f.Form.isVisible());
        QVERIFY(finished.wait(60000));
        QVERIFY(!f.Form.Exporting());
        QVERIFY(f.Prompter.Seen.filter("Error: ").isEmpty());
        // No partial ".part" file is left behind after the cancel.
        QVERIFY(!QFileInfo::exists(temp.Folder() + "/Dusk (notes).pdf.part"));
        // Once the export has finished, the same button is Close again and hides the window.
        f.Form.CloseButton->click();
        QVERIFY(!f.Form.isVisible());
    }

    void refusesWithoutAChapter() {
        TScratchTemp temp;
        TViewer viewer;
        TFixture f;
        // Two is already left out, so no chapter is ticked and both buttons refuse with an info
        // message before any export starts.
        f.One->SetIncludeInExport(false);
        QVERIFY(!f.Click(f.Form.WordButton));
        QVERIFY(!f.Click(f.Form.PdfButton));
        QCOMPARE(f.Prompter.Seen,
                 (QStringList{"Info: Tick at least one chapter.", "Info: Tick at least one chapter."}));
        QVERIFY(viewer.Opened.isEmpty());
    }

    void menuCommandSavesFirstAndLooksLikeTheEditor() {
        TWindowFixture w(Home);
        TMainForm& none = w.Open();
        // With no book open, the command only informs the user and creates no notes window.
        none.Actions()[TActionId::NotesDocItem]->trigger();
        QCOMPARE(w.Prompter.Last(), QString("Info: Please create or open a book first (File menu)."));
        QVERIFY(none.NotesDocWindow() == nullptr);

        // Only chapter 0 gets notes; the default chapter and scene titles "Chapter 1" and "Scene
        // 1" appear in the expected preview.
        const std::string book = w.MakeBook(
            "Notes.aqproj", [](TMsProject& p) { p.GetChapter(0)->SetNotes("Chapter one's notes."); });
        TMainForm& form = w.Open(book);
        form.Find().Form().show();
        // Changed after opening, so the book is unsaved when the command runs.
        w.Book().GetChapter(0)->GetChild(0)->SetNotes("Fresh scene notes.");
        QVERIFY(w.Book().IsModified());

        // Run twice: the second round shows the window again after it was closed once.
        for (int time = 0; time < 2; ++time) {
            QString shown;
            bool findHidden = false;
            int size = 0;
            QColor paper;
            // Armed before the trigger, because trigger does not return until the modal window
            // closes. The zero-delay timer fires inside that modal loop, records what the window
            // shows and clicks Close to end it. If no notes window is modal, everything stays
            // unset and the checks below fail.
            QTimer::singleShot(0, [&] {
                auto* window = qobject_cast<TNotesDocForm*>(QApplication::activeModalWidget());
                if (!window) return;
                shown = QString::fromStdString(window->Memo->Text());
                findHidden = !form.Find().Form().isVisible();
                size = window->Memo->font().pointSize();
                paper = window->Memo->palette().color(QPalette::Base);
                window->CloseButton->click();
            });
            form.Actions()[TActionId::NotesDocItem]->trigger();
            QVERIFY(!w.Book().IsModified()); // saved before the preview read it
            QCOMPARE(
                shown,
                QString("**__Chapter 1__**\n\nChapter one's notes.\n\n**Scene 1**\n\nFresh scene notes.\n"));
            // The find window is hidden while the notes window is up and shown again afterwards.
            QVERIFY(findHidden);
            QVERIFY(form.Find().Form().isVisible());
            QCOMPARE(size, form.SceneMemo().font().pointSize());
            QCOMPARE(paper, form.SceneMemo().palette().color(QPalette::Base));
        }
        // The window is kept after closing rather than created for each use.
        QVERIFY(form.NotesDocWindow() != nullptr);
    }
};

QTEST_MAIN(TestNotesDoc)
#include "TestNotesDoc.moc"
