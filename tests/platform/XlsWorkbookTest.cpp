// The workbook writer, read back through our reader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <vector>

#include "platform/CompoundFile.h"
#include "platform/XlsReader.h"
#include "platform/XlsWriter.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/XlsFiles.h"

using platform::XlsReader;

namespace {

using Rows = XlsRows;

// Forwards to the shared writeXlsRows helper. Tests that inject hand-built BIFF records pass them
// as extras, and the rest leave it null.
bool writeRows(const QString& path, const Rows& rows,
               const platform::XlsExtraRecords* extras = nullptr) {
    return writeXlsRows(path, rows, extras);
}

// Reads sheet 0 back as text, one QStringList per row, each with exactly colCount entries. If open
// or selectSheet fails it returns an empty list, so the caller's comparison fails instead of
// indexing into nothing. The status of cellText is not checked here. text starts empty for every
// cell.
Rows readWithReader(const QString& path) {
    XlsReader reader;
    Rows rows;
    if (reader.open(path) != XlsReader::Status::Ok ||
        reader.selectSheet(0) != XlsReader::Status::Ok)
        return rows;
    for (int r = 0; r < reader.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < reader.colCount(); ++c) {
            QString text;
            reader.cellText(r, c, text);
            row.append(text);
        }
        rows.push_back(row);
    }
    return rows;
}

// QTemporaryDir gives each test its own folder, which is removed with the fixture, so files never
// leak between tests.
class XlsWorkbook : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name = QStringLiteral("book.xls")) const {
        return dir.filePath(name);
    }
};

}  // namespace

// ------------------------------------------------------------ structure

TEST_F(XlsWorkbook, ManyLongStringsGoThroughContinueRecordsAndDifatSectors) {
    // 20,000 distinct strings of 300 Chinese characters: about 12 MB of shared
    // strings, so the FAT outgrows the header's 109 entries.
    Rows rows = {{QStringLiteral("备注")}};
    // rightJustified pads on the left, so every string is the same one character repeated,
    // followed by the row number. For example, i = 7 gives 299 pad characters and then "7". That
    // keeps all 20,000 strings distinct and stops the writer from sharing them.
    for (int i = 0; i < 20000; ++i)
        rows.push_back({QString::number(i).rightJustified(300, QChar(0x5B57))});
    ASSERT_TRUE(writeRows(file(), rows));
    const QByteArray bytes = readFileBytes(file());
    // The compound file header keeps the FAT sector count at offset 44 and the DIFAT sector count
    // at offset 72. With 512-byte sectors, the header's 109 FAT entries address 109 × 128 × 512 =
    // 7,143,424 bytes, so a file of about 12 MB needs more FAT sectors plus at least one DIFAT
    // sector.
    const uint32_t fatSectors = qFromLittleEndian<uint32_t>(bytes.constData() + 44);
    const uint32_t difatSectors = qFromLittleEndian<uint32_t>(bytes.constData() + 72);
    EXPECT_GT(fatSectors, 109u);
    EXPECT_GE(difatSectors, 1u);
    // The whole sheet must come back equal, not just a sample, since any misplaced CONTINUE
    // boundary would corrupt a later string.
    const XlsSheet sheet = readXlsSheet(file());
    ASSERT_EQ(sheet.status, XlsReader::Status::Ok);
    EXPECT_TRUE(sheet.cells == rows);
}

TEST_F(XlsWorkbook, StringsPastWhatTheSharedTableHoldsStayInTheirCells) {
    // Some readers ignore a shared string table of more than 2^20 strings.
    const int rows = 4100;
    // 4100 × 256 = 1,049,600 cells, each with distinct text, which is just above 2^20 = 1,048,576.
    const int cols = 256;
    const auto text = [](int r, int c) { return QString::number(r * 1000 + c); };
    QList<QByteArray> stream;
    // Building and saving are separate steps: BuildXlsWorkbook fills the stream, and
    // SaveXlsWorkbook writes it into the container.
    ASSERT_TRUE(platform::BuildXlsWorkbook(rows, cols, text, stream));
    ASSERT_TRUE(platform::SaveXlsWorkbook(file(), stream));
    XlsReader reader;
    ASSERT_EQ(reader.open(file()), XlsReader::Status::Ok);
    ASSERT_EQ(reader.selectSheet(0), XlsReader::Status::Ok);
    EXPECT_EQ(reader.rowCount(), rows);
    // Row 4095, column 255 is cell number 1,048,575, the last one within 2^20. Row 4099 lies
    // beyond it, so the checks straddle the limit.
    for (int r : {0, 4095, rows - 1}) {
        for (int c : {0, cols - 1}) {
            QString cell;
            EXPECT_EQ(reader.cellText(r, c, cell), XlsReader::Status::Ok);
            EXPECT_EQ(cell, text(r, c)) << r << "," << c;
        }
    }
}

