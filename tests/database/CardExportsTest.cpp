/*
 * Exercises the exports that turn database rows into comma text lines for groups, cards,
 * departments, staff, resource groups and local resources. Each test seeds tables through
 * ExportFixture, calls one TDBApp export with the fixture's list, then checks the header, the
 * field order and quoting, the returned count and the progress calls recorded. Cards of one group
 * are also streamed through a ListFileWriter, and those bytes are compared with the encoded
 * whole-result list. Other tests feed a failing query, a closed database, missing library entry
 * points or a non-integer id, and expect no lines and no progress.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/ExportFixture.h"
#include "database/ListFile.h"

namespace {

// addCard puts every card in group 7, so this ORDER BY fixes the line order that the tests index
// into.
const QString kCardsOfGroup7 = "SELECT * FROM BusinessCard WHERE Grp_Id=7 ORDER BY BC_Order";
// Selects only level-0 rows and the export finds deeper levels itself, so the count it returns is
// the number of these top rows, as with the 3 in DepartmentsDepthFirstInOrder.
const QString kTopDepartments =
    " SELECT Dep_Id, pDep_Id, Dep_Level, Dep_Name, Dep_Leader,Dep_PhoneAreaCode, Dep_Phone, "
    "dep_Anotherphone, Dep_fax,Dep_business, Dep_PostCode, Dep_Address, Dep_Order,Dep_Status FROM "
    "Department WHERE Dep_Level = 0  ORDER BY Dep_Order";

class CardExports : public ExportFixture {
protected:
    // Columns not named stay NULL; the name and title go through SqlText, but the status is pasted
    // raw so that a test can pass NULL or a number as SQL.
    void addCard(int id, const QString& name, const QString& title, int order,
                 const QString& status) {
        seed(QString("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_IconId, BC_Name, BC_Title, "
                     "BC_Order, BC_Status) VALUES (%1, 7, '0', %2, %3, %4, %5)")
                 .arg(id)
                 .arg(TDBManage::SqlText(name), TDBManage::SqlText(title))
                 .arg(order)
                 .arg(status));
    }
    // Parent and level are set independently, so a test can build a row whose level disagrees with
    // its parent, as department 6 does.
    void addDepartment(int id, int parent, int level, int order) {
        seed(QString("INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name, Dep_Order, "
                     "Dep_Status) VALUES (%1, %2, %3, 'd%1', %4, 0)")
                 .arg(id)
                 .arg(parent)
                 .arg(level)
                 .arg(order));
    }
    // The bytes of group 7's cache file as the streamed export writes it.
    QByteArray streamedGroup7(int rows) {
        // The file is read only after commit and after the writer's block has ended.
        const QString file = path + ".list";
        {
            const ScopedExportProgress quiet(nullptr);
            ListFileWriter writer(file, platform::SafeSave::Durability::AtomicOnly);
            EXPECT_EQ(db->ExportGroupCards(writer, 7), rows);
            writer.commit();
        }
        QFile written(file);
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    }
    // The DepId field (11th) of every department line.
    QStringList departmentIds() const {
        QStringList ids;
        for (int n = 1; n < list.size(); ++n) ids.append(fieldsOf(list, n).value(10));
        return ids;
    }
};

}  // namespace

TEST_F(CardExports, EmptyGroupTableGivesHeaderOnly) {
    // Unlike the card export, groups write the header even with no rows.
    EXPECT_EQ(db->ExportGroups(list), 0);
    EXPECT_EQ(list, QStringList{QStringLiteral("分组名称,分组标识,分组层次,序号,状态")});
    EXPECT_TRUE(progress.calls.isEmpty());
}

TEST_F(CardExports, GroupLinesArePaddedAndReadBackWithBlanks) {
    // A row of (3, 0, name, 1, 0) becomes the quoted name padded by one blank on each side, then
    // id, parent, order and status, joined by comma and blank.
    seed(QStringLiteral("INSERT INTO GrpCard VALUES (3, 0, '朋友', 1, 0)"));
    seed("INSERT INTO GrpCard VALUES (4, 1, 'a\"b', 2, NULL)");
    seed("INSERT INTO GrpCard VALUES (5, 1, 'x', 3, 12)");
    EXPECT_EQ(db->ExportGroups(list), 3);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[1], QStringLiteral(" \" 朋友 \", 3, 0, 1, 0"));
    // The inner quote is doubled; a NULL status is written as 1 and 12 as c, the same mapping the
    // card status uses.
    EXPECT_EQ(list[2], " \" a\"\"b \", 4, 1, 2, 1");
    EXPECT_EQ(list[3], " \" x \", 5, 1, 3, c");
    // Splitting drops the blanks outside the quotes but keeps the padding inside them.
    EXPECT_EQ(fieldsOf(list, 2), (QStringList{" a\"b ", "4", "1", "2", "1"}));
}

TEST_F(CardExports, CardLineHasEveryColumnInItsPlace) {
    // Every column holds a distinct value so the line shows where each one lands; dep, the 22nd
    // column, comes fifth in the line.
    seed(
        "INSERT INTO BusinessCard VALUES (12, 7, '3', 'name', 'title', 'company', 'mobile', "
        "'mobile2', 'phone', 'another', 'ext', 'ext2', 'home', 'fax', 'email', 'post', 'area', "
        "'address', 'abbr', 'note', 'ring', 'dep', 5, 0)");
    EXPECT_EQ(db->ExportCards(list, kCardsOfGroup7), 1);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], CaptionHeader(DefaultCaptions<BUSINESSCARD>()));
    // 23 fields: the icon is bare, text columns are quoted, group 7 is quoted, then id 12, order 5
    // and status 0 are bare, and the ring column is left out.
    EXPECT_EQ(list[1],
              "3,\"name\",\"title\",\"company\",\"dep\",\"mobile\",\"mobile2\",\"area\",\"phone\","
              "\"ext\",\"ext2\",\"another\",\"home\",\"fax\",\"email\",\"address\",\"post\","
              "\"abbr\",\"note\",\"7\",12,5,0");
    EXPECT_FALSE(list[1].contains("ring"));
}

TEST_F(CardExports, QuotesCommasAndLineBreaksKeepFieldsInPlace) {
    addCard(1, "a\"b", "Boss, Sales", 1, "0");
    // A title of (NULL) is ordinary text and stays as it is, while a column never set, such as the
    // company at index 3, reads back empty.
    addCard(2, "line\r\nbreak", "(NULL)", 2, "0");
    EXPECT_EQ(db->ExportCards(list, kCardsOfGroup7), 2);
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[1].startsWith("0,\"a\"\"b\",\"Boss, Sales\","));
    const QStringList first = fieldsOf(list, 1);
    ASSERT_EQ(first.size(), 23);
    EXPECT_EQ(first[1], "a\"b");
    EXPECT_EQ(first[2], "Boss, Sales");
    // Index 20 is the card id, which addCard set to 1.
    EXPECT_EQ(first[20], "1");
    const QStringList second = fieldsOf(list, 2);
    ASSERT_EQ(second.size(), 23);
    EXPECT_EQ(second[1], "line break");
    EXPECT_EQ(second[2], "(NULL)");
    EXPECT_EQ(second[3], "");
}

TEST_F(CardExports, StatusColumnBecomesDigit) {
    // NULL gives 1, and 10 and 12 give a and c, so a status above 9 is written as one letter.
    const std::pair<const char*, const char*> cases[] = {
        {"NULL", "1"}, {"12", "c"}, {"0", "0"}, {"4", "4"}, {"10", "a"}};
    int id = 0;
    for (auto [stored, digit] : cases) {
        ++id;
        // Order equals id, so line n holds case n, and index 22, the last field, is its status.
        addCard(id, "n", "t", id, stored);
    }
    ASSERT_EQ(db->ExportCards(list, kCardsOfGroup7), id);
    for (int n = 1; n <= id; ++n)
        EXPECT_EQ(fieldsOf(list, n).value(22), cases[n - 1].second) << cases[n - 1].first;
}

// A group's cache file written as the rows are read holds, byte for byte,
// what the whole-result export gives for the same group; a group without
// cards writes nothing.
TEST_F(CardExports, GroupCardsStreamedAsTheWholeResultGivesThem) {
    // Card 4 is in group 8 and card 5 has a NULL name, so group 7 gives four lines.
    addCard(1, "a\"b", "Boss, Sales", 3, "12");
    addCard(2, "line\r\nbreak", "(NULL)", 1, "NULL");
    addCard(3, QStringLiteral("张三"), "", 2, "0");
    seed("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order) VALUES (4, 8, 'other', 0)");
    seed("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order) VALUES (5, 7, NULL, 4)");
    ASSERT_EQ(db->ExportCards(list, kCardsOfGroup7), 4);
    EXPECT_EQ(streamedGroup7(4), EncodeListFile(list));
    ListFileWriter none(path + ".none", platform::SafeSave::Durability::AtomicOnly);
    EXPECT_EQ(db->ExportGroupCards(none, 9), 0);
}

// The same whatever bytes the cells hold: invalid or four-byte sequences,
// characters of one and two bytes, blanks and breaks, quotes and commas, in
// quoted fields (the name) and in fields quoted only when they must be (the
// icon).
TEST_F(CardExports, GroupCardsStreamedAsTheWholeResultGivesThemByteForByte) {
    const char* const cells[] = {"X'81'",
                                 "X'8120'",
                                 "X'81308130'",
                                 "X'80'",
                                 "X'FF41'",
                                 "X'A1A1'",
                                 "X'D5C5C8FD'",
                                 "X'D5C5FF'",
                                 "'a,b'",
                                 "'a\"b'",
                                 "'x' || char(13) || 'y'",
                                 "'t' || char(9)",
                                 "'p' || char(10)",
                                 "'plain'"};
    int id = 0;
    for (const char* cell : cells) {
        ++id;
        // Each cell fills both the icon and the name, so the same bytes pass through a field
        // quoted only when needed and one always quoted; id doubles as order to fix the line
        // order.
        seed(QString("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_IconId, BC_Name, BC_Order, "
                     "BC_Status) VALUES (%1, 7, CAST(%2 AS TEXT), CAST(%2 AS TEXT), %1, 0)")
                 .arg(id)
                 .arg(QLatin1String(cell)));
    }
    ASSERT_EQ(db->ExportCards(list, kCardsOfGroup7), id);
    EXPECT_EQ(streamedGroup7(id), EncodeListFile(list));
}

TEST_F(CardExports, ProgressFollowsTheRows) {
    for (int id = 1; id <= 3; ++id) addCard(id, "n", "t", id, "0");
    EXPECT_EQ(db->ExportCards(list, kCardsOfGroup7), 3);
    // One start with the row count, one step per row, then a reset.
    EXPECT_EQ(progress.calls, (QStringList{"start 3", "step", "step", "step", "reset"}));
}

TEST_F(CardExports, GroupWithoutCardsOnlyResetsProgress) {
    // With no rows not even the header is written, yet progress is still reset.
    EXPECT_EQ(db->ExportCards(list, kCardsOfGroup7), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(progress.calls, QStringList{"reset"});
}

TEST_F(CardExports, FailingQueryAddsNothingAndReportsNothing) {
    // A failing query reports neither a start nor a reset.
    EXPECT_EQ(db->ExportCards(list, "SELECT * FROM NoSuchTable"), 0);
    EXPECT_EQ(db->ExportStaff(list, "SELECT * FROM NoSuchTable"), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(progress.calls.isEmpty());
}

TEST_F(CardExports, CardResultWithoutEveryColumnGivesNoLines) {
    addCard(1, "n", "t", 1, "0");
    // A result missing the card columns gives no header and no lines, only the reset.
    EXPECT_EQ(db->ExportCards(list, "SELECT BC_Id, BC_Name FROM BusinessCard"), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(progress.calls, QStringList{"reset"});
}

TEST_F(CardExports, NoOpenDatabaseGivesNothing) {
    TDBApp closed(folder.file("missing.db"));
    EXPECT_EQ(closed.ExportGroups(list), 0);
    EXPECT_EQ(closed.ExportCards(list, kCardsOfGroup7), 0);
    EXPECT_EQ(closed.ExportDepartments(list, kTopDepartments), 0);
    EXPECT_EQ(closed.ExportResourceGroups(list), 0);
    EXPECT_EQ(closed.ExportLocalResources(list, "1"), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(progress.calls.isEmpty());
}

TEST_F(CardExports, HeaderFollowsTheSettings) {
    TParamL settings;
    settings.BusinessCardLabel.Name = QStringLiteral("名字");
    // ParamL is a global pointer, so it is restored before any ASSERT could return early and leave
    // it pointing at the local settings.
    TParamL* const saved = std::exchange(ParamL, &settings);
    addCard(1, "n", "t", 1, "0");
    db->ExportCards(list, kCardsOfGroup7);
    ParamL = saved;
    ASSERT_FALSE(list.isEmpty());
    EXPECT_TRUE(list[0].startsWith(QStringLiteral("图标标识,名字,职务,")));
}

TEST_F(CardExports, ChainOfTwelveDepartmentsWritesTenLevels) {
    addDepartment(1, 0, 0, 1);
    for (int id = 2; id <= 13; ++id) addDepartment(id, id - 1, id - 1, 1);
    EXPECT_EQ(db->ExportDepartments(list, kTopDepartments), 1);
    EXPECT_EQ(list[0], CaptionHeader(DefaultCaptions<DEPARTMENT>()));
    // Departments 12 and 13, at levels 11 and 12, are not written, and the count is 1 because the
    // query selected one top row.
    EXPECT_EQ(departmentIds(),
              (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
}

TEST_F(CardExports, DepartmentsDepthFirstInOrder) {
    addDepartment(1, 0, 0, 2);
    addDepartment(2, 0, 0, 1);
    addDepartment(3, 1, 1, 2);
    addDepartment(4, 1, 1, 1);
    addDepartment(5, 4, 2, 1);
    addDepartment(6, 1, 0, 3);  // a top-level row is nobody's child
    // Top rows by order are 2, 1, 6, and below 1 come 4, then 4's child 5, then 3, so the walk is
    // depth first; 6, though its parent is 1, appears only as a top row.
    EXPECT_EQ(db->ExportDepartments(list, kTopDepartments), 3);
    EXPECT_EQ(departmentIds(), (QStringList{"2", "1", "4", "5", "3", "6"}));
    // Quoted name, eight quoted empty columns, then parent 1, id 4, level 1, order 1 and status 0,
    // all bare.
    EXPECT_EQ(list[3], "\"d4\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",1,4,1,1,0");
    EXPECT_TRUE(progress.calls.isEmpty());
}

TEST_F(CardExports, StaffFilesCarryTheFixedHeader) {
    seed(
        "INSERT INTO Staff VALUES (21, 9, '5', 'name', 'title', 'mobile', 'mobile2', 'area', "
        "'phone', 'ext', 'ext2', 'phone2', 'home', 'fax', 'email', 'business', 'ring', 'abbr', "
        "'note', 3, 12)");
    // Staff lines start with the name and end with department 9, id 21, order 3 and status 12
    // written as c; the icon and ring columns are not written.
    EXPECT_EQ(db->ExportStaff(list, "SELECT * FROM Staff WHERE Dep_Id=9 ORDER BY SC_Order"), 1);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], QString::fromUtf16(kStaffFileHeader));
    EXPECT_EQ(list[1],
              "\"name\",\"title\",\"mobile\",\"mobile2\",\"area\",\"phone\",\"ext\",\"ext2\","
              "\"phone2\",\"home\",\"fax\",\"email\",\"business\",\"abbr\",\"note\",9,21,3,c");
    EXPECT_EQ(progress.calls, (QStringList{"start 1", "step", "reset"}));
}

TEST_F(CardExports, CategoriesInTheirOrder) {
    seed(QStringLiteral("INSERT INTO GrpResource VALUES (1, '天气', 0, 2, 0)"));
    seed(QStringLiteral("INSERT INTO GrpResource VALUES (2, '交通', 0, 1, NULL)"));
    // Category 2 comes first by its order 1, and its NULL status is written as 1.
    EXPECT_EQ(db->ExportResourceGroups(list), 2);
    EXPECT_EQ(list, (QStringList{CaptionHeader(DefaultCaptions<RESGROUP>()),
                                 QStringLiteral("\"交通\",2,0,1,1"),
                                 QStringLiteral("\"天气\",1,0,2,0")}));
}

TEST_F(CardExports, EntriesOfOneCategory) {
    seed(
        "INSERT INTO LocalResource VALUES (8, 2, 'title', 'contact', 'mobile', 'phone', "
        "'another', 'fax', 'url', 'post', 'address', 2, 0)");
    seed("INSERT INTO LocalResource VALUES (9, 2, 'first', '', '', '', '', '', '', '', '', 1, 0)");
    seed("INSERT INTO LocalResource VALUES (10, 3, 'other', '', '', '', '', '', '', '', '', 1, 0)");
    // Entry 9, with order 1, comes before entry 8; category 3's entry is left out.
    EXPECT_EQ(db->ExportLocalResources(list, "2"), 2);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], CaptionHeader(DefaultCaptions<RESMEMBER>()));
    EXPECT_EQ(fieldsOf(list, 1).value(0), "first");
    EXPECT_EQ(list[2],
              "\"title\",\"contact\",\"mobile\",\"phone\",\"another\",\"fax\",\"url\","
              "\"address\",\"post\",2,8,2,0");
}

TEST_F(CardExports, CategoryIdOtherThanAnIntegerRunsNoQuery) {
    seed("INSERT INTO LocalResource VALUES (8, 2, 't', '', '', '', '', '', '', '', '', 1, 0)");
    // Empty text, letters, appended SQL, a decimal and a hex form are all refused before any query
    // is run.
    for (const QString id : {"", "abc", "2 OR 1=1", "2; DELETE FROM LocalResource", "2.0", "0x2"}) {
        EXPECT_EQ(db->ExportLocalResources(list, id), 0) << id.toStdString();
    }
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(progress.calls.isEmpty());
    EXPECT_EQ(access.calls("GetRecordsBySQL"), 0);
    // The valid id still finds the entry, so the zeros above come from refusing the id and not
    // from an empty table.
    EXPECT_EQ(db->ExportLocalResources(list, "2"), 1);
}

TEST_F(CardExports, DepartmentIdOtherThanAnIntegerGetsNoSubDepartments) {
    addDepartment(1, 0, 0, 1);
    addDepartment(2, 1, 1, 1);
    const QString textIds =
        "SELECT Dep_Id || ' OR 1=1' AS Dep_Id, PDep_Id, Dep_Level, Dep_Name, Dep_Leader, "
        "Dep_PhoneAreaCode, Dep_Phone, Dep_Anotherphone, Dep_Fax, Dep_Business, Dep_PostCode, "
        "Dep_Address, Dep_Order, Dep_Status FROM Department WHERE Dep_Level = 0";
    EXPECT_EQ(db->ExportDepartments(list, textIds), 1);
    // The bare id holds blanks, so it is written quoted and reads back whole.
    EXPECT_EQ(departmentIds(), QStringList{"1 OR 1=1"});
    // Only the top query ran: the text id led to no sub-department query, so department 2 is not
    // written.
    EXPECT_EQ(access.calls("GetRecordsBySQL"), 1);
}

TEST_F(CardExports, MissingEntryPointsCallNothing) {
    addCard(1, "n", "t", 1, "0");
    // Both entry points are removed before limited is built.
    access.removeEntryPoint("GetRecordsBySQL");
    access.removeEntryPoint("GetRecordsByVal");
    TDBApp limited(path);
    EXPECT_EQ(limited.ExportGroups(list), 0);
    EXPECT_EQ(limited.ExportCards(list, kCardsOfGroup7), 0);
    EXPECT_EQ(limited.ExportResourceGroups(list), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(progress.calls.isEmpty());
}
