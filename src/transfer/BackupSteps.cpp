#include "transfer/BackupSteps.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProgressBar>

#include "database/Dbmanage.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "shell/UnitMain.h"

namespace backup {

namespace {
const QString kWarningCaption = QStringLiteral(" 警告 ！ ！ ！ ");
}  // namespace

QString SuggestedName() {
    QString name = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name;
}

FolderState PrepareFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir()) {
        const int answer =
            platform::MessageBox(QStringLiteral(" 确定覆盖旧的备份文件吗 ？ "), kWarningCaption,
                                 platform::MB_OKCANCEL | platform::MB_ICONINFORMATION);
        return answer == platform::IDOK ? FolderState::Ready : FolderState::Cancelled;
    }
    return !info.exists() && QDir().mkpath(folder) ? FolderState::Ready : FolderState::Failed;
}

StagingFolder::StagingFolder(const QString& backupFolder)
    : backupFolder_(backupFolder),
      dir_(platform::JoinPath(backupFolder, QStringLiteral(".backup-XXXXXX"))) {
    dir_.setAutoRemove(false);
}

StagingFolder::~StagingFolder() {
    if (dir_.isValid() && frmMain) frmMain->DeleteFolderTree(dir_.path(), backupFolder_);
}

bool WithUserDatabase(const QString& userDbFile, const std::function<bool(TDBApp&)>& work) {
    if (DBApp && DBApp->IsOpen() && frmMain && frmMain->CurrentDbFile == userDbFile)
        return work(*DBApp);
    TDBApp own(userDbFile);
    return own.IsOpen() && work(own);
}

bool StageDatabaseCopy(const QString& userDbFile, const QString& staged,
                       bool (TDBApp::*empty)(const QString&)) {
    const bool written = WithUserDatabase(userDbFile, [&](TDBApp& db) {
        return db.SnapshotTo(staged) && (db.*empty)(staged) && platform::SyncFile(staged);
    });
    if (!written) QFile::remove(staged);
    return written;
}

void ShowSucceeded() {
    platform::MessageBox(QStringLiteral(" 备份成功 ！ "), QStringLiteral(" 提示 "),
                         platform::MB_OK | platform::MB_ICONINFORMATION);
}

void ShowFailed(const QString& caption, unsigned icon) {
    platform::MessageBox(QStringLiteral(" 备份失败 ！ "), caption, platform::MB_OK | icon);
    if (frmMain && frmMain->prbMain) frmMain->prbMain->setValue(0);
}

void ShowNothingToBackUp(const QString& text) {
    platform::MessageBox(text, kWarningCaption, platform::MB_OK | platform::MB_ICONWARNING);
}

void ShowFilesFailed(int failed, bool earlierKept) {
    const QString text =
        earlierKept ? QStringLiteral(" 备份失败 ： %1 个录音文件未能复制 ， 原有的备份保持不变 ！ ")
                    : QStringLiteral(" 备份未完成 ： %1 个录音文件未能复制 ！ ");
    platform::MessageBox(text.arg(failed), QStringLiteral(" 提示 "),
                         platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace backup
