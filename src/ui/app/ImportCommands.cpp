#include "ImportCommands.h"

#include "Prompter.h"
#include "UiHelpers.h"
#include "import/msDocxImport.h"
#include "lifecycle/msBookLifecycle.h"
#include "model/msProject.h"

#include <new>

TImportCommands::TImportCommands(TMsProject& book, TBookLifecycle& life, IJobRunner& jobs,
                                 IPrompter& prompter, QObject* parent)
    : QObject(parent), Book(book), Life(life), Jobs(jobs), Prompter(prompter) {}

void TImportCommands::ImportItemClick() {
    const QString chosen =
        Prompter.ChooseFileToOpen("Choose a Word document to make into a book", "Word documents (*.docx)");
    if (!chosen.isEmpty()) ImportDocument(chosen);
}

bool TImportCommands::ImportDocument(const QString& documentPath) {
    if (!Life.SaveNow()) return false;
    const int choice =
        Prompter.AskChoice("Import Word Document",
                           "New scenes will start at each line of ***, * * *, ###, +++ or ~~~.\n\nWhat "
                           "should happen to EMPTY lines "
                           "in the document?",
                           {"Keep them as empty lines", "Start a new scene at each one", "Cancel"});
    if (choice < 0 || choice > 1) return false;
    TDocxImportOptions options;
    options.EmptyLinesEndScenes = choice == 1;
    const std::string document = U(documentPath);
    const std::string path = ImportedBookPath(document);
    // The new book takes the open book's font, or the defaults without one.
    const std::string font = Life.BookIsOpen() ? Book.FontName() : TMsProject::DefaultFontName;
    const int32_t size = Life.BookIsOpen() ? Book.FontSize() : TMsProject::DefaultFontSize;
    TImportedBook imported;
    try {
        Jobs.Run("Importing " + ImportedBookName(document) + "...", [&] {
            imported = ImportDocxAsBook(document, path, ImportedBookName(document), options, font, size);
        });
    } catch (const std::bad_alloc&) {
        Prompter.Error("The document could not be imported:\nNot enough memory to import the document.");
        return false;
    } catch (const std::exception& e) {
        Prompter.Error("The document could not be imported:\n" + QString::fromUtf8(e.what()));
        return false;
    }
    if (!Life.OpenBook(imported.Path)) return false;
    Prompter.Info(Q(ImportReport(document, imported)));
    return true;
}
