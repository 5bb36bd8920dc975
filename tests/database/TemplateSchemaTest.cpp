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

// A group's cards are found through an index on their group, in the template
// and in a database made before the index: opening it adds the index, and
// leaves its rows as they were.
TEST(CardGroupIndex, IsInTheTemplateAndAddedToAnOlderDatabaseWhenOpened) {
    const QString lookUp =
        "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='BusinessCard'";
    const QStringList expected{"CREATE INDEX BusinessCard_Group ON BusinessCard (Grp_Id)"};
    EXPECT_EQ(sqliteRows(templateDatabasePath(), lookUp), expected);

    TempProgramFolder folder;
    const QString older = folder.copyTemplate("older.db");
    sqliteExec(older, "DROP INDEX BusinessCard_Group");
    sqliteExec(older, "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (1, 2, 'a')");
    ASSERT_EQ(sqliteRows(older, lookUp), QStringList{});
    { TDBApp db(older); }
    EXPECT_EQ(sqliteRows(older, lookUp).size(), 1);
    EXPECT_EQ(sqliteRows(older, "SELECT BC_Id, Grp_Id, BC_Name FROM BusinessCard"),
              QStringList{"1|2|a"});
    EXPECT_EQ(sqliteRows(older, "PRAGMA integrity_check"), QStringList{"ok"});
}

}  // namespace
