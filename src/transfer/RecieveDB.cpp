#include "transfer/RecieveDB.h"

#include <QDir>

#include "core/AppException.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "transfer/Package.h"

namespace {
// The database is written under this name and takes its own only when its
// end arrived, so that a cut-off receive never looks like a whole one.
const char* const kPartialSuffix = ".part";
}  // namespace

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
            TakeDataBlock(link, output_, DropInput::Purge);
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
    // Made new: a link or a file at the name stops the receive rather than be written through.
    if (!platform::OpenNewFile(output_, ReceivedPath() + kPartialSuffix))
        throw AppException(2, QString::fromUtf8("打开文件出错：") + ReceivedPath() + "!");
}

bool RecieveDb::FinishFile() {
    if (!output_.isOpen()) return false;
    output_.close();
    if (!output_.rename(ReceivedPath())) {
        output_.remove();
        throw AppException(2, QString::fromUtf8("打开文件出错：") + ReceivedPath() + "!");
    }
    return true;
}
