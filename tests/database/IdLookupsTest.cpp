/*
 * Checks the lookups that turn a group, department or resource group name into its id, using the
 * process-wide DBApp. SetUp replaces those three tables with one known row each. It then builds a
 * TDBApp on the copy and sets it as DBApp. TearDown clears DBApp before destroying the object, so
 * no lookup can reach a freed object.
 */
#include <gtest/gtest.h>

#include <memory>

#include "database/Dbmanage.h"
#include "database/SharedServices.h"
#include "support/DbFixture.h"

namespace {

// The current database object for one test.
class IdLookups : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        seed(
            "DELETE FROM GrpCard; DELETE FROM Department; DELETE FROM GrpResource;"
            "INSERT INTO GrpCard VALUES (4, 0, '客户', 0, 0);"
            "INSERT INTO Department VALUES (6, 2, 1, '销售部', '', '', '', '', '', "
            "'', '', '', 0, 0);"
            "INSERT INTO GrpResource VALUES (8, '餐馆', 0, 0, 0);");
        db_ = std::make_unique<TDBApp>(path);
        DBApp = db_.get();
    }
    void TearDown() override {
        DBApp = nullptr;
        db_.reset();
        DbFixture::TearDown();
    }
    std::unique_ptr<TDBApp> db_;
};

TEST_F(IdLookups, FindIdsByName) {
    EXPECT_EQ(GroupIdByName("客户"), 4);
    EXPECT_EQ(GroupIdByName(" 客户 "), 4);
    // A department matches only when the name and both further keys agree; a different second key
    // gives -1.
    EXPECT_EQ(DepartmentIdByName("销售部", "2", "1"), 6);
    EXPECT_EQ(DepartmentIdByName("销售部", "3", "1"), -1);
    EXPECT_EQ(ResourceGroupIdByName("餐馆"), 8);
    EXPECT_EQ(ResourceGroupIdByName("酒店"), -1);
}

TEST_F(IdLookups, EmptyNameQueriesNothing) {
    // An empty name returns -1 before any query, which the unchanged count shows.
    const int before = access.calls("GetRecordsBySQL");
    EXPECT_EQ(GroupIdByName(QString()), -1);
    EXPECT_EQ(DepartmentIdByName(QString(), "0", "0"), -1);
    EXPECT_EQ(ResourceGroupIdByName(QString()), -1);
    EXPECT_EQ(access.calls("GetRecordsBySQL"), before);
    // Blanks are a name: the query runs and trims it.
    EXPECT_EQ(GroupIdByName("  "), -1);
    EXPECT_GT(access.calls("GetRecordsBySQL"), before);
}

TEST_F(IdLookups, NoDatabaseObjectGivesMinusOne) {
    DBApp = nullptr;
    EXPECT_EQ(GroupIdByName("客户"), -1);
}

}  // namespace
