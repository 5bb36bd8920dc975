#pragma once
// Steps shared by the card and the record backups: the folder the user
// names, the consistent copy of the user database written into it, and the
// boxes that tell how it went.
#include <QString>
#include <QTemporaryDir>
#include <functional>

class TDBApp;

namespace backup {

// Today's date as the locale writes it short, as a name that stays one
// folder (no "/" in it).
QString SuggestedName();

enum class FolderState { Ready, Cancelled, Failed };
// An existing folder is used after the user said OK to replacing the old
// backup in it (its other contents stay); a missing one is created with
// its parents.
FolderState PrepareFolder(const QString& folder);

// Runs work on the user database: the open database object when it is on
// that file, otherwise one opened for the call. False when none opened.
bool WithUserDatabase(const QString& userDbFile, const std::function<bool(TDBApp&)>& work);

// Writes a copy of the user database at staged (a new file with a plain
// ASCII name) and empties, in the copy, the tables empty() empties. False,
// with no file left at staged, when any step failed.
bool StageDatabaseCopy(const QString& userDbFile, const QString& staged,
                       bool (TDBApp::*empty)(const QString&));

// A folder of its own inside the backup folder, where a new backup is
// written before it goes in; it goes, with whatever is left in it (an old
// backup's recordings moved aside), when this object does.
class StagingFolder {
public:
    explicit StagingFolder(const QString& backupFolder);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    bool isValid() const { return dir_.isValid(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QString backupFolder_;
    QTemporaryDir dir_;
};

// The boxes of a backup.
void ShowSucceeded();
void ShowFailed(const QString& caption, unsigned icon);
void ShowNothingToBackUp(const QString& text);
// Recordings that could not be copied; kept: an earlier backup stayed as it was.
void ShowFilesFailed(int failed, bool earlierKept);

}  // namespace backup
