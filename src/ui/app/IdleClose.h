// Closing the application after a period without input: every key press, click
// or mouse move anywhere counts as activity; an open dialog holds the close off.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>

class QWidget;

class TIdleClose : public QObject {
    Q_OBJECT
public:
    using TClock = std::function<QDateTime()>;
    using TMousePos = std::function<QPoint()>;

    // minutes() is read at every tick, so a changed setting takes effect at once.
    TIdleClose(QWidget* window, std::function<int()> minutes, QObject* parent = nullptr);

    void SetClock(TClock clock) { Clock = std::move(clock); }
    void SetMousePos(TMousePos pos) { MousePos = std::move(pos); }
    // While held (a command or a long job runs), the close waits.
    void SetHeld(std::function<bool()> held) { Held = std::move(held); }
    void Touch() { LastActivity = Clock(); }
    QDateTime LastActivityTime() const { return LastActivity; }
    QTimer& Timer() { return IdleTimer; }

    // One tick of the 15-second timer.
    void IdleTimerTick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Window;
    std::function<int()> Minutes;
    TClock Clock = [] { return QDateTime::currentDateTimeUtc(); };
    TMousePos MousePos;
    std::function<bool()> Held = [] { return false; };
    QDateTime LastActivity;
    QPoint LastMouse;
    QTimer IdleTimer;
};
