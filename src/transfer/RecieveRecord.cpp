#include "transfer/RecieveRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/AppException.h"
#include "core/RecordingPaths.h"
#include "database/RecordingDeletes.h"
#include "platform/AnsiText.h"
#include "platform/FolderBelow.h"
#include "platform/Deleter.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "transfer/Package.h"

namespace {

AppException openFailed(const QString& path) {
    return AppException(2, QString::fromUtf8("打开文件出错：") + path + "!");
}

// The work entry could not be written: path named, and the full disk or the
// read-only folder where that is why.
AppException workEntryFailed(const QString& path, const platform::WorkJournal& journal,
                             const QString& folder) {
    AppException failed = openFailed(path);
    const QString why = platform::FaultText(journal.Fault(), folder);
    if (!why.isEmpty()) failed.message += QLatin1Char('\n') + why;
    return failed;
}
}  // namespace

RecieveRecord::RecieveRecord(const QString& recordingsFolder, const QString& listFolder,
                             const QString& portName, int fetchTotal,
                             const std::atomic<bool>& usbConnected, QObject* parent)
    : TransferWorker("RecieveRecord", portName, parent),
      fetchTotal_(fetchTotal),
      usbConnected_(usbConnected) {
    InitPaths(recordingsFolder, listFolder);
}

RecieveRecord::~RecieveRecord() = default;

void RecieveRecord::InitPaths(const QString& recordingsFolder, const QString& listFolder) {
    recordingsFolder_ = recordingsFolder;
    listFolder_ = listFolder;
    userFolder_ = QFileInfo(QDir::cleanPath(recordingsFolder)).path();
    QDir().mkpath(recordingsFolder_);
}

void RecieveRecord::SetJournal(const QString& userFolder, const QString& databaseFile,
                               platform::WorkJournal* job) {
    userFolder_ = userFolder;
    databaseFile_ = databaseFile;
    journal_ = job ? job : &ownJournal_;
}

bool RecieveRecord::BeginJournal() {
    // The receive's entry is open already.
    if (journal_->Active()) return true;
    if (journal_->Begin(userFolder_, QLatin1String(kFetchWork), {},
                        DatabaseValues(userFolder_, databaseFile_)))
        return true;
    emit errorRaised(2, workEntryFailed(userFolder_, *journal_, userFolder_).message);
    return false;
}

QString RecieveRecord::RecordListPath() const {
    return QDir(listFolder_).filePath(kRecordListName);
}
QString RecieveRecord::ExportListPath() const {
    return QDir(listFolder_).filePath(kExportListName);
}

