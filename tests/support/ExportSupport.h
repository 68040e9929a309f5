// What the export windows' tests share: the desktop's viewer stood in for, a
// temporary folder of the test's own, and the parts of a Word document read back.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// Stands in for the desktop's viewer: file URLs handed to QDesktopServices
// come here instead.
class TViewer : public QObject {
    Q_OBJECT
public:
    TViewer();
    ~TViewer() override;
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& url) { Opened << url; }
};

// The user's own temporary folder inside a scratch TMPDIR, for the test's length.
struct TScratchTemp {
    QTemporaryDir Dir;
    QByteArray Saved = qgetenv("TMPDIR");
    TScratchTemp();
    ~TScratchTemp();
    // Where the PDFs go: "Alderquill-<uid>" inside it.
    QString Folder() const;
};

// One entry of a Word document (a ZIP package), as unzip reads it.
QString Unzipped(const QString& docx, const QString& entry);
