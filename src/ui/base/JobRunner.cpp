#include "JobRunner.h"

#include "CommandGate.h"
#include "QtEdge.h"
#include "StatusPanels.h"

#include <QFutureWatcher>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

using namespace aq;

namespace {
const int TickMs = 100;
} // namespace

struct TJobRunner::TJob {
    TJobRequest Request;
    QString Words; // the status text last shown for it
    std::shared_ptr<TJobToken> Token = std::make_shared<TJobToken>();
    TJobDone Done;
    QFutureWatcher<std::exception_ptr>* Watcher = nullptr; // a child of the runner
};

TJobRunner::TJobRunner(TStatusPanels* status, TCommandGate& gate, QObject* parent)
    : QObject(parent), Status(status), Gate(gate) {
    Ticker.setInterval(TickMs);
    GuardedConnect(&Ticker, &QTimer::timeout, this, "Something went wrong:", [this] { ShowProgress(); });
    if (Status)
        GuardedConnect(Status->CancelButton(), &QPushButton::clicked, this,
                       "Could not cancel:", [this] { CancelShown(); });
}

TJobRunner::~TJobRunner() {
    // The workers hold copies and the tokens; they must not outlive the
    // continuations' owners, which go with this runner's parent.
    CancelAll();
    for (const auto& job : Jobs) {
        job->Watcher->disconnect(this);
        job->Watcher->waitForFinished();
    }
    for (const auto& job : Jobs)
        if (job->Request.HoldsBook) Gate.Hold(false);
}

void TJobRunner::Start(const TJobRequest& request, TJobWork work, TJobDone done) {
    auto owned = std::make_unique<TJob>();
    TJob* job = owned.get();
    job->Request = request;
    job->Words = QString::fromStdString(request.Status);
    job->Done = std::move(done);
    if (request.HoldsBook) Gate.Hold(true);
    Jobs.push_back(std::move(owned));
    job->Watcher = new QFutureWatcher<std::exception_ptr>(this);
    GuardedConnect(job->Watcher, &QFutureWatcherBase::finished, this,
                   "Something went wrong:", [this, job] { Finish(job); });
    job->Watcher->setFuture(QtConcurrent::run([work = std::move(work), token = job->Token] {
        try {
            work(*token);
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    }));
    if (Status) Status->ShowProgress(job->Words);
    ShowProgress();
    Ticker.start();
}

void TJobRunner::Finish(TJob* job) {
    const auto at = std::find_if(Jobs.begin(), Jobs.end(), [job](const auto& j) { return j.get() == job; });
    if (at == Jobs.end()) return;
    std::unique_ptr<TJob> ended = std::move(*at);
    Jobs.erase(at);
    const std::exception_ptr failure = ended->Watcher->result();
    if (Jobs.empty()) {
        Ticker.stop();
        if (Status) {
            Status->HideProgress();
            // However the job ended, its words go; what its continuation says
            // next, or what someone else said meanwhile, stays.
            if (Status->Text(1) == ended->Words) Status->Show(1, {});
        }
    } else {
        if (Status) Status->ShowProgress(Jobs.back()->Words);
        ShowProgress();
    }
    // The hold lasts through the continuation: it may still write the book.
    if (ended->Done) Guarded("Something went wrong:", [&] { ended->Done(failure); });
    if (ended->Request.HoldsBook) Gate.Hold(false);
    // The watcher is the sender of the signal being handled: it goes later.
    ended->Watcher->deleteLater();
    emit JobEnded();
}

bool TJobRunner::HoldingBook() const {
    return std::any_of(Jobs.begin(), Jobs.end(), [](const auto& job) { return job->Request.HoldsBook; });
}

void TJobRunner::CancelShown() {
    if (!Jobs.empty() && Jobs.back()->Request.Cancellable) Jobs.back()->Token->Cancel();
    ShowProgress();
}

void TJobRunner::CancelAll() {
    for (const auto& job : Jobs)
        if (job->Request.Cancellable) job->Token->Cancel();
}

QString TJobRunner::ShownStatus() const {
    return Jobs.empty() ? QString() : Jobs.back()->Words;
}

void TJobRunner::ShowProgress() {
    if (Jobs.empty() || !Status) return;
    TJob& job = *Jobs.back();
    const TJobProgress progress = job.Token->Progress();
    const QString words = job.Token->Cancelled()  ? QStringLiteral("Stopping...")
                          : progress.Text.empty() ? QString::fromStdString(job.Request.Status)
                                                  : QString::fromStdString(progress.Text);
    // Only the job's own words are replaced: a report shown meanwhile stays.
    if (words != job.Words && Status->Text(1) == job.Words) Status->Show(1, words);
    job.Words = words;
    Status->SetProgress(progress.Done, progress.Total,
                        job.Request.Cancellable && job.Token->CanCancel() && !job.Token->Cancelled());
}
