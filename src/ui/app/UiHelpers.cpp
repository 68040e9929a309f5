/*
 * Shows Qt message boxes under the fixed title "Alderquill", converts between UTF-8 std::string
 * and QString, and runs work inside a catch-all that turns any exception into an error box.
 */
#include "UiHelpers.h"

#include <QMessageBox>
#include <exception>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitAlderquillResource() {
    Q_INIT_RESOURCE(alderquill);
}

void InitUiResources() {
    InitAlderquillResource();
}

QString Q(const std::string& utf8) {
    // Passing the size reads every byte of the string, embedded null bytes included, instead of
    // stopping at the first zero.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string U(const QString& text) {
    // toStdString gives UTF-8, so Q(U(text)) returns the text unchanged.
    return text.toStdString();
}

void ShowInfo(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Alderquill"), text);
}

void ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Alderquill"), text);
}

bool AskYesNo(QWidget* parent, const QString& text) {
    return QMessageBox::warning(parent, QStringLiteral("Alderquill"), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool Guarded(QWidget* parent, const QString& context, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowError(parent, context + "\n" + QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(parent, context + "\nAn unexpected error occurred.");
    }
    // Reached only after one of the two catches has already shown its error box.
    return false;
}
