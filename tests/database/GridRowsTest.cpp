/*
 * Covers how a column is found by its caption and how the current row of a list grid is read into
 * group, department and category records. IndexOfLabel splits a header at commas outside quotes,
 * trims each field and returns the index of the first field equal to the caption as given;
 * IndexOfGridLabel does the same over the cells of row 0 of a StringGrid. The Read...FromGrid
 * functions find each column by the caption held in the process-wide settings object. GridReaders
 * therefore installs the default captions through DefaultCaptionsTest, and single tests change
 * them on param.
 */
#include <gtest/gtest.h>

#include "DefaultCaptions.h"
#include "database/CaptionHeaders.h"
#include "database/GridRows.h"
#include "platform/StringGrid.h"

using platform::StringGrid;

// One row of the IndexOfLabel table: a header, the caption sought and the expected index, -1 when
// absent; name labels the generated test.
struct LabelCase {
    const char* name;
    const char16_t* header;
    const char16_t* caption;
    int position;
};
void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << c.name;
}

class IndexOfLabelCases : public ::testing::TestWithParam<LabelCase> {};

TEST_P(IndexOfLabelCases, FindsFirstTrimmedMatch) {
    const LabelCase c = GetParam();
    EXPECT_EQ(IndexOfLabel(QString::fromUtf16(c.header), QString::fromUtf16(c.caption)),
              c.position);
}

