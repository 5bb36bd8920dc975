#pragma once
// The one way the program writes a whole file. The content goes into a new
// file beside the target; every write reaches the file system at once and is
// checked, the file is synced and its size compared with what was written,
// and only then is it renamed over the target. On any failure the target is
// left byte for byte as it was and the new file is removed.
//
// QSaveFile is not used: on a full disk it can answer true from commit()
// after its buffered write failed, and rename an empty file over the target.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

#include "platform/DiskSpace.h"

namespace platform {

class SafeSave : public QIODevice {
    Q_OBJECT
public:
    // Synced: the file and its folder entry reach the disk before commit()
    // answers. AtomicOnly: for files rebuilt from the database (caches), the
    // replace is still whole or nothing, but nothing waits for the disk.
    enum class Durability { Synced, AtomicOnly };

    explicit SafeSave(const QString& path, QObject* parent = nullptr);
    SafeSave(const QString& path, Durability durability, QObject* parent = nullptr);

    // A file received in pieces (a fetched recording, a received database),
    // the one way such a file takes its name: written under partial, the
    // same folder's name that says it is not whole, made new below root
    // without following a link (root may be one: it is the caller's own);
    // commit() gives it the name relative only where no file holds that
    // name (errno EEXIST then). Always synced.
    struct Received {
        QString root;
        QString relative;
        QString partial;
    };
    explicit SafeSave(const Received& place, QObject* parent = nullptr);
    // A save neither committed nor cancelled is cancelled.
    ~SafeSave() override;

    // Creates the new file beside the target; only QIODevice::WriteOnly is
    // taken. False when the file cannot be created.
    bool open(OpenMode mode = WriteOnly) override;

    // Syncs the new file, checks that it holds every byte written, closes it
    // and renames it over the target. False, with the target unchanged, when
    // any write failed or any of these steps fails.
    bool commit();
    // Drops the new file; the target stays as it was.
    void cancelWriting();

    bool isSequential() const override { return true; }
    const QString& path() const { return path_; }
    // What the last failure was, as far as the user can act on it.
    WriteFault fault() const { return FaultOfError(failedErrno_); }
    // The last failure was a full disk.
    bool noRoom() const { return fault() == WriteFault::NoRoom; }
    // The errno of the last failure, 0 for none.
    int failedErrno() const { return failedErrno_; }
    // The folder the file is written below (a received file's root).
    const QString& root() const { return root_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    // Closing without commit() or cancelWriting() would leave it open which
    // of the two was meant; it cancels.
    void close() override { cancelWriting(); }
    bool fail(const QString& step);
    bool syncAndCheck();
    bool moveIn();
    void dropTemporary();

    QString path_;
    // The target's folder, reached from root_ by folderBelow_; the new file
    // and its target are named in it and moved by its descriptor.
    QString root_;
    QString folderBelow_;
    QString name_;
    bool received_ = false;
    QString partialName_;
    QString temporaryName_;
    int folderFd_ = -1;
    int fd_ = -1;
    qint64 written_ = 0;
    bool writeFailed_ = false;
    Durability durability_ = Durability::Synced;
    int failedErrno_ = 0;
};

// Writes bytes as the whole content of path through SafeSave. False, with
// the old file unchanged, on any failure; *error then says why.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Copies the file at source to target through SafeSave, reading in blocks.
// False, with an old target unchanged, when the source is no regular file or
// cannot be read, or the target cannot be written whole; *noRoom then tells
// whether the target's disk was full.
bool CopyWholeFile(const QString& source, const QString& target, QString* error = nullptr,
                   bool* noRoom = nullptr);

// Opens a file for reading only when it is a regular file, without blocking
// on a FIFO or a device; a link is followed only when followLinks is set.
// The descriptor, or -1.
int OpenRegularFile(const QString& path, bool followLinks);

// The copies that a whole-file save or a batch writes beside their targets
// are named the hidden prefix + target + "." + 8 hex digits + ".new"; one
// left behind by an interrupted run is never the user's file. A name
// without the prefix is the user's, whatever it ends with.
bool IsLeftoverTemporary(const QString& fileName);
// The name of the target such a copy was written for; empty for others.
QString TargetNameOfTemporary(const QString& fileName);
// Removes such leftovers in folder and every folder below it (links are not
// followed); answers how many went.
int RemoveLeftoverTemporaries(const QString& folder);
// Removes only the leftovers of saves of the file at target, beside it;
// answers how many went.
int RemoveLeftoversOf(const QString& target);

// Whether both are regular files (no link followed) holding the same bytes.
bool SameFileBytes(const QString& one, const QString& other);

// Copies of many files that are new at their targets, as the copy of a
// recording folder makes them: each is written beside its target with every
// write checked, and nothing is left of one that failed; Commit then syncs
// all written copies at once (one sync instead of one per file), moves each
// to its target, never replacing a file that is there by then, and makes
// the moves durable with one more sync before it answers. Targets lie below
// a root, reached from it by descriptors without following a link.
class NewFileBatch {
public:
    // Kept: the name was taken meanwhile by a file of the same bytes, so the
    // copy is there all the same. A name taken by anything else (another
    // file that a case-blind file system takes for the same name) fails.
    enum class Outcome { Copied, Kept, Failed };
    NewFileBatch() = default;
    // Takes back the copies written and not committed.
    ~NewFileBatch();
    NewFileBatch(const NewFileBatch&) = delete;
    NewFileBatch& operator=(const NewFileBatch&) = delete;

