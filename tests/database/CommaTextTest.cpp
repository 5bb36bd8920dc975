/*
 * Tests the comma text helpers that write fields bare or quoted, join and split rows, and append
 * string grid rows. The round-trip tests build a line with the writers and pass it through
 * throughFile, so it is saved and loaded as a list file and then split, expecting the original
 * values back. The split tests check the fields of fixed lines, both as a list and appended to one
 * text as end offsets with a cap on the fields.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/CommaText.h"
#include "database/ListFile.h"
#include "platform/StringGrid.h"

namespace {

struct ValueCase {
    const char* name;
    QString value;
};
// Prints only the case name, so a failing parameter is reported by its name and not by its bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

// gtest parameter names may hold only letters, digits and underscores, so every other character
// becomes an underscore.
std::string caseName(const char* name) {
    std::string n = name;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// Writes one line, saves it as a list file and reads the line back, so the
// code page and the line ends take part in every round trip.
QStringList throughFile(const QString& line) {
    QTemporaryDir dir;
    const QString path = dir.filePath("row.tmp");
    SaveListFile(path, {QStringLiteral("header"), line});
    const QStringList lines = LoadListFile(path);
    EXPECT_EQ(lines.size(), 2);
    return lines.size() == 2 ? SplitCommaText(lines[1]) : QStringList();
}

}  // namespace

class CommaTextRoundTrip : public ::testing::TestWithParam<ValueCase> {};

TEST_P(CommaTextRoundTrip, QuotedValueComesBackExactly) {
    const QString& value = GetParam().value;
    QString line;
    AppendBareField(line, u"7");
    line.append(u',');
    // The value sits between two bare fields, so a quote or comma leaking out of it would shift
    // the 7 or the c.
    AppendQuotedField(line, value);
    line.append(u',');
    AppendBareField(line, u"c");
    EXPECT_EQ(throughFile(line), (QStringList{"7", value, "c"})) << line.toStdString();
}

TEST_P(CommaTextRoundTrip, BareValueComesBackExactly) {
    const QString& value = GetParam().value;
    const QString line = BareField(value) + "," + BareField(u"1");
    EXPECT_EQ(throughFile(line), (QStringList{value, "1"})) << line.toStdString();
}

TEST_P(CommaTextRoundTrip, JoinedRowComesBackExactly) {
    const QStringList row{GetParam().value, QString(), GetParam().value, "x"};
    EXPECT_EQ(throughFile(JoinCommaText(row)), row);
}

// A grid row joined in place, after a line already in the text, is the line
// its cells give.
TEST_P(CommaTextRoundTrip, GridRowAppendsTheLineOfItsCells) {
    const QStringList row{GetParam().value, QString(), GetParam().value, "x"};
    platform::StringGrid grid(4, 2);
    // AppendGridRow adds row 1 after the 5-character text already held, which mid(5) skips.
    grid.setRowTexts(1, row);
    QString text = QStringLiteral("7,8\r\n");
    AppendGridRow(text, grid, 1);
    ASSERT_TRUE(text.startsWith(QStringLiteral("7,8\r\n")));
    EXPECT_EQ(throughFile(text.mid(5)), row) << text.toStdString();
    EXPECT_EQ(text.mid(5), JoinCommaText(row));
}

INSTANTIATE_TEST_SUITE_P(
    Values, CommaTextRoundTrip,
    ::testing::Values(ValueCase{"plain", "Tom"}, ValueCase{"comma", "Lee, Tom"},
                      ValueCase{"quote", "a\"b"}, ValueCase{"only quotes", "\"\"\""},
                      ValueCase{"blanks at both ends", "  padded  "}, ValueCase{"tab", "a\tb"},
                      ValueCase{"empty", ""}, ValueCase{"ends in comma", "a,"},
                      ValueCase{"comma only", ","},
                      ValueCase{"chinese", QStringLiteral("张三，经理")},
                      ValueCase{"chinese with blank", QStringLiteral("北京 朝阳")},
                      ValueCase{"mixed", QStringLiteral(" \"王\",\t5 ")}),
    [](const auto& info) { return caseName(info.param.name); });

struct SplitCase {
    const char* name;
    QString line;
    QStringList fields;
};
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class CommaTextSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommaTextSplit, GivesFields) {
    EXPECT_EQ(SplitCommaText(GetParam().line), GetParam().fields);
}

// Split into one text after what it already holds, with or without a cap on
// the fields, the line gives the same fields, the first ones up to the cap.
TEST_P(CommaTextSplit, GivesTheSameFieldsInOneText) {
    const QStringList& fields = GetParam().fields;
    // One more than the field count cuts nothing, then caps of 2 and 1 cut the list.
    for (const int cap : {int(fields.size()) + 1, 2, 1}) {
        QString text = QStringLiteral("kept");
        // ends starts at 4, the length of kept, and each field pushes its end offset, so field k
        // is the text between ends[k-1] and ends[k].
        std::vector<std::uint32_t> ends{4};
        SplitCommaText(GetParam().line, text, ends, cap);
        QStringList got;
        for (std::size_t k = 1; k < ends.size(); ++k)
            got << text.mid(ends[k - 1], ends[k] - ends[k - 1]);
        EXPECT_EQ(got, fields.mid(0, cap)) << "cap " << cap;
        // The last offset equals the text length, so nothing but the fields was appended.
        EXPECT_EQ(text.size(), qsizetype(ends.back()));
        EXPECT_TRUE(text.startsWith(QStringLiteral("kept")));
    }
}

// A trailing comma gives an empty last field, but a comma followed only by blanks gives none.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommaTextSplit,
    ::testing::Values(
        SplitCase{"empty line", "", {}}, SplitCase{"blanks only", " \t ", {}},
        SplitCase{"letters and empty fields", "a,,b,", {"a", "", "b", ""}},
        SplitCase{"leading comma", ",a", {"", "a"}},
        SplitCase{"comma then blank at end", "a, ", {"a"}},
        SplitCase{"doubled quote", "\"a\"\"b\",c", {"a\"b", "c"}},
        SplitCase{"blank ends a bare field", "a b,c", {"a", "b", "c"}},
        SplitCase{"blanks around fields", "  \"x\" ,  y ", {"x", "y"}},
        SplitCase{"unclosed quote takes the rest", "\"ab,c", {"ab,c"}},
        SplitCase{"text after closing quote", "\"ab\"cd,e", {"ab", "cd", "e"}},
        SplitCase{"padded group line", " \" 朋友 \", 3, 0, 1, 0", {" 朋友 ", "3", "0", "1", "0"}},
        SplitCase{"empty quoted", "\"\"", {""}},
        SplitCase{
            "header with tabs",
            QStringLiteral("传真, \t\t电子邮件,主要业务"),
            {QStringLiteral("传真"), QStringLiteral("电子邮件"), QStringLiteral("主要业务")}}),
    [](const auto& info) { return caseName(info.param.name); });

TEST(CommaText, QuotedFormDoublesInnerQuotes) {
    EXPECT_EQ(QuotedField(u"a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(QuotedField(u""), "\"\"");
    EXPECT_EQ(QuotedField(u"12"), "\"12\"");
}

TEST(CommaText, BareFormQuotesOnlyWhatWouldSplit) {
    // A blank, a comma, a quote or a control character such as 0x1f forces quotes; Chinese text
    // and the ideographic space U+3000 stay bare.
    const std::pair<QString, QString> cases[] = {
        {"12", "12"},
        {"", ""},
        {"a b", "\"a b\""},
        {"a,b", "\"a,b\""},
        {"a\"b", "\"a\"\"b\""},
        {QString(QChar(0x1f)), "\"\x1f\""},
        {QStringLiteral("录音 1.wav"), QStringLiteral("\"录音 1.wav\"")},
        {QStringLiteral("张三"), QStringLiteral("张三")},
        {QString(QChar(0x3000)), QString(QChar(0x3000))}};
    for (const auto& [value, written] : cases)
        EXPECT_EQ(BareField(value), written) << value.toStdString();
}

TEST(CommaText, LineBreaksInsideValuesBecomeBlanks) {
    const QString value = "a\r\nb\nc\rd\n";
    const QString line = QuotedField(value) + "," + BareField(value) + ",z";
    // A CR LF pair becomes one blank, and a lone LF or CR one blank each, in both forms.
    EXPECT_EQ(line, "\"a b c d \",\"a b c d \",z");
    EXPECT_EQ(SplitLines(line).size(), 1);
    EXPECT_EQ(throughFile(line), (QStringList{"a b c d ", "a b c d ", "z"}));
}

TEST(CommaText, SingleEmptyCellReadsBackAsOneField) {
    // One empty cell must be written as two quotes, because an empty line splits into no fields,
    // while a lone comma splits into two.
    EXPECT_EQ(JoinCommaText({QString()}), "\"\"");
    EXPECT_EQ(SplitCommaText(JoinCommaText({QString()})), QStringList{QString()});
    EXPECT_EQ(JoinCommaText({}), "");
    EXPECT_EQ(JoinCommaText({"", ""}), ",");
    EXPECT_EQ(SplitCommaText(JoinCommaText({"", ""})), (QStringList{"", ""}));
    QString text = "a\r\n";
    AppendCommaText(text, {QString()});
    EXPECT_EQ(text, "a\r\n\"\"");
}

TEST(CommaText, GridRowsOfOneEmptyCellOrNoCellsAndRowsOutside) {
    // single has one column and two rows; its row 1 appends one empty quoted cell, while the grid
    // without columns and rows 2 and -1 of single add nothing.
    platform::StringGrid single(1, 2);
    QString text;
    AppendGridRow(text, single, 1);
    EXPECT_EQ(text, "\"\"");
    platform::StringGrid none(0, 2);
    AppendGridRow(text, none, 1);
    AppendGridRow(text, single, 2);
    AppendGridRow(text, single, -1);
    EXPECT_EQ(text, "\"\"");
}

TEST(CommaText, CardNameWithQuoteKeepsLaterFieldsInPlace) {
    QString line;
    AppendBareField(line, u"0");
    line.append(u',');
    AppendQuotedField(line, u"a\"b");
    line.append(u',');
    AppendQuotedField(line, u"Boss, Sales");
    line.append(u",5");
    EXPECT_TRUE(line.startsWith("0,\"a\"\"b\",")) << line.toStdString();
    // The doubled quote keeps the title's comma inside its own quotes, so 5 is still the fourth
    // field.
    EXPECT_EQ(SplitCommaText(line), (QStringList{"0", "a\"b", "Boss, Sales", "5"}));
}
