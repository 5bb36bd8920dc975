// The workbook reader: workbooks made by an office suite read cell for cell
// as the suite shows them, our own workbooks read back whole, and damaged or
// foreign workbooks refused with a reason.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

#include "platform/BiffDecrypt.h"
#include "platform/CompoundFile.h"
#include "platform/XlsReader.h"
#include "platform/XlsWriter.h"
#include "support/FileBytes.h"
#include "support/XlsFiles.h"

using platform::XlsReader;
using Status = platform::XlsReader::Status;

namespace {

// ------------------------------------------------------------ office suite workbooks

struct FixtureCase {
    const char* name;
    const char* workbook;
    int sheet;
    const char* csv;  // what the suite shows of that sheet
};
void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsFixture : public ::testing::TestWithParam<FixtureCase> {};

// What the suite shows, with two differences: a formula whose result is an
// error reads as an empty cell, and an exponent has two digits where the
// suite pads it to three (1E+016 reads 1E+16).
XlsRows expectedRows(const QString& csv) {
    static const QRegularExpression threeDigitExponent(
        QStringLiteral("^(-?\\d(?:\\.\\d+)?E[+-])0(\\d\\d)$"));
    XlsRows rows = readCsvRows(csv);
    for (QStringList& row : rows)
        for (QString& cell : row) {
            if (cell.startsWith(u'#') && cell.endsWith(u'!')) cell.clear();
            cell.replace(threeDigitExponent, QStringLiteral("\\1\\2"));
        }
    return rows;
}

TEST_P(XlsFixture, ReadsEveryCellAsTheSuiteShowsIt) {
    const FixtureCase c = GetParam();
    const XlsRows expected = expectedRows(workbookFixture(QString::fromUtf8(c.csv)));
    ASSERT_GE(expected.size(), 2u);
    const XlsSheet sheet = readXlsSheet(workbookFixture(QString::fromUtf8(c.workbook)), c.sheet);
    ASSERT_EQ(sheet.status, Status::Ok);
    ASSERT_EQ(sheet.cells.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(sheet.cells[r].size(), expected[r].size()) << "row " << r;
        for (qsizetype col = 0; col < expected[r].size(); ++col)
            EXPECT_EQ(sheet.cells[r][col], expected[r][col]) << "row " << r << " column " << col;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Workbooks, XlsFixture,
    ::testing::Values(FixtureCase{"mixed_scripts_2000_rows", "mixed_2000.xls", 0,
                                  "mixed_2000-Sheet1.csv"},
                      FixtureCase{"formula_results", "formulas.xls", 0, "formulas-Sheet1.csv"},
                      FixtureCase{"zero_padded_numbers", "numbers.xls", 0, "numbers-Sheet1.csv"},
                      FixtureCase{"dates_1900", "dates_1900.xls", 0, "dates_1900-Sheet1.csv"},
                      FixtureCase{"dates_1904", "dates_1904.xls", 0, "dates_1904-Sheet1.csv"},
                      FixtureCase{"long_texts", "long_texts.xls", 0, "long_texts-Sheet1.csv"},
                      FixtureCase{"empty_text", "empty_text.xls", 0, "empty_text-Sheet1.csv"},
                      FixtureCase{"first_sheet", "two_sheets.xls", 0, "two_sheets-通讯录.csv"},
                      FixtureCase{"second_sheet", "two_sheets.xls", 1, "two_sheets-部门.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

// Number cells beside the text of their format, as three writers save them.
INSTANTIATE_TEST_SUITE_P(
    NumberFormats, XlsFixture,
    ::testing::Values(FixtureCase{"formats_by_libreoffice", "numformats_libreoffice.xls", 0,
                                  "numformats_libreoffice-Sheet1.csv"},
                      FixtureCase{"formats_by_gnumeric", "numformats_gnumeric.xls", 0,
                                  "numformats_gnumeric-Sheet1.csv"},
                      FixtureCase{"formats_by_xlwt", "numformats_xlwt.xls", 0,
                                  "numformats_xlwt-Sheet1.csv"},
                      FixtureCase{"dates_1904_by_libreoffice", "numformats_1904_libreoffice.xls", 0,
                                  "numformats_1904_libreoffice-Sheet1.csv"},
                      FixtureCase{"dates_1904_by_gnumeric", "numformats_1904_gnumeric.xls", 0,
                                  "numformats_1904_gnumeric-Sheet1.csv"},
                      FixtureCase{"dates_1904_by_xlwt", "numformats_1904_xlwt.xls", 0,
                                  "numformats_1904_xlwt-Sheet1.csv"},
                      FixtureCase{"text_sections_by_libreoffice", "textformats_libreoffice.xls", 0,
                                  "textformats_libreoffice-Sheet1.csv"},
                      FixtureCase{"text_sections_by_gnumeric", "textformats_gnumeric.xls", 0,
                                  "textformats_gnumeric-Sheet1.csv"},
                      FixtureCase{"text_sections_by_xlwt", "textformats_xlwt.xls", 0,
                                  "textformats_xlwt-Sheet1.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

// Dates in day-name formats ("aaaa", "[$-804]AAAA", ...), which the suite
// shows as 星期一 or Monday, read as the date, with the time when the format
// has one: as the third column, text, holds it.
class XlsDayNames : public ::testing::TestWithParam<const char*> {};

TEST_P(XlsDayNames, ReadAsTheDate) {
    const XlsSheet sheet = readXlsSheet(workbookFixture(QString::fromUtf8(GetParam())));
    ASSERT_EQ(sheet.status, Status::Ok);
    ASSERT_EQ(sheet.cells.size(), 9u);
    for (size_t r = 1; r < sheet.cells.size(); ++r) {
        ASSERT_EQ(sheet.cells[r].size(), 3) << "row " << r;
        EXPECT_EQ(sheet.cells[r][1], sheet.cells[r][2]) << sheet.cells[r][0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, XlsDayNames,
    ::testing::Values("daynames_libreoffice.xls", "daynames_gnumeric.xls", "daynames_xlwt.xls"),
    [](const auto& info) {
        return std::string(info.param).substr(9, std::string(info.param).size() - 13);
    });

TEST(XlsFixtures, ListTheirSheetsInOrder) {
    XlsReader reader;
    ASSERT_EQ(reader.open(workbookFixture("two_sheets.xls")), Status::Ok);
    EXPECT_EQ(reader.sheetNames(), (QStringList{"通讯录", "部门"}));
    EXPECT_EQ(reader.selectSheet(QStringLiteral("部门")), Status::Ok);
    QString cell;
    EXPECT_EQ(reader.cellText(1, 1, cell), Status::Ok);
    EXPECT_EQ(cell, "01062345678");
}

// The two date systems hold other serial numbers for the same days.
TEST(XlsFixtures, TheDateSystemsStoreDifferentNumbersForTheSameDays) {
    const QByteArray days1900 = workbookStream(workbookFixture("dates_1900.xls"));
    const QByteArray days1904 = workbookStream(workbookFixture("dates_1904.xls"));
    const auto dateMode = [](const QByteArray& stream) {
        const qsizetype at = findBiffRecord(stream, 0x0022, 2);
        return at < 0 ? -1 : int(qFromLittleEndian<uint16_t>(stream.constData() + at + 4));
    };
    EXPECT_EQ(dateMode(days1900), 0);
    EXPECT_EQ(dateMode(days1904), 1);
    EXPECT_TRUE(readXlsSheet(workbookFixture("dates_1900.xls")).cells ==
                readXlsSheet(workbookFixture("dates_1904.xls")).cells);
}

// ------------------------------------------------------------ our own workbooks

TEST(XlsRoundTrip, AFullSheetOfLongTextsReadsBackCellForCell) {
    // A header and 65,535 records, some cells of 32,767 characters.
    const int rows = platform::kXlsMaxRows;
    const int cols = 3;
    const QString longest(platform::kXlsMaxCellChars, QChar(0x957F));
    const auto text = [&](int r, int c) -> QString {
        if (r == 0) return QStringLiteral("列%1").arg(c);
        if (c == 2 && r % 16384 == 1) return longest;
        if (c == 1) return QStringLiteral("%1号 Road").arg(r % 5000);  // shared strings repeat
        return QStringLiteral("第%1行第%2列").arg(r).arg(c);
    };
    QList<QByteArray> stream;
    ASSERT_TRUE(platform::BuildXlsWorkbook(rows, cols, text, stream));
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    ASSERT_TRUE(platform::WriteCompoundFile(file, "Workbook", stream));
    XlsReader reader;
    ASSERT_EQ(reader.openBytes(file.data()), Status::Ok);
    ASSERT_EQ(reader.selectSheet(0), Status::Ok);
    ASSERT_EQ(reader.rowCount(), rows);
    ASSERT_EQ(reader.colCount(), cols);
    int wrong = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            QString cell;
            if (reader.cellText(r, c, cell) != Status::Ok || cell != text(r, c)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// ------------------------------------------------------------ damaged and foreign workbooks

// The stream of a small workbook of our writer, as one piece.
QByteArray goodStream() {
    QList<QByteArray> pieces;
    EXPECT_TRUE(platform::BuildXlsWorkbook(
        3, 2, [](int r, int c) { return QStringLiteral("格%1%2").arg(r).arg(c); }, pieces));
    return pieces.join();
}

// The stream of a workbook of some rows, over 4,096 bytes and not a whole
// number of sectors.
QByteArray bigStream() {
    QList<QByteArray> pieces;
    EXPECT_TRUE(platform::BuildXlsWorkbook(
        300, 2, [](int r, int c) { return QStringLiteral("格%1-%2").arg(r).arg(c); }, pieces));
    const QByteArray stream = pieces.join();
    EXPECT_GT(stream.size(), 4096);
    EXPECT_NE(stream.size() % 512, 0);
    return stream;
}

QByteArray asFile(const QByteArray& stream, const QString& name = QStringLiteral("Workbook")) {
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QByteArray padded = stream;
    if (padded.size() < platform::kCompoundMinStreamSize)
        padded.append(QByteArray(platform::kCompoundMinStreamSize - padded.size(), '\0'));
    EXPECT_TRUE(platform::WriteCompoundFile(file, name, {padded}));
    return file.data();
}

qsizetype recordOf(const QByteArray& stream, uint16_t type) {
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        if (qFromLittleEndian<uint16_t>(stream.constData() + at) == type) return at;
        at += 4 + qFromLittleEndian<uint16_t>(stream.constData() + at + 2);
    }
    return -1;
}

void put16(QByteArray& b, qsizetype at, uint16_t v) {
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray& b, qsizetype at, uint32_t v) {
    qToLittleEndian(v, b.data() + at);
}

struct DamageCase {
    const char* name;
    std::function<QByteArray()> file;
    Status status;
    bool atOpen;  // refused when opened; else when its sheet is read
    const char16_t* problem;
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsDamaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(XlsDamaged, IsRefusedWithItsReason) {
    const DamageCase c = GetParam();
    XlsReader reader;
    const Status opened = reader.openBytes(c.file());
    if (c.atOpen) {
        EXPECT_EQ(opened, c.status);
        EXPECT_FALSE(reader.isOpen());
        EXPECT_TRUE(reader.sheetNames().isEmpty());
    } else {
        ASSERT_EQ(opened, Status::Ok);
        EXPECT_EQ(reader.selectSheet(0), c.status);
        EXPECT_EQ(reader.rowCount(), 0);
    }
    EXPECT_EQ(reader.problem(), QString::fromUtf16(c.problem));
}

const char16_t kDamagedRecord[] = u"工作簿已损坏：记录超出工作簿的末尾。";
const char16_t kNotXls[] = u"文件不是Excel 97-2003工作簿（.xls）。";

INSTANTIATE_TEST_SUITE_P(
    Files, XlsDamaged,
    ::testing::Values(
        DamageCase{"record_length_past_its_end",
                   [] {
                       QByteArray s = goodStream();
                       put16(s, recordOf(s, 0x00FC) + 2, 0xFFF0);
                       return asFile(s.left(recordOf(s, 0x00FC) + 200));
                   },
                   Status::NotWorkbook, true, kDamagedRecord},
        DamageCase{"cell_record_past_the_stream",
                   [] {
                       QByteArray s = goodStream();
                       const qsizetype cell = recordOf(s, 0x00FD);
                       put16(s, cell + 2, 0x7FFF);
                       return asFile(s);
                   },
                   Status::NotWorkbook, false, kDamagedRecord},
        DamageCase{"shared_string_index_past_the_table",
                   [] {
                       QByteArray s = goodStream();
                       put32(s, recordOf(s, 0x00FD) + 4 + 6, 6);
                       return asFile(s);
                   },
                   Status::NotWorkbook, false,
                   u"工作簿已损坏：单元格引用的共享字符串不在共享字符串表中。"},
        DamageCase{"sheet_offset_outside_the_stream",
                   [] {
                       QByteArray s = goodStream();
                       put32(s, recordOf(s, 0x0085) + 4, 0x00FFFFFF);
                       return asFile(s);
                   },
                   Status::NotWorkbook, true, u"工作簿已损坏：工作表不在工作簿之内。"},
        DamageCase{"sheet_offset_inside_a_record",
                   [] {
                       QByteArray s = goodStream();
                       put32(s, recordOf(s, 0x0085) + 4, uint32_t(recordOf(s, 0x00FC) + 5));
                       return asFile(s);
                   },
                   Status::NotWorkbook, true, u"工作簿已损坏：工作表不在工作簿之内。"},
        DamageCase{"shared_string_longer_than_its_table",
                   [] {
                       QByteArray s = goodStream();
                       // The first string claims 4,000 characters: the table ends first.
                       put16(s, recordOf(s, 0x00FC) + 4 + 8, 4000);
                       return asFile(s);
                   },
                   Status::NotWorkbook, true, u"工作簿已损坏：共享字符串表不完整。"},
        DamageCase{"stream_cut_before_its_end",
                   [] {
                       const QByteArray s = goodStream();
                       return asFile(s.left(recordOf(s, 0x00FD) + 7));
                   },
                   Status::NotWorkbook, false, kDamagedRecord},
        DamageCase{"file_cut_in_half",
                   [] {
                       const QByteArray file = asFile(goodStream());
                       return file.left(file.size() / 2);
                   },
                   Status::NotWorkbook, true, u"工作簿已损坏：文件不完整或结构已被破坏。"},
        DamageCase{"file_cut_inside_its_cells",
                   [] {
                       const QByteArray s = bigStream();
                       const QByteArray file = compoundFileStreamLast(s);
                       const qsizetype start = file.size() - (s.size() + 511) / 512 * 512;
                       return file.left(start + recordOf(s, 0x00FD) + 7);
                   },
                   Status::NotWorkbook, false, u"工作簿已损坏：文件不完整，可能没有复制或下载完。"},
        DamageCase{"cell_past_256_columns",
                   [] {
                       QByteArray s = goodStream();
                       put16(s, recordOf(s, 0x00FD) + 4 + 2, 300);
                       return asFile(s);
                   },
                   Status::TooLarge, false, u"工作表超过256列。"},
        DamageCase{"encrypted",
                   [] {
                       QByteArray s = goodStream();
                       const qsizetype bof = recordOf(s, 0x0809);
                       const qsizetype after =
                           bof + 4 + qFromLittleEndian<uint16_t>(s.constData() + bof + 2);
                       s.insert(after, le16(0x002F) + le16(6) + le16(1) + le16(1) + le16(1));
                       // The sheet moved by the record's ten bytes.
                       const qsizetype sheet = recordOf(s, 0x0085) + 4;
                       put32(s, sheet, qFromLittleEndian<uint32_t>(s.constData() + sheet) + 10);
                       return asFile(s);
                   },
                   Status::Encrypted, true, u"工作簿设有密码，请去掉密码后再导入。"},
        DamageCase{"biff5_workbook",
                   [] {
                       QByteArray s = goodStream();
                       put16(s, 4, 0x0500);
                       return asFile(s);
                   },
                   Status::OtherVersion, true,
                   u"工作簿不是Excel 97-2003格式，请在电子表格程序中另存为“Excel "
                   u"97-2003工作簿（.xls）”后再导入。"},
        DamageCase{"biff4_workbook",
                   [] { return asFile(le16(0x0409) + le16(6) + le16(0) + le16(0x0010) + le16(0)); },
                   Status::OtherVersion, true,
                   u"工作簿不是Excel 97-2003格式，请在电子表格程序中另存为“Excel "
                   u"97-2003工作簿（.xls）”后再导入。"},
        DamageCase{"excel95_book_stream",
                   [] { return asFile(goodStream(), QStringLiteral("Book")); },
                   Status::OtherVersion, true,
                   u"工作簿不是Excel 97-2003格式，请在电子表格程序中另存为“Excel "
                   u"97-2003工作簿（.xls）”后再导入。"},
        DamageCase{"another_compound_file",
                   [] { return asFile(goodStream(), QStringLiteral("WordDocument")); },
                   Status::NotWorkbook, true, kNotXls},
        DamageCase{"not_a_compound_file", [] { return QByteArray("姓名,电话\n张三,1\n"); },
                   Status::NotWorkbook, true, kNotXls}),
    [](const auto& info) { return std::string(info.param.name); });

// A file cut by its last byte that still holds every record is read whole,
// wherever that byte was: in the FAT, or in the padding after the stream.
TEST(XlsReader, AFileCutByOneByteIsReadWhole) {
    const QByteArray stream = bigStream();
    for (const QByteArray& file : {asFile(stream), compoundFileStreamLast(stream)}) {
        XlsReader whole, cut;
        ASSERT_EQ(whole.openBytes(file), Status::Ok);
        ASSERT_EQ(cut.openBytes(file.chopped(1)), Status::Ok) << cut.problem().toStdString();
        ASSERT_EQ(whole.selectSheet(0), Status::Ok);
        ASSERT_EQ(cut.selectSheet(0), Status::Ok);
        ASSERT_EQ(cut.rowCount(), 300);
        ASSERT_EQ(cut.colCount(), 2);
        for (int r = 0; r < 300; r += 37) {
            QString a, b;
            cut.cellText(r, 1, a);
            whole.cellText(r, 1, b);
            EXPECT_EQ(a, b);
            EXPECT_EQ(a, QStringLiteral("格%1-1").arg(r));
        }
    }
}

// A workbook whose sheet holds an embedded chart: the chart's own records,
// end record included, do not end the sheet.
TEST(XlsReader, ReadsPastAChartInsideASheet) {
    const QByteArray chart =
        platform::BiffRecord(0x0809, le16(0x0600) + le16(0x0020) + QByteArray(12, '\0')) +
        platform::BiffRecord(0x000A, {});
    platform::XlsExtraRecords extras;
    extras.cells = chart + platform::BiffRecord(0x00FD, le16(2) + le16(0) + le16(15) + le32(0));
    extras.rows = 3;
    extras.cols = 1;
    QList<QByteArray> stream;
    ASSERT_TRUE(platform::BuildXlsWorkbook(
        1, 1, [](int, int) { return QStringLiteral("表头"); }, stream, {}, &extras));
    XlsReader reader;
    ASSERT_EQ(reader.openBytes(asFile(stream.join())), Status::Ok);
    ASSERT_EQ(reader.selectSheet(0), Status::Ok);
    ASSERT_EQ(reader.rowCount(), 3);
    QString cell;
    EXPECT_EQ(reader.cellText(2, 0, cell), Status::Ok);
    EXPECT_EQ(cell, "表头");
}

}  // namespace

// ------------------------------------------------------------ encrypted workbooks

namespace {

const XlsRows kContacts = {{"姓名", "手机", "单位"},
                           {"张三", "13800138000", "华为技术"},
                           {"李四", "13900139000", "中兴通讯"},
                           {"王五", "13700137000", "联想集团"},
                           {"赵六", "13600136000", "小米科技"},
                           {"孙七", "13500135000", "腾讯"},
                           {"周八", "13400134000", "阿里巴巴"}};
const QString kHasPassword = QStringLiteral("工作簿设有密码，请去掉密码后再导入。");

}  // namespace

// A spreadsheet saves a workbook whose structure is protected encrypted with
// the default password, and opens it without asking; one with a password of
// its own stays closed.
TEST(XlsEncrypted, AProtectedStructureReadsAndARealPasswordIsRefused) {
    const XlsSheet structure = readXlsSheet(workbookFixture("structure_protected.xls"));
    ASSERT_EQ(structure.status, Status::Ok);
    EXPECT_TRUE(structure.cells == kContacts);
    EXPECT_GE(findBiffRecord(readFileBytes(workbookFixture("real_password.xls")), 0x002F, 54), 0);
    XlsReader reader;
    EXPECT_EQ(reader.open(workbookFixture("real_password.xls")), Status::Encrypted);
    EXPECT_EQ(reader.problem(), kHasPassword);
    EXPECT_FALSE(reader.isOpen());
}

struct CipherCase {
    const char* name;
    XlsCipher cipher;
    const char* password;
    Status status;
};
void PrintTo(const CipherCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsCiphers : public ::testing::TestWithParam<CipherCase> {};

TEST_P(XlsCiphers, OpenWithTheDefaultPasswordOnly) {
    const CipherCase c = GetParam();
    // Enough rows for the stream to span many 1,024-byte blocks, each with
    // its own key, and a second sheet whose offset stays in the clear.
    XlsRows rows = {{"姓名", "备注"}};
    for (int i = 0; i < 400; ++i)
        rows.push_back(
            {QStringLiteral("联系人%1").arg(i), QStringLiteral("note %1 备注").arg(i * 7)});
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.xls");
    ASSERT_TRUE(writeXlsRows(plain, rows));
    const QByteArray stream = workbookStream(plain);
    const QByteArray encrypted = encryptXlsStream(stream, c.cipher, c.password);
    ASSERT_NE(encrypted.mid(200), stream.mid(200));  // the cells are no longer readable
    XlsReader reader;
    ASSERT_EQ(reader.openBytes(xlsFileOfStream(encrypted)), c.status)
        << reader.problem().toStdString();
    if (c.status != Status::Ok) {
        EXPECT_EQ(reader.problem(), kHasPassword);
        return;
    }
    ASSERT_EQ(reader.selectSheet(0), Status::Ok);
    ASSERT_EQ(reader.rowCount(), int(rows.size()));
    for (int r = 0; r < reader.rowCount(); ++r)
        for (int col = 0; col < 2; ++col) {
            QString text;
            ASSERT_EQ(reader.cellText(r, col, text), Status::Ok);
            ASSERT_EQ(text, rows[size_t(r)][col]) << "row " << r;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Workbooks, XlsCiphers,
    ::testing::Values(CipherCase{"xor_default", XlsCipher::Xor, "VelvetSweatshop", Status::Ok},
                      CipherCase{"xor_own_password", XlsCipher::Xor, "secret", Status::Encrypted},
                      CipherCase{"rc4_default", XlsCipher::Rc4, "VelvetSweatshop", Status::Ok},
                      CipherCase{"rc4_own_password", XlsCipher::Rc4, "secret", Status::Encrypted},
                      CipherCase{"cryptoapi_40_default", XlsCipher::Rc4CryptoApi40,
                                 "VelvetSweatshop", Status::Ok},
                      CipherCase{"cryptoapi_128_default", XlsCipher::Rc4CryptoApi128,
                                 "VelvetSweatshop", Status::Ok},
                      CipherCase{"cryptoapi_128_own_password", XlsCipher::Rc4CryptoApi128, "secret",
                                 Status::Encrypted}),
    [](const auto& info) { return std::string(info.param.name); });

// XOR obfuscation against a workbook Excel obfuscated with the password
// "123456789012345": its FILEPASS key and verifier, and its sheet record's
// name "420" at stream offset 1378 in a record of 11 bytes.
TEST(XlsEncrypted, XorObfuscationMatchesAWorkbookExcelWrote) {
    const QByteArray password("123456789012345");
    EXPECT_EQ(platform::XorObfuscationKey(password), 0x8265);
    EXPECT_EQ(platform::XorPasswordVerifier(password), 0x9EB1);
    const std::array<uint8_t, 16> array = platform::XorObfuscationArray(password);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(array.data()), 16).toHex(),
              "2a582b5b285a295d2e592a582b5b289c");
    // Undone as the format says: XOR with the array entry of the byte's
    // stream offset plus its record's size, then rotate right by 5 bits.
    const QByteArray sealed = QByteArray::fromHex("5b28fc2ade6d5d");
    QByteArray name;
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        const auto b = uint8_t(uint8_t(sealed[i]) ^ array[size_t((1378 + i + 11) % 16)]);
        name.append(char(uint8_t((b >> 5) | (b << 3))));
    }
    EXPECT_EQ(name.toHex(), QByteArray("00000300") + QByteArray("420").toHex());
}

// A CryptoAPI FILEPASS of 32 or 33 bytes cannot hold the 32-byte header that
// its size field claims after the first 14 bytes: damaged, and the bytes of
// the record after it (here an EOF, which would make the key size 0x0A...)
// are never read as its key size.
TEST(XlsEncrypted, AFilePassTooShortForItsHeaderIsDamaged) {
    for (const int size : {32, 33}) {
        QByteArray filePass = le16(1) + le16(4) + le16(2) + le32(0) + le32(32) + le32(0) + le32(0) +
                              le32(0x6801) + le32(0x8004) + le16(0x80);
        filePass.append(QByteArray(size - filePass.size(), '\0'));
        ASSERT_EQ(filePass.size(), size);
        QByteArray stream = le16(0x002F) + le16(uint16_t(size)) + filePass + le16(0x000A) + le16(0);
        EXPECT_EQ(platform::DecryptWorkbookStream(stream.data(), stream.size(), 4, size),
                  platform::BiffDecryption::Damaged)
            << size;
    }
}

TEST(XlsEncrypted, Rc4MatchesItsPublishedVectors) {
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    for (const Vector& v :
         {Vector{"Key", "Plaintext", "bbf316e8d940af0ad3"}, Vector{"Wiki", "pedia", "1021bf0420"},
          Vector{"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"}}) {
        QByteArray data(v.plain);
        platform::Rc4(QByteArray(v.key))
            .apply(reinterpret_cast<uint8_t*>(data.data()), data.size());
        EXPECT_EQ(data.toHex(), QByteArray(v.cipher)) << v.key;
    }
}

TEST(XlsFixtures, TellHiddenSheetsFromShownOnes) {
    XlsReader reader;
    ASSERT_EQ(reader.open(workbookFixture("hidden_first_sheet.xls")), Status::Ok);
    EXPECT_EQ(reader.sheetNames(), (QStringList{"设置", "通讯录"}));
    EXPECT_TRUE(reader.sheetHidden(0));
    EXPECT_FALSE(reader.sheetHidden(1));
    EXPECT_FALSE(reader.sheetHidden(2));
    XlsReader plain;
    ASSERT_EQ(plain.open(workbookFixture("two_sheets.xls")), Status::Ok);
    EXPECT_FALSE(plain.sheetHidden(0));
}

// ------------------------------------------------------------ hostile CONTINUE chains

struct ChainCase {
    const char* name;
    XlsChain chain;
};
void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsContinueChain : public ::testing::TestWithParam<ChainCase> {};

// A chain of empty CONTINUE records after a record is gathered no further
// than that record needs: every record of the stream is visited about once,
// and nothing of the chain is gathered, however long it is; the window gets
// its turns all along.
TEST_P(XlsContinueChain, IsWalkedOnceAndNotGathered) {
    constexpr int kContinues = 200000;
    const QByteArray stream = continueChainStream(GetParam().chain, kContinues);
    const auto inStream = qint64(biffRecords(stream).size());
    ASSERT_GT(inStream, kContinues);
    XlsReader reader;
    int turns = 0;
    reader.setTurn([&turns] { ++turns; });
    ASSERT_EQ(reader.openBytes(xlsFileOfStream(stream)), Status::Ok)
        << reader.problem().toStdString();
    ASSERT_EQ(reader.selectSheet(0), Status::Ok);
    QString cell;
    ASSERT_EQ(reader.cellText(1, 0, cell), Status::Ok);
    EXPECT_TRUE(cell == u"甲" || cell == u"张三") << cell.toStdString();
    const XlsReader::Work work = reader.work();
    EXPECT_LE(work.records, inStream + 16);
    EXPECT_GE(work.records, kContinues);
    EXPECT_EQ(work.gathered, 0);
    EXPECT_GE(turns, kContinues / 16384);
}

INSTANTIATE_TEST_SUITE_P(Chains, XlsContinueChain,
                         ::testing::Values(ChainCase{"after_a_label", XlsChain::AfterLabel},
                                           ChainCase{"after_the_shared_strings",
                                                     XlsChain::AfterSharedStrings}),
                         [](const auto& info) { return std::string(info.param.name); });

// A long text split over CONTINUE records is gathered whole, and its bytes
// counted: the limit is what the record needs, not less.
TEST(XlsContinueChains, ALongLabelGathersWhatItNeeds) {
    const QString text(20000, QChar(0x4E2D));  // 40,000 bytes: five CONTINUE records
    QByteArray data = le16(0) + le16(0) + le16(platform::kXlsTextXf) + le16(uint16_t(text.size())) +
                      QByteArray(1, '\x01');
    QByteArray chars;
    for (QChar c : text) chars += le16(c.unicode());
    QByteArray records = platform::BiffRecord(0x0204, data + chars.left(8000));
    for (qsizetype at = 8000; at < chars.size(); at += 8000)
        records += platform::BiffRecord(0x003C, QByteArray(1, '\x01') + chars.mid(at, 8000));
    QByteArray stream = continueChainStream(XlsChain::AfterLabel, 0);
    // In place of the LABEL cell the helper put before the sheet's EOF.
    const qsizetype label = stream.lastIndexOf(xlsLabelCell(1, 0, QStringLiteral("甲")));
    ASSERT_GE(label, 0);
    stream.replace(label, xlsLabelCell(1, 0, QStringLiteral("甲")).size(), records);
    XlsReader reader;
    ASSERT_EQ(reader.openBytes(xlsFileOfStream(stream)), Status::Ok);
    ASSERT_EQ(reader.selectSheet(0), Status::Ok);
    QString cell;
    ASSERT_EQ(reader.cellText(0, 0, cell), Status::Ok);
    EXPECT_EQ(cell, text);
    EXPECT_EQ(reader.work().gathered, chars.size() - 8000 + 4);
}
