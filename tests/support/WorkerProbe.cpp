/*
 * Turns a transfer worker's signals into text notices on the probe's thread. It also pumps the
 * event loop so that queued notices and deferred deletions can run. ShortReadWait sets the serial
 * read wait through a test hook on construction and sets it back to 0 on destruction. Every wait
 * in the probe goes through pumpEventsUntil.
 */
#include "support/WorkerProbe.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QThread>

#include "platform/SerialPort.h"

ShortReadWait::ShortReadWait(int milliseconds) {
    platform::setSerialReadWaitForTesting(milliseconds);
}

ShortReadWait::~ShortReadWait() {
    platform::setSerialReadWaitForTesting(0);
}

WorkerProbe::WorkerProbe(TransferWorker* worker) : worker_(worker) {
    connect(worker, &TransferWorker::progressStep, this, [this] { notices << "step"; });
    connect(worker, &TransferWorker::countStep, this, [this] { notices << "count+1"; });
    connect(worker, &TransferWorker::countText, this,
            [this](const QString& t) { notices << "count " + t; });
    connect(worker, &TransferWorker::progressMaximum, this,
            [this](int m) { notices << QString("max %1").arg(m); });
    connect(worker, &TransferWorker::errorRaised, this, [this](int level, const QString& text) {
        notices << QString("error %1 %2").arg(level).arg(text);
    });
    // A direct connection runs on the emitting thread, so the time is taken when the worker emits,
    // not when the queued notice arrives; the field is atomic because another thread writes it.
    connect(
        worker, &TransferWorker::transferFinished, this,
        [this](TransferWorker::Outcome) { outcomePostedAt = Clock::now(); }, Qt::DirectConnection);
    // This connection has the default type, so outcome and finishedAt are set wherever Qt delivers
    // the signal; the notice names the enum key, as in "finished Completed".
    connect(worker, &TransferWorker::transferFinished, this, [this](TransferWorker::Outcome o) {
        outcome = o;
        finishedAt = Clock::now();
        notices << QString("finished ") +
                       QMetaEnum::fromType<TransferWorker::Outcome>().valueToKey(int(o));
    });
}

bool pumpEventsUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents alone does not run deferred deletions here, so they are sent explicitly;
        // this lets an object scheduled for deletion, such as the finished worker, be freed so
        // that worker_ becomes null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    // The condition is checked once more, so a condition that turns true right at the deadline
    // still counts.
    return condition();
}

bool WorkerProbe::pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    return pumpEventsUntil(condition, timeoutMs);
}

bool WorkerProbe::waitDone(int timeoutMs) {
    // Both checks are needed: the outcome notice and the worker's deletion can arrive in either
    // order.
    return pumpUntil([this] { return outcome.has_value() && worker_.isNull(); }, timeoutMs);
}

void WorkerProbe::pump(int milliseconds) {
    // A condition that never holds makes this wait for the full time.
    pumpUntil([] { return false; }, milliseconds);
}

WorkerProbe::Clock::time_point WorkerProbe::cancel() {
    // Once the worker is gone, nothing is asked and only the time is returned.
    if (worker_) worker_->Cancel();
    return Clock::now();
}

QStringList WorkerProbe::errors() const {
    // Keeps the notices that begin with "error ", such as "error 2 <text>".
    return notices.filter(QRegularExpression("^error "));
}
