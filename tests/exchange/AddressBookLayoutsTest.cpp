// Address-book files of the two mail clients, recaptioned for each import
// kind, with their company address parts merged into one column.
#include <gtest/gtest.h>

#include "core/ParamL.h"
#include "exchange/AddressBookLayouts.h"
#include "platform/StringGrid.h"
#include "support/TempProgramFolder.h"

namespace {

// The column count comes from the first row, so rows must not be empty and each row is expected to
// be as wide as the first.
void fill(platform::StringGrid& grid, const QList<QStringList>& rows) {
    grid.setColCount(static_cast<int>(rows[0].size()));
    grid.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) grid.setRowTexts(r, rows[r]);
}

// kind is the import kind passed to ConvertAddressBook, and converted is the caption row expected
// afterwards.
struct HeaderCase {
    const char* name;
    AddressBookLayout layout;
    int kind;
    QStringList header;
    QStringList converted;
};
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

// The settings object writes its file when it goes: keep that in a temporary folder.
class AddressBookTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration, so params writes its file while the
    // temporary folder still exists.
    TempProgramFolder folder;
    TParamL params;
    platform::StringGrid buffer;
};

class AddressBookHeaders : public AddressBookTest,
                           public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(AddressBookHeaders, TakeTheCaptionsOfTheTargetRecord) {
    // A row of "x" cells gives the grid a body; only the caption row is checked.
    QStringList data(GetParam().header.size(), QStringLiteral("x"));
    fill(buffer, {GetParam().header, data});
    ConvertAddressBook(buffer, params, GetParam().kind, GetParam().layout);
    EXPECT_EQ(buffer.rowTexts(0), GetParam().converted);
}

// Each header is converted for two kinds, and one caption can map differently per kind: "公司"
// becomes "单位" for kind 2 and "标题" for kind 6.
const QStringList kOutlookHeader{"姓名",     "移动电话",     "业务电话", "住宅电话",
                                 "业务传真", "电子邮件地址", "公司",     "公司所在地的邮政编码",
                                 "名",       "姓",           "昵称",     "附注",
                                 "业务网页"};
const QStringList kFoxmailHeader{"姓名", "办公电话2", "家庭电话1", "职位", "公司"};

// Worked examples: "  姓名  " is matched after trimming and rewritten without its blanks, while "姓名
// 2" and " " match nothing and stay. Of two "移动电话" columns only the last is renamed. Captions that
// already are targets stay as they are, and kind 8 renames nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressBookHeaders,
    ::testing::Values(HeaderCase{"OutlookAsCards",
                                 AddressBookLayout::Outlook,
                                 2,
                                 kOutlookHeader,
                                 {"姓名", "手机", "办公电话", "宅电", "传真", "电子邮件", "单位",
                                  "邮政编码", "名", "姓", "昵称", "附注", "业务网页"}},
                      HeaderCase{"OutlookAsLocalInformation",
                                 AddressBookLayout::Outlook,
                                 6,
                                 kOutlookHeader,
                                 {"联系人", "手机", "办公电话", "住宅电话", "传真", "电子邮件地址",
                                  "标题", "邮政编码", "名", "姓", "昵称", "附注", "网址"}},
                      HeaderCase{"FoxmailAsCards",
                                 AddressBookLayout::Foxmail,
                                 2,
                                 kFoxmailHeader,
                                 {"姓名", "其他电话", "宅电", "职务", "单位"}},
                      HeaderCase{"FoxmailAsLocalInformation",
                                 AddressBookLayout::Foxmail,
                                 6,
                                 kFoxmailHeader,
                                 {"联系人", "其他电话", "家庭电话1", "职位", "标题"}},
                      HeaderCase{"BlanksAroundACaption",
                                 AddressBookLayout::Outlook,
                                 2,
                                 {"  姓名  ", "姓名 2", " ", "移动电话"},
                                 {"姓名", "姓名 2", " ", "手机"}},
                      HeaderCase{"TheLastOfTwoColumnsIsClaimed",
                                 AddressBookLayout::Outlook,
                                 2,
                                 {"移动电话", "移动电话"},
                                 {"移动电话", "手机"}},
                      HeaderCase{"AnExportedCardFileKeepsItsHeaders",
                                 AddressBookLayout::Outlook,
                                 2,
                                 {"姓名", "手机", "部门", "单位"},
                                 {"姓名", "手机", "部门", "单位"}},
                      HeaderCase{"AnotherKindChangesNoHeader",
                                 AddressBookLayout::Outlook,
                                 8,
                                 {"姓名", "移动电话"},
                                 {"姓名", "移动电话"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressBookTest, PartsAreMergedRowByRowIntoANewAddressColumn) {
    fill(buffer,
         {{"姓名", "公司所在街道", "公司所在城市", "公司所在省/自治区", "公司所在国家/地区"},
          {"甲", "深南大道1号", "深圳市", "广东省", "中国"},
          {"乙", "", "广州市", "", ""}});
    // Worked example: 甲's parts join country, province, city and street with no separator. 乙's
    // empty parts are skipped, leaving "广州市". The five part columns stay, so the address lands in
    // column 5.
    ConvertAddressBook(buffer, params, 2, AddressBookLayout::Outlook);
    ASSERT_EQ(buffer.colCount(), 6);
    EXPECT_EQ(buffer.cell(5, 0), "地址");
    EXPECT_EQ(buffer.cell(5, 1), "中国广东省深圳市深南大道1号");
    EXPECT_EQ(buffer.cell(5, 2), "广州市");
}

TEST_F(AddressBookTest, StaffGetTheAddressInAnUncaptionedColumn) {
    fill(buffer, {{"姓名", "公司所在城市"}, {"甲", "深圳市"}});
    // For kind 4 the address column is still appended and filled, but its caption cell is left
    // empty.
    ConvertAddressBook(buffer, params, 4, AddressBookLayout::Outlook);
    ASSERT_EQ(buffer.colCount(), 3);
    EXPECT_EQ(buffer.cell(2, 0), "");
    EXPECT_EQ(buffer.cell(2, 1), "深圳市");
}

TEST_F(AddressBookTest, AnExistingLongerAddressIsKeptAndLaterRowsStillMerge) {
    fill(buffer, {{"姓名", "公司所在市", "地址"},
                  {"甲", "深圳市", ""},
                  {"乙", "广州市", "广州市天河区体育西路"},
                  {"丙", "北京市", "旧"}});
    // The existing last column, 地址, is reused. An empty cell takes the merged "深圳市", 乙's longer
    // stored address wins over "广州市", and the shorter "旧" gives way to "北京市".
    ConvertAddressBook(buffer, params, 2, AddressBookLayout::Foxmail);
    ASSERT_EQ(buffer.colCount(), 3) << "the last column already is the address";
    EXPECT_EQ(buffer.colTexts(2),
              (QStringList{"地址", "深圳市", "广州市天河区体育西路", "北京市"}));
}

TEST_F(AddressBookTest, ACaptionChangedInTheSettingsIsTheOneRecognised) {
    params.OutlookLabel.Mobile = QStringLiteral("手提");
    params.BusinessCardLabel.Mobile1 = QStringLiteral("移动");
    fill(buffer, {{"手提", "移动电话"}, {"1", "2"}});
    // The source caption is read from OutlookLabel and the target caption from BusinessCardLabel.
    // "手提" is therefore renamed to "移动", and the default "移动电话" is no longer recognised.
    ConvertAddressBook(buffer, params, 2, AddressBookLayout::Outlook);
    EXPECT_EQ(buffer.rowTexts(0), (QStringList{"移动", "移动电话"}));
}

}  // namespace
