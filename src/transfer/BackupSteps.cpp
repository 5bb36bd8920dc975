#include "transfer/BackupSteps.h"

#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <algorithm>

#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "platform/BackupStaging.h"
#include "platform/FileDialogs.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "shell/UnitMain.h"
#include "transfer/FolderCopy.h"

namespace backup {

namespace {
const QString kWarningCaption = QStringLiteral(" 警告 ！ ！ ！ ");
}  // namespace

QString SuggestedName() {
    // The date as the window writes it, whatever the locale.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString SuggestedFolder() {
    const QString dataDir = ParamL ? ParamL->DataDir : QString();
    QString home = QDir::homePath();
    if (!dataDir.isEmpty() && IsSameOrInside(home, dataDir))
        home = QFileInfo(QDir::cleanPath(dataDir)).absolutePath();
    return platform::JoinPath(home, SuggestedName());
}

bool RefuseFolder(const QString& folder) {
    if (!ParamL || ParamL->DataDir.isEmpty() || !IsSameOrInside(folder, ParamL->DataDir))
        return false;
    ShowNothingToBackUp(QStringLiteral(" 备份文件夹不能位于用户数据文件夹之内 ！ "));
    return true;
}

QString AskFolder(QWidget* parent, const QString& title) {
    return platform::fileDialogs().saveFolderName(parent, title, SuggestedFolder(),
                                                  QStringLiteral("备份文件 (*)"));
}

FolderState PrepareFolder(const QString& folder, const QStringList& replaced) {
    const QFileInfo info(folder);
    const auto holds = [&folder](const QString& name) {
        return QFileInfo::exists(platform::JoinPath(folder, name));
    };
    if (info.isDir() && std::none_of(replaced.begin(), replaced.end(), holds))
        return FolderState::Ready;
    if (info.isDir()) {
        const int answer =
            platform::MessageBox(QStringLiteral(" 确定覆盖旧的备份文件吗 ？ "), kWarningCaption,
                                 platform::MB_OKCANCEL | platform::MB_ICONINFORMATION);
        return answer == platform::IDOK ? FolderState::Ready : FolderState::Cancelled;
    }
    return !info.exists() && QDir().mkpath(folder) ? FolderState::Ready : FolderState::Failed;
}

StagingFolder::StagingFolder(const QString& backupFolder) : backupFolder_(backupFolder) {
    path_ = platform::MakeStagingFolder(backupFolder, &entry_);
}

StagingFolder::~StagingFolder() {
    if (!kept_ && entry_.Active()) platform::RemoveStagingFolder(path_, &entry_);
}

QString StagingFolder::filePath(const QString& name) const {
    return platform::JoinPath(path_, name);
}

bool StagingFolder::Commit(const QStringList& staged, const QStringList& dropped) {
    return isValid() && platform::SwitchIn(backupFolder_, path_, staged, dropped);
}

bool StagingFolder::Remove(const std::atomic<bool>* stop) {
    return !entry_.Active() || platform::RemoveStagingFolder(path_, &entry_, stop);
}

bool WithUserDatabase(const QString& userDbFile, const std::function<bool(TDBApp&)>& work) {
    if (DBApp && DBApp->IsOpen() && frmMain && frmMain->CurrentDbFile == userDbFile)
        return work(*DBApp);
    TDBApp own(userDbFile);
    return own.IsOpen() && work(own);
}

bool HoldsRows(const QString& userDbFile, const QStringList& tables) {
    return WithUserDatabase(userDbFile, [&](TDBApp& db) {
        for (const QString& table : tables)
            if (db.RecordsCount(table.toLatin1().constData()) > 0) return true;
        return false;
    });
}

bool StageDatabaseCopy(const QString& userDbFile, const QString& staged,
                       bool (TDBApp::*empty)(const QString&), bool sync) {
    const bool written = WithUserDatabase(userDbFile, [&](TDBApp& db) {
        return db.SnapshotTo(staged) && (db.*empty)(staged) &&
               (!sync || platform::SyncFile(staged));
    });
    if (!written) QFile::remove(staged);
    return written;
}

void ShowSucceeded() {
    platform::MessageBox(QStringLiteral(" 备份成功 ！ "), QStringLiteral(" 提示 "),
                         platform::MB_OK | platform::MB_ICONINFORMATION);
}

bool IsRegularFile(const QString& path) {
    const int fd = platform::OpenRegularFile(path, true);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void RemoveInterruptedCopies(const QString& folder) {
    if (frmMain && frmMain->RestoreCopiesRunning > 0) return;
    platform::RemoveLeftoverTemporaries(folder);
}

void ShowFailed(const QString& caption, unsigned icon, const QString& reason) {
    const QString text = QStringLiteral(" 备份失败 ！ ");
    platform::MessageBox(reason.isEmpty() ? text : text + QLatin1Char('\n') + reason, caption,
                         platform::MB_OK | icon);
    if (frmMain && frmMain->prbMain) frmMain->prbMain->setValue(0);
}

void ShowNothingToBackUp(const QString& text) {
    platform::MessageBox(text, kWarningCaption, platform::MB_OK | platform::MB_ICONWARNING);
}

void ShowFilesFailed(int failed, FilesFailed outcome, const QString& reason) {
    const QString text =
        outcome == FilesFailed::EarlierKept
            ? QStringLiteral(" 备份失败 ： %1 个录音文件未能复制 ， 原有的备份保持不变 ！ ")
        : outcome == FilesFailed::NoneKept
            ? QStringLiteral(" 备份失败 ： %1 个录音文件未能复制 ！ ")
            : QStringLiteral(" 备份未完成 ： %1 个录音文件未能复制 ！ ");
    platform::MessageBox(
        reason.isEmpty() ? text.arg(failed) : text.arg(failed) + QLatin1Char('\n') + reason,
        QStringLiteral(" 提示 "), platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace backup
