/*
 * Brings calls and messages that were received into a user's database in two steps. First, a
 * separate database of received records is reconciled with a list of fetched file names inside one
 * transaction. Then its leave words and records are merged into the user's database in a second
 * transaction. StoreReceivedRecords runs both steps in that order. ReadListLines supplies such a
 * list from a text file.
 */
#include "database/ReceivedRecords.h"

#include <QFile>

#include "database/Dbmanage.h"
#include "platform/AnsiText.h"

bool ReconcileReceived(TDBApp& received, const std::optional<QStringList>& fetched,
                       const std::function<void()>& step) {
    // One transaction for the whole list rather than a synced commit per
    // statement; the deletions must never run without the marks before them.
    TDBManage::ScopedTransaction all(received);
    if (!all.IsOpen()) return false;
    // With no list fetched, both tables and the file flags are cleared.
    if (!fetched) {
        received.ClearTable(QStringLiteral("LeaveWord"));
        received.ClearTable(QStringLiteral("VoiceRecord"));
        received.ClearRecFileFlags();
        return all.Commit();
    }
    for (const QString& line : *fetched) {
        received.SetVoiceFilePresent(line);
        received.SetLeaveWordFilePresent(line);
        if (step) step();
        // If the transaction is lost, the function returns before the deletions run and without
        // committing.
        if (all.Lost()) return false;
    }
    received.DeleteMissingVoiceRecords();
    received.DeleteMissingLeaveWords();
    received.SettleRecFileFlags();
    return all.Commit();
}

namespace {
bool merged(int result) {
    // A result of 0 counts as a failure as well.
    return result != TDBApp::kMergeFailed && result != 0;
}
}  // namespace

ReceivedMerge MergeReceivedRecords(TDBApp& user, const QString& received) {
    TDBManage::ScopedTransaction all(user);
    if (!all.IsOpen()) return ReceivedMerge::LeaveWordsFailed;
    // Leave words are merged first, and the value returned names the step that failed.
    if (!merged(user.MergeLeaveWords(received))) return ReceivedMerge::LeaveWordsFailed;
    if (!merged(user.ImportRecords(received))) return ReceivedMerge::CallsFailed;
    return all.Commit() ? ReceivedMerge::Stored : ReceivedMerge::CallsFailed;
}

bool StoreReceivedCalls(TDBApp& user, const QString& received) {
    // This runs without a transaction of its own.
    return merged(user.ImportCalls(received));
}

bool StoreReceivedCards(TDBApp& user, const QString& received, const QStringList& tables) {
    TDBManage::ScopedTransaction all(user);
    if (!all.IsOpen() || !merged(user.ReplaceTablesFrom(received, tables))) return false;
    // Cards may come without their initials: they get them as they come in.
    user.FillAbbreviations(QStringLiteral("BusinessCard"), QStringLiteral("BC_Name"),
                           QStringLiteral("BC_Abbreviate"));
    user.FillAbbreviations(QStringLiteral("Staff"), QStringLiteral("SC_Name"),
                           QStringLiteral("SC_Abbreviate"));
    return all.Commit();
}

bool StoreReceivedRecords(TDBApp& user, const QString& received,
                          const std::optional<QStringList>& fetched) {
    {
        // The received database lives only inside this block, so its object is gone before the
        // merge reads the same path.
        TDBApp file(received);
        if (!file.IsOpen() || !ReconcileReceived(file, fetched)) return false;
    }
    return MergeReceivedRecords(user, received) == ReceivedMerge::Stored;
}

std::optional<QStringList> ReadListLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // For "a\r\n\r\nb", the split gives "a\r", "\r" and "b". Chopping and removing empties leaves
    // "a" and "b".
    QStringList lines = platform::fromAnsi(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    lines.removeAll(QString());
    return lines;
}
