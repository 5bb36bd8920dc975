/*
 * Holds the current database pointer and the plain services around it. These are the port a
 * scanner finds, the Excel data-source section of the user's ODBC settings file, and slash
 * conversion. The id lookups query the current database only when the name is not empty and a
 * database is set.
 */
#include "database/SharedServices.h"

#include <QDir>

#include "database/Dbmanage.h"
#include "platform/ProfileFile.h"

void FindUsbSerialPort(QStringList& list, const platform::UsbSerialPortScanner& scanner) {
    const QString port = scanner.findPort();
    // An empty answer means no port; the list is left alone.
    if (!port.isEmpty()) list.append(port);
}

QString OdbcUserSettingsPath() {
    // An unset and an empty ODBCINI both fall back to the file in the home folder.
    const QString configured = qEnvironmentVariable("ODBCINI");
    return configured.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : configured;
}

bool ExcelDsnExists() {
    platform::ProfileFile file(OdbcUserSettingsPath());
    // A settings file that cannot be opened counts as having no such data source.
    return file.open() && file.hasSection(kExcelDsnName);
}

bool CreateExcelDsn() {
    const QString path = OdbcUserSettingsPath();
    // The file is made first when missing; if that fails, nothing is written and the answer is
    // false.
    if (!platform::ProfileFile::createIfMissing(path)) return false;
    platform::ProfileFile file(path);
    if (!file.open()) return false;
    const QString section = kExcelDsnName;
    file.writeString(section, "Driver", "Microsoft Excel Driver (*.xls)");
    file.writeString(section, "FileType", "Excel 8.0");
    file.writeString(section, "FIL", "excel 8.0");
    file.writeString(section, "MaxScanRows", "16");
    // The four attributes reach the disk only through this save.
    return file.save();
}

QString SlashesToBackslashes(QString& path) {
    // GBK never uses "/" as a trail byte, so replacing in the text itself
    // gives the same result as in GBK bytes without losing characters GBK
    // lacks.
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

// Null until a login sets it; each lookup below checks it on every call.
TDBApp* DBApp = nullptr;

int GroupIdByName(const QString& name) {
    return name.isEmpty() || !DBApp ? -1 : DBApp->GetGroupIdByName(name);
}

int DepartmentIdByName(const QString& name, const QString& parentId, const QString& level) {
    return name.isEmpty() || !DBApp ? -1 : DBApp->GetDepartmentId(name, parentId, level);
}

int ResourceGroupIdByName(const QString& name) {
    return name.isEmpty() || !DBApp ? -1 : DBApp->GetResourceGroupIdByName(name);
}
