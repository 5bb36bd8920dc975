/*
 * Tests the shared services against temporary files: where the ODBC user settings file lives,
 * creating and finding the Excel data source in it, the USB serial port scan, and turning slashes
 * into backslashes in place. The ExcelDsn fixture points ODBCINI at odbc.ini in its own temporary
 * folder, so each data source test starts with no settings file. read() opens that file through
 * ProfileFile and looks up one key of the Excel section.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "database/SharedServices.h"
#include "platform/ProfileFile.h"
#include "support/FileBytes.h"
#include "support/ScopedEnvironment.h"

namespace {

class ExcelDsn : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString ini_ = dir_.filePath("odbc.ini");
    // Members initialize in declaration order: dir_ must exist before ini_ takes its path, and
    // ini_ must be set before ODBCINI is set from it.
    ScopedEnvironment odbcIni_{"ODBCINI", ini_.toLocal8Bit()};

    QString read(const QString& key) const {
        platform::ProfileFile file(ini_);
        file.open();
        // The '<missing>' default tells an absent key apart from an empty value.
        return file.readString(kExcelDsnName, key, "<missing>");
    }
};

}  // namespace

TEST_F(ExcelDsn, SettingsFileNamedByEnvironmentOrHome) {
    EXPECT_EQ(OdbcUserSettingsPath(), ini_);
    // With ODBCINI unset, the path falls back to .odbc.ini in the home folder.
    ScopedEnvironment none("ODBCINI", std::nullopt);
    EXPECT_EQ(OdbcUserSettingsPath(), QDir::homePath() + "/.odbc.ini");
}

TEST_F(ExcelDsn, MissingFileMeansNoDataSource) {
    EXPECT_FALSE(ExcelDsnExists());
    // Checking for the data source does not create the file.
    EXPECT_FALSE(QFile::exists(ini_));
}

TEST_F(ExcelDsn, CreateWritesDriverAndAttributes) {
    ASSERT_TRUE(CreateExcelDsn());
    EXPECT_TRUE(ExcelDsnExists());
    EXPECT_EQ(read("Driver"), "Microsoft Excel Driver (*.xls)");
    EXPECT_EQ(read("FileType"), "Excel 8.0");
    EXPECT_EQ(read("FIL"), "excel 8.0");
    EXPECT_EQ(read("MaxScanRows"), "16");
}

TEST_F(ExcelDsn, CreateKeepsOtherDataSourcesAndWritesSectionOnce) {
    ASSERT_TRUE(writeFileBytes(ini_, "[Other]\r\nDriver=x\r\n"));
    EXPECT_FALSE(ExcelDsnExists());
    ASSERT_TRUE(CreateExcelDsn());
    ASSERT_TRUE(CreateExcelDsn());
    const QByteArray bytes = readFileBytes(ini_);
    EXPECT_TRUE(bytes.startsWith("[Other]\r\nDriver=x\r\n"));
    // After two creates, the other data source and its CRLF lines still come first, and the Excel
    // section is written only once.
    EXPECT_EQ(bytes.count("[Excel Files]"), 1);
    EXPECT_TRUE(ExcelDsnExists());
}

TEST_F(ExcelDsn, CreateFailsWhenFileCannotBeWritten) {
    ScopedEnvironment unwritable("ODBCINI", QByteArray("/nonexistent-folder/odbc.ini"));
    // A path under a folder that does not exist makes creation fail and leaves no data source
    // reported.
    EXPECT_FALSE(CreateExcelDsn());
    EXPECT_FALSE(ExcelDsnExists());
}

TEST(FindUsbSerialPort, AppendsWithoutClearing) {
    ScopedEnvironment noFixedPort(platform::kSerialPortVariable, std::nullopt);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("class/ttyACM0/device");
    QDir(dir.path()).mkpath("drivers/cdc_acm");
    QFile::link(dir.filePath("drivers/cdc_acm"), dir.filePath("class/ttyACM0/device/driver"));
    QStringList list{"/dev/ttyS0"};
    // In this setup ttyACM0 under class has a device/driver link to cdc_acm; the scan adds nothing
    // until a node of that name exists in the second folder.
    FindUsbSerialPort(list, platform::UsbSerialPortScanner(dir.filePath("class"), dir.path()));
    EXPECT_EQ(list, QStringList{"/dev/ttyS0"});  // no device node: nothing
    writeFileBytes(dir.filePath("ttyACM0"), "");
    FindUsbSerialPort(list, platform::UsbSerialPortScanner(dir.filePath("class"), dir.path()));
    // Once the node exists, its path is appended after the entry already in the list.
    EXPECT_EQ(list, (QStringList{"/dev/ttyS0", dir.filePath("ttyACM0")}));
}

struct SlashCase {
    const char* name;
    const char* path;  // UTF-8
    const char* expected;
};
void PrintTo(const SlashCase& c, std::ostream* os) {
    *os << c.name;
}

class Slashes : public ::testing::TestWithParam<SlashCase> {};

TEST_P(Slashes, BecomeBackslashes) {
    QString path = QString::fromUtf8(GetParam().path);
    const QString result = SlashesToBackslashes(path);
    EXPECT_EQ(result, QString::fromUtf8(GetParam().expected));
    // The argument itself is rewritten, not only the returned copy.
    EXPECT_EQ(path, result);
}

// A double slash gives two backslashes, and characters beyond ASCII, including ones outside GBK,
// pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, Slashes,
    ::testing::Values(SlashCase{"NoSlash", "record\\a.spx", "record\\a.spx"},
                      SlashCase{"Several", "/mnt/sd/rec/1.spx", "\\mnt\\sd\\rec\\1.spx"},
                      SlashCase{"DoubleSlash", "a//b", "a\\\\b"}, SlashCase{"Empty", "", ""},
                      SlashCase{"Chinese", "录音/张三.spx", "录音\\张三.spx"},
                      SlashCase{"OutsideGbkKept", "ü😀/x", "ü😀\\x"}),
    [](const auto& info) { return std::string(info.param.name); });
