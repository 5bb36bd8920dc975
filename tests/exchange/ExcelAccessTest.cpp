// The workbook access of the import and the export, through the message
// service: round trips, refusals, and hostile files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include "exchange/ExcelAccess.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/XlsReader.h"
#include "support/FileBytes.h"
#include "support/ScriptedMessages.h"
#include "support/XlsFiles.h"

using platform::StringGrid;

namespace {

// Shown when the sheet asked for is not in the workbook; the grid is then left as it was.
const QString kSheetError =
    QStringLiteral("打开Excel文件错误！请检查:\n1、ODBC驱动是否安装。\n2、表“Sheet1”是否存在。");
// A workbook that cannot be read is refused with the reason.
QString refused(const QString& reason) {
    return QStringLiteral("打开Excel文件错误！\n") + reason;
}
const QString kNotXls = refused(QStringLiteral("文件不是Excel 97-2003工作簿（.xls）。"));
// Prefix of write errors: the failed-write test expects the target path right after it, and the
// column-limit case expects the limit text.
const QString kWriteError = QStringLiteral("导出数据出错:");
const QString kBrokenContainer =
    refused(QStringLiteral("工作簿已损坏：文件不完整或结构已被破坏。"));

// The column count is taken from the first row, so rows are assumed to be equally long. Without
// rows the grid keeps one column.
void fill(StringGrid& grid, const XlsRows& rows) {
    grid.setRowCount(int(rows.size()));
    grid.setColCount(rows.empty() ? 1 : int(rows[0].size()));
    for (size_t r = 0; r < rows.size(); ++r) grid.setRowTexts(int(r), rows[r]);
}

XlsRows gridRows(const StringGrid& grid) {
    XlsRows rows;
    for (int r = 0; r < grid.rowCount(); ++r) rows.push_back(grid.rowTexts(r));
    return rows;
}

class ExcelAccess : public ::testing::Test {
protected:
    // Each test writes its workbooks into its own temporary folder.
    QTemporaryDir dir;
    ScopedScriptedMessages messages;
    QProgressBar bar;
    QString file(const QString& name = QStringLiteral("book.xls")) const {
        return dir.filePath(name);
    }
    // Writes the rows through TExcel with the flag set to false, as every write in these tests
    // does. Row 0 is the header row.
    void write(const XlsRows& rows) {
        StringGrid grid;
        fill(grid, rows);
        TExcel(file(), &bar, false).WriteGrid(file(), &grid);
    }
    // Lists the sheets and reads the first one, as the import does.
    XlsRows read(const QString& path, QStringList* names = nullptr) {
        StringGrid grid(1, 1);
        grid.setCell(0, 0, QStringLiteral("before"));
        TExcel excel(path, &bar, true);
        QStringList found;
        excel.GetSheetNames(found);
        if (names) *names = found;
        if (!found.isEmpty()) excel.ReadSheet(path, found.first(), &grid);
        return gridRows(grid);
    }
    // True only when exactly one box was shown, and it has this text and these flags.
    bool onlyBox(const QString& text, unsigned flags) const {
        return messages.boxes.size() == 1 && messages.boxes[0].text == text &&
               messages.boxes[0].flags == flags;
    }
};

}  // namespace

// ------------------------------------------------------------ round trips

struct CellCase {
    const char* name;
    QString written;
    QString read;
};
void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class ExcelRoundTrip : public ExcelAccess, public ::testing::WithParamInterface<CellCase> {};

TEST_P(ExcelRoundTrip, WriteGridReadsBackThroughTheReaderAndReadSheet) {
    const CellCase c = GetParam();
    // The tested text sits in both columns and in both data rows, so it is checked at more than
    // one cell position.
    write({{QStringLiteral("姓名"), QStringLiteral("备注")},
           {c.written, QStringLiteral("x")},
           {QStringLiteral("y"), c.written}});
    const XlsRows expected = {{QStringLiteral("姓名"), QStringLiteral("备注")},
                              {c.read, QStringLiteral("x")},
                              {QStringLiteral("y"), c.read}};
    // Read back twice: by the support reader, straight from the file, and by TExcel, as the import
    // reads.
    const XlsSheet sheet = readXlsSheet(file());
    ASSERT_EQ(sheet.status, platform::XlsReader::Status::Ok);
    EXPECT_TRUE(sheet.cells == expected);
    EXPECT_TRUE(read(file()) == expected);
    // One success box, captioned with the application name.
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("导出数据成功！"));
    EXPECT_EQ(messages.boxes[0].caption, QApplication::applicationName());
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK);
}

