#pragma once
// Steps shared by the card and the record backups: the folder the user
// names, the consistent copy of the user database written into it, and the
// boxes that tell how it went.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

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
// A backup never goes into the data folder: there it could be taken for a
// user's folder, be deleted with one, or hold the very recordings it copies.
// Says so and answers true for such a folder.
bool RefuseFolder(const QString& folder);
// The dialog that names the backup folder; an empty text when cancelled.
QString AskFolder(QWidget* parent, const QString& title);

enum class FolderState { Ready, Cancelled, Failed };
// An existing folder is used as it is, or, when it holds one of the entries
// the backup replaces, after the user said OK to replacing them (its other
// contents stay); a missing one is created with its parents.
FolderState PrepareFolder(const QString& folder, const QStringList& replaced);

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
    // backup or the whole new one. False, with everything as it was, when it
    // could not be made or names an entry that is not a backup's.
    bool Commit(const QStringList& staged, const QStringList& dropped);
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

// The boxes of a backup; a reason, when known, follows the failure.
void ShowSucceeded();
void ShowFailed(const QString& caption, unsigned icon, const QString& reason = QString());
void ShowNothingToBackUp(const QString& text);
// Recordings that could not be copied, and what became of the backup: kept
// without them, not kept with the earlier one left as it was, or not kept
// where there was none; a reason, when known, follows.
enum class FilesFailed { KeptIncomplete, EarlierKept, NoneKept };
void ShowFilesFailed(int failed, FilesFailed outcome, const QString& reason = QString());

}  // namespace backup
