// File > Import Word Document... (and the start window's button): a Word
// document made into a new book beside it, read on a worker while the window
// stays responsive, then opened, with what was found told to the writer.
#pragma once

#include <QObject>
#include <QString>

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
    // The import of a chosen document, after the file chooser; false when it
    // did not happen (cancelled, or the writer was told why).
    bool ImportDocument(const QString& documentPath);

private:
    TMsProject& Book;
    TBookLifecycle& Life;
    IJobRunner& Jobs;
    IPrompter& Prompter;
};
