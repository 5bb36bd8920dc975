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

// The list of the recordings a fetch asks the telephone for, in the cache
// folder; it stays when the fetch is not stopped by the user.
inline constexpr const char* kFetchListName = "record.lst";

// At login, before anything else writes: finishes a job a killed run left
// written down, and takes from the recording folder what a killed fetch
// left of the recordings in its list: partial files, and whole files that
// no row of db names. Answers the files removed.
int FinishRecordingDeletes(const QString& userDir, const QString& recordDir,
                           const QString& fetchList, TDBApp& db);

// Removes the engine's journal beside the database file when it holds
// nothing to roll back (its header zeroed, as a run killed between two
// transactions can leave it). Asked at login once the database has been
// read, so that a journal with something in it has been rolled back first.
bool RemoveSpentJournal(const QString& databaseFile);
