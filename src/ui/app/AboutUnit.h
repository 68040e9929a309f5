// The About box: the icon, name, version, build date and a short description.
#pragma once

#include <QDialog>
#include <QString>

// "2026/12/07" -> "7 December 2026"; any text that is not such a date comes back unchanged.
QString FormatBuildDate(const QString& date);
// "Built 7 December 2026 at 14:05", or empty without a build date.
QString BuildLine(const QString& date, const QString& time);
// "Version 1.2.3", or "Version (not set)".
QString VersionLine(const QString& version);

class QLabel;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    void SetBuild(const QString& date, const QString& time);
    QString BuildText() const;
    QString VersionText() const;

private:
    QLabel* VersionLabel;
    QLabel* BuildLabel;
};
