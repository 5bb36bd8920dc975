// Reading import files into the buffer table: the split of a line, CSV
// records, encodings, the content choosing the reader, limits and aliases.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "core/ParamL.h"
#include "database/CommaText.h"
#include "exchange/ImportFile.h"
#include "platform/AnsiText.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "support/FileBytes.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"
#include "support/XlsFiles.h"

using platform::StringGrid;
using Rows = QList<QStringList>;

namespace {

// Returns the name as a std::string, which gtest uses for the parameter's test name.
std::string caseName(const char* name) {
    return name;
}

// Collects the text of every row, so a whole table can be compared in one expectation.
Rows gridRows(const StringGrid& grid) {
    Rows rows;
    for (int r = 0; r < grid.rowCount(); ++r) rows.append(grid.rowTexts(r));
    return rows;
}

QByteArray utf8(const char16_t* text) {
    return QString::fromUtf16(text).toUtf8();
}
// Encodes through platform::toAnsi, the platform's ANSI encoding, which the test data labels as
// GBK.
QByteArray gbk(const char16_t* text) {
    return platform::toAnsi(QString::fromUtf16(text));
}

// The message box texts that refusals are checked against.
const QString kNotText = QStringLiteral("导入数据错误:文件不是文本文件。");
const QString kTooLarge = QStringLiteral("导入数据错误:文件超出导入限制。");
const QString kXlsx =
    QStringLiteral("导入数据错误:不支持 .xlsx 工作簿，请另存为 .xls 或 CSV 文件后再导入。");

// The settings object writes its file when it goes: keep that in a temporary folder.
class ImportFileTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    TParamL params;
    // The buffer starts with a single cell. refusedWith relies on the row count still being 1
    // after a refusal.
    StringGrid buffer{1, 1};
    ScopedScriptedMessages messages;
    // Holds every written input file. QTemporaryDir removes the folder when the test ends.
    QTemporaryDir dir;

    // The write failure is reported through EXPECT, which lets the test run on and show what the
    // loader then does.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("in.csv")) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return path;
    }
    // Writes the bytes under the given name and returns the reader LoadImportFile chose for them.
    ImportReader load(const QByteArray& bytes, const QString& name = QStringLiteral("in.csv")) {
        return LoadImportFile(write(bytes, name), buffer, params, nullptr);
    }
    // A refusal means exactly one box, with the given text and the flags OK plus error icon, and a
    // buffer still at one row.
    bool refusedWith(const QString& text) const {
        return messages.boxes.size() == 1 && messages.boxes[0].text == text &&
               messages.boxes[0].flags == (platform::MB_OK | platform::MB_ICONERROR) &&
               buffer.rowCount() == 1;
    }
};

}  // namespace

// ------------------------------------------------------------ one line

struct SplitCase {
    const char* name;
    QString line;
    QStringList fields;
};
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case checks two things: SplitCsvFields gives the fields directly, and the comma text from
// SplitCsvLine reads back into the same fields through SplitCommaText.
class CsvSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CsvSplit, GivesTheFieldsAndCommaTextThatReadsThemBack) {
    EXPECT_EQ(SplitCsvFields(GetParam().line), GetParam().fields);
    EXPECT_EQ(SplitCommaText(SplitCsvLine(GetParam().line)), GetParam().fields);
}

