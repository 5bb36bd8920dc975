#include "shell/RestoreMark.h"

#include <QDir>
#include <QFile>

#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"

QString RestoreMarkPath(const QString& userDir) {
    return platform::JoinPath(userDir, QString::fromLatin1(platform::kUnfinishedRestoreName));
}

bool MarkRestoreUnfinished(const QString& userDir, const QString& backupFile) {
    return platform::SaveWholeFile(RestoreMarkPath(userDir), backupFile.toUtf8());
}

void TellUnfinishedRestore(const QString& userDir) {
    QFile mark(RestoreMarkPath(userDir));
    if (!mark.open(QIODevice::ReadOnly)) return;
    // A backup's path; more than that is no mark of ours.
    const QString backupFile = QString::fromUtf8(mark.read(64 * 1024)).trimmed();
    mark.close();
    platform::MessageBox(QStringLiteral(" 上次从备份导入数据没有完成 ， 录音文件没有全部恢复 ！ \n"
                                        "请再次从此备份导入数据 ： %1")
                             .arg(QDir::toNativeSeparators(backupFile)),
                         QStringLiteral(" 提示 "), platform::MB_OK | platform::MB_ICONWARNING);
    QFile::remove(mark.fileName());
}
