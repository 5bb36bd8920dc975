/*
 * Finds the port in one of two ways: a set environment variable decides alone; otherwise findPort
 * lists the ttyACM entries of the tty class folder, sorts them by their number and returns the
 * first whose device file exists and whose driver link resolves to cdc_acm.
 */
#include "platform/UsbSerialPort.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace platform {

UsbSerialPortScanner::UsbSerialPortScanner(QString ttyClassFolder, QString deviceFolder)
    : ttyClassFolder_(std::move(ttyClassFolder)), deviceFolder_(std::move(deviceFolder)) {}

bool UsbSerialPortScanner::drivenByCdcAcm(const QString& ttyName) const {
    const QFileInfo driver(ttyClassFolder_ + "/" + ttyName + "/device/driver");
    // The driver entry is a link; the last part of its resolved target names the driver. A missing
    // link gives an empty canonical path, so false.
    return QFileInfo(driver.canonicalFilePath()).fileName() == QLatin1String("cdc_acm");
}

QString UsbSerialPortScanner::findPort() const {
    const QString fixed = qEnvironmentVariable(kSerialPortVariable);
    // A set variable is never followed by a scan: a missing file gives the empty text.
    if (!fixed.isEmpty()) return QFileInfo::exists(fixed) ? fixed : QString();

    static const QRegularExpression acmName(QStringLiteral("^ttyACM(\\d+)$"));
    QList<std::pair<int, QString>> ports;
    const QStringList names =
        QDir(ttyClassFolder_).entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = acmName.match(name);
        if (match.hasMatch()) ports.append({match.captured(1).toInt(), name});
    }
    // ttyACM2 comes before ttyACM10.
    std::sort(ports.begin(), ports.end());
    for (const auto& [number, name] : ports) {
        const QString device = deviceFolder_ + "/" + name;
        if (QFileInfo::exists(device) && drivenByCdcAcm(name)) return device;
    }
    return QString();
}

}  // namespace platform
