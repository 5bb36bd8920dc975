#include "database/DatabaseCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "database/Dbmanage.h"
#include "platform/DiskSpace.h"
#include "platform/ProgramFolder.h"
#include "platform/WorkJournal.h"

namespace {

const char* const kReplayedBeside[] = {"-journal", "-wal"};

// The journal or WAL that the next open of the file would replay: an empty
// one replays nothing.
QString journalBeside(const QString& path) {
    for (const char* suffix : kReplayedBeside) {
        const QFileInfo journal(path + QLatin1String(suffix));
        if (journal.isFile() && journal.size() > 0) return journal.filePath();
    }
    return {};
}

// What the journal or WAL beside a file adds to its name ("-journal" or
// "-wal"); empty for none.
QString suffixOf(const QString& journal) {
    return journal.isEmpty() ? QString() : journal.mid(journal.lastIndexOf(QLatin1Char('-')));
}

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

QStringList differencesOf(
    TDBManage& db,
    const QString& modelPath = platform::ProgramFolder::filePath(platform::kTemplateDbName)) {
    TDBManage model(modelPath, TDBManage::OpenAs::ReadAsItIs);
    if (!model.IsOpen() || !db.IsOpen()) return {};
    const QStringList theirs = tablesOf(db);
    QStringList found;
    for (const QString& table : tablesOf(model)) {
        if (!theirs.contains(table, Qt::CaseInsensitive)) {
            found << QStringLiteral("缺少表：%1").arg(table);
            continue;
        }
        const QStringList wanted = columnsOf(model, table), held = columnsOf(db, table);
        for (const QString& column : wanted)
            if (!held.contains(column, Qt::CaseInsensitive))
                found << QStringLiteral("表%1缺少列：%2").arg(table, column);
        for (const QString& column : held)
            if (!wanted.contains(column, Qt::CaseInsensitive))
                found << QStringLiteral("表%1多出列：%2").arg(table, column);
    }
    return found;
}

DatabaseFileState judge(TDBManage& db, DatabaseFindings* findings) {
    if (!db.IsOpen() || !db.PassesQuickCheck()) return DatabaseFileState::Damaged;
    const QStringList differences = differencesOf(db);
    if (findings) findings->differences = differences;
    return differences.isEmpty() ? DatabaseFileState::Sound : DatabaseFileState::Unlike;
}

// The file and its journal copied byte for byte into a folder of their own,
// where the journal is replayed into the copy; the file itself stays as it
// is. Without room for the copy nothing can be judged.
DatabaseFileState judgeCopy(const QString& path, const QString& journal,
                            DatabaseFindings* findings) {
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("check.db"));
    if (!scratch.isValid() || !QFile::copy(path, copy)) return DatabaseFileState::Sound;
    if (!journal.isEmpty() && !QFile::copy(journal, copy + suffixOf(journal)))
        return DatabaseFileState::Sound;
    TDBManage db(copy);
    if (!db.LibraryLoaded()) return DatabaseFileState::Sound;
    return judge(db, findings);
}

}  // namespace

DatabaseFileState CheckDatabaseFile(const QString& path, DatabaseFindings* findings) {
    if (!platform::NameTaken(path)) return DatabaseFileState::Missing;
    const QString journal = journalBeside(path);
    if (findings) *findings = {journal, {}};
    if (journal.isEmpty()) {
        // Exactly as an ended session left it: not even opened.
        if (platform::LeftAsSessionEnded(path)) return DatabaseFileState::Sound;
        TDBManage db(path, TDBManage::OpenAs::ReadAsItIs);
        if (!db.LibraryLoaded()) return DatabaseFileState::Sound;
        if (db.CanReadAsItIs()) return judge(db, findings);
    }
    return judgeCopy(path, journal, findings);
}

QStringList DifferencesFromTemplate(const QString& path) {
    TDBManage db(path);
    return differencesOf(db);
}

QStringList DifferencesFromModel(const QString& path, const QString& modelPath) {
    TDBManage db(path, TDBManage::OpenAs::ReadAsItIs);
    return differencesOf(db, modelPath);
}

bool NoteDatabaseSound(const QString& path) {
    // A journal left beside it means a write did not end: the next open rolls it back.
    if (!journalBeside(path).isEmpty()) return false;
    return platform::NoteSessionEnd(path);
}

void ForgetDatabaseSound(const QString& path) {
    platform::ForgetSessionEnd(path);
}

QString SetDamagedFileAside(const QString& path, QString* journalAside) {
    if (journalAside) journalAside->clear();
    const QFileInfo file(path);
    const QString journal = journalBeside(path);
    const QString suffix = suffixOf(journal);
    const QString stem = file.fileName() + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QDir folder = file.absoluteDir();
    const auto taken = [&folder](const QString& name) {
        return platform::NameTaken(folder.filePath(name));
    };
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        if (taken(name) || (!journal.isEmpty() && taken(name + suffix))) continue;
        // A link is renamed itself; what it points at stays where it is.
        if (!folder.rename(file.fileName(), name)) return {};
        if (journal.isEmpty()) return folder.filePath(name);
        if (folder.rename(QFileInfo(journal).fileName(), name + suffix)) {
            if (journalAside) *journalAside = folder.filePath(name + suffix);
            return folder.filePath(name);
        }
        folder.rename(name, file.fileName());
        return {};
    }
    return {};
}

bool DatabaseFileReadOnly(const QString& path) {
    return QFileInfo(path).isFile() && platform::FileTakesNoWrites(path);
}
