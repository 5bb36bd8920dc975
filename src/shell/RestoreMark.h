#pragma once
// A record restore copies the recordings after its merge; an entry in the
// user's journal names the backup while that copy runs, so that a copy the
// program did not live to finish is told at the user's next login.
#include <QString>

namespace platform {
class WorkJournal;
}

// Writes the entry naming the backup file into *entry; false when it could
// not be written.
bool MarkRestoreUnfinished(const QString& userDir, const QString& backupFile,
                           platform::WorkJournal* entry);
// At login: finishes the backup work a killed run of this user left: tells
// the user which backup to restore again, and carries to its end a backup's
// switch in the folder of the user's last backup.
void FinishUnfinishedBackupWork(const QString& userDir);