// The longest texts a cell holds, over several records of the table.
const QString kLongest(platform::kXlsMaxCellChars, QChar(0x4E2D));
// The same length made of a character below 0x100, so both kinds of character are checked at the
// limit.
const QString kLongestLatin(platform::kXlsMaxCellChars, QChar(0xE9));

INSTANTIATE_TEST_SUITE_P(
    Cells, ExcelRoundTrip,
    ::testing::Values(
        CellCase{"ascii", QStringLiteral("Tom Lee"), QStringLiteral("Tom Lee")},
        CellCase{"gbk_chinese", QStringLiteral("张三 北京市海淀区"),
                 QStringLiteral("张三 北京市海淀区")},
        CellCase{"outside_gbk", QStringLiteral("한국어 😀 ԱԲ"), QStringLiteral("한국어 😀 ԱԲ")},
        CellCase{"latin1", QStringLiteral("Zoë café ÿ"), QStringLiteral("Zoë café ÿ")},
        CellCase{"quotes", QStringLiteral("say \"hi\" 'there'"),
                 QStringLiteral("say \"hi\" 'there'")},
        CellCase{"commas", QStringLiteral("a,b,,c,"), QStringLiteral("a,b,,c,")},
        CellCase{"line_break", QStringLiteral("one\r\ntwo\nthree"),
                 QStringLiteral("one\r\ntwo\nthree")},
        CellCase{"longest_chinese", kLongest, kLongest},
        CellCase{"longest_latin1", kLongestLatin, kLongestLatin},
        CellCase{"empty_cell_reads_one_blank", QString(), QStringLiteral(" ")},
        CellCase{"blanks_only_unchanged", QStringLiteral("   "), QStringLiteral("   ")}),
    [](const auto& info) { return std::string(info.param.name); });

// The write counts all rows written, header included (4). The read counts only records, header
// excluded (3).
TEST_F(ExcelAccess, ProgressFollowsTheRowsWrittenAndTheRecordsRead) {
    write({{"a"}, {"1"}, {"2"}, {"3"}});
    EXPECT_EQ(bar.maximum(), 4);
    EXPECT_EQ(bar.value(), 4);
    // reset clears the write's progress, so the read's own maximum and value are what is checked.
    bar.reset();
    read(file());
    EXPECT_EQ(bar.maximum(), 3);
    EXPECT_EQ(bar.value(), 3);
}

// ------------------------------------------------------------ writing refused

