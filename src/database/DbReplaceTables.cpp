// Taking tables of another database file in place of the own ones, or in
// addition to them, and writing a copy of the own database.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "database/Dbmanage.h"
#include "database/WorkSteps.h"
#include "platform/AnsiText.h"

namespace {
// The schema name the attached file goes by.
constexpr char kAttachedSchema[] = "restore_source";
}  // namespace

TDBApp::AttachedSource::AttachedSource(TDBApp& db, const QString& path) : db_(db) {
    if (!db_.AttachFile || db_.hDB == 0 || !db_.attachedPath_.isEmpty()) return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (db_.AttachFile(db_.hDB, platform::toAnsi(absolute).constData(), kAttachedSchema) == 0)
        db_.attachedPath_ = absolute;
}

TDBApp::AttachedSource::~AttachedSource() {
    if (db_.attachedPath_.isEmpty()) return;
    db_.Exec(db_.hDB, QStringLiteral("DETACH DATABASE ") + QLatin1String(kAttachedSchema));
    db_.attachedPath_.clear();
}

// One INSERT ... SELECT per table, each from a real table of the attached
// file with the columns it holds; false, with nothing kept, when the file is
// not attached or a statement failed (a row whose id is taken, for one).
bool TDBApp::copyAttachedTables(const QString& path, const QStringList& tables, bool emptyFirst) {
    if (attachedPath_.isEmpty() || attachedPath_ != QFileInfo(path).absoluteFilePath())
        return false;
    const QString schema = QLatin1String(kAttachedSchema);
    ScopedTransaction all(*this);
    if (!all.IsOpen()) return false;
    for (const QString& table : tables) {
        if (abort_) return false;
        const DbResult found =
            Query(hDB, "SELECT name FROM pragma_table_info(" + SqlText(table) + ", " +
                           SqlText(schema) + ") WHERE (SELECT type FROM " + schema +
                           ".sqlite_master WHERE name = " + SqlText(table) +
                           " COLLATE NOCASE) = 'table' ORDER BY cid");
        QStringList quoted;
        for (int row = 1; row <= found.rows(); ++row)
            quoted << u'"' + found.text(row, 0).replace(u'"', QStringLiteral("\"\"")) + u'"';
        if (quoted.isEmpty()) return false;
        const QString columns = quoted.join(", ");
        if (emptyFirst && Exec(hDB, "DELETE FROM main." + table) < 0) return false;
        if (!copyAttachedRanges(schema + "." + table, "main." + table, columns)) return false;
    }
    return all.Commit();
}

// The rows go over in rowid order, a range of rows per statement, and the
// window turns between ranges: one statement over a large table would hold
// it still for longer than a user waits for a repaint.
bool TDBApp::copyAttachedRanges(const QString& source, const QString& target,
                                const QString& columns) {
    const QString insert =
        "INSERT INTO " + target + " (" + columns + ") SELECT " + columns + " FROM " + source;
    QString after;  // the rows past the ranges copied; empty before the first
    for (;;) {
        if (abort_) return false;
        // The last rowid of the next range; none when fewer rows are left.
        const DbResult bound =
            Query(hDB, "SELECT rowid FROM " + source + after + " ORDER BY rowid LIMIT 1 OFFSET " +
                           QString::number(kAttachedRangeRows - 1));
        if (!bound.hasRows()) return Exec(hDB, insert + after + " ORDER BY rowid") >= 0;
        const QString upTo = QString::number(bound.text(1, 0).toLongLong());
        const QString range = (after.isEmpty() ? " WHERE" : after + " AND") + " rowid <= " + upTo;
        if (Exec(hDB, insert + range + " ORDER BY rowid") < 0) return false;
        after = " WHERE rowid > " + upTo;
        DatabaseStep();
    }
}

int TDBApp::CopyTablesFrom(const QString& path, const QStringList& tables, bool emptyFirst) {
    if (copyAttachedTables(path, tables, emptyFirst)) return -1;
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
    if (SqlExec(hDB, ("VACUUM INTO " + SqlText(name).toLatin1()).constData()) >= 0) return true;
    QFile::remove(file.absoluteFilePath());
    return false;
}
