#include "shell/RestoreMark.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "database/Dbmanage.h"
#include "platform/BackupStaging.h"
#include "platform/Deleter.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "platform/WorkJournal.h"

namespace {
const QString kRestoreWork = QStringLiteral("restore");
const QString kBackupFileValue = QStringLiteral("backup");

// A file the restore writes: a program temporary plainly below the record
// folder, which may itself be a link the user made.
bool isRestoreTemporary(const QString& userDir, const QString& relative) {
    const platform::RootedPath at = platform::RootOfUserPath(userDir, relative);
    return at.below != relative && platform::IsLeftoverTemporary(QFileInfo(relative).fileName()) &&
           platform::PlainBelow(at.root, at.below);
}

// The mark of the restore whose entry is that file: never 0, the mark of a
// database no restore marked.
int rowsMark(const QString& entryFile) {
    const QByteArray hash = QCryptographicHash::hash(QFileInfo(entryFile).fileName().toUtf8(),
                                                     QCryptographicHash::Sha256);
    const int mark = int(quint32(quint8(hash[0])) << 24 | quint32(quint8(hash[1])) << 16 |
                         quint32(quint8(hash[2])) << 8 | quint32(quint8(hash[3])));
    return mark == 0 ? 1 : mark;
}

enum class Rows { NotIn, In, Unknown };

// Whether the restore's rows went in: by the step its entry reached, and
// where it was killed as they went in, by the mark their transaction left.
Rows rowsOf(const platform::JournalEntry& entry, TDBApp* db) {
    const QString step = entry.values.value(kRestoreStepValue);
    if (step == kRestoreStepFiles) return Rows::In;
    if (step != kRestoreStepRows) return Rows::NotIn;
    if (!db || !db->IsOpen()) return Rows::Unknown;
    const DbResult mark = db->Query(QStringLiteral("PRAGMA user_version"));
    if (mark.rows() != 1) return Rows::Unknown;
    return mark.text(1, 0).toInt() == rowsMark(entry.file) ? Rows::In : Rows::NotIn;
}

void tell(const QString& text) {
    platform::MessageBox(text, QStringLiteral(" 提示 "),
                         platform::MB_OK | platform::MB_ICONWARNING);
}

bool finishRestore(const platform::JournalEntry& entry, TDBApp* db) {
    const QString backup = QDir::toNativeSeparators(entry.values.value(kBackupFileValue));
    const QString again = QStringLiteral("请再次从此备份导入数据 ： %1").arg(backup);
    if (!platform::OwnsEveryPath(entry, [&entry](const QString& path) {
            return isRestoreTemporary(entry.folder, path);
        }))
        return false;
    const Rows rows = rowsOf(entry, db);
    bool whole = true;
    for (const QString& path : entry.paths) {
        if (rows == Rows::NotIn) {
            if (!platform::RemoveUserPath(entry.folder, path)) return false;
            continue;
        }
        const QString temporary = entry.pathOf(path);
        const QFileInfo written(temporary);
        const QString target =
            platform::JoinPath(written.path(), platform::TargetNameOfTemporary(written.fileName()));
        // A file already in its place stays, and the copy of it goes; one
        // that cannot move in for another cause waits for a later login.
        if (platform::NameTaken(temporary) && !platform::MoveInNew(temporary, target) &&
            (!platform::NameTaken(target) || !platform::RemoveUserPath(entry.folder, path)))
            return false;
        whole = whole && QFileInfo(target).isFile();
    }
    if (rows == Rows::NotIn)
        tell(QStringLiteral(" 上次从备份导入数据没有完成 ， 没有导入任何数据 ！ \n") + again);
    else if (!whole)
        tell(QStringLiteral(" 上次从备份导入数据没有完成 ， 录音文件没有全部恢复 ！ \n") + again);
    else if (rows == Rows::Unknown)
        // Every recording is in; whether its rows are, no database was open to say.
        tell(QStringLiteral(" 上次从备份导入数据没有完成 ！ \n") + again);
    return true;
}
}  // namespace

bool MarkRestoreUnfinished(const QString& userDir, const QString& backupFile,
                           platform::WorkJournal* entry) {
    return entry->Begin(userDir, kRestoreWork, {}, {{kBackupFileValue, backupFile}});
}

bool MarkRestoreRowsIn(TDBApp& db, const QString& entryFile) {
    return db.Exec(QStringLiteral("PRAGMA user_version = %1").arg(rowsMark(entryFile))) >= 0;
}

QMap<QString, platform::JournalFinisher> RestoreFinishers(TDBApp* db) {
    return {{kRestoreWork,
             [db](const platform::JournalEntry& entry) { return finishRestore(entry, db); }}};
}

QMap<QString, platform::JournalFinisher> BackupWorkFinishers() {
    return platform::BackupFinishers();
}
