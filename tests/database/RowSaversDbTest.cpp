// The row savers against a real user database made from the template.
#include <gtest/gtest.h>

#include <memory>

#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/Dbmanage.h"
#include "database/RowSavers.h"
#include "support/DbFixture.h"

namespace {

// Points the global ParamL at this fixture's settings and opens a user database at the fixture's
// path for each test; TearDown undoes both in reverse order.
class RowSaversDb : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // Set before any saver runs: with ParamL null the savers store nothing and answer -1.
        ParamL = &param;
        app = std::make_unique<TDBApp>(path);
        // Non-owning alias handed to the savers, while app keeps ownership.
        db = app.get();
    }
    void TearDown() override {
        // The database is closed first, while ParamL and the fixture's path are still in place.
        app.reset();
        ParamL = nullptr;
        DbFixture::TearDown();
    }

    TParamL param;
    std::unique_ptr<TDBApp> app;
    TDBApp* db = nullptr;
};

TEST_F(RowSaversDb, GroupWithoutIdIsInsertedAndAnswersItsId) {
    const QString header = CaptionHeader(param.CardGroupLabel);
    // Fields are name, empty id, level, empty order and status. The empty id makes this an insert,
    // and the stored row reads 同事|1|0|0: name trimmed, empty order stored as 0, status C stored as
    // 0.
    QStringList fields{QStringLiteral(" 同事 "), "", "1", "", "C"};
    const int id = SaveGroupRow(db, header, fields);
    ASSERT_GT(id, 0);
    EXPECT_EQ(rows(QString("SELECT Grp_Name, Grp_Level, Grp_Order, Grp_Status FROM GrpCard "
                           "WHERE Grp_Id = %1")
                       .arg(id)),
              QStringList{QStringLiteral("同事|1|0|0")});
}

TEST_F(RowSaversDb, DepartmentWithIdIsUpdatedAndKeepsItsId) {
    const QString header = CaptionHeader(param.DepartmentLabel);
    QStringList fields{
        QStringLiteral("销售部"), "", "", "", "", "", "", "", "", "0", "", "1", "1", "C"};
    const int id = SaveDepartmentRow(db, header, fields, "0");
    ASSERT_GT(id, 0);
    // The second save carries the new id in field 10, so it updates that row: area 21 is stored as
    // 021, and status E is rewritten to C in the list itself.
    fields[0] = QStringLiteral("市场部");
    fields[2] = "21";
    fields[10] = QString::number(id);
    fields[13] = "E";
    EXPECT_GE(SaveDepartmentRow(db, header, fields, "0"), 0);
    EXPECT_EQ(fields[13], "C");
    EXPECT_EQ(rows(QString("SELECT Dep_Name, Dep_PhoneAreaCode FROM Department WHERE Dep_Id = %1")
                       .arg(id)),
              QStringList{QStringLiteral("市场部|021")});
}

TEST_F(RowSaversDb, UpdateOfAnIdThatNamesNoRowIsAFailure) {
    const QString header = CaptionHeader(param.ResGroupLabel);
    // Id 4242 names no GrpResource row, so the update answers -1 and adds nothing.
    QStringList fields{QStringLiteral("天气"), "4242", "0", "0", "2"};
    EXPECT_EQ(SaveResourceGroupRow(db, header, fields), -1);
    EXPECT_TRUE(rows("SELECT * FROM GrpResource WHERE RGrp_Id = 4242").isEmpty());
}

TEST_F(RowSaversDb, CardIsStoredUnderTheGivenGroupWithFreshInitials) {
    const QString header = CaptionHeader(param.BusinessCardLabel);
    // Group 3 gives way to the passed 7, area 10 becomes 010, initials XX are recomputed from the
    // name as ZS, icon 12 is kept and status E is stored as 0.
    QStringList fields(23);
    fields[0] = "12";
    fields[1] = QStringLiteral("张三");
    fields[7] = "10";
    fields[17] = "XX";
    fields[19] = "3";
    fields[22] = "E";
    const int id = SaveCardRow(db, header, fields, "7");
    ASSERT_GT(id, 0);
    EXPECT_EQ(fields[19], "7");
    EXPECT_EQ(rows(QString("SELECT Grp_Id, BC_IconId, BC_Name, BC_PhoneAreaCode, BC_Abbreviate, "
                           "BC_Order, BC_Status FROM BusinessCard WHERE BC_Id = %1")
                       .arg(id)),
              QStringList{QStringLiteral("7|12|张三|010|ZS|0|0")});
}

}  // namespace
