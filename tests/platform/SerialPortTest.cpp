// The termios serial port over a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SerialPort.h"

namespace {

class PseudoTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = QString::fromLocal8Bit(name);
    }
    void TearDown() override {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    // The line's exclusive mode, read from a descriptor of our own (root
    // ignores the mode when opening, so opening again proves nothing here).
    int exclusiveMode() const {
        int on = -1;
        EXPECT_EQ(::ioctl(slave_, TIOCGEXCL, &on), 0);
        return on;
    }

    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

TEST_F(PseudoTerminal, ExclusiveWhileOpenAndReleasedAtClose) {
    for (int round = 0; round < 2; ++round) {
        auto port = platform::openSerialPort(path_, {});
        ASSERT_NE(port, nullptr) << "round " << round;
        EXPECT_EQ(exclusiveMode(), 1);
        EXPECT_TRUE(port->close());
        EXPECT_EQ(exclusiveMode(), 0) << "round " << round;
    }
}

TEST_F(PseudoTerminal, ASecondOpenWhileInUseIsRefused) {
    auto first = platform::openSerialPort(path_, {});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(platform::openSerialPort(path_, {}), nullptr);
    first->close();
    EXPECT_NE(platform::openSerialPort(path_, {}), nullptr);
}

// Root ignores the exclusive mode, so the case a user meets (a second
// transfer on a line whose other end stayed open) runs in a child that has
// given up root. Each round writes a byte through the port and reads one back.
TEST_F(PseudoTerminal, AnOrdinaryUserOpensTheLineAgainAfterClosingIt) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path_.toLocal8Bit().constData(), kNobody, kNobody), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(10);
        for (int round = 0; round < 2; ++round) {
            auto port = platform::openSerialPort(path_, {});
            if (!port) ::_exit(20 + round);
            const uint8_t out = static_cast<uint8_t>('a' + round);
            if (port->write(&out, 1) != 1) ::_exit(30 + round);
            uint8_t in = 0;
            for (int tries = 0; tries < 200 && port->read(&in, 1) != 1; ++tries) {
            }
            if (in != static_cast<uint8_t>('A' + round)) ::_exit(40 + round);
            if (!port->close()) ::_exit(50 + round);
        }
        ::_exit(0);
    }
    // The telephone's side: answer each byte with its capital.
    for (int round = 0; round < 2; ++round) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, 5000) != 1) break;  // the child gave up: its status says why
        char c = 0;
        ASSERT_EQ(::read(master_, &c, 1), 1) << "round " << round;
        EXPECT_EQ(c, 'a' + round);
        const char reply = static_cast<char>(c - 'a' + 'A');
        ASSERT_EQ(::write(master_, &reply, 1), 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not leave root, 2x: open refused in round x, "
                                         "3x/4x: write/read failed, 5x: close failed";
}

}  // namespace
