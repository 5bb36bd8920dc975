#include "database/RecordingDeletes.h"

#include <QFile>
#include <QSet>
#include <optional>

#include "core/RecordingPaths.h"
#include "database/Dbmanage.h"
#include "platform/AnsiText.h"
#include "platform/Deleter.h"
#include "platform/ProgramFolder.h"

namespace {

const QString kDatabaseKey = QStringLiteral("database");
const QString kIdentityKey = QStringLiteral("database identity");
const char* const kPartialSuffix = ".part";

// The file of every recording a row of db names, relative to the user
// folder; nothing when a query failed, so that nothing is taken for unnamed.
std::optional<QSet<QString>> namedFiles(const QString& userDir, const QString& recordDir,
                                        TDBApp& db) {
    QSet<QString> named;
    for (const char* sql :
         {"SELECT VRec_RecFile FROM VoiceRecord", "SELECT LW_RecFile FROM LeaveWord"}) {
        const bool read = db.EachRow(QString::fromLatin1(sql), [&](TDBManage::RowCells cells) {
            const QString local = LocalRecordingPath(
                recordDir, cells[0] ? platform::fromAnsi(cells[0]).trimmed() : QString());
            const QString relative = platform::RelativeInside(userDir, local);
            if (!relative.isEmpty()) named.insert(relative);
            return true;
        });
        if (!read) return std::nullopt;
    }
    return named;
}

// Removes the file at relative below the user folder. The record folder is
// the root of everything below it: it may be a link the user made (recordings
// moved to another disk), while no link below it is followed. A recording's
// converted copy goes with it (withCopy).
bool removeUserFile(const QString& userDir, const QString& relative, bool withCopy) {
    const QString recordPrefix = QLatin1String(platform::kRecordFolderName) + QLatin1Char('/');
    if (!relative.startsWith(recordPrefix)) return platform::RemoveInside(userDir, relative);
    const QString recordDir =
        platform::JoinPath(userDir, QLatin1String(platform::kRecordFolderName));
    const QString below = relative.mid(recordPrefix.size());
    const bool removed = platform::RemoveInside(recordDir, below);
    if (withCopy)
        platform::RemoveInside(recordDir, QLatin1String(kConvertedFolderName) + QLatin1Char('/') +
                                              ConvertedRecordingName(below));
    return removed;
}

// The entry was written for this very database file, not one put in its place.
bool sameDatabase(const platform::JournalEntry& entry, const QString& userDir,
                  const QString& databaseFile) {
    const QMap<QString, QString> now = DatabaseValues(userDir, databaseFile);
    return !now.value(kIdentityKey).isEmpty() &&
           entry.values.value(kDatabaseKey) == now.value(kDatabaseKey) &&
           entry.values.value(kIdentityKey) == now.value(kIdentityKey);
}

}  // namespace

QMap<QString, QString> DatabaseValues(const QString& userDir, const QString& databaseFile) {
    return {{kDatabaseKey, platform::RelativeInside(userDir, databaseFile)},
            {kIdentityKey, platform::FileIdentity(databaseFile)}};
}

bool DeleteRowsAndFiles(const QString& userDir, const QString& databaseFile,
                        const QStringList& files, const std::function<bool()>& removeRows,
                        platform::WriteFault* fault) {
    platform::WorkJournal journal;
    if (!files.isEmpty() && !journal.Begin(userDir, QLatin1String(kDeleteWork), files,
                                           DatabaseValues(userDir, databaseFile))) {
        if (fault) *fault = journal.Fault();
        return false;
    }
    if (!removeRows()) {
        journal.End();
        return false;
    }
    bool allGone = true;
    for (const QString& file : files)
        allGone = removeUserFile(userDir, platform::RelativeInside(userDir, file), true) && allGone;
    // A file that would not go is deleted at the next login.
    if (allGone) journal.End();
    return true;
}

QMap<QString, platform::JournalFinisher> RecordingFinishers(const QString& userDir,
                                                            const QString& recordDir,
                                                            const QString& databaseFile,
                                                            TDBApp& db) {
    const auto finish = [=, &db](const platform::JournalEntry& entry, bool fetch) {
        // What a fetch was writing is never whole.
        if (fetch)
            for (const QString& path : entry.paths)
                removeUserFile(userDir, path + QLatin1String(kPartialSuffix), false);
        // Rows of another database say nothing about these files: they stay.
        if (!db.IsOpen() || !sameDatabase(entry, userDir, databaseFile)) return true;
        const std::optional<QSet<QString>> named = namedFiles(userDir, recordDir, db);
        if (!named) return false;
        for (const QString& path : entry.paths)
            if (!named->contains(path)) removeUserFile(userDir, path, !fetch);
        return true;
    };
    return {{QLatin1String(kDeleteWork),
             [finish](const platform::JournalEntry& e) { return finish(e, false); }},
            {QLatin1String(kFetchWork),
             [finish](const platform::JournalEntry& e) { return finish(e, true); }}};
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
