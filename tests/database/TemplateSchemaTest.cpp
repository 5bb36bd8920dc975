// The template's tables and column orders are binding: rows are inserted and
// read by position, and int columns must compare as numbers.
#include <gtest/gtest.h>

#include "database/Dbmanage.h"
#include "support/DbFixture.h"
#include "support/TempProgramFolder.h"

namespace {

struct TableCase {
    const char* table;
    const char* columns;  // in stored order; int columns marked with "#"
};
void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.table;
}

class TemplateSchema : public ::testing::TestWithParam<TableCase> {};

TEST_P(TemplateSchema, ColumnsStandInTheirOrderWithTheirKinds) {
    QStringList expected;
    for (QString column : QString(GetParam().columns).split(',')) {
        const bool integer = column.startsWith('#');
        expected << column.remove('#') + "|" + (integer ? "INTEGER" : "TEXT");
    }
    EXPECT_EQ(
        sqliteRows(
            templateDatabasePath(),
            QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(GetParam().table)),
        expected);
    EXPECT_EQ(sqliteRows(templateDatabasePath(),
                         QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk=1")
                             .arg(GetParam().table)),
              QStringList{expected.first().section('|', 0, 0)});
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TemplateSchema,
    ::testing::Values(
        TableCase{"GrpCard", "#Grp_Id,#Grp_Level,Grp_Name,#Grp_Order,#Grp_Status"},
        TableCase{"BusinessCard",
                  "#BC_Id,#Grp_Id,BC_IconId,BC_Name,BC_Title,BC_Company,BC_Mobile,BC_Mobile2,"
                  "BC_Phone,BC_AnotherPhone,BC_Extension,BC_Extension2,BC_HomePhone,BC_Fax,"
                  "BC_Email,BC_PostCode,BC_PhoneAreaCode,BC_Address,BC_Abbreviate,BC_Note,"
                  "BC_Ring,BC_Dep,#BC_Order,#BC_Status"},
        TableCase{"Department",
                  "#Dep_Id,#PDep_Id,#Dep_Level,Dep_Name,Dep_Leader,Dep_PhoneAreaCode,Dep_Phone,"
                  "Dep_Anotherphone,Dep_Fax,Dep_Business,Dep_PostCode,Dep_Address,#Dep_Order,"
                  "#Dep_Status"},
        TableCase{"Staff",
                  "#SC_Id,#Dep_Id,SC_IconId,SC_Name,SC_Title,SC_Mobile,SC_Mobile2,"
                  "SC_PhoneAreaCode,SC_Phone,SC_Extension,SC_Extension2,SC_Phone2,SC_HomePhone,"
                  "SC_Fax,SC_Email,SC_Business,SC_Ring,SC_Abbreviate,SC_Note,#SC_Order,#SC_Stat"},
        TableCase{"GrpResource", "#RGrp_Id,RGrp_Name,#RGrp_Level,#RGrp_Order,#RGrp_Status"},
        TableCase{"LocalResource",
                  "#LR_Id,#RGrp_Id,LR_Name,LR_Contact,LR_Mobile,LR_Phone,LR_AnotherPhone,LR_Fax,"
                  "LR_URL,LR_PostCode,LR_Address,#LR_Order,#LR_Status"},
        TableCase{"CallRecord",
                  "#CRec_Id,#CRec_Dir,CRec_RecFile,CRec_Name,CRec_Phone,CRec_CallDate,"
                  "#CRec_CallSeconds,#CRec_RecSeconds,#CRec_Status"},
        TableCase{"VoiceRecord",
                  "#VRec_Id,#CRec_Id,VRec_RecFile,VRec_RecDate,#VRec_RecSeconds,#VRec_Status,"
                  "VRec_Note"},
        TableCase{"LeaveWord", "#LW_Id,LW_RecFile,LW_Title,LW_Date,#LW_Seconds,#LW_State"},
        TableCase{"User", "#User_Id,User_Name,User_Password"}),
    [](const auto& info) { return std::string(info.param.table); });

TEST(TemplateTables, HoldsExactlyTheTenTablesAndNoRows) {
    EXPECT_EQ(
        sqliteRows(templateDatabasePath(), "SELECT count(*) FROM sqlite_master WHERE type='table'"),
        QStringList{"10"});
    EXPECT_EQ(sqliteRows(templateDatabasePath(),
                         "SELECT (SELECT count(*) FROM GrpCard) + (SELECT count(*) FROM "
                         "Department) + (SELECT count(*) FROM User)"),
              QStringList{"0"});
}

