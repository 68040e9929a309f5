// The window's runner of long jobs: each one on a worker (QtConcurrent), its
// progress and a Cancel button in the status bar, and its ending reported
// through a continuation on the interface thread (a QFutureWatcher's signal),
// never by waiting in a nested event loop. A job that holds the book keeps
// the command gate held from its start to the end of its continuation, so
// that no command, and no autosave, touches the book or its folder meanwhile;
// typing goes on, and is saved once the job is done.
#pragma once

#include "jobs/msJobRunner.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

class TCommandGate;
class TStatusPanels;

class TJobRunner : public QObject, public aq::IJobRunner {
    Q_OBJECT
public:
    // status may be null (a runner without a window, in tests).
    TJobRunner(TStatusPanels* status, TCommandGate& gate, QObject* parent = nullptr);
    // Jobs still running are asked to stop and waited for; their continuations
    // never run.
    ~TJobRunner() override;

    void Start(const aq::TJobRequest& request, aq::TJobWork work, aq::TJobDone done) override;

    bool Running() const { return !Jobs.empty(); }
    // Whether a job that holds the book is running.
    bool HoldingBook() const;
    // Asks the job shown in the status bar to stop, when it may.
    void CancelShown();
    // Asks every job that may stop to stop.
    void CancelAll();
    // The job the status bar shows: its words (empty when none runs).
    QString ShownStatus() const;

signals:
    // A job's continuation has run (tests wait for it).
    void JobEnded();

private:
    struct TJob;
    void Finish(TJob* job);
    void ShowProgress();

    TStatusPanels* Status;
    TCommandGate& Gate;
    std::vector<std::unique_ptr<TJob>> Jobs; // in the order they started; the last is shown
    QTimer Ticker;                           // reads the shown job's progress
};
