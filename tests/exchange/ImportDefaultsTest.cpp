// The target table of each import kind and the defaults every imported row gets.
#include <gtest/gtest.h>

#include "core/ParamL.h"
#include "exchange/ImportKinds.h"
#include "platform/StringGrid.h"
#include "support/TempProgramFolder.h"

namespace {

// One import kind: its number, the column count expected for it, and the captions expected at its
// key columns.
struct LayoutCase {
    const char* name;
    int kind;
    int columns;
    QStringList keys;  // icon, name, group, id, area code, order, status captions
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Settings are read from and saved to a folder of the test's own.
class KindLayout : public ::testing::TestWithParam<LayoutCase> {
protected:
    TempProgramFolder folder{false};
};

// A negative index means the kind has no such key column, which is shown as "-". Otherwise the
// result is the header caption at that column; QStringList::value gives an empty string for a
// column outside the header.
QString captionAt(const ImportKindColumns& k, int column) {
    return column < 0 ? QString("-") : k.header.value(column);
}

// ImportKindColumnsOf fills k from the captions in param. PrepareTargetTable then receives a 3 by
// 5 grid holding an old cell. It must return exactly c.columns columns and two rows: the header
// captions, then one empty data row. Nothing of the old content survives.
TEST_P(KindLayout, HeaderAndKeyColumnsComeFromTheCaptions) {
    const LayoutCase& c = GetParam();
    TParamL param;
    ImportKindColumns k;
    ASSERT_TRUE(ImportKindColumnsOf(c.kind, param, k));
    EXPECT_EQ(k.columns, c.columns);
    const QStringList found{captionAt(k, k.icon),  captionAt(k, k.name),     captionAt(k, k.group),
                            captionAt(k, k.id),    captionAt(k, k.areaCode), captionAt(k, k.order),
                            captionAt(k, k.status)};
    EXPECT_EQ(found, c.keys);

    platform::StringGrid target(3, 5);
    target.setCell(0, 3, "old row");
    PrepareTargetTable(target, k);
    EXPECT_EQ(target.colCount(), c.columns);
    EXPECT_EQ(target.rowCount(), 2);
    EXPECT_EQ(target.rowTexts(0).mid(0, k.header.size()), k.header);
    EXPECT_EQ(target.rowTexts(1), QStringList(c.columns, QString()));
}

// Kind 2 has 24 columns, kind 4 has 21 and kind 6 has 13. Kinds 4 and 6 have no icon or area-code
// key column, so those entries read "-".
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindLayout,
    ::testing::Values(
        LayoutCase{
            "Cards", 2, 24, {"图标标识", "姓名", "分组标识", "标识", "电话区号", "序号", "状态"}},
        LayoutCase{"Staff", 4, 21, {"-", "姓名", "部门标识", "标识", "-", "序号", "状态"}},
        LayoutCase{"Local", 6, 13, {"-", "标题", "资讯组标识", "标识", "-", "序号", "状态"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Kind 2 fails when its area-code caption holds a blank or a comma. Kind 4 still succeeds with the
// blank caption. Kind 8 fails with the same settings.
TEST_F(KindLayout, AKeyCaptionHoldingABlankOrACommaIsNotFound) {
    for (const QString& caption : {QString("电话 区号"), QString("区号,号码")}) {
        TParamL param;
        param.BusinessCardLabel.PhoneAreaCode = caption;
        ImportKindColumns k;
        EXPECT_FALSE(ImportKindColumnsOf(2, param, k)) << caption.toStdString();
    }
    TParamL param;
    param.BusinessCardLabel.PhoneAreaCode = "电话 区号";
    ImportKindColumns k;
    EXPECT_TRUE(ImportKindColumnsOf(4, param, k)) << "staff do not look that caption up";
    EXPECT_FALSE(ImportKindColumnsOf(8, param, k));
}

// One defaults case: the icon, name, area code, id and group written into each data row, followed
// by the icon, name and area code expected after defaults are applied.
struct DefaultsCase {
    const char* name;
    QString icon, cardName, areaCode, id, group;
    QString expectedIcon, expectedName, expectedAreaCode;
};
void PrintTo(const DefaultsCase& c, std::ostream* os) {
    *os << c.name;
}

class CardDefaults : public ::testing::TestWithParam<DefaultsCase> {
protected:
    TempProgramFolder folder{false};
};

// Both data rows receive the same inputs, with order "77" and status "0". Applying the defaults
// with group "12" must then: empty the id; set the group to "12"; renumber the order from 0, so
// row 1 reads "0" and row 2 reads "1"; and set the status to "E". The header row is left
// untouched.
TEST_P(CardDefaults, AreAppliedToEveryDataRow) {
    const DefaultsCase& c = GetParam();
    TParamL param;
    ImportKindColumns k;
    ASSERT_TRUE(ImportKindColumnsOf(2, param, k));
    platform::StringGrid target;
    PrepareTargetTable(target, k);
    target.setRowCount(3);
    for (int r = 1; r <= 2; ++r) {
        target.setCell(k.icon, r, c.icon);
        target.setCell(k.name, r, c.cardName);
        target.setCell(k.areaCode, r, c.areaCode);
        target.setCell(k.id, r, c.id);
        target.setCell(k.group, r, c.group);
        target.setCell(k.order, r, "77");
        target.setCell(k.status, r, "0");
    }
    ApplyImportDefaults(target, k, "12");
    for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(target.cell(k.icon, r), c.expectedIcon);
        EXPECT_EQ(target.cell(k.name, r), c.expectedName);
        EXPECT_EQ(target.cell(k.areaCode, r), c.expectedAreaCode);
        EXPECT_EQ(target.cell(k.id, r), "");
        EXPECT_EQ(target.cell(k.group, r), "12");
        EXPECT_EQ(target.cell(k.order, r), QString::number(r - 1));
        EXPECT_EQ(target.cell(k.status, r), "E");
    }
    EXPECT_EQ(target.cell(k.name, 0), "姓名") << "the header row keeps its captions";
}

// The area code "0" is emptied. "10" becomes "010". " 21 " is trimmed and then prefixed, giving
// "021". " 010 ", whose trimmed form already starts with 0, is kept with its blanks. A blank icon
// becomes "0" and a blank name becomes "未命名". The file's id "4711" and group "99" are replaced.
INSTANTIATE_TEST_SUITE_P(
    Cells, CardDefaults,
    ::testing::Values(
        DefaultsCase{"LoneZeroAreaCodeEmptied", "3", "张三", "0", "", "", "3", "张三", ""},
        DefaultsCase{"AreaCodeGetsItsZero", "3", "张三", "10", "", "", "3", "张三", "010"},
        DefaultsCase{"BlanksAroundAreaCodeDropped", "3", "张三", " 21 ", "", "", "3", "张三",
                     "021"},
        DefaultsCase{"LeadingZeroKeptUntrimmed", "3", "张三", " 010 ", "", "", "3", "张三",
                     " 010 "},
        DefaultsCase{"EmptyAreaCodeStays", "3", "张三", "", "", "", "3", "张三", ""},
        DefaultsCase{"BlankNameAndIcon", "  ", " \t", "", "", "", "0", "未命名", ""},
        DefaultsCase{"FileIdAndGroupOverwritten", "1", "李四", "", "4711", "99", "1", "李四", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// For kind 4, column 4 carries the area-code caption but is not a key column, so its "10" gets no
// zero prefix. The name, group and status rules still apply.
TEST(StaffDefaults, NoIconOrAreaCodeRule) {
    TempProgramFolder folder(false);
    TParamL param;
    ImportKindColumns k;
    ASSERT_TRUE(ImportKindColumnsOf(4, param, k));
    platform::StringGrid target;
    PrepareTargetTable(target, k);
    const int areaCode = 4;  // the staff's area-code caption "电话区号"
    ASSERT_EQ(target.cell(areaCode, 0), "电话区号");
    target.setCell(areaCode, 1, "10");
    target.setCell(k.name, 1, " ");
    ApplyImportDefaults(target, k, "7");
    EXPECT_EQ(target.cell(areaCode, 1), "10");
    EXPECT_EQ(target.cell(k.name, 1), "未命名");
    EXPECT_EQ(target.cell(k.group, 1), "7");
    EXPECT_EQ(target.cell(k.status, 1), "E");
}

}  // namespace
