/*
 * Tests the scanner that picks a serial port from a kernel tty listing, run against a fake tree in
 * a temporary folder. FakeTtyTree::add lays out class/<name>/device with an optional driver link
 * and an optional node under dev, and find runs a new scanner over both folders each time. The
 * cases fix the rules: a cdc_acm driver, an existing node, a ttyACM name ending in a number, the
 * lowest number first, and a fixed port from the environment overriding the scan.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/UsbSerialPort.h"
#include "support/ScopedEnvironment.h"

using platform::UsbSerialPortScanner;

namespace {

// A made-up /sys/class/tty and /dev.
class FakeTtyTree {
public:
    FakeTtyTree() {
        QDir(dir_.path()).mkpath("class");
        QDir(dir_.path()).mkpath("dev");
        QDir(dir_.path()).mkpath("drivers/cdc_acm");
        QDir(dir_.path()).mkpath("drivers/option");
    }
    // A tty listed by the kernel, driven by `driver` (none when empty),
    // with or without its device node.
    void add(const QString& name, const QString& driver, bool node = true) {
        const QString device = classFolder() + "/" + name + "/device";
        QDir().mkpath(device);
        // A symbolic link to drivers/<driver>, the way sysfs links a device to its driver; an
        // empty driver leaves the device with no link at all.
        if (!driver.isEmpty()) QFile::link(dir_.path() + "/drivers/" + driver, device + "/driver");
        if (node) {
            QFile file(deviceFolder() + "/" + name);
            file.open(QIODevice::WriteOnly);
        }
    }
    QString classFolder() const { return dir_.path() + "/class"; }
    QString deviceFolder() const { return dir_.path() + "/dev"; }
    // Each call scans afresh, so a test may add devices between two calls and see the change.
    QString find() const { return UsbSerialPortScanner(classFolder(), deviceFolder()).findPort(); }

private:
    QTemporaryDir dir_;
};

class UsbSerialPort : public ::testing::Test {
protected:
    // Unset for every test so that a variable in the runner's own environment cannot override the
    // scan; tests that need a fixed port set one on top of this.
    ScopedEnvironment noFixedPort_{platform::kSerialPortVariable, std::nullopt};
    FakeTtyTree tree_;
};

}  // namespace

TEST_F(UsbSerialPort, NoneFoundInEmptyTree) {
    EXPECT_EQ(tree_.find(), QString());
}

TEST_F(UsbSerialPort, FindsCdcAcmDevice) {
    tree_.add("ttyS0", "");
    tree_.add("ttyACM0", "cdc_acm");
    EXPECT_EQ(tree_.find(), tree_.deviceFolder() + "/ttyACM0");
}

TEST_F(UsbSerialPort, SkipsDeviceWithoutNodeOrWithOtherDriver) {
    tree_.add("ttyACM0", "cdc_acm", false);
    tree_.add("ttyACM1", "option");
    tree_.add("ttyACM2", "");
    EXPECT_EQ(tree_.find(), QString());
    tree_.add("ttyACM3", "cdc_acm");
    EXPECT_EQ(tree_.find(), tree_.deviceFolder() + "/ttyACM3");
}

TEST_F(UsbSerialPort, TakesLowestNumberFirst) {
    tree_.add("ttyACM10", "cdc_acm");
    tree_.add("ttyACM2", "cdc_acm");
    // The order is numeric: ttyACM2 wins over ttyACM10, although ttyACM10 sorts first as text.
    EXPECT_EQ(tree_.find(), tree_.deviceFolder() + "/ttyACM2");
}

TEST_F(UsbSerialPort, OnlyAcmNamesCount) {
    tree_.add("ttyUSB0", "cdc_acm");
    tree_.add("ttyACMx", "cdc_acm");
    EXPECT_EQ(tree_.find(), QString());
}

TEST_F(UsbSerialPort, FixedPortFromEnvironmentWinsWhenItExists) {
    tree_.add("ttyACM0", "cdc_acm");
    const QString fixed = tree_.deviceFolder() + "/pts7";
    QFile file(fixed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ScopedEnvironment port(platform::kSerialPortVariable, fixed.toLocal8Bit());
    EXPECT_EQ(tree_.find(), fixed);
}

TEST_F(UsbSerialPort, MissingFixedPortMeansNoPort) {
    tree_.add("ttyACM0", "cdc_acm");
    ScopedEnvironment port(platform::kSerialPortVariable, QByteArray("/nonexistent/pts9"));
    // A fixed port that does not exist gives no port at all, not a fallback to the scan's ttyACM0.
    EXPECT_EQ(tree_.find(), QString());
}
