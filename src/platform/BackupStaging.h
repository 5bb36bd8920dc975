#pragma once
// A backup is written into a staging folder of its own inside the backup
// folder the user chose, and then switched in: its entries move into the
// backup folder and the earlier ones aside into the staging folder, which
// then goes. The backup folder's journal holds both steps: a "staging"
// entry naming the folder before it is made, and a "backup switch" entry
// naming the moves before the first of them. A staging folder is removed
// only when an entry of that folder names it, and a switch only ever moves
// a backup's own entries: a copied entry, or one naming a user's file,
// makes nothing of the user's the program's.
#include <QString>
#include <QStringList>
#include <atomic>

#include "platform/WorkJournal.h"

namespace platform {

// The database file of a record backup; with the recording folder, the only
// entries a switch moves into or out of a backup folder.
inline constexpr const char* kRecordBackupDbName = "record.bin";

// Makes a new staging folder in backupFolder, its entry written and synced
// first. Its path, or an empty text when it could not be made (nothing is
// left then); *entry is the folder's until RemoveStagingFolder ends it.
QString MakeStagingFolder(const QString& backupFolder, WorkJournal* entry);
// Removes a staging folder of this process with everything in it, then its
// entry. Stops between files once stop is set; false when not all went
// (the entry stays, and a later clean-up removes the rest).
bool RemoveStagingFolder(const QString& staging, WorkJournal* entry,
                         const std::atomic<bool>* stop = nullptr);

// Moves the entries named `staged` from staging into backupFolder, and the
// earlier entries of those names and of `dropped` into staging, as one
// switch written down before it begins: a kill leaves it to be carried to
// its end (FinishLeftSwitches), so the folder holds the whole earlier backup
// or the whole new one. TakenBack, with everything as it was, when it could
// not be made or names an entry that is no backup's. LeftUnfinished when it
// failed part way and could not be taken back either: its entry is left for
// the next login or backup there (even in this process), and staging, which
// holds the entries that switch still moves, must stay.
enum class SwitchOutcome { Switched, TakenBack, LeftUnfinished };
SwitchOutcome SwitchIn(const QString& backupFolder, const QString& staging,
                       const QStringList& staged, const QStringList& dropped);

// Carries to their end the switches that backups killed in backupFolder
// left there; renames only, so quick. True when none is left unfinished. A
// switch naming anything but a backup's own entries is kept, and told
// unless tellForeign is false (a step that follows one that told it).
bool FinishLeftSwitches(const QString& backupFolder, bool tellForeign = true);
// Whether backups killed in backupFolder left staging folders there.
bool HoldsLeftStaging(const QString& backupFolder);
// Removes those staging folders, with the earlier backups they may hold:
// many files, so the caller runs it on a worker. A folder whose switch has
// not ended stays. Stops between files once stop is set.
bool RemoveLeftStaging(const QString& backupFolder, const std::atomic<bool>* stop = nullptr);

// In the user's folder while a backup of that user's runs: the backup
// folder, so that a switch killed there is finished at the user's next
// login, not only at the next backup or restore there. False when it could
// not be written (the backup still runs: its folder holds its own entries).
bool RememberBackupFolder(const QString& userDir, const QString& backupFolder, WorkJournal* entry);
// The login's finishers of those entries, by kind: each finishes the
// switches left in its folder, and stays while that folder is away.
QMap<QString, JournalFinisher> BackupFinishers();

}  // namespace platform
