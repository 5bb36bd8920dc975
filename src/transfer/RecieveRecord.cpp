#include "transfer/RecieveRecord.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/AppException.h"
#include "core/RecordingPaths.h"
#include "database/RecordingDeletes.h"
#include "platform/AnsiText.h"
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

RecieveRecord::~RecieveRecord() {
    output_.close();
}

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

bool RecieveRecord::PrepareLocalFile(const QString& localPath) {
    const QFileInfo info(localPath);
    if (info.exists()) return true;
    QDir().mkpath(info.absolutePath());
    return false;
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
            TakeDataBlock(link, output_, DropInput::Drain);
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
    } else if (PrepareLocalFile(local)) {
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
    // link on the way, stops the fetch rather than be written through.
    const QString relative = PartialFileOf(RelativeRecordingPath(currentRemote_));
    if (platform::OpenNewFile(output_, recordingsFolder_, relative)) return;
    // A link in the way is named where it stands.
    const QString link = platform::NotPlainBelow(recordingsFolder_, relative);
    throw openFailed(link.isEmpty() ? PartialFileOf(currentLocal_) : link);
}

// Only a file whose end arrived takes its name and is listed.
void RecieveRecord::FinishFile() {
    if (!output_.isOpen()) return;
    output_.close();
    if (!output_.rename(currentLocal_)) {
        output_.remove();
        throw openFailed(currentLocal_);
    }
    fetchedPaths_.append(currentRemote_);
    currentLocal_.clear();
}

void RecieveRecord::DropPartialFile() {
    if (!output_.isOpen()) return;
    output_.close();
    output_.remove();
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
