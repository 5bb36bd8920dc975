/*
 * A background thread, started only when mkfifo succeeds, checks every 20 ms until done_ is set or
 * the limit passes. When the time runs out, it tries to open the FIFO for writing; fired_ records
 * that a reader was there. The destructor sets done_ and joins the thread, so the thread never
 * outlives the object.
 */
#include "support/FifoWatchdog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <chrono>

FifoWatchdog::FifoWatchdog(const QString& path, int limitMs) : path_(QFile::encodeName(path)) {
    // Fails, leaving made_ false, when anything already exists at the path.
    made_ = ::mkfifo(path_.constData(), 0600) == 0;
    if (made_) thread_ = std::thread([this, limitMs] { watch(limitMs); });
}

FifoWatchdog::~FifoWatchdog() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
}

void FifoWatchdog::watch(int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!done_ && feedBlockedReader()) fired_ = true;
}

// Opening the writing end without blocking succeeds only while a reader has
// the FIFO open.
bool FifoWatchdog::feedBlockedReader() {
    const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const char junk[] = "junk that is no file of the program\n";
    // The write's result is not used; closing the end afterwards gives the reader end-of-file
    // after these bytes.
    [[maybe_unused]] const ssize_t n = ::write(fd, junk, sizeof junk - 1);
    ::close(fd);
    return true;
}
