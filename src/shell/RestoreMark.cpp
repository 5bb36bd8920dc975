#include "shell/RestoreMark.h"

#include <QDir>

#include "platform/BackupStaging.h"
#include "platform/MessageService.h"
#include "platform/WorkJournal.h"

namespace {
const QString kRestoreWork = QStringLiteral("restore");
const QString kBackupFileValue = QStringLiteral("backup");
}  // namespace

bool MarkRestoreUnfinished(const QString& userDir, const QString& backupFile,
                           platform::WorkJournal* entry) {
    return entry->Begin(userDir, kRestoreWork, {}, {{kBackupFileValue, backupFile}});
}

QMap<QString, platform::JournalFinisher> BackupWorkFinishers() {
    QMap<QString, platform::JournalFinisher> finishers = platform::BackupFinishers();
    finishers.insert(kRestoreWork, [](const platform::JournalEntry& entry) {
        platform::MessageBox(
            QStringLiteral(" 上次从备份导入数据没有完成 ， 录音文件没有全部恢复 ！ \n"
                           "请再次从此备份导入数据 ： %1")
                .arg(QDir::toNativeSeparators(entry.values.value(kBackupFileValue))),
            QStringLiteral(" 提示 "), platform::MB_OK | platform::MB_ICONWARNING);
        return true;
    });
    return finishers;
}
