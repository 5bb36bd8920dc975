#include "transfer/BackupSteps.h"

#include <stdio.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>

#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "platform/DiskSpace.h"
#include "platform/FileDialogs.h"
#include "platform/MessageService.h"
#include "platform/OwnedFolder.h"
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

namespace {

const QString kStagingPrefix = QStringLiteral(".backup-");
// In a staging folder from the moment its switch into the backup folder
// begins until it has ended: what goes in ("+name") and what only goes
// aside ("-name").
const QString kSwitchPlanName = QStringLiteral("switch.plan");

QString asideName(const QString& name) {
    return name + QStringLiteral(".old");
}

bool renamePath(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool exists(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// One step of a switch, safe to run again after a kill at any point: the
// earlier entry goes aside into staging, then the staged one goes in.
bool switchEntry(const QString& backupFolder, const QString& staging, const QString& line) {
    const bool goesIn = line.startsWith(QLatin1Char('+'));
    const QString name = line.mid(1);
    const QString live = platform::JoinPath(backupFolder, name);
    const QString staged = platform::JoinPath(staging, name);
    const QString aside = platform::JoinPath(staging, asideName(name));
    if (goesIn && !exists(staged)) return true;  // already in
    if (exists(live) && !exists(aside) && !renamePath(live, aside)) return false;
    return !goesIn || renamePath(staged, live);
}

// Takes back the steps of a switch that failed part way, last first.
void takeBackSwitch(const QString& backupFolder, const QString& staging, const QStringList& plan) {
    for (auto it = plan.crbegin(); it != plan.crend(); ++it) {
        const QString name = it->mid(1);
        const QString live = platform::JoinPath(backupFolder, name);
        const QString staged = platform::JoinPath(staging, name);
        const QString aside = platform::JoinPath(staging, asideName(name));
        if (it->startsWith(QLatin1Char('+')) && !exists(staged) && exists(live))
            renamePath(live, staged);
        if (exists(aside) && !exists(live)) renamePath(aside, live);
    }
}

bool runSwitch(const QString& backupFolder, const QString& staging, const QStringList& plan) {
    for (const QString& line : plan)
        if (!switchEntry(backupFolder, staging, line)) return false;
    // The renames are made durable before the plan goes.
    return platform::SyncFile(backupFolder) && platform::SyncFile(staging) &&
           QFile::remove(platform::JoinPath(staging, kSwitchPlanName));
}

QStringList switchPlanOf(const QString& staging) {
    QFile file(platform::JoinPath(staging, kSwitchPlanName));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList plan;
    static const QRegularExpression entry(QStringLiteral("^[+-][^/]+$"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (entry.match(line).hasMatch() && line.mid(1) != QLatin1String(".") &&
            line.mid(1) != QLatin1String(".."))
            plan << line;
    return plan;
}

}  // namespace

void FinishLeftStaging(const QString& backupFolder) {
    for (const QString& staging : platform::LeftOwnedFolders(backupFolder, kStagingPrefix)) {
        // A switch begun is carried to its end; a staging folder whose
        // switch cannot end is left with its contents.
        const QStringList plan = switchPlanOf(staging);
        if (!plan.isEmpty() && !runSwitch(backupFolder, staging, plan)) continue;
        platform::RemoveOwnedFolder(staging);
    }
}

StagingFolder::StagingFolder(const QString& backupFolder) : backupFolder_(backupFolder) {
    FinishLeftStaging(backupFolder);
    path_ = platform::MakeOwnedFolder(backupFolder, kStagingPrefix);
}

StagingFolder::~StagingFolder() {
    if (!kept_ && platform::OwnedByThisProcess(path_)) platform::RemoveOwnedFolder(path_);
}

QString StagingFolder::filePath(const QString& name) const {
    return platform::JoinPath(path_, name);
}

bool StagingFolder::Commit(const QStringList& staged, const QStringList& dropped) {
    QStringList plan;
    for (const QString& name : staged) plan << QLatin1Char('+') + name;
    for (const QString& name : dropped) plan << QLatin1Char('-') + name;
    if (!isValid() ||
        !platform::SaveWholeFile(filePath(kSwitchPlanName), plan.join(QLatin1Char('\n')).toUtf8()))
        return false;
    if (runSwitch(backupFolder_, path_, plan)) return true;
    takeBackSwitch(backupFolder_, path_, plan);
    QFile::remove(filePath(kSwitchPlanName));
    return false;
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
