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

class TDBApp;
// The current database object: the open workspace's user database, or the
// received one for a while during a transfer; null before a login.
extern TDBApp* DBApp;

// Ids by name on the current database object; -1 for an empty name (a name
// of blanks is not empty) without a query, or when no database is open.
int GroupIdByName(const QString& name);
int DepartmentIdByName(const QString& name, const QString& parentId, const QString& level);
int ResourceGroupIdByName(const QString& name);
