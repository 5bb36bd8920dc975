// The termios serial port over a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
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

}  // namespace