TEST_F(ExcelAccess, AHeaderOnlyGridWritesNothingAndShowsNothing) {
    // A header row alone is no data, so no file is made and no message is shown.
    write({{QStringLiteral("姓名"), QStringLiteral("备注")}});
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// A grid too large for the format, with the expected message and box flags.
struct OversizeCase {
    const char* name;
    int rows;
    int cols;
    QString text;
    unsigned flags;
};
void PrintTo(const OversizeCase& c, std::ostream* os) {
    *os << c.name;
}

class ExcelOversize : public ExcelAccess, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(ExcelOversize, IsRefusedBeforeAnythingIsWritten) {
    const OversizeCase c = GetParam();
    // An earlier file at the target shows that the refusal leaves it untouched.
    ASSERT_TRUE(writeFileBytes(file(), "old workbook"));
    // StringGrid takes columns first, then rows; setCell takes column, then row. So (0, 1) puts
    // "x" in the first data row.
    StringGrid grid(c.cols, c.rows);
    grid.setCell(0, 1, QStringLiteral("x"));
    TExcel(file(), &bar, false).WriteGrid(file(), &grid);
    EXPECT_TRUE(onlyBox(c.text, c.flags)) << messages.texts().join(" / ").toStdString();
    EXPECT_EQ(readFileBytes(file()), QByteArray("old workbook"));
    // Hidden files are listed too, so a temporary file left beside the workbook would also fail
    // the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xls"});
}

// 65537 grid rows are the header plus 65536 records, one more than a workbook takes, so CSV is
// suggested instead. 257 columns is one past 256.
INSTANTIATE_TEST_SUITE_P(
    Limits, ExcelOversize,
    ::testing::Values(
        OversizeCase{"columns_257", 2, 257, kWriteError + QStringLiteral("Excel工作表最多256列。"),
                     platform::MB_OK | platform::MB_ICONERROR},
        OversizeCase{"data_rows_65536", 65537, 1,
                     QStringLiteral("Excel工作簿最多保存65535条记录，请导出为CSV文件。"),
                     platform::MB_OK | platform::MB_ICONWARNING}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExcelAccess, TheLastRowASheetHoldsIsWritten) {
    // 65536 rows, the header plus 65535 records, is the most that is still written. The cell in
    // the last row, index 65535, must be read back.
    StringGrid grid(1, 65536);
    grid.setCell(0, 0, QStringLiteral("序号"));
    grid.setCell(0, 65535, QStringLiteral("末行"));
    TExcel(file(), &bar, false).WriteGrid(file(), &grid);
    EXPECT_EQ(messages.texts(), QStringList{"导出数据成功！"});
    const XlsSheet sheet = readXlsSheet(file());
    ASSERT_EQ(sheet.rows, 65536);
    EXPECT_EQ(sheet.cells[65535], QStringList{"末行"});
}

// Cells past what a workbook cell holds keep their first 32,767 characters;
// one warning names the first of them, and the export succeeds.
TEST_F(ExcelAccess, CellsPastTheCellLimitAreCutWithOneWarning) {
    // 40000 characters, 7233 past the limit.
    const QString tooLong = QString(40000, QChar(0x6587));
    const QString limit(platform::kXlsMaxCellChars, QChar(0x6587));
    // A pair of surrogates at the limit is not split.
    const QString pairAtLimit =
        QString(platform::kXlsMaxCellChars - 1, u'a') + QStringLiteral("😀") + QStringLiteral("bc");
    write({{QStringLiteral("姓名"), QStringLiteral("备注")},
           {QStringLiteral("甲"), limit},
           {QStringLiteral("乙"), tooLong},
           {pairAtLimit, QStringLiteral("丙")}});
    // The warning comes before the success message. Its text names only the first cut cell (record
    // 2, the 备注 column) and counts the one other cut cell, the name of record 3.
    ASSERT_EQ(messages.boxes.size(), 2) << messages.texts().join(" / ").toStdString();
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("第2条记录“备注”列的内容超过32767个字符，已截断为32767个字符。\n"
                             "另有1个单元格也已截断。"));
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK | platform::MB_ICONWARNING);
    EXPECT_EQ(messages.boxes[1].text, QStringLiteral("导出数据成功！"));
    QStringList strings;
    // The cut texts are looked up among the workbook's shared strings, and the uncut
    // 40000-character text must not be among them.
    ASSERT_TRUE(decodeSharedStrings(workbookStream(file()), strings));
    EXPECT_TRUE(strings.contains(limit));
    EXPECT_TRUE(strings.contains(tooLong.left(platform::kXlsMaxCellChars)));
    EXPECT_TRUE(strings.contains(pairAtLimit.left(platform::kXlsMaxCellChars - 1)));
    EXPECT_FALSE(strings.contains(tooLong));
}

TEST_F(ExcelAccess, AFailedWriteShowsWhatFailedAndNoSuccess) {
    StringGrid grid(1, 2);
    grid.setCell(0, 0, "a");
    // The folder "missing" does not exist, so the write has to fail.
    const QString path = dir.filePath("missing/book.xls");
    TExcel(path, &bar, false).WriteGrid(path, &grid);
    ASSERT_EQ(messages.boxes.size(), 1);
    // The text starts with the prefix, then the target path, then what failed.
    EXPECT_TRUE(messages.boxes[0].text.startsWith(kWriteError + path))
        << messages.boxes[0].text.toStdString();
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ExcelAccess, WritingReplacesAnEarlierWorkbookWhole) {
    // The second, smaller grid must leave no row or column of the first behind.
    write({{"a", "b"}, {"1", "2"}, {"3", "4"}});
    write({{"c"}, {"5"}});
    EXPECT_TRUE(read(file()) == (XlsRows{{"c"}, {"5"}}));
}

