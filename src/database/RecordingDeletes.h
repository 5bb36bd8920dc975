#pragma once
// Rows and the recording files they name go together. Before a deletion of
// rows is committed, the files still to delete are written down in the
// user's journal; they go once the rows are gone, and the entry with them.
// A program killed in between leaves the entry, and the next login finishes
// the job: it deletes each listed file that no row names any more. A fetch
// writes down each file it makes before it makes it, in the same journal.
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/DiskSpace.h"
#include "platform/WorkJournal.h"

class TDBApp;

// The kinds of the user's journal entries kept here.
inline constexpr const char* kDeleteWork = "delete";
inline constexpr const char* kFetchWork = "fetch";

// The values an entry keeps of the database whose rows decide which files
// may go: only the same file, not a new, replaced or missing one.
QMap<QString, QString> DatabaseValues(const QString& userDir, const QString& databaseFile);

// Deletes rows and their files as one job: writes the files down in the
// journal of userDir, runs removeRows (which commits the rows' deletion, or
// changes nothing and answers false), then deletes the files and the entry.
// False when the entry could not be written (nothing is changed then;
// *fault says why) or removeRows failed.
bool DeleteRowsAndFiles(const QString& userDir, const QString& databaseFile,
                        const QStringList& files, const std::function<bool()>& removeRows,
                        platform::WriteFault* fault = nullptr);

// What the login does with the user's left deletes and fetches, handed to
// platform::FinishUnfinishedWork: a fetch's partial files go; the files
// listed go where db is the database the entry was written for and no row
// of it names them.
QMap<QString, platform::JournalFinisher> RecordingFinishers(const QString& userDir,
                                                            const QString& recordDir,
                                                            const QString& databaseFile,
                                                            TDBApp& db);

// Removes the engine's journal beside the database file when it holds
// nothing to roll back (its header zeroed, as a run killed between two
// transactions can leave it). Asked at login once the database has been
// read, so that a journal with something in it has been rolled back first.
bool RemoveSpentJournal(const QString& databaseFile);
