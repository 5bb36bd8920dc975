// Matching the buffer table's columns into the target table by header text,
// and the grouping levels offered and taken per import kind.
#include <gtest/gtest.h>

#include "exchange/ColumnMatching.h"
#include "platform/StringGrid.h"

namespace {

using Table = QList<QStringList>;

void fill(platform::StringGrid& grid, const Table& rows) {
    // An empty table gives zero columns instead of reading a first row that does not exist.
    grid.setColCount(rows.isEmpty() ? 0 : static_cast<int>(rows[0].size()));
    grid.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) grid.setRowTexts(r, rows[r]);
}

// Reads back every row so that a whole grid can be compared in one EXPECT_EQ.
Table rowsOf(const platform::StringGrid& grid) {
    Table rows;
    for (int r = 0; r < grid.rowCount(); ++r) rows.append(grid.rowTexts(r));
    return rows;
}

struct MatchCase {
    const char* name;
    Table buffer;
    QStringList targetHeader;
    Table expected;
};
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, FillsEachTargetColumnFromTheBufferColumnOfItsHeader) {
    const MatchCase& c = GetParam();
    platform::StringGrid buffer, target;
    fill(buffer, c.buffer);
    // The target starts with a data row of "stale", so any cell left untouched shows in the
    // result.
    fill(target, {c.targetHeader, QStringList(c.targetHeader.size(), "stale")});
    int steps = 0;
    // The step callback is counted here but not checked.
    MatchColumns(buffer, target, [&steps] { ++steps; });
    EXPECT_EQ(rowsOf(target), c.expected);
}

// Worked examples: target "手机" matches buffer " 手机 " after trimming, the header cell takes the
// buffer's untrimmed text, and "地址" finds no column and reads empty. Of two "姓名" columns the left
// one feeds the target. A "无" column reads "无" in every row, one buffer column can feed two target
// columns, "Email" does not match "email", and a header-only buffer leaves the stale row
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, Matching,
    ::testing::Values(MatchCase{"IdenticalHeadersCopyByPosition",
                                {{"姓名", " 手机"}, {"张三", "139"}, {"李四", "138"}},
                                {"姓名", " 手机"},
                                {{"姓名", " 手机"}, {"张三", "139"}, {"李四", "138"}}},
                      MatchCase{"OtherOrderAndTrimmedHeaders",
                                {{" 手机 ", "备注", "姓名"}, {"139", "x", "张三"}},
                                {"姓名", "手机", "地址"},
                                {{"姓名", " 手机 ", "地址"}, {"张三", "139", ""}}},
                      MatchCase{"TwoColumnsOfOneHeaderTheLeftWins",
                                {{"姓名", "姓名"}, {"左", "右"}},
                                {"姓名", "手机"},
                                {{"姓名", "手机"}, {"左", ""}}},
                      MatchCase{"NoneColumnReadsNoneInEveryRow",
                                {{"姓名"}, {"张三"}, {""}},
                                {"姓名", "无"},
                                {{"姓名", "无"}, {"张三", "无"}, {"", "无"}}},
                      MatchCase{"GroupingColumnAlsoFillsItsField",
                                {{"姓名", "部门"}, {"张三", "销售"}},
                                {"部门", "姓名", "部门"},
                                {{"部门", "姓名", "部门"}, {"销售", "张三", "销售"}}},
                      MatchCase{"CaseCountsAndUnknownNamesStayEmpty",
                                {{"Email", "备注"}, {"a@b", "x"}},
                                {"email", "销售组"},
                                {{"email", "销售组"}, {"", ""}}},
                      MatchCase{"HeaderOnlyBufferChangesNothing",
                                {{"姓名"}},
                                {"姓名", "手机"},
                                {{"姓名", "手机"}, {"stale", "stale"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Matching, StepsOncePerTargetColumnAndComparesUntilTheFirstMatch) {
    platform::StringGrid buffer, target;
    fill(buffer, {{"a", "b", "c"}, {"1", "2", "3"}});
    fill(target, {{"b", "x"}, {"", ""}});
    int steps = 0, compares = 0;
    MatchColumns(
        buffer, target, [&] { ++steps; }, [&] { ++compares; });
    EXPECT_EQ(steps, 2);
    // Worked example: "b" is compared with "a" and "b" (2), and "x" with "a", "b" and "c" (3), for
    // 5 in all.
    EXPECT_EQ(compares, 2 + 3) << "b is found second; x is compared with all three";
}

struct MaskCase {
    const char* name;
    int kind;
    int level;
    int mask;
};
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(LevelMask, OffersTheLevelsTheTreeHasRoomFor) {
    EXPECT_EQ(GroupingLevelMask(GetParam().kind, GetParam().level), GetParam().mask);
}

// Worked examples: staff at depth d get the low 10 minus d bits set, from 0x3FF at 0 to 0x01 at 9,
// and none from 10 on. Kinds 2 and 6 offer bit 0 at a root and nothing deeper.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelMask,
    ::testing::Values(MaskCase{"CardsAtARoot", 2, 0, 1}, MaskCase{"CardsInAGroup", 2, 1, 0},
                      MaskCase{"LocalAtARoot", 6, 0, 1}, MaskCase{"LocalInACategory", 6, 2, 0},
                      MaskCase{"StaffDepth0", 4, 0, 0x3FF}, MaskCase{"StaffDepth4", 4, 4, 0x3F},
                      MaskCase{"StaffDepth5", 4, 5, 0x1F}, MaskCase{"StaffDepth6", 4, 6, 0x0F},
                      MaskCase{"StaffDepth9", 4, 9, 0x01}, MaskCase{"StaffDepth10", 4, 10, 0},
                      MaskCase{"StaffDepth12", 4, 12, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeadersCase {
    const char* name;
    int kind;
    // Six boxes, one per grouping level, in level order.
    QStringList boxes;
    QStringList headers;
};
void PrintTo(const HeadersCase& c, std::ostream* os) {
    *os << c.name;
}

class GroupingColumns : public ::testing::TestWithParam<HeadersCase> {};

TEST_P(GroupingColumns, TakeLevelOneAlwaysAndDeeperLevelsThatNameAColumn) {
    EXPECT_EQ(GroupingHeaders(GetParam().kind, GetParam().boxes), GetParam().headers);
}

// Level one is always taken, even when it is "无". Kind 2 stops there, while kind 4 takes deeper
// boxes, leaving out empty ones and "无", so {"a", "", "c", "无", ...} gives a and c.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupingColumns,
    ::testing::Values(
        HeadersCase{"CardsTakeLevelOneOnly", 2, {"部门", "科室", "无", "无", "无", "无"}, {"部门"}},
        HeadersCase{"CardsNone", 2, {"无", "无", "无", "无", "无", "无"}, {"无"}},
        HeadersCase{
            "StaffTwoLevels", 4, {"部门", "科室", "无", "无", "无", "无"}, {"部门", "科室"}},
        HeadersCase{"StaffLevelOneNone", 4, {"无", "无", "无", "无", "无", "无"}, {"无"}},
        HeadersCase{
            "StaffSixLevels", 4, {"a", "b", "c", "d", "e", "f"}, {"a", "b", "c", "d", "e", "f"}},
        HeadersCase{"StaffEmptyBoxSkipped", 4, {"a", "", "c", "无", "无", "无"}, {"a", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