    // Writes the copy of source for relative (IsPlainRelative) below root.
    // False, with nothing left behind, when the copy cannot be written whole,
    // the source is no regular file (a link is not followed) or a link
    // stands on the way below root. A set stop flag ends the copy of a large
    // file between blocks, as a failure.
    bool Add(const QString& source, const QString& root, const QString& relative,
             const std::atomic<bool>* stop = nullptr);
    int Pending() const { return int(pending_.size()); }
    // The files written beside their targets and not yet moved in.
    QStringList Temporaries() const;
    // Makes the pending copies durable without moving them in yet.
    void Sync();
    // Answers each pending copy's outcome and target through tally, after a
    // sync unless Sync came after the last Add; a copy that cannot be moved
    // in is taken back. The moves are durable once it returns.
    void Commit(const std::function<void(Outcome outcome, const QString& target)>& tally);

private:
    struct Written {
        QString root;
        QString folder;  // below root
        QString temporary;
        QString name;
        QString path(const QString& leaf) const;
    };
    // The folder's descriptor, kept while the next file goes to the same one.
    int openFolder(const QString& root, const QString& folder);
    void closeFolder();

    std::vector<Written> pending_;
    std::size_t synced_ = 0;  // the pending copies the last Sync made durable
    std::vector<char> buffer_;
    QString openRoot_;
    QString openBelow_;
    int openFd_ = -1;
};

// Creates a new file for writing at relative (IsPlainRelative) inside folder
// without following a link: folder itself may be reached through links (it
// is the caller's own), every folder below it is opened without following
// one, and the file is made with O_CREAT|O_EXCL|O_NOFOLLOW in its folder's
// descriptor. A name already taken (a link, a foreign file, a leftover) is
// never opened nor truncated. The descriptor, or -1 with errno (EEXIST when
// the name is taken, ELOOP or ENOTDIR for a link on the way).
int CreateNewFileInside(const QString& folder, const QString& relative);
// The same for a file whose own folder is the caller's.
int CreateNewFile(const QString& path);
// Opens file for writing on such a new file, under its path; false with
// errno telling why.
bool OpenNewFile(QFile& file, const QString& folder, const QString& relative);
bool OpenNewFile(QFile& file, const QString& path);
// Creates such a new file beside path under the program's own hidden
// temporary name (see IsLeftoverTemporary), which it puts in temporaryPath.
int CreateBeside(const QString& path, QString& temporaryPath);
// The same for the file name in the folder open at folderFd; the new file's
// name goes into temporaryName.
int CreateBesideAt(int folderFd, const QString& name, QString& temporaryName);

// Writes all of data to the open file fd, going on after a signal. False
// when a write failed, errno then telling why (ENOSPC for one that took
// nothing).
bool WriteAll(int fd, const char* data, qint64 size);

// Makes a file written by other means (a database engine) durable: syncs it.
bool SyncFile(const QString& path);
// Renames a finished file over the target in one step and makes the rename
// durable. False, with both files as they were, when the rename fails.
bool ReplaceFile(const QString& finished, const QString& target);
// Moves a finished file to the target's name only where nothing holds that
// name, durably. False, with both as they were, otherwise.
bool MoveInNew(const QString& finished, const QString& target);

}  // namespace platform
