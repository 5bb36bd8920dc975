#include "database/RecordingDeletes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <optional>

#include "core/RecordingPaths.h"
#include "database/Dbmanage.h"
#include "database/ListFile.h"
#include "platform/AnsiText.h"
#include "platform/ProgramFolder.h"

namespace {

const char* const kListName = "recordings.delete";

// The local file of every recording a row of db names; nothing when a query
// failed, so that nothing is taken for unnamed.
std::optional<QSet<QString>> namedFiles(const QString& recordDir, TDBApp& db) {
    QSet<QString> named;
    for (const char* sql :
         {"SELECT VRec_RecFile FROM VoiceRecord", "SELECT LW_RecFile FROM LeaveWord"}) {
        const bool read = db.EachRow(QString::fromLatin1(sql), [&](TDBManage::RowCells cells) {
            const QString local = LocalRecordingPath(
                recordDir, cells[0] ? platform::fromAnsi(cells[0]).trimmed() : QString());
            if (!local.isEmpty()) named.insert(QDir::cleanPath(local));
            return true;
        });
        if (!read) return std::nullopt;
    }
    return named;
}

bool inside(const QString& folder, const QString& file) {
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    return QDir::cleanPath(file).startsWith(base);
}

// The lines of a list file; none when it cannot be read.
QStringList readLines(const QString& path) {
    try {
        return LoadListFile(path);
    } catch (const ListFileError&) {
        return {};
    }
}

}  // namespace

QString WrittenDownDeletesPath(const QString& userDir) {
    return platform::JoinPath(userDir, QString::fromLatin1(kListName));
}

bool DeleteRowsAndFiles(const QString& userDir, const QStringList& files,
                        const std::function<bool()>& removeRows, platform::WriteFault* fault) {
    const QString list = WrittenDownDeletesPath(userDir);
    if (!files.isEmpty()) {
        try {
            SaveListFile(list, files);
        } catch (const ListFileError& e) {
            if (fault) *fault = e.fault;
            return false;
        }
    }
    const bool removed = removeRows();
    if (removed)
        for (const QString& file : files) QFile::remove(file);
    if (!files.isEmpty()) QFile::remove(list);
    return removed;
}

// Removes each listed file that no row names and lies inside the recording
// folder; answers the files removed.
static int removeUnnamed(const QStringList& files, const QString& recordDir,
                         const QSet<QString>& named) {
    int removed = 0;
    for (const QString& file : files)
        if (inside(recordDir, file) && !named.contains(QDir::cleanPath(file)))
            removed += QFile::remove(file);
    return removed;
}

int FinishRecordingDeletes(const QString& userDir, const QString& recordDir,
                           const QString& fetchList, TDBApp& db) {
    QFile::remove(platform::JoinPath(userDir, QString::fromLatin1(platform::kReceivedDbName)) +
                  QStringLiteral(".part"));
    const QString list = WrittenDownDeletesPath(userDir);
    const bool deletes = QFileInfo::exists(list);
    if ((!deletes && !QFileInfo::exists(fetchList)) || !db.IsOpen() || recordDir.isEmpty())
        return 0;
    const std::optional<QSet<QString>> named = namedFiles(recordDir, db);
    if (!named) return 0;
    int removed = 0;
    if (deletes) {
        removed += removeUnnamed(readLines(list), recordDir, *named);
        QFile::remove(list);
    }
    QStringList fetched;
    for (const QString& remote : readLines(fetchList)) {
        const QString local = LocalRecordingPath(recordDir, remote);
        if (local.isEmpty()) continue;
        QFile::remove(local + QStringLiteral(".part"));
        fetched.append(local);
    }
    return removed + removeUnnamed(fetched, recordDir, *named);
}

bool RemoveSpentJournal(const QString& databaseFile) {
    QFile journal(databaseFile + QStringLiteral("-journal"));
    if (!journal.open(QIODevice::ReadOnly)) return false;
    // The journal header's first 28 bytes: zeroed when nothing is to be rolled back.
    const QByteArray header = journal.read(28);
    journal.close();
    if (header.count('\0') != header.size()) return false;
    return journal.remove();
}
