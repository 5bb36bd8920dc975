#include "shell/RestoreMark.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/BackupStaging.h"
#include "platform/Deleter.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "platform/WorkJournal.h"

namespace {
const QString kRestoreWork = QStringLiteral("restore");
const QString kBackupFileValue = QStringLiteral("backup");

// A file the restore writes: a program temporary below the recording folder,
// reached through real folders only (no link leads a move out of it).
bool isRestoreTemporary(const QString& userDir, const QString& relative) {
    const QStringList names = relative.split(QLatin1Char('/'));
    if (names.size() < 2 || names.front() != QLatin1String(platform::kRecordFolderName) ||
        !platform::IsLeftoverTemporary(names.back()))
        return false;
    QString path = userDir;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        path = platform::JoinPath(path, names[i]);
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode))
            return false;
    }
    return true;
}

void tell(const QString& text) {
    platform::MessageBox(text, QStringLiteral(" 提示 "),
                         platform::MB_OK | platform::MB_ICONWARNING);
}

bool finishRestore(const platform::JournalEntry& entry) {
    const QString backup = QDir::toNativeSeparators(entry.values.value(kBackupFileValue));
    const QString again = QStringLiteral("请再次从此备份导入数据 ： %1").arg(backup);
    if (!platform::OwnsEveryPath(entry, [&entry](const QString& path) {
            return isRestoreTemporary(entry.folder, path);
        }))
        return false;
    const QString step = entry.values.value(kRestoreStepValue);
    const bool rowsMayBeIn = step == kRestoreStepRows || step == kRestoreStepFiles;
    bool whole = true;
    for (const QString& path : entry.paths) {
        const QString temporary = entry.pathOf(path);
        const QFileInfo written(temporary);
        const QString target =
            platform::JoinPath(written.path(), platform::TargetNameOfTemporary(written.fileName()));
        if (!rowsMayBeIn) {
            if (!platform::RemoveInside(entry.folder, path)) return false;
            continue;
        }
        // A file already in its place stays, and the copy of it goes; one
        // that cannot move in for another cause waits for a later login.
        if (platform::NameTaken(temporary) && !platform::MoveInNew(temporary, target) &&
            (!platform::NameTaken(target) || !platform::RemoveInside(entry.folder, path)))
            return false;
        whole = whole && QFileInfo(target).isFile();
    }
    if (!rowsMayBeIn)
        tell(QStringLiteral(" 上次从备份导入数据没有完成 ， 没有导入任何数据 ！ \n") + again);
    else if (!whole)
        tell(QStringLiteral(" 上次从备份导入数据没有完成 ， 录音文件没有全部恢复 ！ \n") + again);
    else if (step == kRestoreStepRows)
        // Every recording is in; whether its rows went in, the program did not live to note.
        tell(QStringLiteral(" 上次从备份导入数据没有完成 ！ \n") + again);
    return true;
}
}  // namespace

bool MarkRestoreUnfinished(const QString& userDir, const QString& backupFile,
                           platform::WorkJournal* entry) {
    return entry->Begin(userDir, kRestoreWork, {}, {{kBackupFileValue, backupFile}});
}

void FinishLeftRestores(const QString& userDir) {
    platform::FinishUnfinishedWork(userDir, {{kRestoreWork, finishRestore}});
}

QMap<QString, platform::JournalFinisher> BackupWorkFinishers() {
    return platform::BackupFinishers();
}
