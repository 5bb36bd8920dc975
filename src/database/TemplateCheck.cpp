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
// one comparison of tables and columns: a copy of the template (the access
// library opens no empty file) whose tables give way to the schema's. Empty
// when it cannot be made.
QString schemaModel(const QTemporaryDir& scratch, const QString& templateDb) {
    const QString path = scratch.filePath(QStringLiteral("schema.db"));
    if (!scratch.isValid() || !platform::CopyWholeFile(templateDb, path)) return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TDBManage model(path);
    if (!model.IsOpen()) return {};
    const DbResult tables = model.Query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\'"));
    for (int row = 1; row <= tables.rows(); ++row)
        if (model.Exec(QStringLiteral("DROP TABLE ") + TDBManage::SqlText(tables.text(row, 0))) < 0)
            return {};
    if (model.Exec(QString::fromUtf8(kProgramSchemaSql)) < 0) return {};
    return path;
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
        const QStringList differences =
            model.isEmpty() ? QStringList() : DifferencesFromModel(path, model);
        if (!differences.isEmpty())
            defect = QStringLiteral("与翎助的数据库结构不符：\n") + differences.join('\n');
    }
    QDir::setCurrent(current);
    return defect;
}
