// The Export Manuscript dialog and its checklist, driven offscreen: ticks that
// follow chapters and scenes, the paper and options written into the book and
// the document, the save questions, answered through a scripted prompter, and
// the PDF made and handed to the desktop's viewer.
#include "ExportSupport.h"
#include "PictureFiles.h"
#include "ScriptedPrompter.h"
#include "base/CommandGate.h"
#include "base/JobRunner.h"
#include "base/NodeChecklist.h"
#include "base/UiHelpers.h"
#include "export/ExportController.h"
#include "export/ExportUnit.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace aq;

namespace {

// Story: part "Book One", chapter "One" (scenes a, b), chapter "Two" (scene c,
// left out with its chapter); a note in Research Notes. Saved beside Home/out.
struct TFixture {
    QTemporaryDir Home;
    TMsProject Project;
    TScriptedPrompter Prompter;
    TCommandGate Gate;
    TJobRunner Jobs{nullptr, Gate};
    TExportController Controller{Project, Prompter, Jobs};
    TExportForm Form{Controller};
    TMsNode *Part, *One, *Two, *A, *B, *C, *Note;

    TFixture() {
        Project.SetTitle("Dusk");
        Project.SetAuthor("Ann");
        Part = Project.AddPart("Book One", -1);
        One = Project.AddChapter("One", -1);
        Two = Project.AddChapter("Two", -1);
        A = One->AddScene("a", -1);
        B = One->AddScene("b", -1);
        C = Two->AddScene("c", -1);
        A->SetText("Alpha text.");
        B->SetText("Beta text.");
        C->SetText("Gamma text.");
        Two->SetIncludeInExport(false);
        C->SetIncludeInExport(false);
        Note = Project.AddNote("Note", -1, nullptr);
        Project.SaveAs(U(Home.path() + "/Dusk.aqproj"));
        Form.Load();
    }
    QString Path(const QString& name) const { return Home.path() + "/" + name; }
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < Form.IncludeList->count(); ++i)
            rows << Form.IncludeList->item(i)->text() + (Form.Checklist()->IsChecked(i) ? " [x]" : " [ ]");
        return rows;
    }
    // The user clicks a row's box.
    void Toggle(int row) {
        QListWidgetItem* item = Form.IncludeList->item(row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    // Clicks Export... (or another button that saves a document) and waits
    // for the job when an export started.
    bool ClickExport(QPushButton* button = nullptr) {
        QSignalSpy finished(&Controller, &TExportController::Finished);
        (button ? button : Form.ExportButton)->click();
        if (!Controller.Busy()) return false;
        return finished.wait(20000);
    }
};

// Clicks "Print or PDF..." and waits for the worker when it started.
bool ClickPdf(TFixture& f) {
    QSignalSpy finished(&f.Controller, &TExportController::Finished);
    f.Form.PdfButton->click();
    if (!f.Form.Exporting()) return false;
    return finished.wait(60000);
}

// Clicks "EPUB..." and waits for the job when an export started.
bool ClickEpub(TFixture& f) {
    return f.ClickExport(f.Form.EpubButton);
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void fillsFromTheBook() {
        TFixture f;
        QCOMPARE(f.Form.windowTitle(), QString("Export Manuscript"));
        QCOMPARE(f.Form.TitleEdit->text(), QString("Dusk"));
        QCOMPARE(f.Form.AuthorEdit->text(), QString("Ann"));
        QCOMPARE(f.Form.PaperCombo->currentText(), QString("A4"));
        QVERIFY(f.Form.PdfButton->isEnabled());
        QCOMPARE(f.Rows(), (QStringList{"Book One [x]", "One [x]", "        a [x]", "        b [x]",
                                        "Two   (left out) [ ]", "        c [ ]"}));
        QVERIFY(f.Form.InfoLabel->text().startsWith("Each chapter starts on a new page"));
    }

    void ticksFollowChaptersAndScenes() {
        TFixture f;
        f.Toggle(1); // untick One: its scenes follow
        QCOMPARE(f.Rows(), (QStringList{"Book One [x]", "One   (left out) [ ]", "        a [ ]",
                                        "        b [ ]", "Two   (left out) [ ]", "        c [ ]"}));
        f.Toggle(5); // tick c: its chapter follows, the part is left alone
        f.Toggle(0);
        f.Toggle(0);
        QCOMPARE(f.Rows(), (QStringList{"Book One [x]", "One   (left out) [ ]", "        a [ ]",
                                        "        b [ ]", "Two [x]", "        c [x]"}));
        f.Toggle(3); // unticking a scene would leave its chapter ticked
        f.Toggle(3);
        QVERIFY(f.Form.Checklist()->IsChecked(1));
        QVERIFY(!f.Form.Checklist()->IsChecked(3));

        f.Form.NoneButton->click();
        QCOMPARE(f.Rows().filter("[x]").size(), 0);
        QCOMPARE(f.Rows()[0], QString("Book One   (left out) [ ]"));
        f.Form.AllButton->click();
        QCOMPARE(f.Rows().filter("[ ]").size(), 0);
    }

    void checklistWithNotesForTheFindWindow() {
        TFixture f;
        QListWidget list;
        TNodeChecklist checklist(&list);
        int changes = 0;
        checklist.OnChange = [&] { ++changes; };
        TMsNode* folder = f.Project.AddNoteFolder("Folder", -1, nullptr);
        TMsNode* inner = f.Project.AddNote("Inner", -1, folder);
        checklist.Fill(f.Project, false, true, false);
        QCOMPARE(list.count(), 6 + 1 + 3 + 1);
        QCOMPARE(list.item(8)->text(), QString("        Folder"));
        QCOMPARE(list.item(9)->text(), QString("                Inner"));
        std::vector<TMsNode*> ticked;
        checklist.GetChecked(ticked);
        QCOMPARE(ticked.size(), size_t(6)); // the story only
        checklist.CheckOnly(folder);
        checklist.GetChecked(ticked);
        QCOMPARE(ticked, (std::vector<TMsNode*>{folder, inner}));
        checklist.CheckOnly(f.Note);
        checklist.GetChecked(ticked);
        QCOMPARE(ticked, (std::vector<TMsNode*>{f.Note}));
        checklist.CheckOnly(f.Project.Root());
        checklist.GetChecked(ticked);
        QCOMPARE(ticked.size(), size_t(6));
        QCOMPARE(changes, 0);

        checklist.CheckOnly(f.A);
        f.Project.AddChapter("New", -1);
        checklist.Fill(f.Project, false, true, true); // keeps ticks; a new row takes the default
        checklist.GetChecked(ticked);
        QCOMPARE(ticked, (std::vector<TMsNode*>{f.A, f.Project.GetChapter(3)}));
        checklist.CheckAll(false);
        QCOMPARE(changes, 1);
    }

    void writesTheChoicesIntoTheBook() {
        TFixture f;
        f.Form.TitleEdit->setText("  Dawn ");
        f.Form.AuthorEdit->setText(" Bea ");
        f.Form.CaptionsCheck->setChecked(true);
        f.Form.ColoursCheck->setChecked(true);
        f.Form.TitlePageCheck->setChecked(true);
        f.Toggle(2);
        f.Form.ApplyChoices();
        QCOMPARE(f.Project.Title(), std::string("Dawn"));
        QCOMPARE(f.Project.Author(), std::string("Bea"));
        QVERIFY(f.Project.PictureCaptions() && f.Project.ExportColours() && f.Project.TitlePage());
        QVERIFY(!f.A->IncludeInExport());
        QVERIFY(f.One->IncludeInExport() && f.B->IncludeInExport());
        QVERIFY(f.Project.IsModified());
    }

    void paperChoiceReachesTheDocumentAndLasts() {
        TFixture f;
        f.Form.PaperCombo->setCurrentIndex(1);
        QVERIFY(!f.Form.ManuscriptOptions().A4Paper);
        QVERIFY(!f.Form.NotesOptions().A4Paper);
        f.Form.Load(); // opened again in the same run
        QCOMPARE(f.Form.PaperCombo->currentText(), QString("US Letter"));
        f.Prompter.Files.push_back({f.Path("Letter.docx")});
        QVERIFY(f.ClickExport());
        QCOMPARE(f.Form.result(), int(QDialog::Accepted));
        QCOMPARE(f.Controller.ExportedFile(), f.Path("Letter.docx"));
        const QString document = Unzipped(f.Path("Letter.docx"), "word/document.xml");
        QVERIFY(document.contains("<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"));
        QVERIFY(document.contains("Beta text."));
        QVERIFY(!document.contains("Gamma text."));
    }

    void saveDialogStartsBesideTheBook() {
        TFixture f;
        f.Form.TitleEdit->setText("What: now?");
        QVERIFY(!f.ClickExport()); // the chooser is cancelled
        QCOMPARE(f.Prompter.Last(), QString("Save: Save the manuscript as"));
        QCOMPARE(f.Prompter.Proposed, f.Home.path() + "/What  now .docx");
        QCOMPARE(f.Prompter.Filter, QString("Word document (*.docx)"));
        f.Form.TitleEdit->setText(" ");
        f.ClickExport();
        QCOMPARE(f.Prompter.Proposed, f.Home.path() + "/Manuscript.docx");
        QVERIFY(f.Form.result() != QDialog::Accepted);
    }

    void asksBeforeReplacingTheNameWithDocxAdded() {
        TFixture f;
        QFile old(f.Path("Novel.txt.docx"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the earlier document");
        old.close();

        f.Prompter.Files.push_back({f.Path("Novel.txt")});
        f.Prompter.Answers = {false};
        QVERIFY(!f.ClickExport());
        QCOMPARE(f.Prompter.Last(),
                 QString("YesNo: \"Novel.txt.docx\" already exists.\nDo you want to replace it?"));
        QCOMPARE(QString::fromStdString(ReadFileBytes(U(f.Path("Novel.txt.docx")))),
                 QString("the earlier document"));

        f.Prompter.Files.push_back({f.Path("Novel.txt")});
        f.Prompter.Answers = {true};
        QVERIFY(f.ClickExport());
        QCOMPARE(f.Controller.ExportedFile(), f.Path("Novel.txt.docx"));
        QVERIFY(ReadFileBytes(U(f.Path("Novel.txt.docx"))).starts_with("PK"));

        // A name that already ends in .docx (any case) was asked about by the file dialog itself.
        f.Prompter.Files = {{f.Path("Novel.DOCX")}, {f.Path("Fresh")}};
        QVERIFY(f.ClickExport());
        QCOMPARE(f.Controller.ExportedFile(), f.Path("Novel.DOCX"));
        QVERIFY(f.ClickExport());
        QCOMPARE(f.Controller.ExportedFile(), f.Path("Fresh.docx"));
        QCOMPARE(f.Prompter.Seen.filter("YesNo: ").size(), 2);
    }

    void refusesWithoutAChapter() {
        TFixture f;
        f.Toggle(1); // One off; Two was off already; the part alone makes no manuscript
        f.Form.TitleEdit->setText("Changed");
        QVERIFY(!f.ClickExport());
        QCOMPARE(f.Prompter.Seen, QStringList{"Info: Tick at least one chapter."}); // and no file chooser
        QCOMPARE(f.Project.Title(), std::string("Changed")); // the choices are applied all the same
        QVERIFY(!f.One->IncludeInExport());
    }

    // The dialog closed when the export started; the failure is told when
    // the export ends.
    void failureIsShownWhenTheExportEnds() {
        TFixture f;
        f.Prompter.Files.push_back({f.Path("missing-folder/Out.docx")});
        QVERIFY(f.ClickExport());
        const QStringList errors = f.Prompter.Seen.filter("Error: ");
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].startsWith("Error: The export failed:\nUnable to create file "));
        QVERIFY(f.Form.ExportButton->isEnabled());
        QVERIFY(!f.Form.Exporting());
        QVERIFY(f.Controller.ExportedFile().isEmpty());
    }

    void epubIsSavedWhereTheWriterChooses() {
        TFixture f;
        f.Controller.SetSpellingLanguage([] { return std::string("en_GB"); });
        QVERIFY(!ClickEpub(f)); // the chooser is cancelled
        QCOMPARE(f.Prompter.Last(), QString("Save: Save the manuscript as"));
        QCOMPARE(f.Prompter.Proposed, f.Home.path() + "/Dusk.epub");
        QCOMPARE(f.Prompter.Filter, QString("EPUB books (*.epub)"));

        f.Form.ColoursCheck->setChecked(true);
        f.Prompter.Files.push_back({f.Path("Dusk.epub")});
        QVERIFY(ClickEpub(f));
        QCOMPARE(f.Form.result(), int(QDialog::Accepted));
        QCOMPARE(f.Controller.ExportedFile(), f.Path("Dusk.epub"));
        QVERIFY(!QFileInfo::exists(f.Path("Dusk.epub.part")));
        QCOMPARE(Unzipped(f.Path("Dusk.epub"), "mimetype"), QString("application/epub+zip"));
        const QString chapter = Unzipped(f.Path("Dusk.epub"), "OEBPS/chapter2.xhtml"); // after the part
        QVERIFY(chapter.contains("<p>Alpha text.</p>") && chapter.contains("<p>Beta text.</p>"));
        QVERIFY(!chapter.contains("Gamma text."));
        QVERIFY(
            Unzipped(f.Path("Dusk.epub"), "OEBPS/content.opf").contains("<dc:language>en-GB</dc:language>"));
        QVERIFY(Unzipped(f.Path("Dusk.epub"), "OEBPS/style.css").contains("span.red"));
        QVERIFY(f.Project.ExportColours()); // the choices went into the book first
    }

    void epubAsksBeforeReplacingAndSaysWhyItFailed() {
        TFixture f;
        QFile old(f.Path("Novel.txt.epub"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the earlier book");
        old.close();
        f.Prompter.Files.push_back({f.Path("Novel.txt")});
        f.Prompter.Answers = {false};
        QVERIFY(!ClickEpub(f));
        QCOMPARE(f.Prompter.Last(),
                 QString("YesNo: \"Novel.txt.epub\" already exists.\nDo you want to replace it?"));
        QCOMPARE(QString::fromStdString(ReadFileBytes(U(f.Path("Novel.txt.epub")))),
                 QString("the earlier book"));

        f.Prompter.Forget();
        f.Prompter.Files.push_back({f.Path("missing-folder/Out.epub")});
        QVERIFY(ClickEpub(f));
        const QStringList errors = f.Prompter.Seen.filter("Error: ");
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].startsWith("Error: The export failed:\nUnable to create file "));
        QVERIFY(f.Form.EpubButton->isEnabled() && !f.Form.Exporting());
        QVERIFY(f.Controller.ExportedFile().isEmpty());
    }

    void pdfIsMadeInTheUsersFolderAndOpened() {
        TScratchTemp temp;
        TViewer viewer;
        TFixture f;
        f.Form.TitleEdit->setText("What now?");
        QVERIFY(ClickPdf(f));
        QCOMPARE(f.Prompter.Seen, QStringList());
        const QString pdf = temp.Folder() + "/What now .pdf";
        QCOMPARE(viewer.Opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        QVERIFY(ReadFileBytes(U(pdf)).starts_with("%PDF-"));
        QVERIFY(!QFileInfo::exists(pdf + ".part"));
        // The dialog stays open for another try; no Word document was recorded.
        QVERIFY(f.Form.result() != QDialog::Accepted);
        QVERIFY(f.Form.PdfButton->isEnabled() && f.Form.ExportButton->isEnabled());
        QVERIFY(f.Controller.ExportedFile().isEmpty());
        QCOMPARE(f.Project.Title(), std::string("What now?")); // the choices went into the book first

        // Made again, the earlier PDF of that name is replaced.
        f.Form.TitleEdit->setText(" ");
        QVERIFY(ClickPdf(f));
        QCOMPARE(viewer.Opened.last(), QUrl::fromLocalFile(temp.Folder() + "/Manuscript.pdf"));
    }

    // A document made without a picture it could not read says so, once it
    // is made: the PDF after it is opened, the Word document and the EPUB
    // before the dialog closes.
    void whatADocumentLacksIsToldWhenItIsMade() {
        TScratchTemp temp;
        TViewer viewer;
        TFixture f;
        WriteDamagedPictures(U(f.Home.path()));
        f.Project.AddPicture("Broken map", U(f.Path("bad.png")), -1, f.One);
        const QString lacks = "Info: The picture \"Broken map\" could not be read and was left out.";
        QVERIFY(ClickPdf(f));
        QCOMPARE(viewer.Opened.size(), 1);
        QCOMPARE(f.Prompter.Seen, QStringList{lacks});

        f.Prompter.Forget();
        f.Prompter.Files.push_back({f.Path("Dusk.docx")});
        QVERIFY(f.ClickExport());
        QCOMPARE(f.Prompter.Seen, (QStringList{"Save: Save the manuscript as", lacks}));
        QCOMPARE(f.Form.result(), int(QDialog::Accepted));

        f.Prompter.Forget();
        f.Form.setResult(0);
        f.Prompter.Files.push_back({f.Path("Dusk.epub")});
        QVERIFY(ClickEpub(f));
        QCOMPARE(f.Prompter.Seen, (QStringList{"Save: Save the manuscript as", lacks}));
        QCOMPARE(f.Form.result(), int(QDialog::Accepted));
    }

    void pdfRefusedOrFailedIsSaidAndNothingOpens() {
        TScratchTemp temp;
        TViewer viewer;
        TFixture f;
        f.Toggle(1);
        QVERIFY(!ClickPdf(f));
        QCOMPARE(f.Prompter.Seen, QStringList{"Info: Tick at least one chapter."});
        f.Toggle(1);

        // The worker fails: a folder stands where the PDF would go.
        QVERIFY(QDir().mkpath(temp.Folder() + "/Dusk.pdf"));
        f.Prompter.Forget();
        QVERIFY(ClickPdf(f));
        QCOMPARE(f.Prompter.Seen.size(), 1);
        QVERIFY(f.Prompter.Last().startsWith("Error: The PDF could not be made:\n"));
        QVERIFY(f.Form.PdfButton->isEnabled());

        // No folder of the user's own can be had.
        QVERIFY(QDir(temp.Folder()).removeRecursively());
        QFile blocker(temp.Folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.Prompter.Forget();
        QVERIFY(!ClickPdf(f));
        QCOMPARE(f.Prompter.Seen, QStringList{"Error: The PDF could not be made:\nThe temporary folder \"" +
                                              temp.Folder() + "\" is not a folder of your own."});
        QVERIFY(viewer.Opened.isEmpty());
    }
};

QTEST_MAIN(TestExport)
#include "TestExport.moc"