TEST_F(XlsWorkbook, ASmallSheetStaysOutOfTheMiniStream) {
    ASSERT_TRUE(writeRows(file(), {{QStringLiteral("a")}, {QStringLiteral("b")}}));
    const QByteArray bytes = readFileBytes(file());
    // Header, at least eight stream sectors, the directory and one FAT sector.
    EXPECT_GE(bytes.size(), 512 + 4096 + 512 + 512);
    // Every part of the container is whole 512-byte sectors.
    EXPECT_EQ(bytes.size() % 512, 0);
    EXPECT_EQ(readWithReader(file()), (Rows{{QStringLiteral("a")}, {QStringLiteral("b")}}));
}

struct RefusedCase {
    const char* name;
    int rows;
    int cols;
    int cellChars;
};
// Lets gtest print the case name instead of dumping the struct's bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsRefused : public XlsWorkbook, public ::testing::WithParamInterface<RefusedCase> {};

// Only cell (1, 0) gets the long text, and every other cell is "v". Each case breaks exactly one
// limit. Besides returning false, the build must append nothing to stream.
TEST_P(XlsRefused, BuildsNothing) {
    const RefusedCase c = GetParam();
    const QString longCell(c.cellChars, QChar('x'));
    QList<QByteArray> stream;
    const auto cell = [&](int r, int col) { return r == 1 && col == 0 ? longCell : QString("v"); };
    EXPECT_FALSE(platform::BuildXlsWorkbook(c.rows, c.cols, cell, stream));
    EXPECT_TRUE(stream.isEmpty());
}

