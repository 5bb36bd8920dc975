/*
 * Carries what every transfer worker shares: the thread body, the serial link, the stop handshake
 * and a no-progress watchdog. run calls the subclass's Execute and turns any exception that
 * escapes it into errorRaised followed by a Failed transferFinished. TakeDataBlock restarts the
 * watchdog on each good block, and ReceiveFrame throws the read error once the watchdog expires.
 */
#include "transfer/TransferWorker.h"

#include <QFile>

#include "core/AppException.h"
#include "core/RunningWorkers.h"
#include "platform/DiskSpace.h"
#include "platform/SafeSave.h"
#include "shell/EventGuard.h"
#include "transfer/Package.h"

namespace {
constexpr int kStopPauseMs = 100;
constexpr int kNoProgressLimitMs = 60000;
std::atomic<int> noProgressLimitMs{kNoProgressLimitMs};

QString readFailed() {
    return QString::fromUtf8("从智能电话读取数据出错!");
}
}  // namespace

int TransferWorker::NoProgressLimitMs() {
    return noProgressLimitMs.load();
}

void TransferWorker::SetNoProgressLimitForTesting(int milliseconds) {
    // For example, 5000 sets five seconds, while 0 or -1 brings back the default 60000.
    noProgressLimitMs.store(milliseconds > 0 ? milliseconds : kNoProgressLimitMs);
}

TransferWorker::TransferWorker(const QString& threadName, const QString& portName, QObject* parent)
    : QThread(parent), portName_(portName) {
    setObjectName(threadName);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    RegisterRunningWorker(this, [this] { Cancel(); });
}

TransferWorker::~TransferWorker() {
    UnregisterRunningWorker(this);
}

void TransferWorker::run() {
    // Starting the clock here makes the limit count from the start of the run until the first new
    // data.
    sinceProgress_.start();
    try {
        Execute();
    } catch (...) {
        emit errorRaised(2, shell::currentExceptionMessage());
        emit transferFinished(Outcome::Failed);
    }
}

std::unique_ptr<Package> TransferWorker::OpenLink() const {
    return std::make_unique<Package>(portName_, 5000, 5000, 115200, 8, 0, 0);
}

void TransferWorker::SendStopBetweenPauses(Package& link) const {
    QThread::msleep(kStopPauseMs);
    link.SendStop();
    QThread::msleep(kStopPauseMs);
}

void TransferWorker::ReportLinkLost() {
    emit errorRaised(2, readFailed());
}

int TransferWorker::ReceiveFrame(Package& link) {
    // The limit is checked after the read, so a frame that did arrive is still dropped once the
    // limit has passed.
    const int length = link.ReceiveFrame();
    // A telephone gone silent, or one that answers without ever sending
    // data, would otherwise keep the exchange going until the user cancels.
    if (sinceProgress_.hasExpired(NoProgressLimitMs())) throw AppException(2, readFailed());
    return length;
}

TransferWorker::Outcome TransferWorker::SettleOutcome(Package& link, bool reachedEnd) {
    // A stop request wins over a reached end, so a run stopped at its last frame still reports
    // Cancelled.
    if (StopRequested()) {
        SendStopBetweenPauses(link);
        return Outcome::Cancelled;
    }
    if (reachedEnd) return Outcome::Completed;
    if (link.LinkLost()) ReportLinkLost();
    return Outcome::Failed;
}

void TransferWorker::TakeDataBlock(Package& link, platform::SafeSave* output, DropInput drop) {
    link.Unescape();
    // A bad checksum is no progress: the clock keeps running, so a stream of bad blocks still ends
    // in the read error.
    if (!link.VerifyChecksum()) {
        if (drop == DropInput::Purge)
            link.PurgeInput();
        else
            link.DrainInput();
        link.SendNak();
        return;
    }
    MadeProgress();
    emit progressStep();
    if (output && output->isOpen()) {
        // A short write throws before the ack, so the telephone is never told that a block was
        // stored when it was not.
        const qint64 size = link.BlockDataLength();
        if (output->write(reinterpret_cast<const char*>(link.BlockData()), size) != size)
            throw ReceivedFileFailed(*output);
    }
    link.SendAck();
}

AppException TransferWorker::ReceivedFileFailed(const platform::SafeSave& file) {
    AppException failed(2, QString::fromUtf8("接收数据错!"));
    const QString why =
        platform::FaultText(platform::FaultOfWrite(file.root(), file.failedErrno()), file.root());
    if (!why.isEmpty()) failed.message += QLatin1Char('\n') + why;
    return failed;
}
