#include "transfer/ImportRecord.h"

#include <QFileInfo>

#include "core/RunningWorkers.h"
#include "platform/ProgramFolder.h"
#include "shell/RestoreMark.h"
#include "transfer/FolderCopy.h"

ImportRecord::ImportRecord(const QString& backupFolder, const QString& recordFolder,
                           QObject* parent)
    : QThread(parent), backupFolder_(backupFolder), recordFolder_(recordFolder) {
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
    const QMutexLocker lock(&rowsLock_);
    stopRequested_ = true;
    rowsAnswered_.wakeAll();
}

bool ImportRecord::AwaitsRows() {
    const QMutexLocker lock(&rowsLock_);
    return rows_ == Rows::Asked && !stopRequested_;
}

bool ImportRecord::RecordingsDurable() {
    const QMutexLocker lock(&rowsLock_);
    return durable_;
}

void ImportRecord::RowsDone(bool merged) {
    const QMutexLocker lock(&rowsLock_);
    rows_ = merged ? Rows::In : Rows::NotIn;
    rowsAnswered_.wakeAll();
}

void ImportRecord::run() {
    Execute();
}

bool ImportRecord::rowsGoIn(FolderCopy& copy) {
    if (copy.MetFullDisk() || stopRequested_) return false;
    // Named before the rows go in: a login after a kill from here on moves
    // them in or removes them, as far as the restore went.
    if (entry_.Active() &&
        (!entry_.Add(copy.Written()) || !entry_.Set(kRestoreStepValue, kRestoreStepRows))) {
        entryFull_ = entry_.Fault() == platform::WriteFault::NoRoom;
        return false;
    }
    {
        const QMutexLocker asking(&rowsLock_);
        rows_ = Rows::Asked;
    }
    emit readyForRows();
    // The rows merge while the recordings are synced; they are committed
    // only once this is told.
    // A copy stopped meanwhile drops what it wrote unsynced.
    if (!stopRequested_) {
        copy.SyncWritten();
        {
            const QMutexLocker synced(&rowsLock_);
            durable_ = true;
        }
        emit recordingsDurable();
    }
    QMutexLocker lock(&rowsLock_);
    // The rows are merged on the window thread; a stop asked there instead
    // ends the wait, and the question then goes unanswered.
    while (rows_ == Rows::Asked && !stopRequested_) rowsAnswered_.wait(&rowsLock_);
    if (rows_ != Rows::In) return false;
    lock.unlock();
    // Moves need no room; a disk too full to note this step leaves the one
    // before, which a login finishes the same way.
    if (entry_.Active()) entry_.Set(kRestoreStepValue, kRestoreStepFiles);
    return true;
}

void ImportRecord::Execute() {
    int copied = 0;
    int failed = 0;
    bool noRoom = false;
    {
        FolderCopy copy([this](int position, int maximum) { emit progress(position, maximum); },
                        &stopRequested_);
        copy.WriteAllFirst();
        bool asked = false;
        copy.SetCommitGate([this, &copy, &asked] {
            asked = true;
            return rowsGoIn(copy);
        });
        const QString source =
            platform::JoinPath(backupFolder_, QString::fromLatin1(platform::kRecordFolderName));
        const QFileInfo folder(source);
        // A backup without recordings has nothing to copy; that is no failure. A
        // link in its place may lead anywhere and is not followed.
        if (folder.isSymLink())
            failed = 1;
        else if (folder.isDir())
            copy.Run(source, recordFolder_);
        // Nothing written to move in: the rows are still the restore's.
        if (!asked) rowsGoIn(copy);
        copied = copy.Copied();
        failed += copy.Failed();
        noRoom = copy.MetFullDisk() || entryFull_;
    }
    // What was written and not moved in went with the copy, and what moved
    // in is durable (the batch syncs its moves before it answers): ended
    // whole or given up whole, the restore leaves nothing for a login.
    entry_.End();
    emit copyFinished(copied, failed, noRoom);
}
