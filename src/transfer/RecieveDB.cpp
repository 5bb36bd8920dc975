#include "transfer/RecieveDB.h"

#include <QDir>

#include "core/AppException.h"
#include "database/RecordingDeletes.h"
#include "platform/DiskSpace.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "transfer/Package.h"

RecieveDb::RecieveDb(const QString& userFolder, const QString& portName,
                     const std::atomic<bool>& usbConnected, QObject* parent)
    : TransferWorker("RecieveDb", portName, parent), usbConnected_(usbConnected) {
    InitPaths(userFolder);
}

RecieveDb::~RecieveDb() {
    output_.close();
}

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
    if (output_.isOpen()) {
        output_.close();
        output_.remove();
    }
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
            takeBlock(link);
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
    if (output_.isOpen()) output_.remove();
    QFile::remove(ReceivedPath());
    // Written under its partial name, it takes its own only when its end
    // arrived, so that a cut-off receive never looks like a whole one. Made
    // new: a link or a file at the name stops the receive rather than be
    // written through.
    if (!platform::OpenNewFile(output_, PartialFileOf(ReceivedPath())))
        throw AppException(2, QString::fromUtf8("打开文件出错：") + ReceivedPath() + "!");
}

// A write that failed says why where the folder tells it: a full disk, or
// one that takes no writes, named.
void RecieveDb::takeBlock(Package& link) {
    try {
        TakeDataBlock(link, output_, DropInput::Purge);
    } catch (AppException& e) {
        throw explained(e);
    }
}

AppException RecieveDb::explained(AppException e) const {
    const QString why = platform::FaultText(platform::FaultOfFolder(userFolder_), userFolder_);
    if (!why.isEmpty()) e.message += QLatin1Char('\n') + why;
    return e;
}

bool RecieveDb::FinishFile() {
    if (!output_.isOpen()) return false;
    // The last blocks may still be buffered: a disk that filled takes them not.
    if (!output_.flush()) throw explained(AppException(2, QString::fromUtf8("接收数据错!")));
    output_.close();
    if (!output_.rename(ReceivedPath())) {
        output_.remove();
        throw AppException(2, QString::fromUtf8("打开文件出错：") + ReceivedPath() + "!");
    }
    return true;
}
