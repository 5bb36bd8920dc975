// Taking tables of another database file in place of the own ones, or in
// addition to them, and writing a copy of the own database.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "database/Dbmanage.h"
#include "platform/SafeSave.h"

int TDBApp::CopyTablesFrom(const QString& path, const QStringList& tables, bool emptyFirst) {
    return MergeInTransaction(path, [&](int other) -> std::optional<int> {
        for (const QString& table : tables) {
            if (emptyFirst && Exec(hDB, "DELETE FROM " + table) < 0) return std::nullopt;
            // -1 is an empty table, which leaves the own one as it was.
            const int copied = CopyRows(other, hDB, table);
            if (copied == kCopyFailed || copied == 0) return std::nullopt;
        }
        return -1;
    });
}

int TDBApp::ReplaceTablesFrom(const QString& path, const QStringList& tables) {
    return CopyTablesFrom(path, tables, true);
}

int TDBApp::AppendTablesFrom(const QString& path, const QStringList& tables) {
    return CopyTablesFrom(path, tables, false);
}

bool TDBManage::SnapshotTo(const QString& path) {
    if (!SqlExec || hDB == 0 || path.isEmpty()) return false;
    const QFileInfo file(QFileInfo(path).absoluteFilePath());
    const QString name = file.fileName();
    // The engine takes the name as the bytes of the statement; a plain ASCII
    // name relative to the target folder means the same file everywhere.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    if (file.exists() || !QDir::setCurrent(file.absolutePath())) return false;
    const bool written = SqlExec(hDB, ("VACUUM INTO " + SqlText(name).toLatin1()).constData()) >= 0;
    if (written && platform::SyncFile(file.absoluteFilePath())) return true;
    QFile::remove(file.absoluteFilePath());
    return false;
}
