/*
 * Builds the About dialog and the text helpers behind its lines. The version line is filled from
 * the build's version macro in the constructor, while the build line stays empty until SetBuild
 * passes in a date and time. FormatBuildDate turns a year/month/day text into words, and BuildLine
 * wraps it with the time. BuildText and VersionText read the labels back.
 */
#include "AboutUnit.h"

#include "base/QtEdge.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>

QString FormatBuildDate(const QString& date) {
    static const char* const months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    const QStringList parts = date.split('/');
    // Only text of exactly ten characters that splits on '/' into exactly three parts is read as a
    // date; anything else is returned as given.
    if (date.size() != 10 || parts.size() != 3) return date;
    bool okYear, okMonth, okDay;
    const int year = parts[0].toInt(&okYear), month = parts[1].toInt(&okMonth), day = parts[2].toInt(&okDay);
    // A part that is not a number, or a month outside 1..12, also returns the input unchanged; the
    // day's range is not checked.
    if (!okYear || !okMonth || !okDay || month < 1 || month > 12) return date;
    (void)year;
    // "2026/12/07" gives day 7 and months[11], so "7 December 2026". QString::number drops the
    // day's leading zero, and the year is printed as its own text.
    return QString::number(day) + " " + months[month - 1] + " " + parts[0];
}

QString BuildLine(const QString& date, const QString& time) {
    if (date.isEmpty()) return {};
    // Only the first five characters of time are kept, so "14:05:33" shows as "14:05".
    return "Built " + FormatBuildDate(date) + " at " + time.left(5);
}

QString VersionLine(const QString& version) {
    return version.isEmpty() ? QStringLiteral("Version (not set)") : "Version " + version;
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Alderquill");
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(":/org.alderquill.Alderquill.svg").pixmap(128, 128));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* name = new QLabel("Alderquill", this);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    name->setFont(bold);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    VersionLabel = new QLabel(VersionLine(AQ_VERSION), this);
    BuildLabel = new QLabel(this);
    for (QLabel* l : {VersionLabel, BuildLabel}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    auto* maker = new QLabel("Made by the Alderquill developers.", this);
    maker->setAlignment(Qt::AlignCenter);
    layout->addWidget(maker);
    // The link label and the Donate button appear only when the maker URL set for the build is not
    // empty, and both open that same address.
    const QString makerUrl = AQ_MAKER_URL;
    if (!makerUrl.isEmpty()) {
        // The address is HTML-escaped in both the href and the visible text because the label
        // renders it as rich text.
        auto* link = new QLabel(
            "<a href=\"" + makerUrl.toHtmlEscaped() + "\">" + makerUrl.toHtmlEscaped() + "</a>", this);
        link->setOpenExternalLinks(true);
        link->setAlignment(Qt::AlignCenter);
        layout->addWidget(link);
    }
    auto* description =
        new QLabel("A writing app for novelists: chapters and scenes, research notes, and a finished "
                   "manuscript as a Word (DOCX) file.",
                   this);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    layout->addWidget(description);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    if (!makerUrl.isEmpty()) {
        QPushButton* donate = buttons->addButton("Donate...", QDialogButtonBox::ActionRole);
        // The lambda captures makerUrl by value, so a click still has the address after the
        // constructor has returned.
        GuardedConnect(donate, &QPushButton::clicked, this,
                       "Could not open the page:", [makerUrl] { QDesktopServices::openUrl(QUrl(makerUrl)); });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setFixedWidth(420);
}

// Until this is called, the build label is empty.
void TAboutForm::SetBuild(const QString& date, const QString& time) {
    BuildLabel->setText(BuildLine(date, time));
}

QString TAboutForm::BuildText() const {
    return BuildLabel->text();
}

QString TAboutForm::VersionText() const {
    return VersionLabel->text();
}
