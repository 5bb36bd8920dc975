#include "database/RecordingDeletes.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <optional>

#include "core/RecordingPaths.h"
#include "database/Dbmanage.h"
#include "database/ReceivedRecords.h"
#include "platform/AnsiText.h"
#include "platform/Deleter.h"
#include "platform/ProgramFolder.h"

namespace {

const QString kDatabaseKey = QStringLiteral("database");
const QString kIdentityKey = QStringLiteral("database identity");

// The file of every recording a row of db names, relative to the user
// folder; nothing when a query failed, so that nothing is taken for unnamed.
std::optional<QSet<QString>> namedFiles(const QString& userDir, const QString& recordDir,
                                        TDBApp& db) {
    const std::optional<QSet<QString>> recordings = RecordingsNamedBy(db);
    if (!recordings) return std::nullopt;
    QSet<QString> named;
    for (const QString& recording : *recordings) {
        const QString relative =
            platform::RelativeInside(userDir, LocalRecordingPath(recordDir, recording));
        if (!relative.isEmpty()) named.insert(relative);
    }
    return named;
}

// Removes the file at relative below the user folder from its root: the
// record folder may be a link the user made (recordings moved to another
// disk), while no link below it is followed. A recording's converted copy
// goes with it (withCopy).
bool removeUserFile(const QString& userDir, const QString& relative, bool withCopy) {
    const platform::RootedPath at = platform::RootOfUserPath(userDir, relative);
    const bool removed = platform::RemoveInside(at.root, at.below);
    if (withCopy && at.below != relative)
        platform::RemoveInside(at.root, QLatin1String(kConvertedFolderName) + QLatin1Char('/') +
                                            ConvertedRecordingName(at.below));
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

const QStringList& receiveFiles() {
    static const QStringList files{QLatin1String(platform::kReceivedDbName),
                                   QLatin1String(kRecordListName), QLatin1String(kExportListName)};
    return files;
}

// A receive's own files, or a recording inside the recording folder: the
// only files a delete or a receive makes or removes.
bool finishable(const QString& relative, bool receive) {
    if (receive && receiveFiles().contains(relative)) return true;
    const QString prefix = QLatin1String(platform::kRecordFolderName) + QLatin1Char('/');
    return relative.startsWith(prefix) && relative.size() > prefix.size() &&
           platform::IsPlainRelative(relative);
}

// The recordings listed in paths that no row of db names go; answers how
// many went, or nothing when the rows could not be read.
std::optional<int> removeUnnamed(const QString& userDir, const QString& recordDir, TDBApp& db,
                                 const QStringList& paths, bool withCopy) {
    const std::optional<QSet<QString>> named = namedFiles(userDir, recordDir, db);
    if (!named) return std::nullopt;
    int removed = 0;
    for (const QString& path : paths)
        if (!receiveFiles().contains(path) && !named->contains(path) &&
            QFileInfo::exists(platform::JoinPath(userDir, path)) &&
            removeUserFile(userDir, path, withCopy))
            ++removed;
    return removed;
}

struct Finish {
    QString userDir, recordDir, databaseFile;
    TDBApp& db;
    FinishNotice tell;

    void say(const QString& text) const {
        if (tell) tell(text);
    }

    enum class Kind { Delete, Receive, Kept };

    bool operator()(const platform::JournalEntry& entry, Kind kind) const {
        const bool receive = kind != Kind::Delete;
        // Never half done: what the entry names outside its kind's files
        // is no one's to delete, nor the rest of an entry that lists it.
        if (!platform::OwnsEveryPath(
                entry, [receive](const QString& path) { return finishable(path, receive); }))
            return false;
        // What a receive was writing is never whole.
        if (receive)
            for (const QString& path : entry.paths)
                removeUserFile(userDir, PartialFileOf(path), false);
        // The files wait for a login that has the database that decides them.
        if (!db.IsOpen()) return false;
        const bool same = sameDatabase(entry, userDir, databaseFile);
        const QString received = entry.pathOf(QLatin1String(platform::kReceivedDbName));
        const bool listsReceived =
            receive && entry.paths.contains(QLatin1String(platform::kReceivedDbName));
        // A whole received database of records goes into the user's database
        // with the recordings that arrived (none when the fetch did not end).
        const bool stored = kind == Kind::Receive && listsReceived && same &&
                            QFileInfo::exists(received) &&
                            entry.values.value(kCardsValue) != QLatin1String("1");
        if (stored && !store(entry, received)) return false;
        for (const QString& file : receiveFiles())
            if (receive && entry.paths.contains(file)) platform::RemoveInside(userDir, file);
        // Rows of another database say nothing about these files: they stay.
        std::optional<int> removed = 0;
        if (same) removed = removeUnnamed(userDir, recordDir, db, entry.paths, !receive);
        if (!removed) return false;
        if (kind == Kind::Kept) return true;
        if (stored)
            say(QStringLiteral("上次未完成的接收已完成：接收的通话记录已导入。"));
        else if (receive && (*removed > 0 || listsReceived))
            say(QStringLiteral("上次的接收没有完成，接收的数据未导入，请重新接收。") +
                (*removed > 0 ? QStringLiteral("\n已删除那次接收的 %1 个录音文件。").arg(*removed)
                              : QString()));
        return true;
    }

    // False, told, with everything kept for the next login, when the
    // received rows could not be stored.
    bool store(const platform::JournalEntry& entry, const QString& received) const {
        std::optional<QStringList> fetched;
        if (entry.paths.contains(QLatin1String(kExportListName)))
            fetched = ReadListLines(entry.pathOf(QLatin1String(kExportListName)));
        if (StoreReceivedRecords(db, received, fetched)) return true;
        say(QStringLiteral("上次接收的通话记录未能导入。") + db.WriteFaultText() +
            QStringLiteral("\n接收的数据保留在：") + received);
        return false;
    }
};

}  // namespace

std::optional<QSet<QString>> RecordingsNamedBy(TDBManage& db) {
    QSet<QString> named;
    for (const char* sql :
         {"SELECT VRec_RecFile FROM VoiceRecord", "SELECT LW_RecFile FROM LeaveWord"}) {
        const bool read = db.EachRow(QString::fromLatin1(sql), [&](TDBManage::RowCells cells) {
            const QString relative = RelativeRecordingPath(
                cells[0] ? platform::fromAnsi(cells[0]).trimmed() : QString());
            if (!relative.isEmpty()) named.insert(relative);
            return true;
        });
        if (!read) return std::nullopt;
    }
    return named;
}

QString PartialFileOf(const QString& path) {
    return path + QStringLiteral(".part");
}

QMap<QString, QString> DatabaseValues(const QString& userDir, const QString& databaseFile) {
    return {{kDatabaseKey, platform::RelativeInside(userDir, databaseFile)},
            {kIdentityKey, platform::FileIdentity(databaseFile)}};
}

bool BeginReceiveJob(platform::WorkJournal& job, const QString& userDir,
                     const QString& databaseFile, bool cards) {
    QMap<QString, QString> values = DatabaseValues(userDir, databaseFile);
    values.insert(QLatin1String(kCardsValue), cards ? QStringLiteral("1") : QStringLiteral("0"));
    return job.Begin(userDir, QLatin1String(kFetchWork), receiveFiles(), values);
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
                                                            const QString& databaseFile, TDBApp& db,
                                                            const FinishNotice& tell) {
    const Finish finish{userDir, recordDir, databaseFile, db, tell};
    return {{QLatin1String(kDeleteWork),
             [finish](const platform::JournalEntry& e) { return finish(e, Finish::Kind::Delete); }},
            {QLatin1String(kFetchWork), [finish](const platform::JournalEntry& e) {
                 return finish(e, Finish::Kind::Receive);
             }}};
}

QMap<QString, platform::JournalFinisher> KeptReceiveFinishers(const QString& userDir,
                                                              const QString& recordDir,
                                                              const QString& databaseFile,
                                                              TDBApp& db) {
    const Finish finish{userDir, recordDir, databaseFile, db, {}};
    return {{QLatin1String(kKeptReceiveWork),
             [finish](const platform::JournalEntry& e) { return finish(e, Finish::Kind::Kept); }}};
}

bool KeepReceive(platform::WorkJournal& kept, const QString& userDir, const QString& databaseFile,
                 const QStringList& recordings) {
    return kept.Begin(userDir, QLatin1String(kKeptReceiveWork),
                      QStringList{QLatin1String(platform::kReceivedDbName)} + recordings,
                      DatabaseValues(userDir, databaseFile));
}

bool RemoveSpentRollbackJournal(const QString& databaseFile) {
    QFile rollbackJournal(databaseFile + QStringLiteral("-journal"));
    if (!rollbackJournal.open(QIODevice::ReadOnly)) return false;
    // The rollback journal's first 28 bytes: zeroed when nothing is to be rolled back.
    const QByteArray header = rollbackJournal.read(28);
    rollbackJournal.close();
    if (header.count('\0') != header.size()) return false;
    return rollbackJournal.remove();
}
