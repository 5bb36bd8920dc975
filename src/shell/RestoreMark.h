#pragma once
// A record restore copies the recordings after its merge; an entry in the
// user's journal names the backup while that copy runs, so that a copy the
// program did not live to finish is told at the user's next login.
#include <QMap>
#include <QString>

#include "platform/WorkJournal.h"

// Writes the entry naming the backup file into *entry; false when it could
// not be written.
bool MarkRestoreUnfinished(const QString& userDir, const QString& backupFile,
                           platform::WorkJournal* entry);
// The finishers of the backup work a killed run of a user left: a restore
// tells the user which backup to restore again, and a backup carries its
// switch to its end in the folder of the user's last backup.
QMap<QString, platform::JournalFinisher> BackupWorkFinishers();
