#pragma once
// Finds the telephone's USB serial port: the first CDC ACM serial device
// (/dev/ttyACM0, ttyACM1, ...) that is present and driven by cdc_acm, as the
// kernel lists it under /sys/class/tty.
#include <QString>

namespace platform {

// When set and naming an existing file, this port is used instead of a
// scan, so the program can be tried against a simulated telephone on a
// pseudo-terminal.
inline constexpr const char* kSerialPortVariable = "TELCOMPANION_SERIAL_PORT";

class UsbSerialPortScanner {
public:
    // Folders to scan; tests point them at a made-up tree.
    explicit UsbSerialPortScanner(QString ttyClassFolder = QStringLiteral("/sys/class/tty"),
                                  QString deviceFolder = QStringLiteral("/dev"));

    // The device path of the port, or the empty text when there is none.
    QString findPort() const;

private:
    bool drivenByCdcAcm(const QString& ttyName) const;

    QString ttyClassFolder_;
    QString deviceFolder_;
};

}  // namespace platform
