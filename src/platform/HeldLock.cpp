#include "platform/HeldLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <utility>

namespace platform {

// flock belongs to the open file description: a second open of the same
// file conflicts with it whatever process made it, and a folder takes it
// through a read-only open.
bool LockOpen(int fd) {
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool LockHeldElsewhere(int fd) {
    if (fd < 0) return false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    return false;
}

HeldLock::HeldLock(int fd) : fd_(fd) {
    held_ = LockOpen(fd);
    // Without an open, errno is still that of the open that failed.
    if (!held_) error_ = errno;
}

HeldLock HeldLock::OnFolder(const QString& path, bool followLinks) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    return HeldLock(::open(QFile::encodeName(path).constData(), flags));
}

HeldLock::~HeldLock() {
    close();
}

HeldLock::HeldLock(HeldLock&& other) noexcept {
    *this = std::move(other);
}

HeldLock& HeldLock::operator=(HeldLock&& other) noexcept {
    if (this == &other) return *this;
    close();
    fd_ = std::exchange(other.fd_, -1);
    held_ = std::exchange(other.held_, false);
    error_ = std::exchange(other.error_, 0);
    return *this;
}

void HeldLock::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_ = false;
}

}  // namespace platform
