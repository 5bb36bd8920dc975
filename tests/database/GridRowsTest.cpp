#include <gtest/gtest.h>

#include "database/GridRows.h"
#include "platform/StringGrid.h"

using platform::StringGrid;

struct LabelCase {
    const char* name;
    const char16_t* header;
    const char16_t* caption;
    int position;
};

class IndexOfLabelCases : public ::testing::TestWithParam<LabelCase> {};

TEST_P(IndexOfLabelCases, FindsFirstTrimmedMatch) {
    const LabelCase c = GetParam();
    EXPECT_EQ(IndexOfLabel(QString::fromUtf16(c.header), QString::fromUtf16(c.caption)),
              c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IndexOfLabelCases,
    ::testing::Values(
        LabelCase{"blank_after_comma", u"分组名称, 分组标识,分组层次", u"分组标识", 1},
        LabelCase{"caption_not_trimmed", u"分组名称, 分组标识,分组层次", u" 分组标识", -1},
        LabelCase{"tabs_before_caption",
                  u"姓名,职务,手机,手机2,区号,办公电话,电话分机,分机2,其他电话,宅电,传真, \t\t"
                  u"电子邮件,主要业务",
                  u"电子邮件", 11},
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

TEST(TrimmedField, RemovesControlCharactersAndBlanksOnly) {
    EXPECT_EQ(TrimmedField(u"\t \x01 名 称 \r\n"), u"名 称");
    EXPECT_EQ(TrimmedField(QString(QChar(0)) + "x" + QChar(0)), "x");
    EXPECT_EQ(TrimmedField(u"\u3000x\u3000"), u"\u3000x\u3000") << "wide blanks are text";
    EXPECT_EQ(TrimmedField(u"  "), "");
}

namespace {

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
    g.setColWidth(1, -1);
    EXPECT_EQ(IndexOfGridLabel(&g, "状态"), 1) << "hidden columns count, the first wins";
    EXPECT_EQ(IndexOfGridLabel(&g, " 状态"), -1);
    EXPECT_EQ(IndexOfGridLabel(&g, "序号"), 2);
    EXPECT_EQ(IndexOfGridLabel(&g, "标识"), -1);
    EXPECT_EQ(IndexOfGridLabel(nullptr, "状态"), -1);
}

TEST(IndexOfGridLabel, EmptyCaptionFindsFirstEmptyHeaderCell) {
    StringGrid g;
    headerGrid(g, {"A", " ", ""});
    EXPECT_EQ(IndexOfGridLabel(&g, ""), 1);
    g.setColCount(0);
    EXPECT_EQ(IndexOfGridLabel(&g, ""), -1);
}
