#pragma once
// What the transfer workers share: they run on their own thread, own their
// link and files, read a stop request and report only through signals, which
// reach the window thread queued. A worker frees itself when its run ends;
// while it exists the program can stop it and wait for it (StopRunningWorkers).
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "core/AppException.h"

class Package;
namespace platform {
class SafeSave;
}

class TransferWorker : public QThread {
    Q_OBJECT
public:
    enum class Outcome { Completed, Failed, PortFailed, Cancelled, NothingSent };
    Q_ENUM(Outcome)

    // Asks the run to stop; returns at once. The worker sends the stop command
    // itself and cleans up.
    void Cancel() { stopRequested_ = true; }
    bool StopRequested() const { return stopRequested_.load(); }

signals:
    void progressMaximum(int maximum);
    void progressStep();
    void countStep();
    void countText(const QString& text);
    void errorRaised(int level, const QString& message);
    void transferFinished(TransferWorker::Outcome outcome);

protected:
    TransferWorker(const QString& threadName, const QString& portName, QObject* parent);
    ~TransferWorker() override;
    // Runs Execute; an exception that escapes it ends the run as a failure
    // reported as an error, never the program.
    void run() override;
    virtual void Execute() = 0;

    // Receives the next frame; once the no-progress limit has passed since
    // the last new data (MadeProgress), the run fails with the read error.
    int ReceiveFrame(Package& link);
    // New data moved the exchange on: a good block, the end of a file, a
    // frame of the upload taken. Only this restarts the no-progress clock;
    // answers, resends, repeats and unknown frames do not, so a telephone
    // that keeps talking without sending anything cannot hold the run open.
    void MadeProgress() { sinceProgress_.start(); }

    // The link every worker opens: queues 5000 and 5000, 115200 baud, 8N1.
    std::unique_ptr<Package> OpenLink() const;
    // After a stop request: a pause, the stop command, a pause.
    void SendStopBetweenPauses(Package& link) const;
    // Checks a data block that arrived: a good one steps the progress, is
    // appended to output where it is given, and acknowledged; a bad one is
    // asked for again after the queued input was dropped (purged or drained).
    // A write that fails ends the run (ReceivedFileFailed).
    enum class DropInput { Purge, Drain };
    void TakeDataBlock(Package& link, platform::SafeSave* output, DropInput drop);
    // A received file that could not be written whole, or take its name:
    // the receive's error, with the full disk (or the folder that takes no
    // writes) named as the folder the receive writes into.
    static AppException ReceivedFileFailed(const platform::SafeSave& file);
    // Tells the window that the line went away under the run.
    void ReportLinkLost();
    // How a run of the exchange ended: a stop request sends the stop and is
    // a cancel; otherwise it completed only when it got to its end, and a
    // lost line is reported as the failure it is.
    Outcome SettleOutcome(Package& link, bool reachedEnd);

    const QString portName_;

public:
    // Sixty seconds; tests shorten it (0 or less restores it).
    static int NoProgressLimitMs();
    static void SetNoProgressLimitForTesting(int milliseconds);

private:
    QElapsedTimer sinceProgress_;
    std::atomic<bool> stopRequested_{false};
};