// Each case goes one past a limit: 257 columns, 65,537 rows, or one character more than
// kXlsMaxCellChars.
INSTANTIATE_TEST_SUITE_P(
    Limits, XlsRefused,
    ::testing::Values(RefusedCase{"257_columns", 2, 257, 1}, RefusedCase{"65537_rows", 65537, 1, 1},
                      RefusedCase{"cell_too_long", 2, 1, platform::kXlsMaxCellChars + 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct LongCellCase {
    const char* name;
    int chars;
    char16_t first;  // cells cycle through 26 characters from here
};
void PrintTo(const LongCellCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsLongCells : public XlsWorkbook, public ::testing::WithParamInterface<LongCellCase> {};

// Long texts go into the shared string table over CONTINUE records, each
// continuation opening with its option byte; the cells around them keep
// their own strings.
TEST_P(XlsLongCells, AreWrittenWholeAcrossContinueRecords) {
    const LongCellCase c = GetParam();
    QString text(c.chars, QChar());
    // The characters cycle through 26 code points from first. For latin1 that is 0xC0 through
    // 0xD9, all below 256, so the BIFF8 one-byte string form can hold them. The Chinese cases need
    // two bytes per character, so the splits fall at different character counts.
    for (int i = 0; i < c.chars; ++i) text[i] = QChar(char16_t(c.first + i % 26));
    // other differs from text only in its last character, so a writer that compared strings by
    // prefix or length would merge them.
    const QString other = text.chopped(1) + QStringLiteral("尾");
    const Rows rows = {{QStringLiteral("姓名"), QStringLiteral("备注")},
                       {QStringLiteral("甲"), text},
                       {other, QStringLiteral("乙")}};
    ASSERT_TRUE(writeRows(file(), rows));
    QStringList strings;
    ASSERT_TRUE(decodeSharedStrings(workbookStream(file()), strings));
    // The shared table holds the six strings in the order the cells are met, row by row.
    EXPECT_EQ(strings, (QStringList{"姓名", "备注", "甲", text, other, "乙"}));
    EXPECT_TRUE(readWithReader(file()) == rows);
}

INSTANTIATE_TEST_SUITE_P(Lengths, XlsLongCells,
                         ::testing::Values(LongCellCase{"chinese_8216_two_records", 8216, 0x4E00},
                                           LongCellCase{"chinese_10000", 10000, 0x4E00},
                                           LongCellCase{"latin1_20000", 20000, 0xC0},
                                           LongCellCase{"chinese_32767", 32767, 0x4E00},
                                           LongCellCase{"ascii_32767", 32767, u'a'}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XlsWorkbook, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    ASSERT_TRUE(writeFileBytes(file(), "old content"));
    // A stream too short for the container makes the write fail half way.
    EXPECT_FALSE(platform::SaveXlsWorkbook(file(), {QByteArray("short")}));
    EXPECT_EQ(readFileBytes(file()), QByteArray("old content"));
    // QDir::Hidden is included so that a leftover hidden temporary file would also show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xls"});
}

class XlsWorkbookOnFullDisk : public ::testing::TestWithParam<FullDisk::Kind> {};

// A small workbook is saved first, then an 8000-cell one with distinct texts is built. Only 4096
// bytes of room are left for it, far less than it needs. Room is restored before the checks, so
// reading back is not subject to the limit.
TEST_P(XlsWorkbookOnFullDisk, AFailedSaveKeepsTheOldWorkbook) {
    FullDisk disk(GetParam());
    const QString path = disk.file("book.xls");
    ASSERT_TRUE(writeRows(path, {{"old"}}));
    const QByteArray old = readFileBytes(path);
    QList<QByteArray> stream;
    ASSERT_TRUE(platform::BuildXlsWorkbook(
        400, 20, [](int r, int c) { return QStringLiteral("第%1行第%2列").arg(r).arg(c); },
        stream));
    disk.leaveRoom(4096);
    EXPECT_FALSE(platform::SaveXlsWorkbook(path, stream));
    disk.makeRoom();
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(disk.entries(), QStringList{"book.xls"});
}

INSTANTIATE_TEST_SUITE_P(Disks, XlsWorkbookOnFullDisk,
                         ::testing::Values(FullDisk::Kind::SmallTmpfs,
                                           FullDisk::Kind::FileSizeLimit),
                         [](const auto& info) { return FullDisk::name(info.param); });

// The missing folder is not created, so the save reports failure.
TEST_F(XlsWorkbook, ASaveIntoAMissingFolderFails) {
    QList<QByteArray> stream;
    ASSERT_TRUE(platform::BuildXlsWorkbook(
        1, 1, [](int, int) { return QString("a"); }, stream));
    EXPECT_FALSE(platform::SaveXlsWorkbook(dir.filePath("missing/book.xls"), stream));
}

// ------------------------------------------------------------ reader

namespace {

// Every BIFF cell record starts with row, column and XF index as little-endian 16-bit values, 6
// bytes in all.
QByteArray cellHead(int row, int col, int xf) {
    return le16(row) + le16(col) + le16(xf);
}

// This is a NUMBER record (0x0203): the 6-byte head followed by the IEEE double at offset 6.
QByteArray numberCell(int row, int col, int xf, double value) {
    QByteArray d = cellHead(row, col, xf);
    d.resize(d.size() + 8);
    qToLittleEndian(value, d.data() + 6);
    return platform::BiffRecord(0x0203, d);
}
// An RK value: a 30-bit integer, or one hundredth of it.
QByteArray rkCell(int row, int col, int xf, int32_t value, bool hundredths) {
    // Bit 1 marks an integer RK and bit 0 asks for division by 100. For example, 42 becomes (42 <<
    // 2) | 2 = 170, and 1250 with hundredths becomes 5003, which the reader shows as 12.5.
    const uint32_t rk = (uint32_t(value) << 2) | 0x2 | (hundredths ? 0x1 : 0x0);
    return platform::BiffRecord(0x027E, cellHead(row, col, xf) + le32(rk));
}
QByteArray boolCell(int row, int col, bool value) {
    // This is a BOOLERR record: the value byte, then a 0 flag byte marking it as a boolean rather
    // than an error code.
    return platform::BiffRecord(0x0205, cellHead(row, col, platform::kXlsTextXf) +
                                            QByteArray(1, char(value)) + QByteArray(1, '\0'));
}
QByteArray formatRecord(uint16_t index, const QByteArray& pattern) {
    // The index, a 16-bit character count and option byte 0 (one byte per character). The count
    // equals pattern.size() only because the patterns are ASCII.
    return platform::BiffRecord(platform::kBiffFormat,
                                le16(index) + le16(pattern.size()) + QByteArray(1, '\0') + pattern);
}

}  // namespace

TEST_F(XlsWorkbook, ReadsNumbersDatesAndBooleansAsASpreadsheetShowsThem) {
    // XF 16: the built-in date format 14; XF 17: a date-and-time format of our own.
    platform::XlsExtraRecords extras;
    // Format 164 is defined here, and the two XFs land at kXlsFirstExtraXf and kXlsFirstExtraXf +
    // 1, in that order.
    extras.formats = formatRecord(164, "yyyy-mm-dd hh:mm:ss");
    extras.xfs = platform::BiffCellXf(14) + platform::BiffCellXf(164);
    const int text = platform::kXlsTextXf;
    const int date = platform::kXlsFirstExtraXf;
    // These values probe General rounding. 0.1 + 0.2 is 0.30000000000000004 and shows as 0.3 at 15
    // significant digits. 13800138000 must stay whole, -2.5e-7 is written out in full, and 1e20
    // switches to exponent form.
    extras.cells = numberCell(1, 0, text, 13800138000.0) + numberCell(1, 1, text, 3.25) +
                   numberCell(1, 2, text, 0.1 + 0.2) + rkCell(1, 3, text, 42, false) +
                   rkCell(1, 4, text, 1250, true) + numberCell(1, 5, date, 45000.0) +
                   numberCell(1, 6, date + 1, 45000.5) + boolCell(1, 7, true) +
                   numberCell(1, 8, text, -2.5e-7) + numberCell(1, 9, text, 1e20);
    // Row 0 holds the written header and row 1 the injected cells, which reach column 9.
    extras.rows = 2;
    extras.cols = 10;
    ASSERT_TRUE(writeRows(file(), {{QStringLiteral("号码")}}, &extras));
    const Rows rows = readWithReader(file());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (QStringList{"13800138000", "3.25", "0.3", "42", "12.5", "2023-03-15",
                                    "2023-03-15 12:00:00", "TRUE", "-0.00000025", "1E+20"}));
}

TEST_F(XlsWorkbook, SelectsSheetsByNameAndRefusesUnknownOnes) {
    ASSERT_TRUE(writeRows(file(), {{QStringLiteral("a")}}));
    XlsReader reader;
    ASSERT_EQ(reader.open(file()), XlsReader::Status::Ok);
    EXPECT_EQ(reader.sheetNames(), QStringList{"Sheet1"});
    EXPECT_EQ(reader.selectSheet(QStringLiteral("Sheet1")), XlsReader::Status::Ok);
    EXPECT_EQ(reader.selectSheet(QStringLiteral("Sheet2")), XlsReader::Status::NoSheet);
    // Index 3 is out of range in a one-sheet workbook.
    EXPECT_EQ(reader.selectSheet(3), XlsReader::Status::NoSheet);
    QString cell;
    // The sheet has one column, so column 5 is outside it.
    EXPECT_EQ(reader.cellText(0, 5, cell), XlsReader::Status::CellError);
}

// ------------------------------------------------------------ values at the edges

namespace {

// A number in a cell of the given format (empty: General; a number: that
// built-in format), as the reader shows it.
struct ShownCase {
    const char* name;
    const char* format;
    double value;
    bool date1904;
    const char* shown;
};
void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsShown : public XlsWorkbook, public ::testing::WithParamInterface<ShownCase> {};

}  // namespace

TEST_P(XlsShown, AsTheSpreadsheetShowsIt) {
    const ShownCase c = GetParam();
    platform::XlsExtraRecords extras;
    const QByteArray format(c.format);
    bool builtIn = false;
    // A numeric format string selects a built-in format by index. Anything else, including empty
    // text, becomes custom format 164, with empty text written as "General".
    const int index = format.toInt(&builtIn);
    // Record 0x0022 with value 1 switches the workbook to the 1904 date system.
    if (c.date1904) extras.formats += platform::BiffRecord(0x0022, le16(1));
    if (builtIn) {
        extras.xfs = platform::BiffCellXf(uint16_t(index));
    } else {
        extras.formats += formatRecord(164, format.isEmpty() ? "General" : format);
        extras.xfs = platform::BiffCellXf(164);
    }
    // kXlsFirstExtraXf is the first XF added through extras.xfs, that is, the one built just
    // above.
    extras.cells = numberCell(1, 0, platform::kXlsFirstExtraXf, c.value);
    extras.rows = 2;
    extras.cols = 1;
    ASSERT_TRUE(writeRows(file(), {{QStringLiteral("值")}}, &extras));
    const Rows rows = readWithReader(file());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value(0), QString::fromUtf8(c.shown));
}

// Serials count days from 1899-12-30 with no 29 February 1900, so 60 and 61 are consecutive real
// days. In the 1904 system, 0 is 1904-01-01, and -1461 (four years of days) lands on 1899-12-31.
// 59.999999999 rounds up to exactly day 60 at midnight. Elapsed formats show 1.5 days as 36 hours.
// General keeps up to 15 significant digits, so 1/3 shows fifteen 3s.
INSTANTIATE_TEST_SUITE_P(
    Values, XlsShown,
    ::testing::Values(ShownCase{"day_zero", "14", 0, false, "1899-12-30"},
                      ShownCase{"day_one", "14", 1, false, "1899-12-31"},
                      ShownCase{"day_sixty", "14", 60, false, "1900-02-28"},
                      ShownCase{"rounding_into_day_sixty", "yyyy-mm-dd hh:mm:ss", 59.999999999,
                                false, "1900-02-28 00:00:00"},
                      ShownCase{"day_sixty_one", "14", 61, false, "1900-03-01"},
                      ShownCase{"noon_of_day_zero", "yyyy-mm-dd hh:mm:ss", 0.5, false,
                                "1899-12-30 12:00:00"},
                      ShownCase{"time_of_day_zero", "hh:mm:ss", 0.75, false, "18:00:00"},
                      ShownCase{"day_before_zero", "14", -1, false, "1899-12-29"},
                      ShownCase{"a_century_before", "14", -36522, false, "1800-01-01"},
                      ShownCase{"before_1904", "14", -1461, true, "1899-12-31"},
                      ShownCase{"day_of_1904", "14", 0, true, "1904-01-01"},
                      ShownCase{"year_ten_thousand", "14", 2958466, false, "10000-01-01"},
                      ShownCase{"a_common_date", "yyyy/m/d", 45000, false, "2023-03-15"},
                      ShownCase{"elapsed_hours", "[h]:mm:ss", 1.5, false, "36:00:00"},
                      ShownCase{"elapsed_built_in", "46", 2.25, false, "54:00:00"},
                      ShownCase{"general_1e15", "", 1e15, false, "1000000000000000"},
                      ShownCase{"general_past_1e15", "", 1e20, false, "1E+20"},
                      ShownCase{"general_millionth", "", 0.000001, false, "0.000001"},
                      ShownCase{"general_tiny", "", -1.5e-16, false, "-1.5E-16"},
                      ShownCase{"general_third", "", 1.0 / 3, false, "0.333333333333333"},
                      ShownCase{"general_fraction", "", 123456.789, false, "123456.789"},
                      ShownCase{"general_large_fraction", "", 1.25e17, false, "1.25E+17"}),
    [](const auto& info) { return std::string(info.param.name); });

// A writer that splits a formula's long text across a STRING record and its
// CONTINUE as plain bytes, inside a character and with no option byte: the
// text reads whole, and so do the rows around it.
TEST_F(XlsWorkbook, ATextSplitInsideACharacterReadsWhole) {
    QString text;
    // The text is 5000 characters cycling through 1000 code points, 10,000 bytes at two bytes
    // each.
    for (int i = 0; i < 5000; ++i) text.append(QChar(0x4E00 + i % 1000));
    QByteArray chars;
    for (QChar c : text) chars += le16(c.unicode());
    // A result whose first byte is 0 and whose last two bytes are 0xFFFF marks a string result,
    // and its text follows in a STRING record.
    const QByteArray result = QByteArray(1, '\0') + QByteArray(5, '\0') + le16(0xFFFF);
    const QByteArray formula =
        platform::BiffRecord(0x0006, cellHead(1, 0, platform::kXlsTextXf) + result + le16(0) +
                                         le32(0) + le16(3) + QByteArray(1, '\x1E') + le16(1));
    // The character count, then option byte 1: two bytes per character.
    const QByteArray head = le16(uint16_t(text.size())) + QByteArray(1, '\x01');
    const qsizetype first = 8221;  // an odd number of bytes: half a character
    // 0x0207 is STRING and 0x003C is CONTINUE. The continuation carries the remaining 1779 bytes
    // raw, starting with the second byte of a character.
    const QByteArray string = platform::BiffRecord(0x0207, head + chars.left(first)) +
                              platform::BiffRecord(0x003C, chars.mid(first));
    platform::XlsExtraRecords extras;
    // The label after the split text checks that the reader is back on record boundaries
    // afterwards.
    extras.cells = formula + string + xlsLabelCell(2, 0, QStringLiteral("后"));
    extras.rows = 3;
    extras.cols = 1;
    ASSERT_TRUE(writeRows(file(), {{QStringLiteral("备注")}}, &extras));
    const Rows rows = readWithReader(file());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].value(0), text);
    EXPECT_EQ(rows[2].value(0), QStringLiteral("后"));
}
