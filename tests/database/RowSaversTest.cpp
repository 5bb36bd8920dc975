/*
 * Checks the row savers without a database. Prepare*Row reads a list row by its caption header,
 * fixes some fields in the list in place and returns an optional record. Save*Row does the same
 * and then calls Insert* when the id field is empty or Update* otherwise, answering what that call
 * returns. RecordingDb stands in for the database, logging which method ran and returning a set
 * answer. The captions are read from the settings that ParamL points at, and the table tests cover
 * card field fixes and rows read after their captions or header change.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "DefaultCaptions.h"
#include "database/CaptionHeaders.h"
#include "database/RowSavers.h"

namespace {

// Caption headers with the default captions, in the order of the list lines.
const QString kGroupHeader = QStringLiteral("分组名称,分组标识,分组层次,序号,状态");
// Twenty-three captions, one per card field, at the positions CardField names.
const QString kCardHeader = QStringLiteral(
    "图标标识,姓名,职务,单位,部门,手机,手机2,电话区号,办公电话,电话分机,分机2,其他电话,宅电,"
    "传真,电子邮件,地址,邮政编码,姓名拼音缩写,备注,分组标识,标识,序号,状态");
const QString kDepartmentHeader = QStringLiteral(
    "部门名称,部门领导,电话区号,电话,传真,主要业务,地址,邮政编码,其他电话,父部门ID,标识,"
    "部门层次,序号,状态");
const QString kStaffHeader = QStringLiteral(
    "姓名,职务,手机,手机2,电话区号,办公电话,电话分机,分机2,其他电话,宅电,传真,电子邮件,"
    "主要业务,姓名拼音缩写,备注,部门标识,标识,序号,状态");
// Resource-group header, read by SaveResourceGroupRow.
const QString kCategoryHeader = QStringLiteral("资讯组名称,资讯组标识,资讯组层次,序号,状态");
// Thirteen captions: category id at 9, id at 10, status at 12.
const QString kEntryHeader = QStringLiteral(
    "标题,联系人,手机,办公电话,其他电话,传真,网址,地址,邮政编码,资讯组标识,标识,序号,状态");

// Card fields by position in kCardHeader.
enum CardField {
    kIcon = 0,
    kName = 1,
    kTitle = 2,
    kArea = 7,
    kAddress = 15,
    kPostCode = 16,
    kPinYin = 17,
    kGroup = 19,
    kId = 20,
    kOrder = 21,
    kStat = 22,
    // Row length a card header needs; one field fewer makes the row unreadable.
    kCardFields = 23
};

// Already in fixed form (single-digit icon, area with leading zero, initials matching the name,
// owner 7, status 0), so a test that changes one field sees only that field's fix. The empty id
// makes a save insert.
QStringList cardRow() {
    QStringList row(kCardFields);
    row[kIcon] = "3";
    row[kName] = QStringLiteral("张三");
    row[kTitle] = QStringLiteral("经理");
    row[kArea] = "010";
    row[kAddress] = QStringLiteral("北京");
    row[kPostCode] = "100000";
    row[kPinYin] = "ZS";
    row[kGroup] = "7";
    row[kId] = "";
    row[kOrder] = "1";
    row[kStat] = "0";
    return row;
}

// Stands in for the user database: records what it is asked and answers as told.
struct RecordingDb {
    // Names of the methods called, in call order.
    std::vector<QString> calls;
    // Returned by every Insert* and Update*: an id for inserts, 0 or -1 for updates.
    int answer = 0;
    template <class R>
    int record(const char* what, const R&) {
        calls.emplace_back(what);
        return answer;
    }
    int InsertGroup(const CARDGROUP& r) { return record("InsertGroup", r); }
    int UpdateGroup(const CARDGROUP& r) { return record("UpdateGroup", r); }
    int InsertCard(const BUSINESSCARD& r) { return record("InsertCard", r); }
    int UpdateCard(const BUSINESSCARD& r) { return record("UpdateCard", r); }
    int InsertDepartment(const DEPARTMENT& r) { return record("InsertDepartment", r); }
    int UpdateDepartment(const DEPARTMENT& r) { return record("UpdateDepartment", r); }
    int InsertStaff(const STAFF& r) { return record("InsertStaff", r); }
    int UpdateStaff(const STAFF& r) { return record("UpdateStaff", r); }
    int InsertResourceGroup(const RESGROUP& r) { return record("InsertResourceGroup", r); }
    int UpdateResourceGroup(const RESGROUP& r) { return record("UpdateResourceGroup", r); }
    int InsertLocalResource(const RESMEMBER& r) { return record("InsertLocalResource", r); }
    int UpdateLocalResource(const RESMEMBER& r) { return record("UpdateLocalResource", r); }
};

}  // namespace

// One field of a card row before saving, the field after, and the record's value.
struct CardFixCase {
    // Case name, also used as the gtest parameter name.
    const char* name;
    // Position in the list row, from CardField.
    int field;
    const char16_t* before;
    const char16_t* after;
    const char16_t* stored;
};
// Failure messages show the case name instead of the struct's raw bytes.
void PrintTo(const CardFixCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs each CardFixCase under the default captions.
class CardRowFixing : public DefaultCaptionsTest,
                      public ::testing::WithParamInterface<CardFixCase> {};

TEST_P(CardRowFixing, FixesFieldInPlaceAndStoresItTrimmed) {
    const CardFixCase c = GetParam();
    QStringList fields = cardRow();
    fields[c.field] = QString::fromUtf16(c.before);
    // Owner id 7 is passed, so an owner field of 3 must come back as 7.
    const auto card = PrepareCardRow(kCardHeader, fields, "7");
    ASSERT_TRUE(card.has_value());
    // The fix is written back into the caller's list, not only into the record.
    EXPECT_EQ(fields[c.field], QString::fromUtf16(c.after));
    const QStringList stored = FieldTexts(*card);
    // Record order differs from list order only in Address/PostCode and the uncaptioned Ring.
    const int recordIndex = c.field == kAddress    ? 16
                            : c.field == kPostCode ? 15
                            : c.field >= kPinYin   ? c.field + 1
                                                   : c.field;
    // Stored values are trimmed even where the list keeps its blanks, e.g. order " 5 " stays in
    // the list and is stored as 5.
    EXPECT_EQ(stored[recordIndex], QString::fromUtf16(c.stored));
}

// Rules traced by the cases: icons 0 to 15 without a leading zero are kept, anything else, empty
// included, becomes 0. An area code whose first non-blank is not 0 gains one and loses leading
// blanks (" 21" to "021"), while blank or zero-led codes stay. Status 2 and 6 become 4, A and E in
// either case become C, and " 2" is left alone. An empty order is stored as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, CardRowFixing,
    ::testing::Values(CardFixCase{"owner_replaced", kGroup, u"3", u"7", u"7"},
                      CardFixCase{"owner_kept", kGroup, u"7", u"7", u"7"},
                      CardFixCase{"owner_with_blank_replaced", kGroup, u" 7", u"7", u"7"},
                      CardFixCase{"area_gains_zero", kArea, u"10", u"010", u"010"},
                      CardFixCase{"area_with_zero_kept", kArea, u"010", u"010", u"010"},
                      CardFixCase{"area_empty_kept", kArea, u"", u"", u""},
                      CardFixCase{"area_blank_kept", kArea, u"  ", u"  ", u""},
                      CardFixCase{"area_blank_before_dropped", kArea, u" 21", u"021", u"021"},
                      CardFixCase{"area_zero_with_blanks_kept", kArea, u" 021 ", u" 021 ", u"021"},
                      CardFixCase{"icon_digit_with_blanks_kept", kIcon, u" 7 ", u" 7 ", u"7"},
                      CardFixCase{"icon_fifteen_kept", kIcon, u"15", u"15", u"15"},
                      CardFixCase{"icon_ten_kept", kIcon, u"10", u"10", u"10"},
                      CardFixCase{"icon_sixteen_reset", kIcon, u"16", u"0", u"0"},
                      CardFixCase{"icon_two_digits_reset", kIcon, u"42", u"0", u"0"},
                      CardFixCase{"icon_leading_zero_reset", kIcon, u"07", u"0", u"0"},
                      CardFixCase{"icon_letter_reset", kIcon, u"a", u"0", u"0"},
                      CardFixCase{"icon_negative_reset", kIcon, u"-1", u"0", u"0"},
                      CardFixCase{"icon_empty_reset", kIcon, u"", u"0", u"0"},
                      CardFixCase{"initials_replaced", kPinYin, u"XYZ", u"ZS", u"ZS"},
                      CardFixCase{"initials_filled", kPinYin, u"", u"ZS", u"ZS"},
                      CardFixCase{"status_2_written", kStat, u"2", u"4", u"4"},
                      CardFixCase{"status_6_written", kStat, u"6", u"4", u"4"},
                      CardFixCase{"status_A_written", kStat, u"A", u"C", u"C"},
                      CardFixCase{"status_e_written", kStat, u"e", u"C", u"C"},
                      CardFixCase{"status_E_written", kStat, u"E", u"C", u"C"},
                      CardFixCase{"status_0_kept", kStat, u"0", u"0", u"0"},
                      CardFixCase{"status_4_kept", kStat, u"4", u"4", u"4"},
                      CardFixCase{"status_8_kept", kStat, u"8", u"8", u"8"},
                      CardFixCase{"status_C_kept", kStat, u"C", u"C", u"C"},
                      CardFixCase{"status_empty_kept", kStat, u"", u"", u""},
                      CardFixCase{"status_blank_first_kept", kStat, u" 2", u" 2", u"2"},
                      CardFixCase{"order_empty_stored_as_zero", kOrder, u"", u"", u"0"},
                      CardFixCase{"order_trimmed", kOrder, u" 5 ", u" 5 ", u"5"},
                      CardFixCase{"text_trimmed", kTitle, u"\t经理 ", u"\t经理 ", u"经理"},
                      CardFixCase{"address_by_caption", kAddress, u"上海", u"上海", u"上海"},
                      CardFixCase{"postcode_by_caption", kPostCode, u"200000", u"200000",
                                  u"200000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixture for the one-off tests, with the default captions in place.
class RowSavers : public DefaultCaptionsTest {};

TEST_F(RowSavers, InitialsComeFromTheTrimmedName) {
    QStringList fields = cardRow();
    // Initials are taken from the trimmed name 李 四, so the blank inside the name does not add a
    // letter.
    fields[kName] = QStringLiteral("  李 四\t");
    const auto card = PrepareCardRow(kCardHeader, fields, "7");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->Name, QStringLiteral("李 四"));
    EXPECT_EQ(fields[kPinYin], "LS");
    // Ring has no caption in the header, so nothing fills it.
    EXPECT_TRUE(card->Ring.isEmpty());
}

TEST_F(RowSavers, UnreadableRowAnswersMinusOneAndLeavesFieldsAlone) {
    QString noTitle = kCardHeader;
    // The header no longer carries the Title caption, so no card field can be placed.
    noTitle.replace(QStringLiteral("职务,"), QStringLiteral("头衔,"));
    const struct {
        const char* why;
        QString header;
        int fieldCount;
    } cases[] = {{"a caption missing", noTitle, kCardFields},
                 {"too few fields", kCardHeader, kCardFields - 1}};
    for (const auto& c : cases) {
        QStringList fields = cardRow();
        // Fields that a successful read would fix, so an unchanged list proves that nothing was
        // half-fixed.
        fields[kGroup] = "3";
        fields[kStat] = "2";
        // Keeps the first fieldCount fields: all 23, or 22 for the short case.
        fields = fields.mid(0, c.fieldCount);
        const QStringList before = fields;
        RecordingDb db;
        EXPECT_EQ(SaveCardRow(&db, c.header, fields, "7"), -1) << c.why;
        EXPECT_EQ(fields, before) << c.why;
        // An unreadable row never reaches the database.
        EXPECT_TRUE(db.calls.empty()) << c.why;
    }
}

TEST_F(RowSavers, ALayoutLocatedOnceStoresRowsAsTheHeaderDoes) {
    // Caption positions are looked up once here and reused for every row below.
    const RowLayout<BUSINESSCARD> layout(kCardHeader);
    ASSERT_TRUE(layout.isValid());
    EXPECT_EQ(layout.span(), kCardFields);
    // of() answers the list position of a record member, here Address at 15.
    EXPECT_EQ(layout.of(&BUSINESSCARD::Address), kAddress);
    // The same layout serves two rows, one with blanks around the name, and each must match a
    // fresh header read.
    for (const char* name : {" 李四 ", "王五"}) {
        QStringList byLayout = cardRow();
        byLayout[kName] = QString::fromUtf8(name);
        QStringList byHeader = byLayout;
        const auto fromLayout = PrepareCardRow(layout, byLayout, "9");
        const auto fromHeader = PrepareCardRow(kCardHeader, byHeader, "9");
        ASSERT_TRUE(fromLayout && fromHeader);
        // Both paths apply the same in-place fixes.
        EXPECT_EQ(byLayout, byHeader);
        EXPECT_EQ(fromLayout->Name, fromHeader->Name);
        EXPECT_EQ(fromLayout->PinYin, fromHeader->PinYin);
        EXPECT_EQ(fromLayout->CardGroupId, "9");
    }
    QStringList shortRow = cardRow().mid(0, kCardFields - 1);
    RecordingDb db;
    // A valid layout still rejects a row shorter than its span.
    EXPECT_EQ(SaveCardRow(&db, layout, shortRow, "7"), -1);
    QString noTitle = kCardHeader;
    noTitle.replace(QStringLiteral("职务,"), QStringLiteral("头衔,"));
    QStringList fields = cardRow();
    EXPECT_FALSE(RowLayout<BUSINESSCARD>(noTitle).isValid());
    // An invalid layout makes every save answer -1 without touching the database.
    EXPECT_EQ(SaveCardRow(&db, RowLayout<BUSINESSCARD>(noTitle), fields, "7"), -1);
    EXPECT_TRUE(db.calls.empty());
}

TEST_F(RowSavers, WithoutSettingsNothingIsStored) {
    // No settings means no captions, so even the default header cannot be read.
    ParamL = nullptr;
    QStringList fields{"组", "", "1", "0", "C"};
    RecordingDb db;
    EXPECT_EQ(SaveGroupRow(&db, kGroupHeader, fields), -1);
    EXPECT_TRUE(db.calls.empty());
}

TEST_F(RowSavers, WithoutDatabaseTheFieldsStillChange) {
    QStringList fields = cardRow();
    fields[kGroup] = "3";
    // The database type can't be deduced from nullptr, so it is named. The owner field is still
    // fixed to 7 before the save fails.
    EXPECT_EQ(SaveCardRow<RecordingDb>(nullptr, kCardHeader, fields, "7"), -1);
    EXPECT_EQ(fields[kGroup], "7");
}

TEST_F(RowSavers, EmptyIdInsertsAndAnswersTheNewId) {
    RecordingDb db;
    // Each insert's answer is passed back as the new id.
    db.answer = 12;
    QStringList group{QStringLiteral(" 新组 "), "", "1", "", "C"};
    EXPECT_EQ(SaveGroupRow(&db, kGroupHeader, group), 12);
    QStringList card = cardRow();
    EXPECT_EQ(SaveCardRow(&db, kCardHeader, card, "7"), 12);
    QStringList category{QStringLiteral("天气"), "", "0", "0", "C"};
    EXPECT_EQ(SaveResourceGroupRow(&db, kCategoryHeader, category), 12);
    EXPECT_EQ(db.calls, (std::vector<QString>{"InsertGroup", "InsertCard", "InsertResourceGroup"}));
}

TEST_F(RowSavers, IdUpdatesAndAFailedUpdateIsReported) {
    RecordingDb db;
    QStringList department{
        QStringLiteral("销售部"), "", "10", "", "", "", "", "", "", "1", "5", "2", "3", "2"};
    EXPECT_EQ(SaveDepartmentRow(&db, kDepartmentHeader, department, "4"), 0);
    EXPECT_EQ(department[9], "4") << "parent id";
    EXPECT_EQ(department[10], "5") << "keeps its id";
    EXPECT_EQ(department[2], "010");
    EXPECT_EQ(department[13], "4");
    // The update answers -1, and SaveCardRow passes it back as the failure.
    db.answer = -1;  // the id names no stored row
    QStringList card = cardRow();
    card[kId] = "99";
    EXPECT_EQ(SaveCardRow(&db, kCardHeader, card, "7"), -1);
    EXPECT_EQ(db.calls, (std::vector<QString>{"UpdateDepartment", "UpdateCard"}));
}

TEST_F(RowSavers, StaffRowTakesItsDepartmentAreaCodeAndInitials) {
    // Name, area at 4, initials at 13, department at 15, id at 16 and status at 18; the rest stay
    // empty.
    QStringList staff(19);
    staff[0] = QStringLiteral("王五");
    staff[4] = "21";
    staff[13] = "old";
    staff[15] = "2";
    staff[16] = "8";
    staff[18] = "6";
    const auto record = PrepareStaffRow(kStaffHeader, staff, "9");
    ASSERT_TRUE(record);
    EXPECT_EQ(staff[15], "9");
    EXPECT_EQ(staff[4], "021");
    EXPECT_EQ(staff[13], "WW");
    EXPECT_EQ(staff[18], "4");
    EXPECT_EQ(record->Id, "8");
    // Empty order is stored as 0.
    EXPECT_EQ(record->Order, "0");
    // The staff header has no icon or ring caption, so both stay empty.
    EXPECT_TRUE(record->IconId.isEmpty());
    EXPECT_TRUE(record->Ring.isEmpty());
    RecordingDb db;
    // Id 8 selects UpdateStaff, whose answer 0 is returned.
    EXPECT_EQ(SaveStaffRow(&db, kStaffHeader, staff, "9"), 0);
    EXPECT_EQ(db.calls, (std::vector<QString>{"UpdateStaff"}));
}

TEST_F(RowSavers, StaffFileHeaderIsNotACaptionHeader) {
    // The staff files say "区号" and "序列号" where the captions are "电话区号" and "序号".
    QStringList staff(19);
    // Every caption must match exactly, so the file header is rejected.
    EXPECT_FALSE(PrepareStaffRow(QString::fromUtf16(kStaffFileHeader), staff, "9").has_value());
    EXPECT_EQ(kStaffHeader, CaptionHeader(param.StaffCardLabel));
}

TEST_F(RowSavers, LocalEntryTakesItsCategoryOnly) {
    QStringList entry{
        QStringLiteral("天气预报"), "", "", "10", "", "", "", "", "", "2", "", "", "E"};
    RecordingDb db;
    db.answer = 31;
    EXPECT_EQ(SaveLocalResourceRow(&db, kEntryHeader, entry, "5"), 31);
    EXPECT_EQ(entry[9], "5");
    EXPECT_EQ(entry[3], "10") << "no area-code rule for entries";
    EXPECT_EQ(entry[12], "C");
    EXPECT_EQ(db.calls, (std::vector<QString>{"InsertLocalResource"}));
}

TEST_F(RowSavers, CaptionsComeFromTheSettings) {
    // Only the settings change, so the default header no longer names the group-name caption.
    param.CardGroupLabel.CardGroupName = QStringLiteral("组名");
    QStringList fields{"A", "", "1", "0", "C"};
    EXPECT_FALSE(PrepareGroupRow(kGroupHeader, fields).has_value());
    // A header that uses the new caption reads the name from its first field.
    const auto group = PrepareGroupRow(QStringLiteral("组名,分组标识,分组层次,序号,状态"), fields);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->CardGroupName, "A");
}

// A change between two rows of one record type, made after a first row was
// read with the default captions and header.
struct LayoutChangeCase {
    const char* name;
    // Changes the group captions in the settings and/or the header before the second row is read.
    void (*change)(CARDGROUP& captions, QString& header);
    int nameField;  // where the group's name is read from after it; -1: unreadable
};

class GroupLayoutAfterAChange : public DefaultCaptionsTest,
                                public ::testing::WithParamInterface<LayoutChangeCase> {};

// A first row is read before the change, so a second read that follows the new layout shows that
// nothing from the first read carries over.
TEST_P(GroupLayoutAfterAChange, ReadsTheRowAsTheNewCaptionsAndHeaderSay) {
    const LayoutChangeCase c = GetParam();
    const QStringList fields{QStringLiteral("甲"), QStringLiteral("乙"), "1", "0", "C"};
    QStringList first = fields;
    ASSERT_TRUE(PrepareGroupRow(kGroupHeader, first));
    QString header = kGroupHeader;
    c.change(param.CardGroupLabel, header);
    QStringList second = fields;
    const auto group = PrepareGroupRow(header, second);
    if (c.nameField < 0) {
        EXPECT_FALSE(group.has_value());
        // An unreadable row leaves the list as it was.
        EXPECT_EQ(second, fields);
        return;
    }
    ASSERT_TRUE(group.has_value());
    // The name is whatever field the new layout places under the group-name caption.
    EXPECT_EQ(group->CardGroupName, fields[c.nameField]);
}

INSTANTIATE_TEST_SUITE_P(
    RowSavers, GroupLayoutAfterAChange,
    ::testing::Values(LayoutChangeCase{"nothing_changed", [](CARDGROUP&, QString&) {}, 0},
                      LayoutChangeCase{"caption_renamed_in_the_settings",
                                       [](CARDGROUP& captions, QString&) {
                                           // The default header's first caption now matches no
                                           // setting, so the row is unreadable.
                                           captions.CardGroupName = QStringLiteral("组名");
                                       },
                                       -1},
                      LayoutChangeCase{"captions_swapped_in_the_settings",
                                       [](CARDGROUP& captions, QString&) {
                                           // The name caption is now 分组标识, the header's second
                                           // column, so the name is read from field 1.
                                           std::swap(captions.CardGroupName, captions.CardGroupId);
                                       },
                                       1},
                      LayoutChangeCase{"header_columns_swapped",
                                       [](CARDGROUP&, QString& header) {
                                           // Header order changes while the settings stay, so the
                                           // name moves to field 1.
                                           header = QStringLiteral(
                                               "分组标识,分组名称,分组层次,序号,状态");
                                       },
                                       1},
                      LayoutChangeCase{"header_lost_a_caption",
                                       [](CARDGROUP&, QString& header) {
                                           // The header no longer carries the name caption, so the
                                           // row cannot be read.
                                           header.replace(QStringLiteral("分组名称"),
                                                          QStringLiteral("名称"));
                                       },
                                       -1}),
    [](const auto& info) { return std::string(info.param.name); });
