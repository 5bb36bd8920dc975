#include "transfer/ImportRecord.h"

#include <QFileInfo>

#include "core/RunningWorkers.h"
#include "platform/DiskSpace.h"
#include "platform/ProgramFolder.h"
#include "transfer/FolderCopy.h"

ImportRecord::ImportRecord(const QString& backupFile, const QString& backupFolder,
                           const QString& recordFolder, QObject* parent)
    : QThread(parent),
      backupFile_(backupFile),
      backupFolder_(backupFolder),
      recordFolder_(recordFolder) {
    setObjectName(QStringLiteral("importr"));
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    RegisterRunningWorker(
        this, [this] { Cancel(); }, WorkerKind::RecordRestore);
}

ImportRecord::~ImportRecord() {
    UnregisterRunningWorker(this);
    wait();
}

void ImportRecord::Cancel() {
    const QMutexLocker lock(&holdLock_);
    stopRequested_ = true;
    released_.wakeAll();
}

void ImportRecord::Release() {
    const QMutexLocker lock(&holdLock_);
    held_ = false;
    released_.wakeAll();
}

bool ImportRecord::mayMoveIn() {
    const QMutexLocker lock(&holdLock_);
    while (held_ && !stopRequested_) released_.wait(&holdLock_);
    return !stopRequested_;
}

bool ImportRecord::metFullDisk(int failed) const {
    return failed > 0 && platform::NoRoomFor(recordFolder_, 0);
}

void ImportRecord::run() {
    Execute();
}

void ImportRecord::finish(int copied, int failed) {
    // Nothing is told before the records are in (or the restore given up).
    mayMoveIn();
    if (takenBack_ && !stopRequested_) emit takenBackForRoom();
    // A copy that left files behind (a full disk) is to be run again: its
    // mark is left for the next login to tell, in this process too. One
    // taken back whole left nothing to run again.
    if (!stopRequested_ && (failed == 0 || takenBack_))
        mark_.End();
    else
        mark_.Leave();
    emit copyFinished(copied, failed);
}

void ImportRecord::Execute() {
    FolderCopy copy([this](int position, int maximum) { emit progress(position, maximum); },
                    &stopRequested_);
    const bool held = startedHeld_;
    if (held) copy.WriteAllFirst();
    copy.SetCommitGate([this, &copy, held] {
        if (!mayMoveIn()) return false;
        // Asked while the written files still fill the disk.
        takenBack_ = held && metFullDisk(copy.Failed());
        return !takenBack_;
    });
    const QString source =
        platform::JoinPath(backupFolder_, QString::fromLatin1(platform::kRecordFolderName));
    const QFileInfo folder(source);
    // A backup without recordings has nothing to copy; that is no failure. A
    // link in its place may lead anywhere and is not followed.
    if (folder.isSymLink()) {
        finish(0, 1);
        return;
    }
    if (folder.isDir()) copy.Run(source, recordFolder_);
    // Not one file written: the gate was never asked.
    if (held && copy.Copied() == 0 && !takenBack_) takenBack_ = metFullDisk(copy.Failed());
    finish(copy.Copied(), copy.Failed());
}