bool RecieveRecord::PrepareLocalFile(const QString& recordingsFolder, const QString& relative) {
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const int folder =
        platform::OpenFolderBelow(recordingsFolder, slash < 0 ? QString() : relative.left(slash),
                                  platform::MissingFolders::Make);
    if (folder < 0) return false;
    struct stat file {};
    const bool there = ::fstatat(folder, QFile::encodeName(relative.mid(slash + 1)).constData(),
                                 &file, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISREG(file.st_mode);
    ::close(folder);
    return there;
}

void RecieveRecord::Execute() {
    // What arrived is listed by this run only: no earlier list is taken for it.
    QFile::remove(ExportListPath());
    LoadRemotePaths();
    if (!BeginJournal()) {
        emit transferFinished(Outcome::Failed);
        return;
    }
    std::unique_ptr<Package> link;
    Outcome outcome = Outcome::Failed;
    try {
        link = OpenLink();
        if (!link->ok()) throw AppException(2, QString::fromUtf8("通讯无法建立！"));
        link->SendStart();
        outcome = SettleOutcome(*link, ReceiveLoop(*link));
    } catch (const AppException& e) {
        emit errorRaised(e.level, e.message);
    }
    link.reset();
    DropPartialFile();
    // The fetch has ended, whole or stopped: what it made stays. A receive's
    // entry stays open until the rows are stored.
    ownJournal_.End();
    if (!WriteExportList() && outcome == Outcome::Completed) outcome = Outcome::Failed;
    if (StopRequested()) {
        QFile::remove(RecordListPath());
        outcome = Outcome::Cancelled;
    }
    emit transferFinished(outcome);
}

void RecieveRecord::LoadRemotePaths() {
    QFile list(RecordListPath());
    if (!list.open(QIODevice::ReadOnly)) return;
    const QString text = platform::fromAnsi(list.readAll());
    remotePaths_ = text.split('\n');
    for (QString& line : remotePaths_)
        if (line.endsWith('\r')) line.chop(1);
    if (!remotePaths_.isEmpty() && remotePaths_.last().isEmpty()) remotePaths_.removeLast();
}

bool RecieveRecord::ReceiveLoop(Package& link) {
    while (!StopRequested() && usbConnected_.load() && !link.LinkLost()) {
        if (ReceiveFrame(link) < 1) continue;
        if (link.IsReady()) {
            if (!AskForNext(link)) return true;
        } else if (link.IsFileAccepted()) {
            if (currentLocal_.isEmpty()) continue;
            StartFile();
            link.SendAck();
        } else if (link.IsDataBlock()) {
            TakeDataBlock(link, output_.get(), DropInput::Drain);
        } else if (link.IsEndOfFile()) {
            MadeProgress();
            FinishFile();
            link.SendStart();
        } else if (link.IsStop()) {
            // The telephone ended the exchange itself: what it sent is whole.
            return true;
        } else if (link.IsSkip()) {
            // The telephone's end of a file it does not have.
            MadeProgress();
            DropPartialFile();
            currentLocal_.clear();
            link.SendStart();
        }
    }
    // A stop request, a USB drop or a lost line ended the fetch early.
    return false;
}

bool RecieveRecord::AskForNext(Package& link) {
    DropPartialFile();
    currentLocal_.clear();
    if (nextIndex_ >= remotePaths_.size()) return false;
    const QString remote = remotePaths_[nextIndex_];
    emit countText(QString::asprintf("%i/%i", nextIndex_ + 1, fetchTotal_));
    ++nextIndex_;
    const QString local = LocalRecordingPath(recordingsFolder_, remote);
    if (local.isEmpty()) {
        // Refused: neither asked for nor listed; the telephone goes on.
        MadeProgress();
        link.SendStart();
    } else if (PrepareLocalFile(recordingsFolder_, RelativeRecordingPath(remote))) {
        // Already here: done with it without a transfer.
        MadeProgress();
        fetchedPaths_.append(remote);
        link.SendStart();
    } else if (!journal_->Add({local})) {
        // A file not written down first would be no one's after a kill.
        throw workEntryFailed(journal_->File(), *journal_, userFolder_);
    } else if (link.SendFileRequest(remote) >= 0) {
        currentRemote_ = remote;
        currentLocal_ = local;
    }
    return true;
}

void RecieveRecord::StartFile() {
    DropPartialFile();
    // Made new below the recordings folder: a link or a file at the name, or a
    // link on the way, stops the fetch rather than be written through, and
    // the link is named.
    const QString relative = RelativeRecordingPath(currentRemote_);
    const QString partial = PartialFileOf(relative);
    QString link = platform::NotPlainBelow(recordingsFolder_, relative);
    if (link.isEmpty()) {
        output_ = std::make_unique<platform::SafeSave>(
            platform::SafeSave::Received{recordingsFolder_, relative, partial});
        if (output_->open()) return;
        link = platform::NotPlainBelow(recordingsFolder_, partial);
    }
    throw openFailed(link.isEmpty() ? PartialFileOf(currentLocal_) : link);
}

// Only a file whose end arrived, every byte of it on the disk, takes its
// name and is listed; one that could not be written whole goes, and ends the
// fetch with its folder's fault named.
void RecieveRecord::FinishFile() {
    if (!output_ || !output_->isOpen()) return;
    if (!output_->commit()) {
        const AppException failed = ReceivedFileFailed(*output_);
        output_.reset();
        throw failed;
    }
    output_.reset();
    fetchedPaths_.append(currentRemote_);
    currentLocal_.clear();
}

void RecieveRecord::DropPartialFile() {
    output_.reset();
}

bool RecieveRecord::WriteExportList() {
    QByteArray text;
    for (const QString& path : fetchedPaths_) text += platform::toAnsi(path) + "\r\n";
    if (platform::SaveWholeFile(ExportListPath(), text)) return true;
    // An older list must not be taken for this run's.
    QFile::remove(ExportListPath());
    emit errorRaised(2, openFailed(ExportListPath()).message);
    return false;
}
