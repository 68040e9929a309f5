/*
 * Sends file URLs to a recording object, points TMPDIR at a scratch folder while a TScratchTemp
 * lives and then restores the old value, and reads one entry of a docx through unzip.
 */
#include "ExportSupport.h"

#include <QDesktopServices>
#include <QProcess>

#include <unistd.h>

TViewer::TViewer() {
    QDesktopServices::setUrlHandler("file", this, "open");
}

TViewer::~TViewer() {
    QDesktopServices::unsetUrlHandler("file");
}

TScratchTemp::TScratchTemp() {
    qputenv("TMPDIR", Dir.path().toUtf8());
}

TScratchTemp::~TScratchTemp() {
    if (Saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", Saved);
}

QString TScratchTemp::Folder() const {
    return Dir.path() + "/Alderquill-" + QString::number(::getuid());
}

QString Unzipped(const QString& docx, const QString& entry) {
    QProcess unzip;
    unzip.start("unzip", {"-p", docx, entry});
    // Waits at most twenty seconds; whatever output arrived by then is returned.
    unzip.waitForFinished(20000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}
