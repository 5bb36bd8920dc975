/*
 * Checks shell::SortGridRows on a small platform::StringGrid. Each case fills a header row and one
 * row per key, sorts by column 1, and reads the new order from the one-letter tag in column 0.
 * Column 2 holds each row's first position, so the test also sees that whole rows move and that
 * row 0 stays put.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include "platform/StringGrid.h"
#include "shell/GridSort.h"

namespace {

struct SortCase {
    const char* name;
    QStringList keys;  // column 1 of rows 1..n; column 0 holds the row's tag
    bool asText;
    bool ascending;
    QStringList tags;  // the expected order of the rows, by tag
};

void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.name;
}

class SortGridRows : public ::testing::TestWithParam<SortCase> {
protected:
    // Collation follows the user's locale; the cases are written for Chinese.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(SortGridRows, OrdersRowsAndKeepsEqualOnes) {
    const SortCase& c = GetParam();
    // Column count comes first: three columns, and rows for the header plus one per key.
    platform::StringGrid grid(3, int(c.keys.size()) + 1);
    grid.setRowTexts(0, {"序号", "键", "其他"});
    for (int i = 0; i < c.keys.size(); ++i)
        grid.setRowTexts(i + 1, {QString(QChar(u'a' + i)), c.keys[i], QString::number(i)});
    shell::SortGridRows(grid, 1, c.asText, c.ascending);
    QStringList tags;
    for (int row = 1; row < grid.rowCount(); ++row) {
        tags << grid.cell(0, row);
        // Whole rows move: the third column travels with its tag.
        EXPECT_EQ(grid.cell(2, row), QString::number(grid.cell(0, row)[0].unicode() - u'a'));
    }
    EXPECT_EQ(tags, c.tags);
    EXPECT_EQ(grid.cell(1, 0), "键");
}

// Equal keys keep their first order in both directions: keys b,a,b,a give b,d,a,c ascending and
// a,c,b,d descending. As numbers, 10,9,100,1 give d,b,a,c. "", " " and "00:01:05" count as 0 and
// fall between -3 and 5, while " 7 " sorts as 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortGridRows,
    ::testing::Values(
        SortCase{
            "TextAscendingKeepsEqualOrder", {"b", "a", "b", "a"}, true, true, {"b", "d", "a", "c"}},
        SortCase{"TextDescendingKeepsEqualOrder",
                 {"b", "a", "b", "a"},
                 true,
                 false,
                 {"a", "c", "b", "d"}},
        SortCase{"EmptyTextFirst", {"b", "", "a"}, true, true, {"b", "c", "a"}},
        SortCase{"ChineseNamesByPinyin", {"张三", "李四", "王五"}, true, true, {"b", "c", "a"}},
        SortCase{"NumbersAsNumbers", {"10", "9", "100", "1"}, false, true, {"d", "b", "a", "c"}},
        SortCase{"NumbersDescending", {"10", "9", "100", "1"}, false, false, {"c", "a", "b", "d"}},
        SortCase{"NonIntegersCountAsNought",
                 {"5", "", "00:01:05", "-3", " ", " 7 "},
                 false,
                 true,
                 {"d", "b", "c", "e", "a", "f"}},
        SortCase{"TwoRowsStayAsTheyAre", {"b"}, true, true, {"a"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

}  // namespace
