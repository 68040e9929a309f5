// Reading aloud behind a small interface: the window asks a speaker to say a
// text, to stop, and whether it is still speaking. The real one is Qt
// TextToSpeech (the speech-dispatcher voices of the desktop, or flite
// offline); tests give the window a fake.
#pragma once

#include <QString>
#include <memory>

class QTextToSpeech;

class ISpeaker {
public:
    virtual ~ISpeaker() = default;
    // Stops what is being read and starts reading text; false when there is no
    // engine to read with.
    virtual bool Speak(const QString& text) = 0;
    virtual void Stop() = 0;
    // Whether this speaker (not any other program) is still reading.
    virtual bool IsSpeaking() = 0;
};

class TQtSpeaker : public ISpeaker {
public:
    TQtSpeaker();
    ~TQtSpeaker() override;
    bool Speak(const QString& text) override;
    void Stop() override;
    bool IsSpeaking() override;

private:
    // The engine is made on first use: starting one costs time and talks to the
    // sound system, which a writer who never reads aloud should not pay for.
    bool Ready();

    std::unique_ptr<QTextToSpeech> Engine;
    bool Tried = false;
};
