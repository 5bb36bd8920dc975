/*
 * Supplies the steps a backup goes through: suggesting and checking a target folder, judging
 * whether entries already there belong to an earlier backup, staging copies in a side folder and
 * switching them in, and reporting outcomes in message boxes. A target is refused when it, or its
 * record subfolder, lies in a user data folder. PrepareFolder and PrepareRecordFolder then decide
 * whether it is ready, needs the user's consent to overwrite, or holds entries in the way. An
 * earlier record backup is recognised by reading its database as it lies, and only files it names,
 * or files equal to the incoming ones, may be overwritten. Database copies go through the main
 * window's open database when it is the same file, otherwise through a connection of their own.
 */
#include "transfer/BackupSteps.h"

#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QSet>
#include <algorithm>
#include <optional>

#include "core/KeptFiles.h"
#include "core/ParamL.h"
#include "core/RecordingPaths.h"
#include "database/Dbmanage.h"
#include "database/RecordingDeletes.h"
#include "platform/AnsiText.h"
#include "platform/BackupStaging.h"
#include "platform/DiskSpace.h"
#include "platform/FileDialogs.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "shell/UnitMain.h"
#include "transfer/FolderCopy.h"

namespace backup {

namespace {
const QString kWarningCaption = QStringLiteral(" 警告 ！ ！ ！ ");
const QString kBackupDbName = QString::fromLatin1(platform::kRecordBackupDbName);
const QString kRecordFolder = QString::fromLatin1(platform::kRecordFolderName);
// Entries in the way named in a message; the rest are counted.
constexpr int kNamedInTheWay = 5;

// True only when the user presses OK; any other answer keeps the earlier backup.
bool askToReplace() {
    return platform::MessageBox(QStringLiteral(" 确定覆盖旧的备份文件吗 ？ "), kWarningCaption,
                                platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) ==
           platform::IDOK;
}

// The recordings the rows of a record backup name, below its "record"
// folder; nothing when the file is no record backup. Read as the file lies,
// so that a journal beside it is not replayed into a file that may be the
// user's.
std::optional<QSet<QString>> recordingsNamedBy(const QString& path) {
    const QFileInfo info(path);
    // A symbolic link, or anything but a regular file, counts as no record backup, so no link
    // target is opened as one.
    if (!info.isFile() || info.isSymLink()) return std::nullopt;
    TDBManage db(path, TDBManage::OpenAs::ReadAsItIs);
    if (!db.IsOpen()) return std::nullopt;
    // Only real tables are read: a view could yield rows without end.
    for (const char* table : {"CallRecord", "VoiceRecord", "LeaveWord"})
        if (db.TableColumns(db.Handle(), QString::fromLatin1(table)).isEmpty()) return std::nullopt;
    return RecordingsNamedBy(db);
}

}  // namespace

QString SuggestedName() {
    // The date as the window writes it, whatever the locale.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Suggests a dated folder under the home folder. When home is the data folder or lies inside it,
// the data folder's parent is used instead, so the suggestion falls outside the data. For example,
// with data /srv/d and home /srv/d/u, the suggestion goes under /srv.
QString SuggestedFolder() {
    const QString dataDir = ParamL ? ParamL->DataDir : QString();
    QString home = QDir::homePath();
    if (!dataDir.isEmpty() && IsSameOrInside(home, dataDir))
        home = QFileInfo(QDir::cleanPath(dataDir)).absolutePath();
    return platform::JoinPath(home, SuggestedName());
}

// The first user data folder that holds the target ends the check with a warning and true. With
// recordings, the record subfolder is checked as well: for a data folder F/<record folder>, F
// passes alone but is refused with recordings.
bool RefuseFolder(const QString& folder, bool withRecordings) {
    const QString record = platform::JoinPath(folder, kRecordFolder);
    for (const QString& data : UserDataFolders()) {
        if (!IsSameOrInside(folder, data) && !(withRecordings && IsSameOrInside(record, data)))
            continue;
        ShowNothingToBackUp(QStringLiteral(" 备份文件夹不能位于用户数据文件夹之内 ！ "));
        return true;
    }
    return false;
}

QString AskFolder(QWidget* parent, const QString& title) {
    return platform::fileDialogs().saveFolderName(parent, title, SuggestedFolder(),
                                                  QStringLiteral("备份文件 (*)"));
}

// An existing folder holding none of the replaced names is ready at once; if it holds one of them,
// the user must agree.
FolderState PrepareFolder(const QString& folder, const QStringList& replaced) {
    const QFileInfo info(folder);
    const auto holds = [&folder](const QString& name) {
        return QFileInfo::exists(platform::JoinPath(folder, name));
    };
    if (info.isDir() && std::none_of(replaced.begin(), replaced.end(), holds))
        return FolderState::Ready;
    if (info.isDir()) return askToReplace() ? FolderState::Ready : FolderState::Cancelled;
    // A folder is made only where nothing exists, so an existing file at that path fails.
    return !info.exists() && QDir().mkpath(folder) ? FolderState::Ready : FolderState::Failed;
}

RecordFolderLook LookAtRecordFolder(const QString& folder, const QString& newRecordings) {
    RecordFolderLook look;
    const QString database = platform::JoinPath(folder, kBackupDbName);
    std::optional<QSet<QString>> named;
    // A dangling link does not exist but is still checked, so it ends up in the way rather than
    // being passed over.
    if (QFileInfo(database).exists() || QFileInfo(database).isSymLink()) {
        named = recordingsNamedBy(database);
        look.earlierBackup = named.has_value();
        // A file under the backup database's name that cannot be read as a record backup is in the
        // way.
        if (!named) look.inTheWay << kBackupDbName;
    }
    const QString recordings = platform::JoinPath(folder, kRecordFolder);
    const QFileInfo top(recordings);
    // A link or a non-folder where the record folder should be ends the look, and nothing below it
    // is walked.
    if (top.isSymLink() || (top.exists() && !top.isDir())) {
        look.inTheWay << kRecordFolder;
        return look;
    }
    if (!top.exists()) return look;
    const QDir base(recordings);
    QDirIterator it(recordings,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        // Real folders are walked into but not listed. Links to folders are listed, since the
        // iterator is not asked to follow links.
        if (entry.isDir() && !entry.isSymLink()) continue;
        const QString relative = base.relativeFilePath(entry.filePath());
        const bool regular = entry.isFile() && !entry.isSymLink();
        // What an interrupted copy left is the program's.
        if (regular && platform::IsLeftoverTemporary(entry.fileName())) continue;
        // A regular file the earlier backup names may be overwritten.
        if (regular && named && named->contains(relative)) continue;
        // Where an earlier backup is, a file the new one brings alike is in
        // no one's way; where none is, every file there is the user's.
        if (regular && named && !newRecordings.isEmpty() &&
            platform::SameFileBytes(entry.filePath(), platform::JoinPath(newRecordings, relative)))
            continue;
        // Entries are named relative to the backup folder, prefixed with the record folder's name,
        // for the message.
        look.inTheWay << platform::JoinPath(kRecordFolder, relative);
    }
    // Sorting fixes which entries InTheWayText names first.
    look.inTheWay.sort();
    return look;
}

FolderState PrepareRecordFolder(const QString& folder, const QString& newRecordings,
                                QStringList* inTheWay) {
    const QFileInfo info(folder);
    // An existing path that is no folder fails; a missing one is made.
    if (!info.isDir())
        return !info.exists() && QDir().mkpath(folder) ? FolderState::Ready : FolderState::Failed;
    const RecordFolderLook look = LookAtRecordFolder(folder, newRecordings);
    if (!look.inTheWay.isEmpty()) {
        // The list goes out only when asked for; the returned state alone tells the caller.
        if (inTheWay) *inTheWay = look.inTheWay;
        return FolderState::InTheWay;
    }
    if (!look.earlierBackup) return FolderState::Ready;
    return askToReplace() ? FolderState::Ready : FolderState::Cancelled;
}

QString LeftUnfinishedText(const QString& folder) {
    return QStringLiteral("备份文件夹未能复原，将在下次登录或再次备份到此处时完成这次备份：") +
           QDir::toNativeSeparators(folder);
}

// Names at most five entries and then the total count. With eight in the way, five paths are
// listed, followed by the count of eight.
QString InTheWayText(const QString& folder, const QStringList& inTheWay) {
    QString text = QStringLiteral("备份文件夹中的这些文件不属于原有的备份，不能覆盖：");
    for (const QString& name : inTheWay.mid(0, kNamedInTheWay))
        text += QLatin1Char('\n') + QDir::toNativeSeparators(platform::JoinPath(folder, name));
    if (inTheWay.size() > kNamedInTheWay)
        text += QStringLiteral("\n等 %1 个文件").arg(inTheWay.size());
    return text;
}

// The side folder for this backup folder is made at once, and entry_ tracks it until it is removed
// or left.
StagingFolder::StagingFolder(const QString& backupFolder) : backupFolder_(backupFolder) {
    path_ = platform::MakeStagingFolder(backupFolder, &entry_);
}

// The side folder is removed unless Commit left the switch unfinished or the entry is no longer
// active.
StagingFolder::~StagingFolder() {
    if (!kept_ && entry_.Active()) platform::RemoveStagingFolder(path_, &entry_);
}

QString StagingFolder::filePath(const QString& name) const {
    return platform::JoinPath(path_, name);
}

// An invalid staging folder reports TakenBack without touching the backup folder. Only an
// unfinished switch keeps the side folder: kept_ stops the destructor from removing it, and Leave
// lets go of the entry.
platform::SwitchOutcome StagingFolder::Commit(const QStringList& staged,
                                              const QStringList& dropped) {
    if (!isValid()) return platform::SwitchOutcome::TakenBack;
    const platform::SwitchOutcome outcome =
        platform::SwitchIn(backupFolder_, path_, staged, dropped);
    if (outcome == platform::SwitchOutcome::LeftUnfinished) {
        kept_ = true;
        entry_.Leave();
    }
    return outcome;
}

// True at once when there is no active entry. Otherwise the removal's result is returned, with
// stop passed on to it.
bool StagingFolder::Remove(const std::atomic<bool>* stop) {
    return !entry_.Active() || platform::RemoveStagingFolder(path_, &entry_, stop);
}

// Uses the main window's open database when it is the very file asked for, so no second connection
// is opened on it. Otherwise it opens its own connection and returns false if that fails.
bool WithUserDatabase(const QString& userDbFile, const std::function<bool(TDBApp&)>& work) {
    if (DBApp && DBApp->IsOpen() && frmMain && frmMain->CurrentDbFile == userDbFile)
        return work(*DBApp);
    TDBApp own(userDbFile);
    return own.IsOpen() && work(own);
}

// True when any listed table has a row. False also when the database cannot be opened.
bool HoldsRows(const QString& userDbFile, const QStringList& tables) {
    return WithUserDatabase(userDbFile, [&](TDBApp& db) {
        for (const QString& table : tables)
            if (db.RecordsCount(table.toLatin1().constData()) > 0) return true;
        return false;
    });
}

// Snapshots the user database to staged, then applies the given emptying member, then optionally
// syncs. A failure in any step removes the partial copy.
bool StageDatabaseCopy(const QString& userDbFile, const QString& staged,
                       bool (TDBApp::*empty)(const QString&), bool sync) {
    const bool written = WithUserDatabase(userDbFile, [&](TDBApp& db) {
        return db.SnapshotTo(staged) && (db.*empty)(staged) &&
               (!sync || platform::SyncFile(staged));
    });
    if (!written) QFile::remove(staged);
    return written;
}

// Counts the recordings a backup's rows name that are absent as regular files under the record
// folder beside it. The result is zero when the file is no record backup or names none.
int RecordingsMissingFromBackup(const QString& file) {
    const std::optional<QSet<QString>> named = recordingsNamedBy(file);
    if (!named || named->isEmpty()) return 0;
    const QString recordings = platform::JoinPath(QFileInfo(file).absolutePath(), kRecordFolder);
    QSet<QString> listed;
    // A linked record folder lists nothing, so every named recording counts as missing.
    if (!QFileInfo(recordings).isSymLink()) {
        const QDir base(recordings);
        QDirIterator it(recordings, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            // Links among the files are not counted as present.
            if (!it.fileInfo().isSymLink()) listed.insert(base.relativeFilePath(it.filePath()));
        }
    }
    int missing = 0;
    for (const QString& name : *named) missing += !listed.contains(name);
    return missing;
}

void ShowRecordingsMissing(int missing, const QString& file) {
    platform::MessageBox(QStringLiteral(" 备份中缺少 %1 个录音文件 ！ \n备份：%2")
                             .arg(missing)
                             .arg(QDir::toNativeSeparators(file)),
                         QStringLiteral(" 提示 "), platform::MB_OK | platform::MB_ICONWARNING);
}

// Asks the platform what keeps the given number of bytes from being written to the folder. When it
// finds nothing but the folder no longer exists, the reason becomes that the folder is gone.
QString FailureReason(const QString& folder, qint64 bytes) {
    platform::WriteFault fault = platform::FaultOfFolder(folder, bytes);
    // The folder was there, or was made, as the backup began.
    if (fault == platform::WriteFault::None && !QFileInfo::exists(folder))
        fault = platform::WriteFault::Gone;
    return platform::FaultText(fault, folder);
}

void ShowSucceeded() {
    platform::MessageBox(QStringLiteral(" 备份成功 ！ "), QStringLiteral(" 提示 "),
                         platform::MB_OK | platform::MB_ICONINFORMATION);
}

// The file is opened only to test it and is closed at once.
bool IsRegularFile(const QString& path) {
    const int fd = platform::OpenRegularFile(path, true);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void RemoveInterruptedCopies(const QString& folder) {
    // Nothing is removed while a restore copy runs, as the leftovers may still be in use.
    if (frmMain && frmMain->RestoreCopiesRunning > 0) return;
    platform::RemoveLeftoverTemporaries(folder);
}

void ShowFailed(const QString& caption, unsigned icon, const QString& reason) {
    const QString text = QStringLiteral(" 备份失败 ！ ");
    platform::MessageBox(reason.isEmpty() ? text : text + QLatin1Char('\n') + reason, caption,
                         platform::MB_OK | icon);
    // The main window's progress bar is reset so the failed run shows no progress.
    if (frmMain && frmMain->prbMain) frmMain->prbMain->setValue(0);
}

void ShowNothingToBackUp(const QString& text) {
    platform::MessageBox(text, kWarningCaption, platform::MB_OK | platform::MB_ICONWARNING);
}

// The text depends on the outcome: the earlier backup kept, no backup kept, or, for any other
// outcome, an unfinished backup. Up to five files are named and an ellipsis marks more.
void ShowFilesFailed(int failed, FilesFailed outcome, const QString& reason,
                     const QStringList& notCopied) {
    const QString text =
        outcome == FilesFailed::EarlierKept
            ? QStringLiteral(" 备份失败 ： %1 个录音文件未能复制 ， 原有的备份保持不变 ！ ")
        : outcome == FilesFailed::NoneKept
            ? QStringLiteral(" 备份失败 ： %1 个录音文件未能复制 ！ ")
            : QStringLiteral(" 备份未完成 ： %1 个录音文件未能复制 ！ ");
    QString told = text.arg(failed);
    for (const QString& name : notCopied.mid(0, kNamedInTheWay))
        told += QLatin1Char('\n') + QDir::toNativeSeparators(name);
    if (notCopied.size() > kNamedInTheWay) told += QStringLiteral("\n……");
    platform::MessageBox(reason.isEmpty() ? told : told + QLatin1Char('\n') + reason,
                         QStringLiteral(" 提示 "), platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace backup
