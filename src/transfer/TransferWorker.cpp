#include "transfer/TransferWorker.h"

#include <QFile>

#include "core/AppException.h"
#include "transfer/Package.h"

namespace {
constexpr int kStopPauseMs = 100;
}

TransferWorker::TransferWorker(const QString& threadName, const QString& portName, QObject* parent)
    : QThread(parent), portName_(portName) {
    setObjectName(threadName);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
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
    emit errorRaised(2, QString::fromUtf8("从智能电话读取数据出错!"));
}

TransferWorker::Outcome TransferWorker::SettleOutcome(Package& link, bool reachedEnd) {
    if (StopRequested()) {
        SendStopBetweenPauses(link);
        return Outcome::Cancelled;
    }
    if (reachedEnd) return Outcome::Completed;
    if (link.LinkLost()) ReportLinkLost();
    return Outcome::Failed;
}

void TransferWorker::TakeDataBlock(Package& link, QFile& output, DropInput drop) {
    link.Unescape();
    if (!link.VerifyChecksum()) {
        if (drop == DropInput::Purge)
            link.PurgeInput();
        else
            link.DrainInput();
        link.SendNak();
        return;
    }
    emit progressStep();
    if (output.isOpen()) {
        const qint64 size = link.BlockDataLength();
        if (output.write(reinterpret_cast<const char*>(link.BlockData()), size) != size)
            throw AppException(2, QString::fromUtf8("接收数据错!"));
    }
    link.SendAck();
}
