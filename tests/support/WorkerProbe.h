#pragma once
// Starts a transfer worker and records, on the test's thread, every notice it
// posts, in order, until it has finished and freed itself.
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "transfer/TransferWorker.h"

// Shortens the serial read wait for one test, so that a silence lasts a
// fraction of a second.
class ShortReadWait {
public:
    explicit ShortReadWait(int milliseconds = 2);
    ~ShortReadWait();
};

// Lets events (and deferred deletions) run until the condition holds or the
// time is up; answers the condition.
bool pumpEventsUntil(const std::function<bool()>& condition, int timeoutMs);

class WorkerProbe : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    // Takes the worker, which frees itself when its run ends.
    explicit WorkerProbe(TransferWorker* worker);
    void start() { worker_->start(); }
    // Lets queued notices run until the worker has finished and is gone.
    bool waitDone(int timeoutMs = 10000);
    // Lets queued notices run for a while (or until the worker is done).
    void pump(int milliseconds);
    // Runs until the condition holds, the worker is done, or the time is up.
    bool pumpUntil(const std::function<bool()>& condition, int timeoutMs);
    // Asks the worker to stop; answers when that was.
    Clock::time_point cancel();

    // "step", "count+1", "count 2/3", "max 4", "error 2 <text>", "finished Completed"
    QStringList notices;
    std::optional<TransferWorker::Outcome> outcome;
    Clock::time_point finishedAt;
    // When the worker posted its outcome, read on the worker's own thread:
    // free of the delay before the notice reaches this thread.
    std::atomic<Clock::time_point> outcomePostedAt{};
    int steps() const { return int(notices.count("step")); }
    QStringList errors() const;

private:
    QPointer<TransferWorker> worker_;
};
