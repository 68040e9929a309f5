/*
 * Each question is recorded in Seen and then answered from the front of its own queue, so a test
 * lists its answers in the order the window asks. An empty queue gives No, cancel, no files or
 * scClose.
 */
#include "ScriptedPrompter.h"

bool TScriptedPrompter::Answer(const QString& seen) {
    Seen << seen;
    if (Answers.empty()) return false;
    const bool yes = Answers.front();
    Answers.pop_front();
    return yes;
}

bool TScriptedPrompter::AskText(const QString& caption, const QString& prompt, QString& text) {
    Seen << "Ask: " + caption + " | " + prompt + " | " + text;
    // A null entry cancels and is still used up, so the next AskText takes the entry after it.
    if (Texts.empty() || Texts.front().isNull()) {
        if (!Texts.empty()) Texts.pop_front();
        return false;
    }
    text = Texts.front();
    Texts.pop_front();
    return true;
}

QStringList TScriptedPrompter::NextFiles(const QString& seen) {
    Seen << seen;
    if (Files.empty()) return {};
    QStringList files = Files.front();
    Files.pop_front();
    return files;
}

TStartChoice TScriptedPrompter::ShowStart(const QString& missingBook) {
    Seen << "Start: " + missingBook;
    if (Starts.empty()) return scClose;
    const TStartChoice choice = Starts.front();
    Starts.pop_front();
    return choice;
}
