#include "database/DatabaseCheck.h"

#include <stdlib.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include "database/Dbmanage.h"
#include "platform/Deleter.h"
#include "platform/DiskSpace.h"
#include "platform/HeldLock.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "platform/WorkJournal.h"

namespace {

const char* const kReplayedBeside[] = {"-journal", "-wal"};

// The rollback journal or WAL that the next open of the file would replay:
// an empty one replays nothing.
QString replayFileBeside(const QString& path) {
    for (const char* suffix : kReplayedBeside) {
        const QFileInfo replay(path + QLatin1String(suffix));
        if (replay.isFile() && replay.size() > 0) return replay.filePath();
    }
    return {};
}

// What the rollback journal or WAL beside a file adds to its name
// ("-journal" or "-wal"); empty for none.
QString suffixOf(const QString& replay) {
    return replay.isEmpty() ? QString() : replay.mid(replay.lastIndexOf(QLatin1Char('-')));
}

// A folder of the check's own in the temporary folder, locked while it
// lives: a folder of this name whose lock can be taken was left by a check
// that was killed, and the next check removes it with the copy it holds.
class ScratchFolder {
public:
    ScratchFolder() {
        const QString temp = QDir::tempPath();
        removeLeftovers(temp);
        QByteArray name = QFile::encodeName(platform::JoinPath(temp, kPrefix + "XXXXXX"));
        if (!::mkdtemp(name.data())) return;
        path_ = QFile::decodeName(name);
        lock_ = platform::HeldLock::OnFolder(path_, false);
        if (!lock_.held()) remove();
    }
    ~ScratchFolder() { remove(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool made() const { return !path_.isEmpty(); }
    QString filePath(const QString& name) const { return platform::JoinPath(path_, name); }

private:
    static inline const QString kPrefix = platform::HiddenName(QStringLiteral("check-"));

    static void removeLeftovers(const QString& temp) {
        const QStringList names =
            QDir(temp).entryList({kPrefix + QLatin1Char('*')},
                                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
        for (const QString& name : names) {
            // Held while it goes: no check takes it up meanwhile.
            const auto lock = platform::HeldLock::OnFolder(platform::JoinPath(temp, name), false);
            if (lock.held()) platform::RemoveInside(temp, name);
        }
    }

    void remove() {
        if (!path_.isEmpty()) platform::RemoveTree(path_);
        lock_ = {};
        path_.clear();
    }

    QString path_;
    platform::HeldLock lock_;
};

QStringList namesOf(const DbResult& found) {
    QStringList names;
    for (int row = 1; row <= found.rows(); ++row) names << found.text(row, 0);
    return names;
}

QStringList tablesOf(TDBManage& db) {
    return namesOf(db.Query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY name")));
}

QStringList columnsOf(TDBManage& db, const QString& table) {
    return namesOf(db.Query(QStringLiteral("SELECT name FROM pragma_table_info(%1) ORDER BY cid")
                                .arg(TDBManage::SqlText(table))));
}

// How far a file is held to its model: a user's database by its tables and
// columns (an older one is brought up to date when opened); the template
// whole, since every database made from it carries all it holds.
enum class Likeness { TablesAndColumns, Whole };

// Each column of a table, in its order, with its definition as it reads:
// type, constraints, key.
QList<QPair<QString, QString>> columnDefinitions(TDBManage& db, const QString& table) {
    const DbResult found =
        db.Query(QStringLiteral("SELECT name, upper(type), \"notnull\", dflt_value, pk FROM "
                                "pragma_table_info(%1) ORDER BY cid")
                     .arg(TDBManage::SqlText(table)));
    QList<QPair<QString, QString>> columns;
    for (int row = 1; row <= found.rows(); ++row) {
        QStringList parts{found.text(row, 1)};
        if (found.text(row, 2) != QLatin1String("0")) parts << QStringLiteral("NOT NULL");
        if (!found.isNullValue(row, 3)) parts << QStringLiteral("DEFAULT ") + found.text(row, 3);
        if (found.text(row, 4) != QLatin1String("0")) parts << QStringLiteral("PRIMARY KEY");
        columns.append({found.text(row, 0), parts.join(u' ').trimmed()});
    }
    return columns;
}

// Everything of the schema but its tables' columns (indexes, triggers,
// views and each table's own statement), by kind and name, each with its
// name and its statement in one spacing and case.
using SchemaEntries = QMap<QPair<QString, QString>, QPair<QString, QString>>;
SchemaEntries schemaEntries(TDBManage& db) {
    const DbResult found = db.Query(QStringLiteral(
        "SELECT type, lower(name), name, ifnull(sql, '') FROM sqlite_master WHERE name NOT LIKE "
        "'sqlite\\_%' ESCAPE '\\'"));
    SchemaEntries entries;
    for (int row = 1; row <= found.rows(); ++row)
        entries.insert({found.text(row, 0), found.text(row, 1)},
                       {found.text(row, 2), found.text(row, 3).simplified().toLower()});
    return entries;
}

QString kindWord(const QString& type) {
    if (type == QLatin1String("index")) return QStringLiteral("索引");
    if (type == QLatin1String("trigger")) return QStringLiteral("触发器");
    if (type == QLatin1String("view")) return QStringLiteral("视图");
    return QStringLiteral("表");
}

// The definitions of a table's columns held in both, and the order of its
// columns: how the file's differ from the model's.
QStringList definitionDifferences(TDBManage& db, TDBManage& model, const QString& table) {
    QStringList found, wantedOrder, heldOrder;
    const auto held = columnDefinitions(db, table);
    for (const auto& [name, definition] : held) heldOrder << name.toLower();
    for (const auto& [name, definition] : columnDefinitions(model, table)) {
        wantedOrder << name.toLower();
        const qsizetype there = heldOrder.indexOf(name.toLower());
        if (there >= 0 && held[there].second != definition)
            found << QStringLiteral("表%1的列%2定义为“%3”，应为“%4”")
                         .arg(table, name, held[there].second, definition);
    }
    if (wantedOrder != heldOrder && QSet<QString>(wantedOrder.cbegin(), wantedOrder.cend()) ==
                                        QSet<QString>(heldOrder.cbegin(), heldOrder.cend()))
        found << QStringLiteral("表%1的列顺序不同").arg(table);
    return found;
}

// What the file holds beyond its tables' columns that the model does not,
// and what it lacks or holds otherwise; a table's statement is named only
// where its columns said nothing (a check or a collation of its own).
QStringList entryDifferences(TDBManage& db, TDBManage& model, const QStringList& told) {
    const auto wanted = schemaEntries(model), held = schemaEntries(db);
    QStringList found;
    for (auto entry = held.cbegin(); entry != held.cend(); ++entry) {
        const QString& name = entry->first;
        const QString kind = kindWord(entry.key().first);
        const auto inModel = wanted.constFind(entry.key());
        if (inModel == wanted.cend())
            found << QStringLiteral("多出%1：%2").arg(kind, name);
        else if (inModel->second != entry->second && !told.contains(name, Qt::CaseInsensitive))
            found << QStringLiteral("%1%2的定义不同").arg(kind, name);
    }
    for (auto entry = wanted.cbegin(); entry != wanted.cend(); ++entry)
        if (entry.key().first != QLatin1String("table") && !held.contains(entry.key()))
            found << QStringLiteral("缺少%1：%2").arg(kindWord(entry.key().first), entry->first);
    return found;
}

QStringList differencesOf(
    TDBManage& db,
    const QString& modelPath = platform::ProgramFolder::filePath(platform::kTemplateDbName),
    Likeness likeness = Likeness::TablesAndColumns) {
    TDBManage model(modelPath, TDBManage::OpenAs::ReadAsItIs);
    if (!model.IsOpen() || !db.IsOpen()) return {};
    const QStringList theirs = tablesOf(db);
    QStringList found, told;
    for (const QString& table : tablesOf(model)) {
        if (!theirs.contains(table, Qt::CaseInsensitive)) {
            found << QStringLiteral("缺少表：%1").arg(table);
            continue;
        }
        const QStringList wanted = columnsOf(model, table), held = columnsOf(db, table);
        const qsizetype before = found.size();
        for (const QString& column : wanted)
            if (!held.contains(column, Qt::CaseInsensitive))
                found << QStringLiteral("表%1缺少列：%2").arg(table, column);
        for (const QString& column : held)
            if (!wanted.contains(column, Qt::CaseInsensitive))
                found << QStringLiteral("表%1多出列：%2").arg(table, column);
        if (likeness == Likeness::Whole) found << definitionDifferences(db, model, table);
        if (found.size() > before) told << table;
    }
    if (likeness == Likeness::Whole) found << entryDifferences(db, model, told);
    return found;
}

DatabaseFileState judge(TDBManage& db, DatabaseFindings* findings) {
    if (!db.IsOpen() || !db.PassesQuickCheck()) return DatabaseFileState::Damaged;
    const QStringList differences = differencesOf(db);
    if (findings) findings->differences = differences;
    return differences.isEmpty() ? DatabaseFileState::Sound : DatabaseFileState::Unlike;
}

// The file and its rollback journal or WAL copied byte for byte into a
// folder of their own, where the engine replays them into the copy; the
// file itself stays as it is. Where the copy cannot be made whole, nothing
// is judged and nothing is opened.
DatabaseFileState judgeCopy(const QString& path, const QString& replay,
                            DatabaseFindings* findings) {
    const QString temp = QDir::tempPath();
    const qint64 needed =
        QFileInfo(path).size() + (replay.isEmpty() ? 0 : QFileInfo(replay).size());
    const auto unjudged = [&] {
        if (findings) findings->scratchFolder = temp;
        return DatabaseFileState::Unjudged;
    };
    if (platform::RoomFor(temp, needed + platform::kEngineMargin) == platform::Room::Short)
        return unjudged();
    const ScratchFolder scratch;
    const QString copy = scratch.filePath(QStringLiteral("check.db"));
    if (!scratch.made() || !platform::CopyWholeFile(path, copy) ||
        (!replay.isEmpty() && !platform::CopyWholeFile(replay, copy + suffixOf(replay))))
        return unjudged();
    TDBManage db(copy);
    if (!db.LibraryLoaded()) return DatabaseFileState::Sound;
    return judge(db, findings);
}

}  // namespace

DatabaseFileState CheckDatabaseFile(const QString& path, DatabaseFindings* findings) {
    const QString replay = replayFileBeside(path);
    if (findings) *findings = {replay, {}, {}};
    if (!platform::NameTaken(path)) return DatabaseFileState::Missing;
    if (replay.isEmpty()) {
        // Exactly as an ended session left it: not even opened.
        if (platform::LeftAsSessionEnded(path)) return DatabaseFileState::Sound;
        TDBManage db(path, TDBManage::OpenAs::ReadAsItIs);
        if (!db.LibraryLoaded()) return DatabaseFileState::Sound;
        if (db.CanReadAsItIs()) return judge(db, findings);
    }
    return judgeCopy(path, replay, findings);
}

QStringList DifferencesFromTemplate(const QString& path) {
    TDBManage db(path);
    return differencesOf(db);
}

QStringList DifferencesFromModel(const QString& path, const QString& modelPath) {
    TDBManage db(path, TDBManage::OpenAs::ReadAsItIs);
    return differencesOf(db, modelPath, Likeness::Whole);
}

bool NoteDatabaseSound(const QString& path) {
    // A rollback journal left beside it means a write did not end: the next
    // open rolls it back.
    if (!replayFileBeside(path).isEmpty()) return false;
    return platform::NoteSessionEnd(path);
}

void ForgetDatabaseSound(const QString& path) {
    platform::ForgetSessionEnd(path);
}

namespace {

// A name for a file set aside in folder, from name, ".damaged-", the date
// and time, and a number when taken: free for it and for it with suffix.
QString asideName(const QDir& folder, const QString& name, const QString& suffix) {
    const QString stem = name + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const auto taken = [&folder](const QString& candidate) {
        return platform::NameTaken(folder.filePath(candidate));
    };
    for (int n = 1; n < 100; ++n) {
        const QString candidate = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        if (!taken(candidate) && (suffix.isEmpty() || !taken(candidate + suffix))) return candidate;
    }
    return {};
}

}  // namespace

QString SetDamagedFileAside(const QString& path, QString* replayAside, QString* stranded) {
    if (replayAside) replayAside->clear();
    if (stranded) stranded->clear();
    const QFileInfo file(path);
    const QString replay = replayFileBeside(path);
    const QString suffix = suffixOf(replay);
    const QDir folder = file.absoluteDir();
    const QString name = asideName(folder, file.fileName(), suffix);
    if (name.isEmpty()) return {};
    const QString aside = folder.filePath(name);
    // Moved, never copied: a link is moved itself, and what it points at
    // stays where it is.
    if (!platform::MoveInNew(folder.filePath(file.fileName()), aside)) return {};
    if (replay.isEmpty()) return aside;
    if (platform::MoveInNew(replay, aside + suffix)) {
        if (replayAside) *replayAside = aside + suffix;
        return aside;
    }
    if (!platform::MoveInNew(aside, folder.filePath(file.fileName())) && stranded)
        *stranded = aside;
    return {};
}

bool SetOrphanReplayFilesAside(const QString& path, QStringList* aside) {
    if (aside) aside->clear();
    const QFileInfo file(path);
    QDir folder = file.absoluteDir();
    // Empty ones too: nothing of an earlier file is left for a new one.
    for (const char* suffix : kReplayedBeside) {
        const QString replay = file.fileName() + QLatin1String(suffix);
        if (!platform::NameTaken(folder.filePath(replay))) continue;
        const QString name = asideName(folder, file.fileName(), QLatin1String(suffix));
        if (name.isEmpty() || !folder.rename(replay, name + QLatin1String(suffix))) return false;
        if (aside) *aside << folder.filePath(name + QLatin1String(suffix));
    }
    return true;
}

bool DatabaseFileReadOnly(const QString& path) {
    return QFileInfo(path).isFile() && platform::FileTakesNoWrites(path);
}
