#pragma once
// Refuses a second copy of the program: an advisory lock on a file in a
// folder, held for the guard's lifetime. The kernel lets the lock go when its
// holder ends in any way, so a lock left by a copy that died is taken over at
// once; the file stays and only names its holder, in words, for the refusal.
#include <QString>

namespace platform {

class SingleInstanceGuard {
public:
    enum class State { Held, HeldElsewhere, NotMade };

    // Takes the lock on fileName in folder, making the folder (with missing
    // parents) and the file when they are missing.
    SingleInstanceGuard(const QString& folder, const QString& fileName);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    QString lockFilePath() const { return path_; }
    // HeldElsewhere: who holds the lock, as its holder wrote it down
    // ("计算机“…”上用户“…”的进程 …"); empty when that cannot be told.
    QString holder() const { return holder_; }
    // NotMade: why the lock could not be made, as a message part.
    QString failure() const { return failure_; }

private:
    void open(const QString& folder);
    void writeHolder();
    void readHolder();

    QString path_;
    int fd_ = -1;
    bool writable_ = false;
    State state_ = State::NotMade;
    QString holder_;
    QString failure_;
};

// The words a lock file holds about the process that holds it, and the
// description read back from them (empty when they name no process).
QByteArray HolderWords(qint64 pid, const QString& user, const QString& host);
QString HolderFromWords(const QByteArray& words);

}  // namespace platform