// ------------------------------------------------------------ sheets

TEST_F(ExcelAccess, ListsEverySheetWithADollarAndReadsTheOneAsked) {
    // A sheet named "Sheet1" is placed before the written sheet, so the listing shows both sheets
    // in workbook order.
    platform::XlsExtraRecords extras;
    extras.sheetName = QStringLiteral("通讯录");
    extras.sheetsBefore.append({QStringLiteral("Sheet1"), QByteArray(), 0, 0});
    ASSERT_TRUE(writeXlsRows(file(), {{"name"}, {"Lee"}}, &extras));
    QStringList names;
    TExcel excel(file(), &bar, true);
    excel.GetSheetNames(names);
    // Each sheet name is listed with "$" appended, and ReadSheet takes that form.
    EXPECT_EQ(names, (QStringList{"Sheet1$", QStringLiteral("通讯录$")}));
    StringGrid grid;
    excel.ReadSheet(file(), QStringLiteral("通讯录$"), &grid);
    EXPECT_TRUE(gridRows(grid) == (XlsRows{{"name"}, {"Lee"}}));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(ExcelAccess, AnUnknownSheetLeavesTheGridAndShowsTheSheetError) {
    write({{"a"}, {"1"}});
    // The write's success box is dropped, so only messages from the read are counted.
    messages.boxes.clear();
    StringGrid grid(1, 1);
    grid.setCell(0, 0, "kept");
    TExcel(file(), &bar, true).ReadSheet(file(), QStringLiteral("Sheet2$"), &grid);
    EXPECT_TRUE(onlyBox(kSheetError, platform::MB_OK | platform::MB_ICONERROR));
    // The grid keeps its one "kept" cell.
    EXPECT_TRUE(gridRows(grid) == (XlsRows{{"kept"}}));
}

TEST_F(ExcelAccess, AMissingFileIsReadWithoutAMessage) {
    StringGrid grid(1, 1);
    // The file was never written. The read shows nothing and leaves the grid at one row.
    TExcel(file(), &bar, true).ReadSheet(file(), QStringLiteral("Sheet1$"), &grid);
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(grid.rowCount(), 1);
}

// ------------------------------------------------------------ hostile files

namespace {

// A good workbook of two rows, as bytes.
QByteArray goodWorkbook(const QTemporaryDir& dir) {
    // Written with the support writer, not with TExcel, so no message box is added.
    const QString path = dir.filePath("good.xls");
    writeXlsRows(path, {{"h"}, {"v"}});
    return readFileBytes(path);
}

// The bytes with the 16-bit field at `offset` of the first record of that
// type and length changed.
QByteArray withField(QByteArray bytes, uint16_t type, uint16_t length, int offset, uint16_t value) {
    // The record is found by type and length, and offset counts from the start of its header:
    // offset 2 is the record's length field. When no such record exists, the result is an empty
    // array.
    const qsizetype at = findBiffRecord(bytes, type, length);
    if (at < 0) return {};
    qToLittleEndian(value, bytes.data() + at + offset);
    return bytes;
}

QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    // A fixed seed gives the same bytes on every run.
    QRandomGenerator generator(7);
    for (char& b : bytes) b = char(generator.bounded(256));
    return bytes;
}

// The compound-file signature and a sound header, then a directory sector of noise.
QByteArray brokenDirectory(const QByteArray& good) {
    QByteArray bytes = good;
    // The header's directory-sector number sits at byte 48. Sector n starts at 512 + n × 512,
    // after the 512-byte header.
    const uint32_t directorySector = qFromLittleEndian<uint32_t>(bytes.constData() + 48);
    const qsizetype at = 512 + qsizetype(directorySector) * 512;
    bytes.replace(at, 512, randomBytes(512));
    return bytes;
}

}  // namespace

