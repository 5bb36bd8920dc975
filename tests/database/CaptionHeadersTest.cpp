/*
 * Checks the default caption list of each record kind, by its count, the captions at some line
 * positions and the comma-joined header two kinds give, then splits the fixed staff file header
 * into its fields.
 */
#include <gtest/gtest.h>

#include "database/CaptionHeaders.h"
#include "database/CommaText.h"

TEST(CaptionHeaders, CardSideCaptionsInLineOrder) {
    const QStringList cards = ListCaptions(DefaultCaptions<BUSINESSCARD>());
    ASSERT_EQ(cards.size(), 23);
    EXPECT_EQ(cards[15], QStringLiteral("地址"));
    EXPECT_EQ(cards[16], QStringLiteral("邮政编码"));
    EXPECT_EQ(cards[19], QStringLiteral("分组标识"));
    EXPECT_EQ(ListCaptions(DefaultCaptions<STAFF>()).size(), 19);
    EXPECT_EQ(ListCaptions(DefaultCaptions<STAFF>()).front(), QStringLiteral("姓名"));
    EXPECT_EQ(ListCaptions(DefaultCaptions<DEPARTMENT>()).size(), 14);
    EXPECT_EQ(ListCaptions(DefaultCaptions<RESMEMBER>()).size(), 13);
    EXPECT_EQ(CaptionHeader(DefaultCaptions<CARDGROUP>()),
              QStringLiteral("分组名称,分组标识,分组层次,序号,状态"));
    EXPECT_EQ(CaptionHeader(DefaultCaptions<RESGROUP>()),
              QStringLiteral("资讯组名称,资讯组标识,资讯组层次,序号,状态"));
}

// The fixed header has a run of tabs after one comma, and splitting drops them as blanks, so the
// header still gives 19 fields with the email caption at index 11.
TEST(CaptionHeaders, StaffFileHeaderFindsEmailAtTwelfthField) {
    const QStringList fields = SplitCommaText(QString::fromUtf16(kStaffFileHeader));
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields.indexOf(QStringLiteral("电子邮件")), 11);
    EXPECT_EQ(fields[4], QStringLiteral("区号"));
    EXPECT_EQ(fields[17], QStringLiteral("序列号"));
    EXPECT_TRUE(QString::fromUtf16(kStaffFileHeader).contains(u"传真, \t\t电子邮件"));
}
