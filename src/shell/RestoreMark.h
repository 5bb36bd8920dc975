#pragma once
// A record restore writes every recording beside its place, merges the rows,
// then moves the recordings in. An entry in the user's journal names the
// backup for the whole restore, and the files written once all are, so that
// a restore the program did not live to finish is finished or named at the
// user's next login.
#include <QMap>
#include <QString>

#include "platform/WorkJournal.h"

class TDBApp;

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
// Marks, inside the transaction that merges the restore's rows, that they
// are in: a mark of the restore's own entry (its file), which the finisher
// reads back from the database. False when it could not be written.
bool MarkRestoreRowsIn(TDBApp& db, const QString& entryFile);
// The finishers of the restores a killed run of the user left, run before
// the login sweeps the program's temporaries, which hold their recordings:
// recordings written before the rows went in go; those of rows that went in
// (as the entry's step, or else the mark in db, says) move in. Each is told
// by what is there: nothing when it ended whole. Without an open db, rows
// that may be in are taken as in and the user is asked to restore again.
// An entry naming any file but a restore's own temporaries is kept and told.
QMap<QString, platform::JournalFinisher> RestoreFinishers(TDBApp* db);
// The finishers of the backup work a killed run of a user left: a backup
// carries its switch to its end in the folder of the user's last backup.
QMap<QString, platform::JournalFinisher> BackupWorkFinishers();
