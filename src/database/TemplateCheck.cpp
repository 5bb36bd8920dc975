#include "database/TemplateCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "database/DatabaseCheck.h"
#include "database/Dbmanage.h"
#include "database/ProgramSchema.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"

namespace {

// The program's schema as a database of its own in a scratch folder, for the
// one comparison: a copy of the template (the access library opens no empty
// file) whose tables and views give way to the schema's. Empty when it
// cannot be made.
QString schemaModel(const QTemporaryDir& scratch, const QString& templateDb) {
    const QString path = scratch.filePath(QStringLiteral("schema.db"));
    if (!scratch.isValid() || !platform::CopyWholeFile(templateDb, path)) return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TDBManage model(path);
    // A scratch file: nothing of it needs to reach the disk.
    if (!model.IsOpen() ||
        model.Exec(QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF")) < 0)
        return {};
    // Views first: a table goes with its indexes and triggers.
    const DbResult entries = model.Query(QStringLiteral(
        "SELECT type, name FROM sqlite_master WHERE type IN ('view', 'table') AND name NOT LIKE "
        "'sqlite\\_%' ESCAPE '\\' ORDER BY type DESC"));
    for (int row = 1; row <= entries.rows(); ++row)
        if (model.Exec(QStringLiteral("DROP %1 %2")
                           .arg(entries.text(row, 0), TDBManage::SqlText(entries.text(row, 1)))) <
            0)
            return {};
    if (model.Exec(QString::fromUtf8(kProgramSchemaSql)) < 0) return {};
    return path;
}

// Whether the file's header says WAL: every database made from it would be
// written through a WAL and its shared memory instead of a rollback journal.
bool keptInWal(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && (header[18] == 2 || header[19] == 2);
}

}  // namespace

QString TemplateDefect(const QString& path) {
    const QFileInfo file(path);
    if (!platform::NameTaken(path)) return QStringLiteral("不存在");
    if (!file.isFile()) return QStringLiteral("不是普通文件");
    if (file.size() == 0) return QStringLiteral("是空文件");
    // Opening a database moves the current directory; it is put back.
    const QString current = QDir::currentPath();
    QString defect;
    if (CheckDatabaseFile(path) == DatabaseFileState::Damaged) {
        defect = QStringLiteral("已损坏");
    } else {
        const QTemporaryDir scratch;
        const QString model = schemaModel(scratch, path);
        QStringList differences =
            model.isEmpty() ? QStringList() : DifferencesFromModel(path, model);
        if (keptInWal(path)) differences << QStringLiteral("日志模式为WAL，应为回滚日志");
        if (!differences.isEmpty())
            defect = QStringLiteral("与翎助的数据库结构不符：\n") + differences.join('\n');
    }
    QDir::setCurrent(current);
    return defect;
}

MadeFromTemplate MakeDatabaseFromTemplate(const QString& templatePath, const QString& target) {
    MadeFromTemplate made;
    made.templateDefect = TemplateDefect(templatePath);
    if (!made.templateDefect.isEmpty()) return made;
    if (platform::NameTaken(target))
        made.writeError = QStringLiteral("“%1”已存在").arg(QDir::toNativeSeparators(target));
    else if (!SetOrphanReplayFilesAside(target))
        made.writeError =
            QStringLiteral("“%1”旁遗留的日志文件不能移开").arg(QDir::toNativeSeparators(target));
    else if (!platform::CopyWholeFile(templatePath, target, &made.writeError, &made.noRoom) &&
             made.writeError.isEmpty())
        made.writeError = QStringLiteral("复制失败");
    return made;
}
