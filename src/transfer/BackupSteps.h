#pragma once
// Steps shared by the card and the record backups: the folder the user
// names, the consistent copy of the user database written into it, and the
// boxes that tell how it went.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "platform/BackupStaging.h"
#include "platform/WorkJournal.h"

class QWidget;
class TDBApp;

namespace backup {

// Today's date as the locale writes it short, as a name that stays one
// folder (no "/" in it).
QString SuggestedName();
// The folder a new backup is suggested as: today's date in the user's home
// folder, or beside the data folder where home lies inside it, so that the
// suggestion is a place a backup may go.
QString SuggestedFolder();
// A backup never goes into the data folder, nor where a user's record folder
// leads (UserDataFolders), nor, withRecordings, into a folder whose "record"
// (which the backup replaces) is one of those:
// there it could be taken for a user's folder, be deleted with one, or
// replace the very recordings it copies. Says so and answers true for such a
// folder, before anything is written.
bool RefuseFolder(const QString& folder, bool withRecordings = false);
// The dialog that names the backup folder; an empty text when cancelled.
QString AskFolder(QWidget* parent, const QString& title);

enum class FolderState { Ready, Cancelled, Failed, InTheWay };
// An existing folder is used as it is, or, when it holds one of the entries
// the backup replaces, after the user said OK to replacing them (its other
// contents stay); a missing one is created with its parents.
FolderState PrepareFolder(const QString& folder, const QStringList& replaced);

// What a record backup folder holds. An earlier backup is a "record.bin"
// that reads as one, and its own are that file and the recordings its rows
// name in "record". Anything else there that a new backup would replace is
// the user's and in the way: a "record.bin" that is no backup, and every
// file, link or other entry in "record" that the earlier backup does not
// name, unless the new backup brings that very file (the same bytes at the
// same place) where an earlier backup is. Where none is, every file in
// "record" is in the way. Folders hold no data of their own and are never
// in the way.
struct RecordFolderLook {
    bool earlierBackup = false;
    QStringList inTheWay;  // relative to the backup folder
};
// newRecordings: the folder the new backup's "record" is copied from (or
// was staged in); empty for a backup without recordings.
RecordFolderLook LookAtRecordFolder(const QString& folder, const QString& newRecordings);
// As PrepareFolder for a record backup: asks only where an earlier backup
// is, and answers InTheWay, with *inTheWay set and nothing asked or
// changed, where the user's own files are in the way.
FolderState PrepareRecordFolder(const QString& folder, const QString& newRecordings,
                                QStringList* inTheWay);
// The message part for a backup whose switch could not be taken back: the
// folder is set right at the next login or backup there.
QString LeftUnfinishedText(const QString& folder);
// The message part that names the entries in the way (the first few, and
// how many there are).
QString InTheWayText(const QString& folder, const QStringList& inTheWay);

// Runs work on the user database: the open database object when it is on
// that file, otherwise one opened for the call. False when none opened.
bool WithUserDatabase(const QString& userDbFile, const std::function<bool(TDBApp&)>& work);

// Whether the user database holds rows in any of the tables. The list files
// are only derived from it and may be missing (a full disk), which is no
// reason to call the data absent.
bool HoldsRows(const QString& userDbFile, const QStringList& tables);

// Writes a copy of the user database at staged (a new file with a plain
// ASCII name) and empties, in the copy, the tables empty() empties; synced
// unless the caller syncs it later (off the window thread). False, with no
// file left at staged, when any step failed.
bool StageDatabaseCopy(const QString& userDbFile, const QString& staged,
                       bool (TDBApp::*empty)(const QString&), bool sync = true);

// A folder of its own inside the backup folder, marked as this process's,
// where a new backup is written before it goes in; it goes, with whatever is
// left in it (an earlier backup moved aside), when this object does, unless
// it was removed before or is kept for later. Such folders left by a backup
// that was killed are finished and removed (TfrmMain::FinishLeftStaging)
// before the next one is made there.
class StagingFolder {
public:
    explicit StagingFolder(const QString& backupFolder);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    bool isValid() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    QString filePath(const QString& name) const;

    // Moves the entries named `staged` from here into the backup folder, and
    // the earlier entries of those names and of `dropped` into this folder,
    // as one switch: once it has begun, a kill leaves it to be carried to its
    // end by the next clean-up, so the backup folder holds the whole earlier
    // backup or the whole new one; see platform::SwitchIn for its outcomes.
    // A switch left unfinished leaves this folder and its entry for the
    // next login or backup there.
    platform::SwitchOutcome Commit(const QStringList& staged, const QStringList& dropped);
    // Removes the folder with what it holds (on a worker: it may hold a
    // whole earlier backup); false when stopped or not all of it went.
    bool Remove(const std::atomic<bool>* stop);
    // Leaves the folder for a later clean-up (a run that must end at once).
    void Keep() { kept_ = true; }

private:
    QString backupFolder_;
    QString path_;
    platform::WorkJournal entry_;
    bool kept_ = false;
};

// Whether a file is one a restore may open: a regular file (a FIFO or a
// device would block the program), checked without blocking.
bool IsRegularFile(const QString& path);

// Removes what a copy interrupted earlier left in folder and below it,
// unless a restore copy of this run is still writing there.
void RemoveInterruptedCopies(const QString& folder);

// How many recordings the rows of the record backup at file name that the
// "record" folder beside it lacks, by the names as that folder lists them
// (a case-blind stick holds one file for two names); 0 when it is no
// record backup.
int RecordingsMissingFromBackup(const QString& file);
// Tells that a restore brought rows whose recordings the backup lacks.
void ShowRecordingsMissing(int missing, const QString& file);

// Why a backup into folder failed, as far as the folder tells (a full disk
// for about `bytes`, a folder that takes no writes, or one gone since the
// backup began there); empty when it tells nothing.
QString FailureReason(const QString& folder, qint64 bytes);

// The boxes of a backup; a reason, when known, follows the failure.
void ShowSucceeded();
void ShowFailed(const QString& caption, unsigned icon, const QString& reason = QString());
void ShowNothingToBackUp(const QString& text);
// Recordings that could not be copied, and what became of the backup: kept
// without them, not kept with the earlier one left as it was, or not kept
// where there was none; a reason, when known, follows.
enum class FilesFailed { KeptIncomplete, EarlierKept, NoneKept };
// The first few files not copied are named (paths below the recording folder).
void ShowFilesFailed(int failed, FilesFailed outcome, const QString& reason = QString(),
                     const QStringList& notCopied = {});

}  // namespace backup