struct HostileCase {
    const char* name;
    QByteArray (*bytes)(const QByteArray& good);
    QString message;
};
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class ExcelHostile : public ExcelAccess, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(ExcelHostile, IsReportedAndReadsNothing) {
    const HostileCase c = GetParam();
    // Each case derives its bytes from a freshly written good workbook.
    const QByteArray bytes = c.bytes(goodWorkbook(dir));
    ASSERT_TRUE(writeFileBytes(file(), bytes));
    const XlsRows rows = read(file());
    // Nothing is read: the grid keeps its "before" cell, and a single error box carries the case's
    // message.
    EXPECT_TRUE(rows == (XlsRows{{"before"}}));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, c.message);
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExcelHostile,
    ::testing::Values(
        HostileCase{"zero_length", [](const QByteArray&) { return QByteArray(); }, kNotXls},
        HostileCase{"random_bytes", [](const QByteArray&) { return randomBytes(20000); }, kNotXls},
        HostileCase{"broken_directory", brokenDirectory, kBrokenContainer},
        HostileCase{"truncated", [](const QByteArray& good) { return good.left(1500); },
                    kBrokenContainer},
        // The length of the CODEPAGE record 2 -> 27: every record after it is misread.
        HostileCase{"record_length_2_to_27",
                    [](const QByteArray& good) { return withField(good, 0x0042, 2, 2, 27); },
                    refused(QStringLiteral("工作簿已损坏：记录超出工作簿的末尾。"))},
        HostileCase{
            "shared_string_past_the_table",
            [](const QByteArray& good) { return withField(good, 0x00FD, 10, 10, 99); },
            refused(QStringLiteral("工作簿已损坏：单元格引用的共享字符串不在共享字符串表中。"))},
        HostileCase{"columns_past_256",
                    [](const QByteArray& good) { return withField(good, 0x00FD, 10, 6, 300); },
                    refused(QStringLiteral("工作表超过256列。"))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExcelAccess, AFileOverTheSizeLimitIsNeverOpened) {
    QFile big(file());
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.write(goodWorkbook(dir)) > 0);
    // The file is one byte over the limit. Its first bytes are a good workbook, so only the size
    // can be the reason for the refusal.
    ASSERT_TRUE(big.resize(platform::kXlsMaxFileSize + 1));  // sparse: costs no disk
    big.close();
    EXPECT_TRUE(read(file()) == (XlsRows{{"before"}}));
    EXPECT_TRUE(onlyBox(refused(QStringLiteral("文件超过128MB。")),
                        platform::MB_OK | platform::MB_ICONERROR));
}

// ------------------------------------------------------------ the windows' turns

namespace {

// Thrown from BetweenSteps to end an open from outside.
struct Stop {};

// A workbook of some megabytes: records no reader needs fill its globals.
bool writeLargeWorkbook(const QString& path) {
    platform::XlsExtraRecords extras;
    // 400 records of 8000 bytes each, about 3.2 MB of globals, so the open takes enough steps to
    // give the windows turns.
    const QByteArray filler = platform::BiffRecord(0x00EB, QByteArray(8000, 'x'));
    for (int i = 0; i < 400; ++i) extras.formats += filler;
    return writeXlsRows(path, {{"h"}, {"v"}}, &extras);
}

}  // namespace

// The windows get their turns while the file is read and checked, before
// any cell is: an event sent before the open is taken during it, and a
// stop asked for then ends the open.
TEST_F(ExcelAccess, TheWindowsGetTurnsWhileAWorkbookIsOpened) {
    ASSERT_TRUE(writeLargeWorkbook(file()));
    bool opening = false;
    bool takenWhileOpening = false;
    // The zero-delay timer is queued before the open. It records whether it ran while the opening
    // flag was set, which is only during GetSheetNames.
    QTimer::singleShot(0, &bar, [&] { takenWhileOpening = opening; });
    QStringList names;
    {
        TExcel excel(file(), &bar, true);
        opening = true;
        excel.GetSheetNames(names);
        opening = false;
    }
    EXPECT_TRUE(takenWhileOpening);
    EXPECT_EQ(names, QStringList{"Sheet1$"});

    TExcel stopped(file(), &bar, true);
    // Every turn given to the windows throws, so the first turn ends GetSheetNames with Stop.
    stopped.BetweenSteps = [] { throw Stop{}; };
    QStringList none;
    EXPECT_THROW(stopped.GetSheetNames(none), Stop);
    // The stopped open lists no sheet and shows no box.
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(messages.boxes.isEmpty());
}
