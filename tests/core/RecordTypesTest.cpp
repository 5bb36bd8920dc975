/*
 * Checks the record types and their layout tables. Each RecordLayout<R> gives a settings section,
 * or null, and one descriptor per field in field order. A descriptor has an optional settings key,
 * a caption, a member pointer and a column name. FieldTexts lists a record's fields in that order,
 * and DefaultCaptions fills a record with each field's default caption. The helper templates
 * check, for each type, that non-empty captions are distinct, that each keyed descriptor's member
 * pointer reaches the field at the descriptor's own position, and that descriptors without a key
 * carry no caption.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "core/RecordTypes.h"

namespace {

// Descriptors without a key are skipped, so BUSINESSCARD's 24 fields give 23 keys and STAFF's 21
// fields give 19.
template <class R>
QStringList captionKeys() {
    QStringList keys;
    for (const auto& f : RecordLayout<R>::fields)
        if (f.key) keys.append(f.key);
    return keys;
}

template <class R>
void expectDistinctCaptions() {
    const QStringList captions = FieldTexts(DefaultCaptions<R>());
    QSet<QString> seen;
    for (const QString& caption : captions) {
        // Several fields may have an empty caption, so only non-empty captions must be unique
        // within a type.
        if (caption.isEmpty()) continue;
        EXPECT_FALSE(seen.contains(caption)) << caption.toStdString();
        seen.insert(caption);
    }
}

template <class R>
void expectKeysNameTheirFieldsInOrder() {
    // The position counts every descriptor, keyed or not. It therefore equals the field's index in
    // FieldTexts only while descriptors and fields stay in the same order and count.
    int position = 0;
    for (const auto& f : RecordLayout<R>::fields) {
        if (!f.key) {
            EXPECT_EQ(f.caption, nullptr);
            ++position;
            continue;
        }
        // Writing the caption into the field found by its descriptor puts it
        // at the descriptor's position.
        R record;
        record.*f.field = QStringLiteral("x");
        EXPECT_EQ(FieldTexts(record).indexOf("x"), position) << f.key;
        ++position;
    }
}

}  // namespace

// Counts include keyless fields: BUSINESSCARD has 24 fields but 23 keys, and STAFF has 21 fields
// but 19 keys.
TEST(RecordTypes, FieldCountsOfEveryType) {
    EXPECT_EQ(FieldCount<CARDGROUP>, 5);
    EXPECT_EQ(FieldCount<BUSINESSCARD>, 24);
    EXPECT_EQ(FieldCount<DEPARTMENT>, 14);
    EXPECT_EQ(FieldCount<STAFF>, 21);
    EXPECT_EQ(FieldCount<RESGROUP>, 5);
    EXPECT_EQ(FieldCount<RESMEMBER>, 13);
    EXPECT_EQ(FieldCount<RECGROUP>, 5);
    EXPECT_EQ(FieldCount<RECMEMBER>, 9);
    EXPECT_EQ(FieldCount<LOCALREC>, 6);
    EXPECT_EQ(FieldCount<THJLGROUP>, 5);
    EXPECT_EQ(FieldCount<THJLMEMBER>, 8);
    EXPECT_EQ(FieldCount<ABOUTLOOK>, 29);
    EXPECT_EQ(FieldCount<ABFOXMAIL>, 32);
}

TEST(RecordTypes, DefaultConstructedRecordIsEmptyAndCopiesByValue) {
    BUSINESSCARD card;
    for (const QString& field : FieldTexts(card)) EXPECT_TRUE(field.isEmpty());
    card.Name = QStringLiteral("张三");
    BUSINESSCARD copy = card;
    copy.Name = QStringLiteral("李四");
    EXPECT_EQ(card.Name, QStringLiteral("张三"));
    // Index 1 of FieldTexts is Name, so the copy's own change shows there while the original keeps
    // 张三.
    EXPECT_EQ(FieldTexts(copy)[1], QStringLiteral("李四"));
}

TEST(RecordTypes, SectionsOfTheSettingsFile) {
    EXPECT_STREQ(RecordLayout<CARDGROUP>::section, "CardGroup Label");
    EXPECT_STREQ(RecordLayout<BUSINESSCARD>::section, "BusinessCard Label");
    EXPECT_STREQ(RecordLayout<DEPARTMENT>::section, "Department Label");
    EXPECT_STREQ(RecordLayout<STAFF>::section, "StaffCard Label");
    EXPECT_STREQ(RecordLayout<RESGROUP>::section, "ResGroup Label");
    EXPECT_STREQ(RecordLayout<RESMEMBER>::section, "ResRecord Label");
    EXPECT_STREQ(RecordLayout<RECGROUP>::section, "RecordGroup Label");
    EXPECT_STREQ(RecordLayout<THJLGROUP>::section, "ThjlGroup Label");
    EXPECT_STREQ(RecordLayout<ABOUTLOOK>::section, "Outlook Label");
    EXPECT_STREQ(RecordLayout<ABFOXMAIL>::section, "Foxmail Label");
    // These three types have no settings section, and every one of their default captions is
    // empty.
    EXPECT_EQ(RecordLayout<RECMEMBER>::section, nullptr);
    EXPECT_EQ(RecordLayout<LOCALREC>::section, nullptr);
    EXPECT_EQ(RecordLayout<THJLMEMBER>::section, nullptr);
}

TEST(RecordTypes, DefaultCaptionsInFieldOrder) {
    EXPECT_EQ(FieldTexts(DefaultCaptions<CARDGROUP>()),
              (QStringList{"分组名称", "分组标识", "分组层次", "序号", "状态"}));
    EXPECT_EQ(FieldTexts(DefaultCaptions<RESGROUP>()),
              (QStringList{"资讯组名称", "资讯组标识", "资讯组层次", "序号", "状态"}));
    // Record groups and call-record groups share the card group captions, though their keys
    // differ.
    EXPECT_EQ(FieldTexts(DefaultCaptions<RECGROUP>()), FieldTexts(DefaultCaptions<CARDGROUP>()));
    EXPECT_EQ(FieldTexts(DefaultCaptions<THJLGROUP>()), FieldTexts(DefaultCaptions<CARDGROUP>()));

    const BUSINESSCARD card = DefaultCaptions<BUSINESSCARD>();
    EXPECT_EQ(card.IconId, "图标标识");
    EXPECT_EQ(card.PostCode, "邮政编码");
    EXPECT_EQ(card.Address, "地址");
    EXPECT_EQ(card.PinYin, "姓名拼音缩写");
    EXPECT_EQ(card.Stat, "状态");
    // Ring has no key, and its default caption is empty.
    EXPECT_TRUE(card.Ring.isEmpty());

    const STAFF staff = DefaultCaptions<STAFF>();
    EXPECT_TRUE(staff.IconId.isEmpty());
    EXPECT_TRUE(staff.Ring.isEmpty());
    EXPECT_EQ(staff.Areacode, "电话区号");
    EXPECT_EQ(staff.DepId, "部门标识");

    EXPECT_EQ(DefaultCaptions<DEPARTMENT>().ParentDepId, "父部门ID");
    EXPECT_EQ(DefaultCaptions<RESMEMBER>().ResourceId, "资讯组标识");
    EXPECT_TRUE(DefaultCaptions<ABOUTLOOK>().Title.isEmpty());
    EXPECT_EQ(DefaultCaptions<ABOUTLOOK>().HomeProvince, "住宅所在省/自治区");
    EXPECT_EQ(DefaultCaptions<ABFOXMAIL>().foxaddrID, "Foxmail地址标识");
    for (const QString& caption : FieldTexts(DefaultCaptions<RECMEMBER>()))
        EXPECT_TRUE(caption.isEmpty());
    for (const QString& caption : FieldTexts(DefaultCaptions<LOCALREC>()))
        EXPECT_TRUE(caption.isEmpty());
    for (const QString& caption : FieldTexts(DefaultCaptions<THJLMEMBER>()))
        EXPECT_TRUE(caption.isEmpty());
}

TEST(RecordTypes, CaptionsDistinctWithinEachType) {
    expectDistinctCaptions<CARDGROUP>();
    expectDistinctCaptions<BUSINESSCARD>();
    expectDistinctCaptions<DEPARTMENT>();
    expectDistinctCaptions<STAFF>();
    expectDistinctCaptions<RESGROUP>();
    expectDistinctCaptions<RESMEMBER>();
    expectDistinctCaptions<ABOUTLOOK>();
    expectDistinctCaptions<ABFOXMAIL>();
}

TEST(RecordTypes, DescriptorsPointAtTheirOwnFields) {
    expectKeysNameTheirFieldsInOrder<CARDGROUP>();
    expectKeysNameTheirFieldsInOrder<BUSINESSCARD>();
    expectKeysNameTheirFieldsInOrder<DEPARTMENT>();
    expectKeysNameTheirFieldsInOrder<STAFF>();
    expectKeysNameTheirFieldsInOrder<RESGROUP>();
    expectKeysNameTheirFieldsInOrder<RESMEMBER>();
    expectKeysNameTheirFieldsInOrder<RECGROUP>();
    expectKeysNameTheirFieldsInOrder<THJLGROUP>();
    expectKeysNameTheirFieldsInOrder<ABOUTLOOK>();
    expectKeysNameTheirFieldsInOrder<ABFOXMAIL>();
}

TEST(RecordTypes, KeysAndColumns) {
    EXPECT_EQ(captionKeys<THJLGROUP>(),
              (QStringList{"THJLName", "THJLId", "Level", "Order", "Stat"}));
    EXPECT_EQ(captionKeys<RECGROUP>(), (QStringList{"Name", "Id", "Level", "Order", "Stat"}));
    // Ring and the staff icon have no key, so they never head a column.
    EXPECT_FALSE(captionKeys<BUSINESSCARD>().contains("Ring"));
    EXPECT_EQ(captionKeys<BUSINESSCARD>().size(), 23);
    EXPECT_EQ(captionKeys<STAFF>().size(), 19);
    EXPECT_FALSE(captionKeys<STAFF>().contains("IconId"));
    EXPECT_TRUE(captionKeys<RECMEMBER>().isEmpty());

    // Column names come from the descriptors themselves and need not carry the type's prefix: the
    // card's field 20 is Grp_Id and the department's field 9 is PDep_Id.
    EXPECT_STREQ(RecordLayout<BUSINESSCARD>::fields[17].column, "BC_Ring");
    EXPECT_STREQ(RecordLayout<BUSINESSCARD>::fields[20].column, "Grp_Id");
    EXPECT_STREQ(RecordLayout<STAFF>::fields[0].column, "SC_IconId");
    EXPECT_STREQ(RecordLayout<STAFF>::fields[20].column, "SC_Stat");
    EXPECT_STREQ(RecordLayout<DEPARTMENT>::fields[9].column, "PDep_Id");
    EXPECT_STREQ(RecordLayout<RESMEMBER>::fields[0].column, "LR_Name");
    EXPECT_STREQ(RecordLayout<CARDGROUP>::fields[4].column, "Grp_Status");
    // Foxmail descriptors have no column name, at least at index 0.
    EXPECT_EQ(RecordLayout<ABFOXMAIL>::fields[0].column, nullptr);
}
