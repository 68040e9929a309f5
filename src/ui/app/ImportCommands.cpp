/*
 * Makes a Word document into a new book. ImportDocument saves the open book and asks how empty
 * lines are treated. It then starts a background job that converts the document, reporting
 * progress and honouring cancellation. When the job ends, ImportDone turns a failure into a
 * message or status line. Otherwise it opens the new book, shows the import report and emits
 * Imported.
 */
#include "ImportCommands.h"

#include "base/Prompter.h"
#include "base/UiHelpers.h"
#include "import/msDocxImport.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msProject.h"

#include <new>

using namespace aq;

TImportCommands::TImportCommands(TMsProject& book, TBookLifecycle& life, IJobRunner& jobs,
                                 IPrompter& prompter, QObject* parent)
    : QObject(parent), Book(book), Life(life), Jobs(jobs), Prompter(prompter) {}

void TImportCommands::ImportItemClick() {
    const QString chosen =
        Prompter.ChooseFileToOpen("Choose a Word document to make into a book", "Word documents (*.docx)");
    if (!chosen.isEmpty()) ImportDocument(chosen);
}

bool TImportCommands::ImportDocument(const QString& documentPath) {
    // If the open book cannot be saved, nothing is asked or started.
    if (!Life.SaveNow()) return false;
    const int choice =
        Prompter.AskChoice("Import Word Document",
                           "New scenes will start at each line of ***, * * *, ###, +++ or ~~~.\n\nWhat "
                           "should happen to EMPTY lines "
                           "in the document?",
                           {"Keep them as empty lines", "Start a new scene at each one", "Cancel"});
    // Answer 0 keeps empty lines and 1 ends scenes at them; Cancel (2) or any other answer returns
    // false with no job started.
    if (choice < 0 || choice > 1) return false;
    TDocxImportOptions options;
    options.EmptyLinesEndScenes = choice == 1;
    const std::string document = U(documentPath);
    const std::string path = ImportedBookPath(document);
    // The new book takes the open book's font, or the defaults without one.
    const std::string font = Life.BookIsOpen() ? Book.FontName() : TMsProject::DefaultFontName;
    const int32_t size = Life.BookIsOpen() ? Book.FontSize() : TMsProject::DefaultFontSize;
    // A shared result lets the job's lambda fill in the book that the completion handler later
    // reads, since both copies point to the same object.
    auto imported = std::make_shared<TImportedBook>();
    Jobs.Start(
        {"Importing " + ImportedBookName(document) + "...", false, true},
        [=](TJobToken& token) {
            *imported = ImportDocxAsBook(document, path, ImportedBookName(document), options, font, size,
                                         [&token](int percent) {
                                             // Percent is reported out of 100; at 100 no cancel
                                             // check is made, so writing the new book is not
                                             // interrupted.
                                             token.Report(percent, 100);
                                             // The new book is written after the reading: from
                                             // there on it is made whole.
                                             if (percent < 100) token.CheckCancel();
                                         });
        },
        [this, document, imported](std::exception_ptr failure) { ImportDone(document, *imported, failure); });
    return true;
}

void TImportCommands::ImportDone(const std::string& document, const TImportedBook& imported,
                                 std::exception_ptr failure) {
    try {
        // The handlers are ordered from most specific to std::exception; cancellation only sets
        // the status line, while the other failures show an error.
        RethrowFailure(failure);
    } catch (const EJobCancelled&) {
        emit Status("The import was cancelled.");
        return;
    } catch (const std::bad_alloc&) {
        Prompter.Error("The document could not be imported:\nNot enough memory to import the document.");
        return;
    } catch (const std::exception& e) {
        Prompter.Error("The document could not be imported:\n" + QString::fromUtf8(e.what()));
        return;
    }
    // If the new book does not open, no report is shown and Imported is not emitted.
    if (!Life.OpenBook(imported.Path)) return;
    Prompter.Info(Q(ImportReport(document, imported)));
    emit Imported();
}
