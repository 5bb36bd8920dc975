#pragma once
// A folder whose file system runs out of room at a chosen byte, for the
// tests of saves that must survive a full disk.
//
// Where the process may mount (root), the folder is a small tmpfs that is
// really filled up, so every layer of the real path meets ENOSPC. Elsewhere
// the process's file-size limit makes writes past the chosen byte fail with
// EFBIG: the same calls meet the same kind of failure, on any file system.
#include <sys/resource.h>

#include <QString>
#include <QTemporaryDir>
#include <ostream>

class FullDisk {
public:
    enum class Kind { SmallTmpfs, FileSizeLimit };

    // Kind::SmallTmpfs falls back to Kind::FileSizeLimit where it cannot mount;
    // the tmpfs holds `size` bytes.
    explicit FullDisk(Kind wanted, qint64 size = qint64(1) << 20);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    Kind kind() const { return kind_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // From now on a new file can take only about `room` bytes (tmpfs rounds
    // down to whole pages), and larger writes fail.
    void leaveRoom(qint64 room);
    // Gives the room back.
    void makeRoom();
    // Files in the folder other than the filler, for checking that a failed
    // save left nothing behind.
    QStringList entries() const;

    static const char* name(Kind kind);

private:
    bool mount(qint64 size);

    QTemporaryDir dir_;
    Kind kind_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit savedLimit_{};
    void (*savedHandler_)(int) = nullptr;
};

inline void PrintTo(FullDisk::Kind kind, std::ostream* out) {
    *out << FullDisk::name(kind);
}
