// File > Import Word Document... (and the start window's button): a Word
// document made into a new book beside it, read on a worker while the window
// stays responsive, then opened, with what was found told to the writer.
#pragma once

#include "import/msDocxImport.h"

#include <QObject>
#include <QString>
#include <exception>
#include <string>

class IJobRunner;
class IPrompter;
class TBookLifecycle;
class TMsProject;

class TImportCommands : public QObject {
    Q_OBJECT
public:
    TImportCommands(TMsProject& book, TBookLifecycle& life, IJobRunner& jobs, IPrompter& prompter,
                    QObject* parent = nullptr);

    void ImportItemClick();
    // The import of a chosen document, after the file chooser: false when it
    // did not start (cancelled, or the writer was told why); otherwise it runs
    // as a job, and the new book is opened when it has been made.
    bool ImportDocument(const QString& documentPath);

signals:
    void Status(const QString& text);
    // The new book is open and the writer told what was found.
    void Imported();

private:
    void ImportDone(const std::string& document, const TImportedBook& imported, std::exception_ptr failure);

    TMsProject& Book;
    TBookLifecycle& Life;
    IJobRunner& Jobs;
    IPrompter& Prompter;
};
