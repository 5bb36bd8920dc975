// The record view's backups: a folder holding "record.bin", a copy of the
// user database without its cards and directory, and "record", a copy of
// the user's recording folder; the restore merges the records and copies
// the recordings back on a worker.
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QThread>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include "core/ParamL.h"
#include "core/RunningWorkers.h"
#include "database/DatabaseCheck.h"
#include "database/Dbmanage.h"
#include "platform/BackupStaging.h"
#include "platform/BusyWindow.h"
#include "platform/DiskSpace.h"
#include "platform/FileDialogs.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "shell/RestoreMark.h"
#include "shell/UnitMain.h"
#include "transfer/BackupSteps.h"
#include "transfer/FolderCopy.h"
#include "transfer/ImportRecord.h"

namespace {

const QString kBackupDbName = QString::fromLatin1(platform::kRecordBackupDbName);
const QString kRecordFolder = QString::fromLatin1(platform::kRecordFolderName);
const QStringList kRecordTables = {QStringLiteral("CallRecord"), QStringLiteral("VoiceRecord"),
                                   QStringLiteral("LeaveWord")};

// The slow parts of a backup on a worker: the sync of the staged database,
// the copy of the recording folder with its batch syncs, and the removal of
// the earlier backup's recordings. The window thread keeps the database to
// itself and only shows the progress. Like every worker it stops when the
// program ends or the user changes.
class BackupWorker : public QThread {
public:
    // work runs on the worker, reading stop at least between files.
    using Work = std::function<bool(const std::atomic<bool>& stop)>;
    explicit BackupWorker(Work work) : work_(std::move(work)) {
        setObjectName(QStringLiteral("backupr"));
        RegisterRunningWorker(
            this, [this] { stop_ = true; }, WorkerKind::RecordBackup);
    }
    ~BackupWorker() override {
        stop_ = true;
        wait();
        UnregisterRunningWorker(this);
    }
    BackupWorker(const BackupWorker&) = delete;
    BackupWorker& operator=(const BackupWorker&) = delete;

