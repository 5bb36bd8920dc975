#pragma once
// Rows and the recording files they name go together. Before a deletion of
// rows is committed, the files still to delete are written down in the
// user's journal; they go once the rows are gone, and the entry with them.
// A program killed in between leaves the entry, and the next login finishes
// the job: it deletes each listed file that no row names any more.
//
// A receive of the telephone's data is one job too, from before the
// received database is written until its rows are stored: its entry lists
// the received database, the list of recordings to fetch, the list of those
// that arrived, and each recording before it is fetched. The next login
// stores what arrived, or removes exactly what the receive made, and says
// which it did.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/DiskSpace.h"
#include "platform/WorkJournal.h"

class TDBApp;
class TDBManage;

// The kinds of the user's journal entries kept here.
inline constexpr const char* kDeleteWork = "delete";
inline constexpr const char* kFetchWork = "fetch";
// A receive whose storing failed after the user was told its database is
// kept: nothing finishes it at login; the user's next receive does.
inline constexpr const char* kKeptReceiveWork = "kept receive";

// The files a receive writes for itself in the user's folder, beside the
// received database (platform::kReceivedDbName).
inline constexpr const char* kRecordListName = "record.lst";   // recordings to fetch
inline constexpr const char* kExportListName = "export.list";  // recordings that arrived
// The entry's value that marks a receive of cards.
inline constexpr const char* kCardsValue = "cards";

// The recordings the rows of db name, each as its path below the recording
// folder (RelativeRecordingPath); nothing when a query failed, so that
// nothing is taken for unnamed.
std::optional<QSet<QString>> RecordingsNamedBy(TDBManage& db);

// What a receive writes under its file's name until the file is whole.
QString PartialFileOf(const QString& path);

// The values an entry keeps of the database whose rows decide which files
// may go: only the same file, not a new, replaced or missing one.
QMap<QString, QString> DatabaseValues(const QString& userDir, const QString& databaseFile);

// Begins the entry of a receive into userDir for databaseFile, listing the
// receive's own files; false, with job inactive, when it cannot be written.
bool BeginReceiveJob(platform::WorkJournal& job, const QString& userDir,
                     const QString& databaseFile, bool cards);

// Deletes rows and their files as one job: writes the files down in the
// journal of userDir, runs removeRows (which commits the rows' deletion, or
// changes nothing and answers false), then deletes the files and the entry.
// False when the entry could not be written (nothing is changed then;
// *fault says why) or removeRows failed.
bool DeleteRowsAndFiles(const QString& userDir, const QString& databaseFile,
                        const QStringList& files, const std::function<bool()>& removeRows,
                        platform::WriteFault* fault = nullptr);

// Says to the user what a finish did.
using FinishNotice = std::function<void(const QString& text)>;

// What the login does with the user's left deletes and receives, handed to
// platform::FinishUnfinishedWork. A receive's partial files go; a whole
// received database of records is stored into db; the files listed then go
// where db is the database the entry was written for and no row of it names
// them. An entry that lists anything but recordings inside the recording
// folder and a receive's own files is refused whole: kept, and told. Without
// an open database an entry waits for a login that has one.
QMap<QString, platform::JournalFinisher> RecordingFinishers(const QString& userDir,
                                                            const QString& recordDir,
                                                            const QString& databaseFile, TDBApp& db,
                                                            const FinishNotice& tell = {});

// A receive whose storing failed and was told: a new entry lists what stays
// with the kept received database (it and the recordings that arrived), for
// the user's next receive to remove; false when it cannot be written.
bool KeepReceive(platform::WorkJournal& kept, const QString& userDir, const QString& databaseFile,
                 const QStringList& recordings);
// What the user's next receive does with kept receives: the received
// database goes, and each listed recording that no row of db names.
QMap<QString, platform::JournalFinisher> KeptReceiveFinishers(const QString& userDir,
                                                              const QString& recordDir,
                                                              const QString& databaseFile,
                                                              TDBApp& db);

// Removes the database engine's rollback journal ("-journal") beside the
// database file when it holds nothing to roll back (its header zeroed, as a
// run killed between two transactions can leave it). Asked at login once the
// database has been read, so that one with something in it has been rolled
// back first.
bool RemoveSpentRollbackJournal(const QString& databaseFile);
