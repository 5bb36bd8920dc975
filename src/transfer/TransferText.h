#pragma once
// Texts and small file helpers shared by the transfer window, the transfer
// commands and the recording picker.
#include <QString>
#include <QStringList>

namespace transfertext {

inline const QString kNoPort = QStringLiteral("串口连接失败！");
inline const QString kFraming = QStringLiteral("打包数据，请稍候...");
inline const QString kUsbLost = QStringLiteral("USB连接已断开，数据传输没有完成！");
inline const QString kTelephoneStopped = QStringLiteral("电话端停止了数据传输，数据传输没有完成！");

// The non-empty lines of an ANSI text file with CR LF or LF line ends; none
// when the file cannot be read.
QStringList ReadLines(const QString& path);

// How many ticked recordings did not arrive.
QString MissingRecordingsText(int missing);

}  // namespace transfertext