// A group's cards and a department's staff are found through an index on
// their group or department, in the template and in a database made before
// the index: opening it adds the index, and leaves its rows as they were.
struct MemberIndexCase {
    const char* index;
    const char* sql;     // as sqlite_master holds it
    const char* insert;  // one row of the table
    const char* rows;    // the row read back
    const char* read;
};
void PrintTo(const MemberIndexCase& c, std::ostream* os) {
    *os << c.index;
}

class MemberIndex : public ::testing::TestWithParam<MemberIndexCase> {};

TEST_P(MemberIndex, IsInTheTemplateAndAddedToAnOlderDatabaseWhenOpened) {
    const MemberIndexCase& c = GetParam();
    const QString lookUp =
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND name='%1'")
            .arg(c.index);
    const QStringList expected{c.sql};
    EXPECT_EQ(sqliteRows(templateDatabasePath(), lookUp), expected);

    TempProgramFolder folder;
    const QString older = folder.copyTemplate("older.db");
    sqliteExec(older, QStringLiteral("DROP INDEX %1").arg(c.index));
    sqliteExec(older, c.insert);
    ASSERT_EQ(sqliteRows(older, lookUp), QStringList{});
    { TDBApp db(older); }
    EXPECT_EQ(sqliteRows(older, lookUp), expected);
    EXPECT_EQ(sqliteRows(older, c.read), QStringList{c.rows});
    EXPECT_EQ(sqliteRows(older, "PRAGMA integrity_check"), QStringList{"ok"});
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, MemberIndex,
    ::testing::Values(
        MemberIndexCase{"BusinessCard_GroupOrder",
                        "CREATE INDEX BusinessCard_GroupOrder ON BusinessCard (Grp_Id, BC_Order)",
                        "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Order) VALUES (1, 2, 3)",
                        "1|2|3", "SELECT BC_Id, Grp_Id, BC_Order FROM BusinessCard"},
        MemberIndexCase{"Staff_Department", "CREATE INDEX Staff_Department ON Staff (Dep_Id)",
                        "INSERT INTO Staff (SC_Id, Dep_Id, SC_Name) VALUES (1, 2, 'a')", "1|2|a",
                        "SELECT SC_Id, Dep_Id, SC_Name FROM Staff"}),
    [](const auto& info) { return std::string(info.param.index); });

// The index on the group alone is a prefix of the group-and-order index and
// only slows every card stored: the template has none, opening a database
// made before drops it, and every look-up of cards by group still goes
// through an index.
TEST(CardGroupIndex, TheGroupAloneIndexIsGoneAndLookUpsByGroupUseTheOther) {
    const char* const lookUp =
        "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='BusinessCard' ORDER BY "
        "name";
    EXPECT_EQ(sqliteRows(templateDatabasePath(), lookUp), QStringList{"BusinessCard_GroupOrder"});

    TempProgramFolder folder;
    const QString older = folder.copyTemplate("older.db");
    sqliteExec(older, "CREATE INDEX BusinessCard_Group ON BusinessCard (Grp_Id)");
    sqliteExec(older,
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
               "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order) "
               "SELECT i, i % 7, 'a', i FROM n");
    ASSERT_EQ(sqliteRows(older, lookUp),
              (QStringList{"BusinessCard_Group", "BusinessCard_GroupOrder"}));
    { TDBApp db(older); }
    EXPECT_EQ(sqliteRows(older, lookUp), QStringList{"BusinessCard_GroupOrder"});
    EXPECT_EQ(
        sqliteRows(older, "SELECT COUNT(*), SUM(BC_Order) FROM BusinessCard WHERE Grp_Id = 3"),
        QStringList{"29|2929"});
    EXPECT_EQ(sqliteRows(older, "PRAGMA integrity_check"), QStringList{"ok"});

    // The program's queries of cards by group: a group's list, its next
    // order number, and the cards going with their group.
    for (const char* query :
         {"SELECT BC_Id, BC_Name FROM BusinessCard WHERE Grp_Id = 3 ORDER BY BC_Order",
          "SELECT MAX(BC_Order) FROM BusinessCard WHERE Grp_Id = 3",
          "DELETE FROM BusinessCard WHERE Grp_Id=3"}) {
        const QString plan =
            sqliteRows(older, QStringLiteral("EXPLAIN QUERY PLAN ") + query).join(u'\n');
        EXPECT_TRUE(plan.contains(QStringLiteral("INDEX BusinessCard_GroupOrder (Grp_Id=?)")))
            << query << "\n"
            << plan.toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << query;
    }
}

}  // namespace
