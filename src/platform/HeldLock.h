#pragma once
// The program's one lock for "held for the life of this object": the
// data folder of a running copy, the entry of a job, a check's scratch
// folder. An exclusive advisory lock on an open file or folder, tied to
// that open (not to the process): any other open of the same file or folder
// is refused it, in this process too, and the kernel lets it go when the
// open is closed or the process ends in any way.
#include <QString>

namespace platform {

class HeldLock {
public:
    HeldLock() = default;
    // Takes over fd (closed with this object; -1 for none) and tries the
    // lock without waiting.
    explicit HeldLock(int fd);
    ~HeldLock();
    HeldLock(HeldLock&& other) noexcept;
    HeldLock& operator=(HeldLock&& other) noexcept;
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Opens the folder (through a link only with followLinks) and tries its lock.
    static HeldLock OnFolder(const QString& path, bool followLinks);

    bool held() const { return held_; }
    // The open, -1 when there is none.
    int fd() const { return fd_; }
    // Why the lock is not held (EWOULDBLOCK: another open holds it), as errno.
    int error() const { return error_; }

private:
    void close();
    int fd_ = -1;
    bool held_ = false;
    int error_ = 0;
};

// Takes the lock on an open file or folder without waiting, for as long as
// that open lives; false while another open holds it (or the lock cannot be
// taken there). For a holder that keeps the open itself.
bool LockOpen(int fd);

// Whether some other open holds the lock of the file or folder open at fd,
// asked without keeping anyone from it: a shared probe, let go at once.
bool LockHeldElsewhere(int fd);

}  // namespace platform
