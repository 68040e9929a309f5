/*
 * Makes the Qt speech engine once, on the first Speak, and keeps it; an engine that reports an
 * error at once is dropped and never retried.
 */
#include "Speaker.h"

#include <QTextToSpeech>

TQtSpeaker::TQtSpeaker() = default;
TQtSpeaker::~TQtSpeaker() = default;

bool TQtSpeaker::Ready() {
    if (!Tried) {
        Tried = true;
        if (!QTextToSpeech::availableEngines().isEmpty()) {
            Engine = std::make_unique<QTextToSpeech>();
            // Tried stays set, so every later call finds no engine.
            if (Engine->state() == QTextToSpeech::Error) Engine.reset();
        }
    }
    return Engine != nullptr;
}

bool TQtSpeaker::Speak(const QString& text) {
    if (!Ready()) return false;
    Engine->stop();
    Engine->say(text);
    return Engine->state() != QTextToSpeech::Error;
}

void TQtSpeaker::Stop() {
    if (Engine) Engine->stop();
}

bool TQtSpeaker::IsSpeaking() {
    return Engine && Engine->state() == QTextToSpeech::Speaking;
}
