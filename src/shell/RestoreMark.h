#pragma once
// A record restore writes every recording beside its place, merges the rows,
// then moves the recordings in. An entry in the user's journal names the
// backup for the whole restore, and the files written once all are, so that
// a restore the program did not live to finish is finished or named at the
// user's next login.
#include <QMap>
#include <QString>

#include "platform/WorkJournal.h"

// How far the restore went, as its entry says: nothing yet (no value), every
// recording written and named, the rows about to go in ("rows"); the rows in,
// the recordings moving in ("files").
inline const QString kRestoreStepValue = QStringLiteral("step");
inline const QString kRestoreStepRows = QStringLiteral("rows");
inline const QString kRestoreStepFiles = QStringLiteral("files");

// Writes the entry naming the backup file into *entry; false when it could
// not be written.
bool MarkRestoreUnfinished(const QString& userDir, const QString& backupFile,
                           platform::WorkJournal* entry);
// Finishes the restores a killed run of the user left, before the login
// sweeps the program's temporaries, which hold their recordings: recordings
// written before the rows went in go; those of rows that went in, or may
// have, move in. Each is told by what is there: nothing when it ended whole.
// An entry naming any file but a restore's own temporaries is kept and told.
void FinishLeftRestores(const QString& userDir);
// The finishers of the backup work a killed run of a user left: a backup
// carries its switch to its end in the folder of the user's last backup.
QMap<QString, platform::JournalFinisher> BackupWorkFinishers();
