#pragma once
// Small services several windows share: the telephone's port, the Excel
// data source, path separators, and ids of groups, departments and
// categories by name on the current database.
#include <QString>
#include <QStringList>

#include "platform/FileVersion.h"
#include "platform/UsbSerialPort.h"

// Appends the telephone's USB serial port (its device path) to the list when
// one is present; never clears the list.
void FindUsbSerialPort(QStringList& list, const platform::UsbSerialPortScanner& scanner =
                                              platform::UsbSerialPortScanner());

// The data source "Excel Files" lives as a section of the user's ODBC
// settings file: $ODBCINI when set, else ~/.odbc.ini.
inline constexpr const char* kExcelDsnName = "Excel Files";
QString OdbcUserSettingsPath();
bool ExcelDsnExists();
// Writes the section with the Excel driver's attributes; true when saved.
bool CreateExcelDsn();

// Replaces every "/" by "\"; the argument receives the result too.
QString SlashesToBackslashes(QString& path);