// Blanks around a field are trimmed but inner blanks stay, and a tab splits fields as a comma
// does. A quote opens a quoted field when it starts the field or follows a tab, but a blank before
// it keeps it literal. Within quotes, commas stay and a doubled quote gives one quote. Text after
// a closing quote starts a new field, and an unclosed quote runs to the end. Characters outside
// GBK become "?", and an empty line gives no fields.
INSTANTIATE_TEST_SUITE_P(
    Lines, CsvSplit,
    ::testing::Values(
        SplitCase{"inner_blanks_stay", "Tom  Lee,Ann", {"Tom  Lee", "Ann"}},
        SplitCase{"blanks_around_commas_go", "  a  ,  b  ", {"a", "b"}},
        SplitCase{"tab_splits_a_field", "a\tb,c", {"a", "b", "c"}},
        SplitCase{"blank_before_quote_keeps_quotes", "a, \"b,c\"", {"a", "\"b", "c\""}},
        SplitCase{"quoted_commas_and_doubled_quotes", "\"a,b \"\"c\"\"\",d", {"a,b \"c\"", "d"}},
        SplitCase{"tab_before_quote_still_quotes", "a,\t\"b,c\"", {"a", "b,c"}},
        SplitCase{"two_commas_give_an_empty_field", "a,,b", {"a", "", "b"}},
        SplitCase{"trailing_comma_gives_an_empty_field", "a,b,", {"a", "b", ""}},
        SplitCase{"leading_comma", ",a", {"", "a"}},
        SplitCase{"text_after_closing_quote_opens_a_field", "\"ab\"cd,e", {"ab", "cd", "e"}},
        SplitCase{"unclosed_quote_runs_to_the_end", "x,\"abc,d", {"x", "abc,d"}},
        SplitCase{"chinese_with_blanks",
                  QStringLiteral("北京 海淀 区, 张 三 "),
                  {QStringLiteral("北京 海淀 区"), QStringLiteral("张 三")}},
        SplitCase{"outside_gbk_becomes_question_mark", QStringLiteral("a한b,😀"), {"a?b", "?"}},
        SplitCase{"empty_line", "", {}}),
    [](const auto& info) { return caseName(info.param.name); });

// Long fields, each followed at every distance by what may end it or stay in
// it: a comma, a tab, a line end, or a blank, "+" or "!" in a field.
TEST(CsvSplitLong, EndsEachFieldWhereItsSeparatorStands) {
    // Field lengths run from 1 to 20, built from alternating 张 and a and cut to length; length 3
    // gives "张a张". inner holds a blank, "+" and "!" between two runs and must stay one field. The
    // newline ends a field like the comma and the tab do, and the trailing comma yields an empty
    // fifth field.
    for (int length = 1; length <= 20; ++length) {
        const QString run = QStringLiteral("张a").repeated(length).left(length);
        const QString inner = run + QStringLiteral(" +!") + run;
        const QString line = run + u',' + run + u'\t' + inner + u'\n' + QStringLiteral("x,");
        const QStringList wanted{run, run, inner, QStringLiteral("x"), QString()};
        EXPECT_EQ(SplitCsvFields(line), wanted) << "length " << length;
    }
}

// ------------------------------------------------------------ files as CSV

struct LoadCase {
    const char* name;
    QByteArray bytes;
    Rows rows;
};
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvLoad : public ImportFileTest, public ::testing::WithParamInterface<LoadCase> {};

