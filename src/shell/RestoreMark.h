#pragma once
// A record restore copies the recordings after its merge; a mark in the user
// folder names the backup while that copy runs, so that a copy the program
// did not live to finish is told at the user's next login.
#include <QString>

// The mark's path in the user folder.
QString RestoreMarkPath(const QString& userDir);
// Writes the mark naming the backup file; false when it could not be written.
bool MarkRestoreUnfinished(const QString& userDir, const QString& backupFile);
// At login: when a mark is found, tells the user which backup to restore
// again, and removes the mark.
void TellUnfinishedRestore(const QString& userDir);
