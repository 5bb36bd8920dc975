#pragma once
// Rows and the recording files they name go together. Before a deletion of
// rows is committed, the files still to delete are written down in the user
// folder; they go once the rows are gone, and the list with them. A program
// killed in between leaves the list, and the next login finishes the job:
// it deletes each listed file that no row names any more.
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/DiskSpace.h"

class TDBApp;

// The list's path in the user folder.
QString WrittenDownDeletesPath(const QString& userDir);

// Deletes rows and their files as one job: writes the files down, runs
// removeRows (which commits the rows' deletion, or changes nothing and
// answers false), then deletes the files and the list. False when the list
// could not be written (nothing is changed then; *fault says why) or
// removeRows failed.
bool DeleteRowsAndFiles(const QString& userDir, const QStringList& files,
                        const std::function<bool()>& removeRows,
                        platform::WriteFault* fault = nullptr);

// At login, before anything else writes: finishes a job a killed run left
// written down, and takes from the recording folder what no row of db names
// (a fetch's partial files, recordings whose rows were never stored).
// Answers the files removed.
int FinishRecordingDeletes(const QString& userDir, const QString& recordDir, TDBApp& db);

// Removes the engine's journal beside the database file when it holds
// nothing to roll back (its header zeroed, as a run killed between two
// transactions can leave it). Asked at login once the database has been
// read, so that a journal with something in it has been rolled back first.
bool RemoveSpentJournal(const QString& databaseFile);