// Every case must be read by the text reader, fill the buffer with exactly the expected rows and
// raise no box.
TEST_P(CsvLoad, FillsTheBuffer) {
    EXPECT_EQ(load(GetParam().bytes), ImportReader::Text);
    EXPECT_EQ(gridRows(buffer), GetParam().rows);
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// The header fixes the column count: a longer row is cut to three fields and a shorter one is
// padded with "". An empty field in a data row holds one blank, while a blank line gives empty
// strings. A blank inside a header caption adds a column, so "office phone,name" gives three. Line
// ends inside quotes are joined with a blank. NUL and control bytes are dropped. A file with only
// a header, or an empty one, leaves a single empty cell.
INSTANTIATE_TEST_SUITE_P(
    Files, CsvLoad,
    ::testing::Values(
        LoadCase{"longer_and_shorter_lines",
                 "a,b,c\r\n1,2,3,4\r\n5\r\n",
                 {{"a", "b", "c"}, {"1", "2", "3"}, {"5", "", ""}}},
        LoadCase{"blank_line_gives_an_empty_row",
                 "a,b\r\n1,2\r\n  \r\n3,4\r\n",
                 {{"a", "b"}, {"1", "2"}, {"", ""}, {"3", "4"}}},
        LoadCase{"empty_fields_hold_one_blank",
                 "a,b,c\r\n1,,3\r\n1,2,\r\n",
                 {{"a", "b", "c"}, {"1", " ", "3"}, {"1", "2", " "}}},
        LoadCase{"header_blank_counts_twice",
                 "office phone,name\r\nx,y\r\n",
                 {{"office phone", "name", ""}, {"x", "y", ""}}},
        LoadCase{"line_ends_lf_and_cr", "a,b\n1,2\r3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
        LoadCase{"quoted_field_over_line_ends",
                 "name,note\r\nLee,\"first\r\nsecond\nthird\"\r\nAnn,x\r\n",
                 {{"name", "note"}, {"Lee", "first second third"}, {"Ann", "x"}}},
        LoadCase{"unclosed_quote_ends_with_its_line",
                 "name,note\r\nLee,\"open\r\nAnn,x\r\n",
                 {{"name", "note"}, {"Lee", "open"}, {"Ann", "x"}}},
        LoadCase{"quotes_after_an_unclosed_one",
                 "name,note\r\nLee,\"open\r\nAnn,\"\"x\r\nBo,y\"\"\r\n",
                 {{"name", "note"}, {"Lee", "open"}, {"Ann", " "}, {"Bo", "y\"\""}}},
        LoadCase{"stray_quote_is_closed_by_text_lines_later",
                 "name,note\r\n\"Wang,1\r\nA,2\r\nB,3\r\n5\" screen,4\r\nC,5\r\n",
                 {{"name", "note"},
                  {"Wang,1", ""},
                  {"A", "2"},
                  {"B", "3"},
                  {"5\" screen", "4"},
                  {"C", "5"}}},
        LoadCase{"stray_quote_on_every_line",
                 "\"A,1\r\n\"A,1\r\n\"A,1\r\n\"A,1\r\n",
                 {{"A,1"}, {"A,1"}, {"A,1"}, {"A,1"}}},
        LoadCase{"quoted_address_over_lines_as_address_books_write_it",
                 "name,address,mobile\r\nLee,\"1 Main St\r\nTower B \",139\r\nAnn,x,138\r\n",
                 {{"name", "address", "mobile"},
                  {"Lee", "1 Main St Tower B", "139"},
                  {"Ann", "x", "138"}}},
        LoadCase{"quote_over_lines_closed_at_the_end_of_the_text",
                 "name,note\r\nLee,\"a\nb\"",
                 {{"name", "note"}, {"Lee", "a b"}}},
        LoadCase{"quote_over_lines_giving_more_fields_than_the_header",
                 "a,b\r\n\"x\r\ny\",1,2\r\nc,d\r\n",
                 {{"a", "b"}, {"x", ""}, {"y\"", "1"}, {"c", "d"}}},
        LoadCase{"nul_inside_a_field_is_dropped",
                 QByteArray("name,note\r\nLee,a\0b\r\nAnn,c\r\n", 25),
                 {{"name", "note"}, {"Lee", "ab"}, {"Ann", "c"}}},
        LoadCase{"control_bytes_inside_fields_are_dropped",
                 "name,note\r\nL\x01"
                 "ee,a\x1B"
                 "b\x0C\r\nAnn,\x1A"
                 "c\r\n",
                 {{"name", "note"}, {"Lee", "ab"}, {"Ann", "c"}}},
        // A header split by tabs: every tab ends one field, empty or not.
        LoadCase{"tabs_keep_empty_fields",
                 "a\tb\tc\td\r\n1\t\t3\t\r\n\t2\t\t\r\n",
                 {{"a", "b", "c", "d"}, {"1", " ", "3", " "}, {" ", "2", " ", " "}}},
        LoadCase{"tabs_keep_commas_and_blanks",
                 "name\taddress\r\nLee\t1 Main St, Tower B\r\n",
                 {{"name", "address"}, {"Lee", "1 Main St, Tower B"}}},
        LoadCase{"tabs_with_quoted_fields",
                 "\"a\"\t\"b\"\t\"c\"\t\"d\"\r\n\"1\"\t\"\"\t\t\"x\ty\"\r\n",
                 {{"a", "b", "c", "d"}, {"1", " ", " ", "x\ty"}}},
        LoadCase{"tabs_with_a_quote_over_lines",
                 "a\tb\tc\r\n\"x\r\ny\"\t\t2\r\nc\td\te\r\n",
                 {{"a", "b", "c"}, {"x y", " ", "2"}, {"c", "d", "e"}}},
        LoadCase{"header_only", "a,b\r\n", {{""}}}, LoadCase{"empty_file", "", {{""}}}),
    [](const auto& info) { return caseName(info.param.name); });

// ------------------------------------------------------------ encodings

struct EncodingCase {
    const char* name;
    QByteArray bytes;
    QString cell;  // row 1, column 0
};
void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvEncoding : public ImportFileTest, public ::testing::WithParamInterface<EncodingCase> {};

// Each encoding must be read by the text reader and decode its first data cell, without raising
// any box.
TEST_P(CsvEncoding, DecodesTheText) {
    EXPECT_EQ(load(GetParam().bytes), ImportReader::Text);
    EXPECT_EQ(buffer.cell(0, 1), GetParam().cell);
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// Writes a byte order mark before the encoded text, so the test data carries an explicit mark.
QByteArray utf16(const char16_t* text, QStringConverter::Encoding encoding) {
    return QStringEncoder(encoding, QStringConverter::Flag::WriteBom)
        .encode(QString::fromUtf16(text));
}

// GBK is read whether or not the file carries a mark. UTF-8 is read with or without its mark. A
// GBK file containing one valid UTF-8 sequence is still decoded as GBK, as the GBK name in row 1
// shows. UTF-16 in either byte order is read when marked.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvEncoding,
    ::testing::Values(
        EncodingCase{"gbk_without_mark", gbk(u"姓名,单位\r\n张三,某公司\r\n"), "张三"},
        EncodingCase{"utf8_with_mark", "\xEF\xBB\xBF" + utf8(u"姓名\r\n张三\r\n"), "张三"},
        EncodingCase{"utf8_without_mark", utf8(u"姓名\r\n张三\r\n"), "张三"},
        EncodingCase{"gbk_with_one_valid_utf8_sequence",
                     gbk(u"姓名,备注\r\n张三,") + "\xC3\xA9\r\n", "张三"},
        EncodingCase{"utf16le_with_mark", utf16(u"姓名\r\n张三\r\n", QStringConverter::Utf16LE),
                     "张三"},
        EncodingCase{"utf16be_with_mark", utf16(u"姓名\r\n张三\r\n", QStringConverter::Utf16BE),
                     "张三"},
        // Read as it stands: the import asks about such characters before storing.
        EncodingCase{"utf8_outside_gbk", utf8(u"姓名\r\n한국\r\n"), "한국"},
        // GB18030: four bytes for a character outside GBK, and the codes it
        // gives characters where GBK has private-use ones; GBK's lone 0x80
        // stays the euro sign.
        EncodingCase{"gb18030_four_bytes", gbk(u"姓名\r\n") + "\x95\x34\xB2\x35" + gbk(u"野家\r\n"),
                     "𠮷野家"},
        EncodingCase{"gb18030_emoji", gbk(u"姓名\r\n王") + "\x94\x39\xFC\x36\r\n", "王😀"},
        EncodingCase{"gb18030_two_byte_han", gbk(u"姓名\r\n") + "\xFE\x9F\r\n", "䶮"},
        EncodingCase{"gb18030_euro", gbk(u"姓名\r\n") + "\xA2\xE3\r\n", "€"},
        EncodingCase{"gbk_euro_byte", gbk(u"姓名\r\n") + "\x80" + gbk(u"5\r\n"), "€5"},
        EncodingCase{"ascii", "name\r\nLee\r\n", "Lee"}),
    [](const auto& info) { return caseName(info.param.name); });

// A NUL byte between "某" and "工厂" drops only itself, giving "某工厂". The rows before and after it
// read normally.
TEST_F(ImportFileTest, AStrayNulInAGbkFileLosesOnlyItself) {
    QByteArray bytes = gbk(u"姓名,单位\r\n张三,某公司\r\n李四,某");
    bytes += QByteArray(1, '\0') + gbk(u"工厂\r\n王五,学校\r\n");
    EXPECT_EQ(load(bytes), ImportReader::Text);
    EXPECT_EQ(gridRows(buffer), (Rows{{QStringLiteral("姓名"), QStringLiteral("单位")},
                                      {QStringLiteral("张三"), QStringLiteral("某公司")},
                                      {QStringLiteral("李四"), QStringLiteral("某工厂")},
                                      {QStringLiteral("王五"), QStringLiteral("学校")}}));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// Writes raw UTF-16 code units with no mark. The loader refuses them as not text and keeps
// nothing.
TEST_F(ImportFileTest, Utf16WithoutMarkIsRefused) {
    QString text = QStringLiteral("姓名\r\n张三\r\n");
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(load(bytes), ImportReader::None);
    EXPECT_TRUE(refusedWith(kNotText));
}

// ------------------------------------------------------------ content

namespace {

// Builds a real .xls file with one header and one row, then returns its bytes so the tests can
// store them under any name.
QByteArray workbookBytes(const QTemporaryDir& dir) {
    const QString path = dir.filePath("made.xls");
    writeXlsRows(path, {{QStringLiteral("姓名")}, {QStringLiteral("张三")}});
    return readFileBytes(path);
}

}  // namespace

// bytes receives the test's temporary folder so that a workbook can be built inside it. reader is
// the reader expected to be chosen.
struct SniffCase {
    const char* name;
    QString fileName;
    QByteArray (*bytes)(const QTemporaryDir& dir);
    ImportReader reader;
    const char16_t* message;  // null: no box
};
void PrintTo(const SniffCase& c, std::ostream* os) {
    *os << c.name;
}

class ContentChoosesReader : public ImportFileTest,
                             public ::testing::WithParamInterface<SniffCase> {};

// Writes the content under c.fileName. The expectation is either a refusal with c.message or no
// box at all.
TEST_P(ContentChoosesReader, WhateverTheName) {
    const SniffCase c = GetParam();
    EXPECT_EQ(load(c.bytes(dir), c.fileName), c.reader);
    if (c.message) {
        EXPECT_TRUE(refusedWith(QString::fromUtf16(c.message)));
    } else {
        EXPECT_TRUE(messages.boxes.isEmpty());
    }
}

QByteArray csvBytes(const QTemporaryDir&) {
    return "name\r\nLee\r\n";
}
// Starts with the ZIP local-file signature.
QByteArray zipBytes(const QTemporaryDir&) {
    return QByteArray("PK\x03\x04\x14\x00\x06\x00", 8);
}
QByteArray pngBytes(const QTemporaryDir&) {
    return QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x10", 20);
}
QByteArray elfBytes(const QTemporaryDir&) {
    return QByteArray(
        "\x7f"
        "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00",
        16);
}

// Bytes as compressed data has them: every value about as often, few NULs.
QByteArray noiseBytes(const QTemporaryDir&) {
    QByteArray bytes;
    // A xorshift generator with shifts 13, 17 and 5. Setting the low bit keeps every byte nonzero,
    // so the file is not refused for its NULs.
    quint32 x = 2463534242u;
    for (int i = 0; i < 4096; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        bytes.append(char((x & 0xFF) | 0x01));
    }
    return "name\r\n" + bytes;
}
// Forty blocks of eight bytes, each holding four NULs, so half of the body after the header line
// is NUL.
QByteArray nulRichBytes(const QTemporaryDir&) {
    QByteArray bytes("name\r\n");
    for (int i = 0; i < 40; ++i) bytes += QByteArray("ab\0\0\0\0cd", 8);
    return bytes;
}
QByteArray gifBytes(const QTemporaryDir&) {
    // The GIF89a signature followed by text that would otherwise split as CSV. It is still refused
    // as not text.
    return "GIF89a,name\r\nLee\r\n";
}
QByteArray htmlBytes(const QTemporaryDir&) {
    return "<html><body><table><tr><td>name</td></tr><tr><td>Lee</td></tr></table>";
}
// A UTF-8 mark and leading blanks before the table tag. The case expects both to be skipped when
// recognising a web page.
QByteArray markedHtmlBytes(const QTemporaryDir&) {
    return "\xEF\xBB\xBF \r\n\t<table><tr><td>name</td></tr></table>";
}
// An XML spreadsheet encoded as UTF-16LE with a mark and leading blanks.
QByteArray utf16XmlBytes(const QTemporaryDir&) {
    return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
        .encode(QStringLiteral("  <?xml version=\"1.0\"?><Workbook/>"));
}

const char16_t kWebPage[] =
    u"该文件是网页格式，不是Excel工作簿，请在Excel中另存为.xls或.csv后再导入。";
const char16_t kXmlSpreadsheet[] =
    u"该文件是XML电子表格，不是Excel工作簿，请在Excel中另存为.xls或.csv后再导入。";

// HTML named .xls or .XLS, and UTF-16 XML named .xls, are refused with messages that point to
// saving as .xls or CSV. Noise, NUL-rich bytes and a GIF named .csv are refused as not text.
INSTANTIATE_TEST_SUITE_P(
    Pages, ContentChoosesReader,
    ::testing::Values(SniffCase{"html_named_xls", "a.xls", htmlBytes, ImportReader::None, kWebPage},
                      SniffCase{"html_with_mark_and_blanks_named_XLS", "a.XLS", markedHtmlBytes,
                                ImportReader::None, kWebPage},
                      SniffCase{"utf16_xml_named_xls", "a.xls", utf16XmlBytes, ImportReader::None,
                                kXmlSpreadsheet},
                      SniffCase{"noise", "a.csv", noiseBytes, ImportReader::None,
                                u"导入数据错误:文件不是文本文件。"},
                      SniffCase{"nul_rich", "a.csv", nulRichBytes, ImportReader::None,
                                u"导入数据错误:文件不是文本文件。"},
                      SniffCase{"gif", "a.csv", gifBytes, ImportReader::None,
                                u"导入数据错误:文件不是文本文件。"}),
    [](const auto& info) { return caseName(info.param.name); });

// The same HTML that is refused under an .xls name is read as plain text when named .csv.
TEST_F(ImportFileTest, AWebPageNamedOtherThanXlsIsReadAsText) {
    EXPECT_EQ(load(htmlBytes(dir), "a.csv"), ImportReader::Text);
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// A workbook is recognised by its content under any of the three names. CSV text named .XLS is
// read as text. ZIP content is refused as .xlsx whatever its name, and PNG and ELF content is
// refused as not text.
INSTANTIATE_TEST_SUITE_P(
    Files, ContentChoosesReader,
    ::testing::Values(
        SniffCase{"workbook_named_xls", "a.xls", workbookBytes, ImportReader::Workbook, nullptr},
        SniffCase{"workbook_named_csv", "a.csv", workbookBytes, ImportReader::Workbook, nullptr},
        SniffCase{"workbook_named_txt", "a.txt", workbookBytes, ImportReader::Workbook, nullptr},
        SniffCase{"csv_named_xls", "a.XLS", csvBytes, ImportReader::Text, nullptr},
        SniffCase{"zip_named_xlsx", "a.xlsx", zipBytes, ImportReader::None,
                  u"导入数据错误:不支持 .xlsx 工作簿，请另存为 .xls 或 CSV 文件后再导入。"},
        SniffCase{"zip_named_csv", "a.csv", zipBytes, ImportReader::None,
                  u"导入数据错误:不支持 .xlsx 工作簿，请另存为 .xls 或 CSV 文件后再导入。"},
        SniffCase{"png", "a.csv", pngBytes, ImportReader::None, u"导入数据错误:文件不是文本文件。"},
        SniffCase{"elf", "a.csv", elfBytes, ImportReader::None,
                  u"导入数据错误:文件不是文本文件。"}),
    [](const auto& info) { return caseName(info.param.name); });

// Besides choosing the workbook reader, the .csv-named workbook must fill the buffer with its
// sheet's rows.
TEST_F(ImportFileTest, AWorkbookNamedCsvReadsItsSheet) {
    EXPECT_EQ(load(workbookBytes(dir), "a.csv"), ImportReader::Workbook);
    EXPECT_EQ(gridRows(buffer), (Rows{{QStringLiteral("姓名")}, {QStringLiteral("张三")}}));
}

// A path that does not exist gives no reader and leaves the one-row buffer untouched. No message
// box is raised.
TEST_F(ImportFileTest, AMissingFileReadsNothingAndSaysNothing) {
    EXPECT_EQ(LoadImportFile(dir.filePath("none.csv"), buffer, params, nullptr),
              ImportReader::None);
    EXPECT_EQ(buffer.rowCount(), 1);
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// ------------------------------------------------------------ limits

TEST_F(ImportFileTest, AFileOverTheSizeLimitIsNotRead) {
    // The file first gets real content, then is grown to one byte over kImportMaxFileSize, so only
    // its size can cause the refusal.
    const QString path = write("a,b\r\n1,2\r\n");
    QFile file(path);
    ASSERT_TRUE(file.resize(kImportMaxFileSize + 1));  // sparse: costs no disk
    EXPECT_EQ(LoadImportFile(path, buffer, params, nullptr), ImportReader::None);
    EXPECT_TRUE(refusedWith(kTooLarge));
}

// bytes is a function, so the large inputs are built only when their case runs.
struct LimitCase {
    const char* name;
    QByteArray (*bytes)();
};
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvLimits : public ImportFileTest, public ::testing::WithParamInterface<LimitCase> {};

// Every over-limit text is refused with the size message, and the buffer stays at one row.
TEST_P(CsvLimits, AreRefusedBeforeAnythingIsKept) {
    EXPECT_EQ(load(GetParam().bytes()), ImportReader::None);
    EXPECT_TRUE(refusedWith(kTooLarge));
}

// The three cases exceed each limit by one: kImportMaxLines + 1 lines of "a";
// kImportMaxHeaderFields + 1 header fields, from "h," repeated N times plus a final "h"; and a
// field of kImportMaxFieldChars + 1 characters.
INSTANTIATE_TEST_SUITE_P(
    Files, CsvLimits,
    ::testing::Values(
        LimitCase{"too_many_lines", [] { return QByteArray("a\n").repeated(kImportMaxLines + 1); }},
        LimitCase{"header_too_wide",
                  [] { return QByteArray("h,").repeated(kImportMaxHeaderFields) + "h\r\n1\r\n"; }},
        LimitCase{"field_too_long",
                  [] { return "a\r\n" + QByteArray(kImportMaxFieldChars + 1, 'x') + "\r\n"; }}),
    [](const auto& info) { return caseName(info.param.name); });

// A field of exactly kImportMaxFieldChars characters is still accepted and kept at its full
// length.
TEST_F(ImportFileTest, TheLimitsThemselvesAreRead) {
    const QByteArray bytes = "a,b\r\n" + QByteArray(kImportMaxFieldChars, 'x') + ",1\r\n";
    EXPECT_EQ(load(bytes), ImportReader::Text);
    EXPECT_EQ(buffer.cell(0, 1).size(), kImportMaxFieldChars);
}

// ------------------------------------------------------------ aliases

struct AliasCase {
    const char* name;
    QString header;
    QString caption;
};
void PrintTo(const AliasCase& c, std::ostream* os) {
    *os << c.name;
}

class HeaderAlias : public ImportFileTest, public ::testing::WithParamInterface<AliasCase> {};

// The header row holds "姓名" followed by the alias in two columns.
TEST_P(HeaderAlias, IsReplacedByItsCaption) {
    buffer.setColCount(3);
    buffer.setRowTexts(0, {QStringLiteral("姓名"), GetParam().header, GetParam().header});
    ApplyHeaderAliases(buffer, params);
    // Only the first cell of the name is replaced.
    EXPECT_EQ(buffer.rowTexts(0),
              (QStringList{QStringLiteral("姓名"), GetParam().caption, GetParam().header}));
}

// Each alias maps to its full caption. Blanks around an alias do not stop the replacement. A
// header that only begins with an alias, such as "邮编号", is left as it is.
INSTANTIATE_TEST_SUITE_P(Names, HeaderAlias,
                         ::testing::Values(AliasCase{"post_code", "邮编", "邮政编码"},
                                           AliasCase{"extension", "分机", "电话分机"},
                                           AliasCase{"email", "邮件", "电子邮件"},
                                           AliasCase{"area_code", "区号", "电话区号"},
                                           AliasCase{"other_phone", "电话2", "其他电话"},
                                           AliasCase{"business", "业务", "主要业务"},
                                           // The captions the program's own exports write.
                                           AliasCase{"exported_icon", "头像", "图标标识"},
                                           AliasCase{"exported_order", "序列号", "序号"},
                                           AliasCase{"blanks_around", " 邮编 ", "邮政编码"},
                                           AliasCase{"only_begins_with_alias", "邮编号", "邮编号"}),
                         [](const auto& info) { return caseName(info.param.name); });

TEST_F(ImportFileTest, AnAliasTakesTheCaptionOfTheSettings) {
    // The replacement caption comes from the settings. After PostCode is changed, the alias "邮编"
    // becomes "邮码".
    params.BusinessCardLabel.PostCode = QStringLiteral("邮码");
    load(platform::toAnsi(QStringLiteral("邮编\r\n1\r\n")));
    EXPECT_EQ(buffer.cell(0, 0), QStringLiteral("邮码"));
}

// A header read from an .xls sheet is mapped like a text header, so "区号" becomes "电话区号".
TEST_F(ImportFileTest, AWorkbookSheetGetsTheAliasesToo) {
    const QString path = dir.filePath("a.xls");
    ASSERT_TRUE(writeXlsRows(path, {{QStringLiteral("区号")}, {"10"}}));
    EXPECT_EQ(LoadImportFile(path, buffer, params, nullptr), ImportReader::Workbook);
    EXPECT_EQ(buffer.cell(0, 0), QStringLiteral("电话区号"));
}

// ------------------------------------------------------------ sheets

struct SheetCase {
    const char* name;
    QStringList sheetsBefore;
    QString lastSheet;
    QString read;  // the first data cell
};
void PrintTo(const SheetCase& c, std::ostream* os) {
    *os << c.name;
}

class SheetChoice : public ImportFileTest, public ::testing::WithParamInterface<SheetCase> {};

// The last sheet holds its own name under "h", just as each sheet before it does, so the first
// data cell names the sheet that was read.
TEST_P(SheetChoice, TakesSheet1OrElseTheFirst) {
    const SheetCase c = GetParam();
    platform::XlsExtraRecords extras;
    extras.sheetName = c.lastSheet;
    for (const QString& name : c.sheetsBefore) {
        // Each sheet before holds its own name under a header.
        QByteArray cells =
            platform::BiffRecord(0x0204, QByteArray("\0\0\0\0\x0F\0\x01\0\0h", 10)) +
            platform::BiffRecord(0x0204, QByteArray("\x01\0\0\0\x0F\0", 6) + char(name.size()) +
                                             QByteArray(2, '\0') + name.toLatin1());
        extras.sheetsBefore.append({name, cells, 2, 1});
    }
    const QString path = dir.filePath("s.xls");
    ASSERT_TRUE(writeXlsRows(path, {{"h"}, {c.lastSheet}}, &extras));
    EXPECT_EQ(LoadImportFile(path, buffer, params, nullptr), ImportReader::Workbook);
    EXPECT_EQ(buffer.cell(0, 1), c.read);
}

// Sheet1 is read whether it comes first or second. Without a Sheet1, the first sheet is read. A
// single sheet of any name is read.
INSTANTIATE_TEST_SUITE_P(Workbooks, SheetChoice,
                         ::testing::Values(SheetCase{"sheet1_first", {"Sheet1"}, "Data", "Sheet1"},
                                           SheetCase{"sheet1_second", {"Data"}, "Sheet1", "Sheet1"},
                                           SheetCase{"no_sheet1", {"Data"}, "More", "Data"},
                                           SheetCase{
                                               "one_sheet_of_another_name", {}, "Cards", "Cards"}),
                         [](const auto& info) { return caseName(info.param.name); });

// The windows get their turns while a text file is read and split, and a
// stop asked for in one ends the reading with nothing kept.
TEST_F(ImportFileTest, ATextFileGivesTheWindowsTurnsWhileItIsRead) {
    // A header line and 20000 data rows, large enough for the reader to hand out several turns.
    QByteArray csv = "姓名,手机\r\n";
    for (int i = 0; i < 20000; ++i) csv += QStringLiteral("名%1,139%1\r\n").arg(i).toUtf8();
    const QString path = write(csv);
    int turns = 0;
    // The fifth argument is called during reading. At least two calls are expected, and all 20001
    // rows (the header plus 20000) are kept.
    EXPECT_EQ(LoadImportFile(path, buffer, params, nullptr, [&] { ++turns; }), ImportReader::Text);
    EXPECT_GE(turns, 2);
    EXPECT_EQ(buffer.rowCount(), 20001);

    // A local type, so EXPECT_THROW matches only the exception the callback throws.
    struct Stop {};
    // The exception leaves LoadImportFile, and the buffer is back at one row, keeping nothing from
    // the earlier full read.
    EXPECT_THROW(LoadImportFile(path, buffer, params, nullptr, [] { throw Stop{}; }), Stop);
    EXPECT_EQ(buffer.rowCount(), 1);
    EXPECT_TRUE(messages.boxes.isEmpty());
}
