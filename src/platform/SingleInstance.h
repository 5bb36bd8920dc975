#pragma once
// Refuses a second copy of the program: the folder's own lock (HeldLock on
// the folder), held for the guard's lifetime. A folder cannot be unlinked or
// replaced while it holds what the copy keeps there, so no tidy-up lets a
// second copy in; the kernel lets the lock go when its holder ends in any
// way, so a lock left by a copy that died is taken over at once.
//
// A file in the folder holds the holder's words (process, user, computer),
// written after the lock was taken and locked while they are its holder's;
// a refused copy reads them only then, and otherwise names no holder.
#include <QString>

#include "platform/HeldLock.h"

namespace platform {

class SingleInstanceGuard {
public:
    enum class State { Held, HeldElsewhere, NotMade };

    // Takes the lock of folder, making it (with missing parents) when it is
    // missing; fileName is the file of the holder's words in it.
    SingleInstanceGuard(const QString& folder, const QString& fileName);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    QString holderFilePath() const { return path_; }
    // HeldElsewhere: who holds the lock, as its holder wrote it down in this
    // run ("计算机“…”上用户“…”的进程 …"); empty when that cannot be told.
    QString holder() const { return holder_; }
    // NotMade: why the lock could not be taken, as a message part.
    QString failure() const { return failure_; }

private:
    void writeHolder();
    void readHolder();

    QString path_;
    HeldLock folder_;
    HeldLock words_;  // the words file, while it holds this guard's words
    State state_ = State::NotMade;
    QString holder_;
    QString failure_;
};

// The words a holder writes about itself, and the description read back
// from them (empty when they name no process or are cut short).
QByteArray HolderWords(qint64 pid, const QString& user, const QString& host);
QString HolderFromWords(const QByteArray& words);

}  // namespace platform
