#pragma once
// The one record of the program's unfinished work on disk: a fetch, a
// delete of rows with their files, a backup's switch, a restore. Each job
// writes one entry, a file of its own in the folder it concerns (the user's
// folder or a backup folder), synced before the work starts; the entry goes
// when the work ends. An entry a killed run left is finished at the next
// login by FinishUnfinishedWork, which does exactly what the entry lists.
//
// An entry is UTF-8 text: a first line naming the program, key=value lines
// (the job's kind, the folder it was written for, the process that wrote
// it, the job's own values) and path= lines relative to its folder. A copy
// of an entry in another folder is not that folder's, and is left alone.
//
// One kind of entry is no work but the end of some: the note a session in a
// database leaves when it ends cleanly, naming the file as it left it.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/DiskSpace.h"
#include "platform/ProgramFolder.h"

namespace platform {

// A file's identity on its disk (device, inode and, where kept, birth
// time), empty when it is missing;
// a file replaced by another of the same name has another identity.
QString FileIdentity(const QString& path);

// One entry as it was read back.
struct JournalEntry {
    QString file;    // the entry's own file
    QString folder;  // the folder it belongs to, as given to the reader
    QString kind;
    QMap<QString, QString> values;
    QStringList paths;  // relative to folder, each checked to stay inside it
    // The absolute path of one of paths.
    QString pathOf(const QString& relative) const;
};

class WorkJournal {
public:
    WorkJournal() = default;
    // A job that did not end keeps its entry: the next login finishes it.
    ~WorkJournal();
    WorkJournal(const WorkJournal&) = delete;
    WorkJournal& operator=(const WorkJournal&) = delete;
    WorkJournal(WorkJournal&& other) noexcept;
    WorkJournal& operator=(WorkJournal&& other) noexcept;

    // Writes a new entry into folder and syncs it. paths may be relative to
    // folder or absolute inside it. False, with nothing left and fault()
    // telling why, when it cannot be written whole or a path lies outside
    // folder; the work must not start then. An earlier entry, finished or
    // not, is never touched.
    bool Begin(const QString& folder, const QString& kind, const QStringList& paths = {},
               const QMap<QString, QString>& values = {});
    // Adds paths to the entry, synced, before the work makes them. False when
    // they could not be written (the entry is as before; no later Add is
    // taken then).
    bool Add(const QStringList& paths);
    // The work ended, whole or stopped: the entry goes. False when it could
    // not be removed (it is then finished at the next login).
    bool End();
    // The work stopped unfinished and is no longer in this process's hands
    // (a copy that met a full disk): the entry is left for the next login
    // to finish, even a login in this very process. False when it could not
    // be rewritten (it is then finished once this process has ended).
    bool Leave();

    bool Active() const { return !file_.isEmpty(); }
    const QString& File() const { return file_; }
    WriteFault Fault() const { return fault_; }

private:
    bool fail(int error);
    QString folder_;
    QString file_;
    WriteFault fault_ = WriteFault::None;
    bool broken_ = false;
};

// The entries in folder that were written for it, by a process that has
// ended (on this machine: one before its last start, or one no longer
// running). An entry of this very process is its work in hand, not a
// leftover.
QList<JournalEntry> UnfinishedWork(const QString& folder);

// Finishes a left entry; true when it is done (the entry then goes), false
// to keep it for a later try.
using JournalFinisher = std::function<bool(const JournalEntry& entry)>;

// Finishes the unfinished work of folder: each entry whose kind has a
// finisher is handed to it, and removed once it is done. Entries of other
// kinds, of live processes or from other folders stay as they are. Answers
// the entries finished.
int FinishUnfinishedWork(const QString& folder, const QMap<QString, JournalFinisher>& finishers);
// The same for entries UnfinishedWork has read already.
int FinishUnfinishedWork(const QList<JournalEntry>& entries,
                         const QMap<QString, JournalFinisher>& finishers);

// The program's note of a session's end, kept as an entry beside the file:
// the file's name and what any write to it changes (its size, identity and
// change time). Nothing finishes a note; a later login reads it to learn that
// nothing touched the file since, and that a session was held there. A new
// note replaces the file's earlier ones. False when it could not be written
// (then none is left) or the file is not a regular file.
bool NoteSessionEnd(const QString& file);
// Whether a note of the file's folder names the file exactly as it lies now.
bool LeftAsSessionEnded(const QString& file);
// Whether a note of the file's folder names the file, whatever became of it.
bool SessionEndNoted(const QString& file);
// The file's notes go: a session in it begins, and one that never ends
// (a crash) must leave none.
void ForgetSessionEnd(const QString& file);

}  // namespace platform