// Empty and blank fields trim to empty, so an empty caption matches them. A header that is empty
// or only blanks has no field at all. The caption itself is not trimmed, and case counts.
INSTANTIATE_TEST_SUITE_P(
    Table, IndexOfLabelCases,
    ::testing::Values(
        LabelCase{"blank_after_comma", u"分组名称, 分组标识,分组层次", u"分组标识", 1},
        LabelCase{"caption_not_trimmed", u"分组名称, 分组标识,分组层次", u" 分组标识", -1},
        LabelCase{"tabs_before_caption", kStaffFileHeader, u"电子邮件", 11},
        LabelCase{"first_duplicate_wins", u"序号,状态,序号", u"序号", 0},
        LabelCase{"empty_caption_finds_empty_field", u"A,,B", u"", 1},
        LabelCase{"empty_caption_finds_blank_field", u"A,\" \t \",B", u"", 1},
        LabelCase{"empty_caption_final_comma", u"A,B,", u"", 2},
        LabelCase{"empty_header_has_no_field", u"", u"", -1},
        LabelCase{"blank_header_has_no_field", u"  \t", u"", -1},
        LabelCase{"quoted_caption_trimmed", u"A,\" 状态 \"", u"状态", 1},
        LabelCase{"case_counts", u"Name,Id", u"name", -1}, LabelCase{"missing", u"A,B,C", u"D", -1},
        LabelCase{"quoted_comma_is_one_field", u"\"A,B\",C", u"C", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Control characters, NUL and ordinary blanks go from both ends while inner blanks stay; the wide
// space U+3000 is kept as text.
TEST(TrimmedField, RemovesControlCharactersAndBlanksOnly) {
    EXPECT_EQ(TrimmedField(u"\t \x01 名 称 \r\n"), u"名 称");
    EXPECT_EQ(TrimmedField(QString(QChar(0)) + "x" + QChar(0)), "x");
    EXPECT_EQ(TrimmedField(u"\u3000x\u3000"), u"\u3000x\u3000") << "wide blanks are text";
    EXPECT_EQ(TrimmedField(u"  "), "");
}

namespace {

// Gives the grid one column per header entry and two rows, with the header in row 0; listGrid then
// raises the row count to fit its rows.
StringGrid& headerGrid(StringGrid& g, const QStringList& header) {
    g.setColCount(header.size());
    g.setRowCount(2);
    g.setRowTexts(0, header);
    return g;
}

}  // namespace

TEST(IndexOfGridLabel, FindsTrimmedHeaderCell) {
    StringGrid g;
    headerGrid(g, {"分组名称", " 状态\t", "序号", "状态"});
    // A width of -1 hides column 1 but leaves it in the search, so its trimmed cell wins over the
    // exact match in column 3.
    g.setColWidth(1, -1);
    EXPECT_EQ(IndexOfGridLabel(&g, "状态"), 1) << "hidden columns count, the first wins";
    EXPECT_EQ(IndexOfGridLabel(&g, " 状态"), -1);
    EXPECT_EQ(IndexOfGridLabel(&g, "序号"), 2);
    EXPECT_EQ(IndexOfGridLabel(&g, "标识"), -1);
    // A null grid gives -1 rather than failing.
    EXPECT_EQ(IndexOfGridLabel(nullptr, "状态"), -1);
}

TEST(IndexOfGridLabel, EmptyCaptionFindsFirstEmptyHeaderCell) {
    StringGrid g;
    headerGrid(g, {"A", " ", ""});
    EXPECT_EQ(IndexOfGridLabel(&g, ""), 1);
    // With no columns there is no header cell, so even the empty caption is not found.
    g.setColCount(0);
    EXPECT_EQ(IndexOfGridLabel(&g, ""), -1);
}

// ---- readers of the list grid's current row --------------------------------

namespace {

// A list grid: the display header, then the given rows.
void listGrid(StringGrid& g, const QStringList& header, const QList<QStringList>& rows) {
    headerGrid(g, header);
    g.setRowCount(int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) g.setRowTexts(r + 1, rows[r]);
}

// These must equal the default group captions, since the readers find each column by caption
// rather than by position.
const QStringList kGroupDisplay{"分组名称", "分组标识", "分组层次", "序号", "状态"};

}  // namespace

class GridReaders : public DefaultCaptionsTest {
protected:
    GridReaders() {
        listGrid(groups, kGroupDisplay,
                 {{" 同事 ", "3", "1", "5", "2"}, {" 家人 ", "4", "1", "6", "0"}});
    }
    StringGrid groups;
};

TEST_F(GridReaders, GroupFromCurrentRowKeepsCellsAndOrdersZero) {
    // Row 2 is the second data row, as row 0 holds the header.
    groups.setRow(2);
    CARDGROUP group;
    ASSERT_TRUE(ReadGroupFromGrid(group, &groups));
    EXPECT_EQ(group.CardGroupName, " 家人 ") << "cells are taken as they stand";
    EXPECT_EQ(group.CardGroupId, "4");
    EXPECT_EQ(group.Level, "1");
    EXPECT_EQ(group.Order, "0") << "the order column is never read";
    EXPECT_EQ(group.Stat, "0");
}

TEST_F(GridReaders, EveryReaderRefusesWithoutCurrentRow) {
    const CARDGROUP untouchedGroup{"g", "1", "0", "9", "C"};
    const DEPARTMENT untouchedDep = [] {
        DEPARTMENT d;
        d.DepName = "d";
        return d;
    }();
    const RESGROUP untouchedCategory{"r", "2", "0", "9", "C"};
    CARDGROUP group = untouchedGroup;
    DEPARTMENT dep = untouchedDep;
    RESGROUP category = untouchedCategory;
    // Before any setRow the readers find no current data row and refuse; a null grid and, below, a
    // missing settings object refuse too.
    EXPECT_FALSE(ReadGroupFromGrid(group, &groups));
    EXPECT_FALSE(ReadDepartmentFromGrid(dep, &groups));
    EXPECT_FALSE(ReadResourceGroupFromGrid(category, &groups));
    EXPECT_FALSE(ReadGroupFromGrid(group, nullptr));
    groups.setRow(1);
    ParamL = nullptr;
    EXPECT_FALSE(ReadGroupFromGrid(group, &groups)) << "no settings, no captions";
    // FieldTexts compares every field, showing that a refused read writes nothing into the record.
    EXPECT_EQ(FieldTexts(group), FieldTexts(untouchedGroup));
    EXPECT_EQ(FieldTexts(dep), FieldTexts(untouchedDep));
    EXPECT_EQ(FieldTexts(category), FieldTexts(untouchedCategory));
}

TEST_F(GridReaders, CaptionThatSplitsHasNoColumn) {
    // A caption with a blank in it falls apart in the header and is never found.
    param.CardGroupLabel.CardGroupName = "分组 名称";
    groups.setRow(1);
    CARDGROUP group;
    EXPECT_FALSE(ReadGroupFromGrid(group, &groups));
    EXPECT_TRUE(group.CardGroupName.isEmpty());
}

TEST_F(GridReaders, DuplicateCaptionsReadTheFirstColumn) {
    // Level now shares the id's caption, so both are read from the first matching column: Level
    // becomes 3, the id of row 1.
    param.CardGroupLabel.Level = param.CardGroupLabel.CardGroupId;
    groups.setRow(1);
    CARDGROUP group;
    ASSERT_TRUE(ReadGroupFromGrid(group, &groups));
    EXPECT_EQ(group.Level, "3");
}

TEST_F(GridReaders, DepartmentReadsAllFourteenFields) {
    StringGrid deps;
    const QStringList row{"销售部", "王", "010", "1", "2", "卖", "北京",
                          "100000", "3",  "0",   "5", "1", "7",  "2"};
    // ListCaptions builds the header from the department captions in param, and the fourteen cells
    // come back in FieldTexts order.
    listGrid(deps, ListCaptions(param.DepartmentLabel), {row});
    deps.setRow(1);
    DEPARTMENT dep;
    ASSERT_TRUE(ReadDepartmentFromGrid(dep, &deps));
    EXPECT_EQ(FieldTexts(dep), row);
}

TEST_F(GridReaders, CategoryReadsNameIdLevelStatus) {
    StringGrid categories;
    listGrid(categories, ListCaptions(param.ResGroupLabel), {{"天气", "8", "0", "4", "E"}});
    categories.setRow(1);
    RESGROUP category;
    ASSERT_TRUE(ReadResourceGroupFromGrid(category, &categories));
    // The fourth cell is 4 in the grid but 0 in the record, so that field is not taken from the
    // grid.
    EXPECT_EQ(FieldTexts(category), QStringList({"天气", "8", "0", "0", "E"}));
}
