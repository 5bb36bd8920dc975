#include "transfer/RecieveDB.h"

#include <QDir>
#include <QFile>

#include "core/AppException.h"
#include "database/RecordingDeletes.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "transfer/Package.h"

RecieveDb::RecieveDb(const QString& userFolder, const QString& portName,
                     const std::atomic<bool>& usbConnected, QObject* parent)
    : TransferWorker("RecieveDb", portName, parent), usbConnected_(usbConnected) {
    InitPaths(userFolder);
}

RecieveDb::~RecieveDb() = default;

void RecieveDb::InitPaths(const QString& userFolder) {
    userFolder_ = userFolder;
}

QString RecieveDb::ReceivedPath() const {
    return QDir(userFolder_).filePath(platform::kReceivedDbName);
}

void RecieveDb::Execute() {
    std::unique_ptr<Package> link = OpenLink();
    if (!link->ok()) {
        link.reset();
        emit errorRaised(
            2, QString::fromUtf8("\n通讯无法建立！\n请重新连接或重启电话的数据传输功能！"));
        emit transferFinished(Outcome::PortFailed);
        return;
    }
    Outcome outcome = Outcome::Failed;
    try {
        link->SendStart();
        const bool whole = ReceiveLoop(*link);
        outcome = SettleOutcome(*link, whole);
    } catch (const AppException& e) {
        emit errorRaised(e.level, e.message);
    }
    link.reset();
    // A file not finished whole goes.
    output_.reset();
    emit transferFinished(outcome);
}

bool RecieveDb::ReceiveLoop(Package& link) {
    while (!StopRequested() && usbConnected_.load() && !link.LinkLost()) {
        if (ReceiveFrame(link) < 1) continue;
        if (link.IsReady()) {
            link.SendDatabaseRequest();
        } else if (link.IsDatabaseStart()) {
            StartFile();
            link.SendAck();
        } else if (link.IsDataBlock()) {
            TakeDataBlock(link, output_.get(), DropInput::Purge);
        } else if (link.IsEndOfFile()) {
            return FinishFile();
        } else if (link.IsStop()) {
            return false;
        }
    }
    return false;
}

// A database start begins the file anew, whatever came before it.
void RecieveDb::StartFile() {
    output_.reset();
    QFile::remove(ReceivedPath());
    // Written under its partial name, it takes its own only when its end
    // arrived whole, so that a cut-off receive never looks like a whole one.
    // Made new: a link or a file at the name stops the receive rather than
    // be written through.
    const QString name = QString::fromLatin1(platform::kReceivedDbName);
    output_ = std::make_unique<platform::SafeSave>(
        platform::SafeSave::Received{userFolder_, name, PartialFileOf(name)});
    if (!output_->open())
        throw AppException(2, QString::fromUtf8("打开文件出错：") + ReceivedPath() + "!");
}

// Every byte flushed, checked and synced before the file takes its name; a
// full disk is named with its folder.
bool RecieveDb::FinishFile() {
    if (!output_ || !output_->isOpen()) return false;
    if (!output_->commit()) throw ReceivedFileFailed(*output_);
    output_.reset();
    return true;
}
