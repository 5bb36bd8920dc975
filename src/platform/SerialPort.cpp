/*
 * Opens a serial device through termios and wraps its descriptor in TermiosSerialPort, which reads
 * with a short poll wait, writes until a deadline, and reports line errors as changes in the
 * driver's counters. openSerialPort opens without blocking, refuses anything that is not a
 * terminal or is already locked, takes exclusive mode and configures raw mode before handing the
 * descriptor over; close() gives back the exclusive mode and the lock. The read wait is one atomic
 * value for the whole process.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#ifdef __linux__
#include <linux/serial.h>
#endif

namespace platform {

namespace {

constexpr int kDefaultReadWaitMs = 10;
constexpr int kWriteDeadlineMs = 5000;
std::atomic<int> readWaitMs{kDefaultReadWaitMs};

// A rate not listed here, such as 4800 or 460800, is not refused but falls back to 115200.
speed_t speedFor(int32_t baudRate) {
    switch (baudRate) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 230400:
            return B230400;
        default:
            return B115200;
    }
}

class TermiosSerialPort : public SerialPort {
public:
    // The counters are taken at construction, so the first lineErrors() reports only errors
    // counted after the port was opened.
    explicit TermiosSerialPort(int fd) : fd_(fd) { lastCounts_ = readCounts(); }
    ~TermiosSerialPort() override { close(); }

    int read(uint8_t* buffer, int count) override {
        if (fd_ < 0 || hungUp_) return -1;
        if (count <= 0) return 0;
        pollfd p{fd_, POLLIN, 0};
        // A timeout or a signal answers 0, meaning nothing yet, so the caller simply reads again.
        int ready = ::poll(&p, 1, serialReadWaitMs());
        if (ready < 0) return errno == EINTR ? 0 : -1;
        if (ready == 0) return 0;
        // A hang-up with bytes still readable is not reported here: the queued bytes are read
        // first, and the hang-up shows on a later read that gets end of file or EIO.
        if (!(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            hungUp_ = true;
            return -1;
        }
        ssize_t n = ::read(fd_, buffer, static_cast<size_t>(count));
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        // End of file or EIO: the other side is gone.
        hungUp_ = true;
        return -1;
    }

    int write(const uint8_t* buffer, int count) override {
        if (fd_ < 0 || hungUp_) return -1;
        using Clock = std::chrono::steady_clock;
        // The deadline covers the whole call, not each attempt: a port that takes nothing answers
        // 0 after about 5000 ms.
        const auto deadline = Clock::now() + std::chrono::milliseconds(serialWriteDeadlineMs());
        int done = 0;
        while (done < count) {
            ssize_t n = ::write(fd_, buffer + done, static_cast<size_t>(count - done));
            if (n > 0) {
                done += static_cast<int>(n);
                continue;
            }
            // A hard error after some bytes went out answers that partial count; only EIO marks
            // the port hung up.
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                if (errno == EIO) hungUp_ = true;
                return done > 0 ? done : -1;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // Once the deadline has passed, the bytes written so far are answered, possibly 0,
            // never -1.
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        }
        return done;
    }

    int queuedCount() override {
        int n = 0;
        if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0) return -1;
        return n;
    }

    uint32_t lineErrors() override {
        Counts now = readCounts();
        uint32_t mask = 0;
        // Only a change matters, not its size: three overruns since the last call set the same
        // single bit as one.
        if (now.frame != lastCounts_.frame) mask |= kLineFrameError;
        if (now.overrun != lastCounts_.overrun) mask |= kLineOverrun;
        if (now.parity != lastCounts_.parity) mask |= kLineParityError;
        if (now.brk != lastCounts_.brk) mask |= kLineBreak;
        lastCounts_ = now;
        return mask;
    }

    bool purgeInput() override { return fd_ >= 0 && ::tcflush(fd_, TCIFLUSH) == 0; }

    bool close() override {
        if (fd_ < 0) return false;
        // The exclusive mode belongs to the line, not to this descriptor: left
        // set, it would keep every other user out until the device goes away.
        ::ioctl(fd_, TIOCNXCL);
        ::flock(fd_, LOCK_UN);
        bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

    bool hungUp() const override { return hungUp_; }

private:
    struct Counts {
        int frame = 0, overrun = 0, parity = 0, brk = 0;
    };

    // Error counters of the driver; a device without them (a pseudo-terminal)
    // simply reports none.
    Counts readCounts() const {
        Counts c;
#ifdef __linux__
        serial_icounter_struct ic{};
        if (fd_ >= 0 && ::ioctl(fd_, TIOCGICOUNT, &ic) == 0) {
            c.frame = ic.frame;
            // Overruns of the hardware and of the driver's buffer are counted together.
            c.overrun = ic.overrun + ic.buf_overrun;
            c.parity = ic.parity;
            c.brk = ic.brk;
        }
#endif
        return c;
    }

    int fd_;
    bool hungUp_ = false;
    Counts lastCounts_;
};

void configure(int fd, const SerialSettings& s) {
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, speedFor(s.baudRate));
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        tio.c_cflag |= CLOCAL | CREAD;
        // Any byte size other than 7 gives 8 data bits.
        tio.c_cflag |= s.byteSize == 7 ? CS7 : CS8;
        // Parity 1 is odd and 2 is even; any other value leaves parity off, as the clearing above
        // set.
        if (s.parity == 1) tio.c_cflag |= PARENB | PARODD;
        if (s.parity == 2) tio.c_cflag |= PARENB;
        if (s.stopBits == 2) tio.c_cflag |= CSTOPB;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        // With both at 0 a read answers at once with what is queued; the wait for a first byte is
        // the poll in read().
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    // A pseudo-terminal has no modem lines; the failure is of no concern.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
}

}  // namespace

QString serialDevicePath(const QString& portName) {
    // "ttyUSB0" becomes "/dev/ttyUSB0"; any name holding a slash is used as it stands.
    return portName.contains('/') ? portName : QStringLiteral("/dev/") + portName;
}

std::unique_ptr<SerialPort> openSerialPort(const QString& portName,
                                           const SerialSettings& settings) {
    if (portName.isEmpty()) return nullptr;
    const QByteArray path = serialDevicePath(portName).toLocal8Bit();
    // Opening without blocking keeps the open from waiting on modem lines and makes every read and
    // write answer at once, leaving the waiting to poll.
    int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // TIOCEXCL keeps others out, but not root; the advisory lock covers that.
    if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    ::ioctl(fd, TIOCEXCL);
    // Configuration failures are not checked: the port is answered even when tcsetattr failed.
    configure(fd, settings);
    return std::make_unique<TermiosSerialPort>(fd);
}

int serialReadWaitMs() {
    return readWaitMs.load();
}
int serialWriteDeadlineMs() {
    return kWriteDeadlineMs;
}
void setSerialReadWaitForTesting(int milliseconds) {
    readWaitMs.store(milliseconds > 0 ? milliseconds : kDefaultReadWaitMs);
}

}  // namespace platform
