// File > Import Word Document... (and the start window's button): a Word
// document made into a new book beside it, read on a worker while the window
// stays responsive, then opened, with what was found told to the writer.
#pragma once

#include "import/msDocxImport.h"

#include <QObject>
#include <QString>
#include <exception>
#include <string>

class IPrompter;

namespace aq {
class IJobRunner;
class TBookLifecycle;
class TMsProject;
} // namespace aq

class TImportCommands : public QObject {
    Q_OBJECT
public:
    TImportCommands(aq::TMsProject& book, aq::TBookLifecycle& life, aq::IJobRunner& jobs, IPrompter& prompter,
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
    void ImportDone(const std::string& document, const aq::TImportedBook& imported,
                    std::exception_ptr failure);

    aq::TMsProject& Book;
    aq::TBookLifecycle& Life;
    aq::IJobRunner& Jobs;
    IPrompter& Prompter;
};