    // Runs the work to its end while the window thread turns its event loop;
    // the caller keeps the window busy meanwhile. False when the work failed
    // or was stopped before its end: then nothing of it may count as done.
    // meanwhile, where given, runs on the window thread once the work has
    // started, before the loop turns.
    bool runToEnd(const std::function<void()>& meanwhile = {}) {
        QEventLoop loop;
        QObject::connect(this, &QThread::finished, &loop, &QEventLoop::quit);
        start();
        if (meanwhile) meanwhile();
        loop.exec();
        // The loop also ends when the program quits; the work stops then.
        if (!ended_) stop_ = true;
        wait();
        return done_ && ended_ && !stop_;
    }
    void stop() { stop_ = true; }
    const std::atomic<bool>* stopFlag() const { return &stop_; }

protected:
    void run() override {
        done_ = work_(stop_);
        ended_ = true;
    }

private:
    const Work work_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    bool done_ = false;
};

enum class WorkEnd { Whole, Broken, StoppedForExit };

// Runs work on a worker. The window repaints and takes its input meanwhile;
// it stays busy, so no command starts until the work ends. A close runs
// onClose, which answers whether the close is carried out (after the work
// has stopped); a user switch hears why it must wait.
WorkEnd runOnWorker(TfrmMain& window, BackupWorker::Work work,
                    const std::function<bool()>& askToStop,
                    const std::function<bool()>& meanwhile = {}) {
    // Declared before the busy scope, so that they outlive it: the scope's
    // end may still take a close that reaches them.
    bool stoppedForExit = false;
    BackupWorker worker(std::move(work));
    platform::BusyWindow busy(&window);
    busy.Admit(window.ChangeUserBtn);
    busy.AskOnClose([&] {
        if (!askToStop()) return false;
        stoppedForExit = true;
        worker.stop();
        return true;
    });
    // What runs meanwhile on the window thread stops the work when it fails.
    const bool whole = worker.runToEnd([&] {
        if (meanwhile && !meanwhile()) worker.stop();
    });
    window.prbMain->setValue(0);
    if (stoppedForExit) return WorkEnd::StoppedForExit;
    return whole ? WorkEnd::Whole : WorkEnd::Broken;
}

// Copies source to destination on a worker, then syncs syncFirst (none:
// empty); adds the files that could not be copied to *failedFiles. Where
// given, writeSynced runs on the window thread while the worker copies and
// writes syncFirst: the worker syncs it only once it is written, and a
// failure stops the copy and breaks the work.
WorkEnd copyOnWorker(TfrmMain& window, const QString& syncFirst, const QString& source,
                     const QString& destination, int* failedFiles,
                     const std::function<bool()>& writeSynced = {},
                     QStringList* notCopied = nullptr) {
    std::atomic<int> failed{0};
    // Read once the worker has ended.
    QStringList names;
    std::promise<bool> written;
    std::future<bool> writtenOutcome = written.get_future();
    const auto show = [&window](int position, int maximum) {
        window.prbMain->setMaximum(maximum);
        window.prbMain->setValue(position);
    };
    const WorkEnd end = runOnWorker(
        window,
        [&](const std::atomic<bool>& stop) {
            const auto syncWritten = [&] {
                return writtenOutcome.get() &&
                       (syncFirst.isEmpty() || platform::SyncFile(syncFirst));
            };
            if (source.isEmpty()) return syncWritten();
            FolderCopy copy(
                [&window, show](int position, int maximum) {
                    QMetaObject::invokeMethod(
                        &window, [show, position, maximum] { show(position, maximum); },
                        Qt::QueuedConnection);
                },
                &stop);
            const bool ran = copy.Run(source, destination);
            // The whole source counts as failed when it could not be read.
            failed = (ran ? 0 : 1) + copy.Failed();
            names = copy.NotCopied();
            return syncWritten();
        },
        AskToStopCopy,
        [&] {
            const bool ok = !writeSynced || writeSynced();
            written.set_value(ok);
            return ok;
        });
    if (failedFiles) *failedFiles += failed;
    if (notCopied) *notCopied += names;
    return end;
}

// Removes what a backup no longer needs (its staging folder with the
// earlier backup it may hold, or what killed backups left) on a worker.
// Any backup there is whole already: a close stops the removal at once
// without a question, and the next backup there removes the rest.
WorkEnd removeOnWorker(TfrmMain& window,
                       const std::function<bool(const std::atomic<bool>* stop)>& remove) {
    return runOnWorker(
        window, [&remove](const std::atomic<bool>& stop) { return remove(&stop); },
        [] { return true; });
}

bool holdsBackup(const QString& folder) {
    return QFileInfo::exists(platform::JoinPath(folder, kBackupDbName)) ||
           QFileInfo::exists(platform::JoinPath(folder, kRecordFolder));
}

void showFilesFailed(const TfrmMain::RecordBackupNotes& notes, bool kept, bool earlier) {
    using backup::FilesFailed;
    const FilesFailed outcome = kept      ? FilesFailed::KeptIncomplete
                                : earlier ? FilesFailed::EarlierKept
                                          : FilesFailed::NoneKept;
    backup::ShowFilesFailed(notes.failedFiles, outcome, notes.failureReason, notes.notCopied);
}

// Whether the disk holding target has room for the recordings below
// recordFolder beside twice databaseBytes (a database written there and its
// journal), so that the recordings can be copied while the database is
// written without taking its room: on a disk that cannot hold both, the
// database goes first, as the step that decides whether anything is done.
bool roomForBoth(const QString& target, qint64 databaseBytes, const QString& recordFolder) {
    return platform::RoomForCopy(target, 2 * databaseBytes + (qint64(4) << 20), recordFolder) ==
           platform::Room::Enough;
}

// Waits, turning the event loop, until the copy's recordings are durable;
// false when the copy stopped or went first.
bool awaitRecordingsDurable(const QPointer<ImportRecord>& copy) {
    if (!copy) return false;
    QEventLoop loop;
    QObject::connect(copy, &ImportRecord::recordingsDurable, &loop, &QEventLoop::quit);
    QObject::connect(copy, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(copy, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Asked after the connections, so that a signal sent meanwhile is not missed.
    if (copy->AwaitsRows() && !copy->RecordingsDurable()) loop.exec();
    return copy && copy->AwaitsRows() && copy->RecordingsDurable();
}

// The records merged in one transaction, once every recording is written,
// and committed once every recording is durable (beforeCommit, which
// answers false when they will not be).
bool mergeRecordBackup(const QString& userDbFile, const QString& path, const QString& entryFile,
                       const std::function<bool()>& beforeCommit) {
    return backup::WithUserDatabase(userDbFile, [&](TDBApp& db) {
        // Only the real tables of a record backup are read; anything else is
        // refused before the user's records change.
        if (!db.HoldsTablesOfOwn(path, {QStringLiteral("CallRecord"), QStringLiteral("VoiceRecord"),
                                        QStringLiteral("LeaveWord")}))
            return false;
        TDBManage::ScopedTransaction all(db);
        if (!all.IsOpen()) return false;
        const int calls = db.ImportRecords(path);
        if (calls == TDBApp::kMergeFailed || calls == 0) return false;
        const int words = db.MergeLeaveWords(path);
        if (words == TDBApp::kMergeFailed || words == 0) return false;
        return beforeCommit() && MarkRestoreRowsIn(db, entryFile) && all.Commit();
    });
}

}  // namespace

void TfrmMain::pmBackupClick() {
    RecExportBtnClick();
}

void TfrmMain::RecExportBtnClick() {
    if (playerShowing() || RefusedWhileCopyRuns()) return;
    if (!CacheFilesExist(2) && !backup::HoldsRows(UserDbFile, kRecordTables)) {
        backup::ShowNothingToBackUp(QStringLiteral(" 不存在可以备份的通话记录或录音记录 "));
        return;
    }
    // A note still typed would be missing from the backup.
    if (!ConfirmSaveChanges()) return;
    const QString folder = backup::AskFolder(this, QStringLiteral(" 备份当前内容 "));
    QDir::setCurrent(ProgramDir);
    if (folder.isEmpty() || backup::RefuseFolder(folder, true)) return;
    // A switch left half done there is carried to its end before the
    // folder is looked at: its entries are the program's.
    if (QFileInfo(folder).isDir()) platform::FinishLeftSwitches(folder);
    RecordBackupNotes notes;
    const backup::FolderState state = backup::PrepareRecordFolder(
        folder, QFileInfo(RecordDir).isDir() ? RecordDir : QString(), &notes.inTheWay);
    if (state == backup::FolderState::Cancelled) return;
    const bool earlier = holdsBackup(folder);
    const int result = state == backup::FolderState::Ready ? WriteRecordBackup(folder, &notes) : -1;
    // A backup the user stopped to end the program is not reported.
    if (result != 0) {
        if (!notes.inTheWay.isEmpty())
            backup::ShowFailed(QStringLiteral(" 提示 "), platform::MB_ICONINFORMATION,
                               backup::InTheWayText(folder, notes.inTheWay));
        else if (notes.leftUnfinished)
            backup::ShowFailed(QStringLiteral(" 提示 "), platform::MB_ICONINFORMATION,
                               backup::LeftUnfinishedText(folder));
        else if (notes.failedFiles > 0)
            showFilesFailed(notes, result >= 1, earlier);
        else if (result >= 1)
            backup::ShowSucceeded();
        else
            backup::ShowFailed(QStringLiteral(" 提示 "), platform::MB_ICONINFORMATION,
                               backup::FailureReason(folder, QFileInfo(UserDbFile).size()));
    }
    QDir::setCurrent(ProgramDir);
}

// Everything is written into a staging folder inside the backup folder
// first. An earlier backup there is replaced only by a whole new one; a
// backup missing some recordings is kept only where there was none and the
// disk did not fill up.
int TfrmMain::WriteRecordBackup(const QString& folder, RecordBackupNotes* notes) {
    RecordBackupNotes own;
    if (!notes) notes = &own;
    *notes = RecordBackupNotes();
    backup::RemoveInterruptedCopies(UserDir);
    // Remembered for the user's next login until the backup has ended.
    platform::WorkJournal remembered;
    platform::RememberBackupFolder(UserDir, folder, &remembered);
    auto forget = qScopeGuard([&remembered] { remembered.End(); });
    if (!FinishLeftStaging(folder)) return 0;
    backup::StagingFolder staging(folder);
    if (!staging.isValid()) return -1;
    // Only the snapshot reads the database, here on the window thread; its
    // sync and the recordings' copy run on the worker. Where the disk has
    // room for both, the snapshot is taken while the recordings are copied.
    const QString stagedDb = staging.filePath(kBackupDbName);
    const bool withRecordings = QFileInfo(RecordDir).isDir();
    bool staged = false;
    // A copy whose tables are not the template's could not be restored: no backup.
    const auto stage = [&] {
        return staged = backup::StageDatabaseCopy(UserDbFile, stagedDb, &TDBApp::ClearCardsInFile,
                                                  false) &&
                        DifferencesFromTemplate(stagedDb).isEmpty();
    };
    const bool alongside =
        withRecordings && roomForBoth(folder, QFileInfo(UserDbFile).size(), RecordDir);
    if (!alongside && !stage()) return -1;
    int failed = 0;
    QStringList notCopied;
    const WorkEnd end = copyOnWorker(
        *this, stagedDb, withRecordings ? RecordDir : QString(), staging.filePath(kRecordFolder),
        &failed, alongside ? std::function<bool()>(stage) : std::function<bool()>(), &notCopied);
    if (end == WorkEnd::StoppedForExit) {
        staging.Keep();
        return 0;
    }
    int result = -1;
    if (end == WorkEnd::Whole && staged) {
        notes->failedFiles = failed;
        notes->notCopied = notCopied;
        // Asked while the staged copy still fills the disk.
        const bool copyFoundNoRoom = failed > 0 && platform::NoRoomFor(folder, 0);
        if (failed > 0) notes->failureReason = backup::FailureReason(folder, 0);
        // A copy cut short by a full disk is no backup, even where there was none.
        const bool keep = failed == 0 || (!holdsBackup(folder) && !copyFoundNoRoom);
        // Looked at again as the switch is to begin: the folder is the
        // user's, and may have changed while the copy ran.
        if (keep)
            notes->inTheWay =
                backup::LookAtRecordFolder(
                    folder, withRecordings ? staging.filePath(kRecordFolder) : QString())
                    .inTheWay;
        // "record.bin" and "record" of the new backup go in as one; the
        // earlier ones go aside into staging, which is then removed with them.
        const platform::SwitchOutcome switched =
            !keep || !notes->inTheWay.isEmpty() ? platform::SwitchOutcome::TakenBack
            : withRecordings                    ? staging.Commit({kRecordFolder, kBackupDbName}, {})
                                                : staging.Commit({kBackupDbName}, {kRecordFolder});
        if (switched == platform::SwitchOutcome::Switched) result = 1;
        if (switched == platform::SwitchOutcome::LeftUnfinished) {
            // Staging holds the half that is not in yet: it stays, and the
            // user's next login carries the switch to its end.
            notes->leftUnfinished = true;
            forget.dismiss();
            remembered.Leave();
            return -1;
        }
    }
    // What staging holds may be many files: an earlier backup's or a copy's.
    if (removeOnWorker(*this, [&staging](const std::atomic<bool>* stop) {
            return staging.Remove(stop);
        }) == WorkEnd::StoppedForExit) {
        staging.Keep();
        return 0;
    }
    return result;
}

bool TfrmMain::FinishLeftStaging(const QString& folder) {
    // A switch refused here was told when the folder was first looked at.
    platform::FinishLeftSwitches(folder, false);
    if (!platform::HoldsLeftStaging(folder)) return true;
    return removeOnWorker(*this, [&folder](const std::atomic<bool>* stop) {
               return platform::RemoveLeftStaging(folder, stop);
           }) != WorkEnd::StoppedForExit;
}

int TfrmMain::CopyFolder(const QString& source, const QString& destination, int* failedFiles) {
    copyOnWorker(*this, QString(), source, destination, failedFiles);
    return 1;
}

void TfrmMain::RecImportBtnClick() {
    // The record view is reloaded even when no file is chosen.
    if (playerShowing() || RefusedWhileTransferRuns() || RefusedWhileCopyRuns() ||
        !ConfirmSaveChanges())
        return;
    const QString chosen =
        platform::fileDialogs().openFileName(this, QStringLiteral(" 从备份导入数据 "), UserDir,
                                             QStringLiteral("备份文件 (*.bin);;所有文件 (*.*)"));
    if (!chosen.isEmpty()) {
        RestoreFile = chosen;
        RestoreFolder = platform::FolderPath(QFileInfo(chosen).absolutePath());
        // A backup killed as it went in there is carried to its end first.
        if (!FinishLeftStaging(RestoreFolder)) return;
        backup::RemoveInterruptedCopies(UserDir);
        // A FIFO or a device is refused before the engine would block on it.
        const bool regular = backup::IsRegularFile(chosen);
        const qint64 databaseBytes = QFileInfo(chosen).size();
        // Whole or nothing: refused before anything changes where the disk
        // cannot hold the recordings beside the merge's journal.
        if (regular && platform::RoomForCopy(UserDir, 2 * databaseBytes + platform::kEngineMargin,
                                             platform::JoinPath(RestoreFolder, kRecordFolder),
                                             RecordDir) == platform::Room::Short) {
            tellRestoreFailed(true);
            return;
        }
        // Written before the first file: a run killed anywhere from here to
        // the restore's end is finished or named at the next login.
        platform::WorkJournal entry;
        if (!regular || !MarkRestoreUnfinished(UserDir, chosen, &entry)) {
            tellRestoreFailed(regular && entry.Fault() == platform::WriteFault::NoRoom);
            prbMain->setValue(0);
            return;
        }
        // The records go in once every recording is written, and the record
        // view shows them then.
        startRestoreCopy(std::move(entry), databaseBytes);
        return;
    }
    // The current record stays current, where it showed, if still listed.
    ReloadRecordTreeInPlace();
}

void TfrmMain::tellRestoreFailed(bool noRoom) {
    platform::MessageBox(
        noRoom ? QStringLiteral(" 从备份导入数据失败 ！ ") + platform::NoRoomText(UserDir)
               : QStringLiteral(" 数据解包出现错误 ！ 请确认备份是否完整 "),
        QStringLiteral(" 错误 "), platform::MB_OK | platform::MB_ICONERROR);
}

void TfrmMain::startRestoreCopy(platform::WorkJournal entry, qint64 databaseBytes) {
    auto* worker = new ImportRecord(RestoreFolder, RecordDir);
    const QString entryFile = entry.File();
    worker->CarryEntry(std::move(entry));
    connect(worker, &ImportRecord::progress, this, [this](int position, int maximum) {
        prbMain->setMaximum(maximum);
        prbMain->setValue(position);
    });
    const QPointer<ImportRecord> copy(worker);
    const QString file = RestoreFile;
    const auto rowsRefused = std::make_shared<bool>(false);
    // Recordings the backup's rows name that its folder lacks.
    const int missing = backup::RecordingsMissingFromBackup(file);
    connect(worker, &ImportRecord::readyForRows, this, [=, this] {
        // A copy stopped meanwhile has dropped what it wrote: no rows then.
        if (!copy || !copy->AwaitsRows()) return;
        bool merged = false;
        {
            const platform::BusyWindow busy(this);
            merged = mergeRecordBackup(UserDbFile, file, entryFile,
                                       [&copy] { return awaitRecordingsDurable(copy); });
        }
        // Stopped meanwhile (the program ends, the user changes), the copy
        // has dropped what it wrote and the rows are not in: nothing to tell.
        const bool stopped = !copy || !copy->AwaitsRows();
        if (copy) copy->RowsDone(merged);
        if (merged) {
            // The current record stays current, where it showed, if still listed.
            ReloadRecordTreeInPlace();
            return;
        }
        *rowsRefused = true;
        if (stopped) return;
        // A full disk is no fault of the backup.
        tellRestoreFailed(platform::NoRoomFor(UserDir, databaseBytes));
    });
    connect(worker, &ImportRecord::copyFinished, this,
            [this, rowsRefused, missing, file](int, int failed, bool noRoom) {
                --RestoreCopiesRunning;
                prbMain->setValue(0);
                if (*rowsRefused) return;
                // The copy met a full disk: nothing of the restore went in.
                if (noRoom) {
                    tellRestoreFailed(true);
                } else if (failed > 0) {
                    platform::MessageBox(
                        QStringLiteral(" %1 个录音文件未能从备份中恢复 ！ ").arg(failed),
                        QStringLiteral(" 提示 "), platform::MB_OK | platform::MB_ICONWARNING);
                }
                if (!noRoom && missing > 0) backup::ShowRecordingsMissing(missing, file);
            });
    ++RestoreCopiesRunning;
    worker->start();
}
