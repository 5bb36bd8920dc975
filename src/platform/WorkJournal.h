#pragma once
// The one record of the program's unfinished work on disk: a fetch, a
// delete of rows with their files, a backup's switch, a restore. Each job
// writes one entry, a file of its own in the folder it concerns (the user's
// folder or a backup folder), synced before the work starts; the entry goes
// when the work ends. An entry a killed run left is finished at the next
// login by FinishUnfinishedWork, which does exactly what the entry lists.
//
// A job holds a lock on its entry for as long as it lives (the kernel drops
// it with the process): an entry whose lock can be taken is unfinished,
// whatever process, host or boot it names, and the one who took the lock
// holds it while finishing.
//
// An entry is UTF-8 text: a first line naming the program, key=value lines
// (the job's kind, the folder it was written for, the process that wrote
// it, the job's own values) and path= lines relative to its folder. A copy
// of an entry in another folder is not that folder's: it is set aside and
// told, never finished there.
//
// One kind of entry is no work but the end of some: the note a session in a
// database leaves when it ends cleanly, naming the file as it left it.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/DiskSpace.h"
#include "platform/HeldLock.h"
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
    // The job's lock, held by this reader while any copy of the entry lives.
    std::shared_ptr<HeldLock> lock;
};

class WorkJournal {
public:
    WorkJournal() = default;
    // A job that did not end keeps its entry, locked until this process
    // ends: the next login after it finishes it.
    ~WorkJournal();
    WorkJournal(const WorkJournal&) = delete;
    WorkJournal& operator=(const WorkJournal&) = delete;
    WorkJournal(WorkJournal&& other) noexcept;
    WorkJournal& operator=(WorkJournal&& other) noexcept;

    // Writes a new entry into folder, locked, and syncs it. paths may be
    // relative to folder or absolute inside it. False, with nothing left,
    // when it cannot be written whole (Fault() telling why) or a path lies
    // outside folder (Fault() None); the work must not start then. An
    // earlier entry, finished or not, is never touched.
    bool Begin(const QString& folder, const QString& kind, const QStringList& paths = {},
               const QMap<QString, QString>& values = {});
    // Adds paths to the entry, synced, before the work makes them. False when
    // they could not be written (the entry is as before; no later Add is
    // taken then).
    bool Add(const QStringList& paths);
    // Records how far the job went: a value that replaces the one of that
    // key when the entry is read back. Synced; false as Add.
    bool Set(const QString& key, const QString& value);
    // The work ended, whole or stopped: the entry goes. False when it could
    // not be removed (it is then finished at the next login).
    bool End();
    // The work stopped unfinished and is no longer in this process's hands:
    // its lock goes, and the entry is left for the next login to finish,
    // even a login in this very process.
    bool Leave();

    bool Active() const { return !file_.isEmpty(); }
    const QString& File() const { return file_; }
    WriteFault Fault() const { return fault_; }

private:
    bool fail(int error);
    bool append(const QByteArray& text);
    QString folder_;
    QString file_;
    WriteFault fault_ = WriteFault::None;
    bool broken_ = false;
    int lock_ = -1;  // the open entry that holds the job's lock
};

// The entries in folder that were written for it and whose job no longer
// holds their lock. Each comes back locked by the caller, so no other
// login finishes it meanwhile. A file that is not an entry is not read on
// past what shows it.
QList<JournalEntry> UnfinishedWork(const QString& folder);

// A file in folder named as an entry that is no work of it: not an entry at
// all (damaged), or an entry written for another folder (a copy of a user
// folder).
struct StrayEntry {
    bool damaged = false;
    QString file;        // where it lies now, set aside
    QString kind;        // the job it names, where it is an entry
    QString writtenFor;  // the folder it was written for
    QStringList paths;
};
// Sets aside, under names that say why, the files of folder named as entries
// that are no work of it and that no live job holds; answers them, each
// once, for the login to tell.
QList<StrayEntry> SetAsideStrayEntries(const QString& folder);

// Finishes a left entry; true when it is done (the entry then goes), false
// to keep it for a later try.
using JournalFinisher = std::function<bool(const JournalEntry& entry)>;

// Whether every path the entry lists is one its kind makes (owns, given
// each path relative to the entry's folder). Where one is not, the entry
// is refused whole: its finisher does nothing of it and keeps it, and this
// tells the user which entry and which path, each login it stays.
bool OwnsEveryPath(const JournalEntry& entry,
                   const std::function<bool(const QString& relative)>& owns);

// Finishes the unfinished work of folder: each entry whose kind has a
// finisher is handed to it, and removed once it is done. Entries of other
// kinds, of live jobs or from other folders stay as they are. Answers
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
