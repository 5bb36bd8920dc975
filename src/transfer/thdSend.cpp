/*
 * Sends the framed package file to the telephone: Execute opens the file and the link, starts the
 * upload and runs SendLoop, where each Ready reply sends the next frame and each Nak resends the
 * last one; the package file is deleted when the link fails and after the loop.
 */
#include "transfer/thdSend.h"

#include <QDir>
#include <QFile>

#include "core/AppException.h"
#include "transfer/CardPackage.h"
#include "transfer/FilePackage.h"
#include "transfer/Package.h"

thdSend::thdSend(const QString& userBase, const QString& portName, QObject* parent)
    : TransferWorker("thdSend", portName, parent) {
    InitPaths(userBase);
}

thdSend::~thdSend() = default;

void thdSend::InitPaths(const QString& userBase) {
    userBase_ = userBase;
}

QString thdSend::PackagePath() const {
    return cardpack::PackageFilePath(userBase_);
}

void thdSend::Execute() {
    // With no package file, the run ends as NothingSent without opening a link.
    if (!QFile::exists(PackagePath())) {
        emit transferFinished(Outcome::NothingSent);
        return;
    }
    std::unique_ptr<FilePackage> reader;
    std::unique_ptr<Package> link;
    // Stays Failed unless SettleOutcome runs, so an AppException anywhere in the try reports
    // errorRaised and then finishes as Failed.
    Outcome outcome = Outcome::Failed;
    try {
        reader = std::make_unique<FilePackage>(PackagePath());
        emit progressMaximum(reader->frameCount());
        link = OpenLink();
        if (!link->ok()) {
            link.reset();
            reader.reset();
            QFile::remove(PackagePath());
            throw AppException(
                3, QString::fromUtf8("通讯无法建立！\n请重新连接或重启电话的数据传输功能！"));
        }
        link->SendUploadStart();
        const bool ended = SendLoop(*link, *reader);
        outcome = SettleOutcome(*link, ended);
        link.reset();
        reader.reset();
        QFile::remove(PackagePath());
    } catch (const AppException& e) {
        emit errorRaised(e.level, e.message);
    }
    emit transferFinished(outcome);
}

bool thdSend::SendLoop(Package& link, FilePackage& reader) {
    while (!StopRequested() && !link.LinkLost()) {
        // Nothing received yet: keep polling until a stop request or a lost link ends the loop
        // with false.
        if (ReceiveFrame(link) < 1) continue;
        if (link.IsStop()) return false;
        if (link.IsReady()) {
            // A Ready with no frame left closes the upload; the result is true only when SendEnd
            // returns more than 0.
            if (reader.AtEnd() || reader.NoFrameLeft()) return link.SendEnd() > 0;
            const int length = reader.ReadFrame();
            // Frames that are not data blocks are skipped; the next Ready reads on.
            if (length < 1 || !reader.IsDataBlock()) continue;
            // Kept so that a Nak can resend exactly this frame.
            lastFrame_ = QByteArray(reinterpret_cast<const char*>(reader.content()), length);
            // Ready after a frame: the telephone took it, the next goes out.
            MadeProgress();
            link.SendFrame(reader.content(), length);
            emit progressStep();
            emit countStep();
        } else if (link.IsNak()) {
            // A Nak before any data frame went out is ignored.
            if (reader.IsDataBlock() && !lastFrame_.isEmpty())
                link.SendFrame(reinterpret_cast<const uint8_t*>(lastFrame_.constData()),
                               int(lastFrame_.size()));
        }
    }
    return false;
}
