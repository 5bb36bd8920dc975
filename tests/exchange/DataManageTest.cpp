// The import's storing step over a real user database: groups made from the
// grouping columns, rows stored under their deepest group, all or nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "exchange/DataManage.h"
#include "platform/StringGrid.h"
#include "support/DbFixture.h"

namespace {

// Count of record fields for kind 2 (cards), ahead of the grouping columns; the kinds test checks
// that kind 2's row header has the same count.
constexpr int kCardFields = 23;
// Count of record fields for kind 4 (staff); the kinds test checks it against kind 4's row header.
constexpr int kStaffFields = 19;

// One storing case: the kind passed to SetKind, the id and depth of the node the rows are stored
// under, and SQL run before the store (an empty text runs nothing).
struct StoreCase {
    const char* name;
    int kind;
    const char* targetId;
    int level;
    const char* seed;
    // Each row: the record's name, then its grouping cells.
    QList<QStringList> rows;
    // Each stored row as name|group name|parent group name|group level.
    QStringList stored;
};
// Lets gtest print a failing case by its name instead of by the struct's bytes.
void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.name;
}

// For kind 4, the parent column is the parent department's name, and the raw parent id where no
// department has that id. A group under the root therefore shows "65535". Cards take the other
// branch and give an empty parent column.
QString storedQuery(int kind) {
    if (kind == 4)
        return "SELECT s.SC_Name, d.Dep_Name, IFNULL(p.Dep_Name, d.PDep_Id), d.Dep_Level FROM "
               "Staff s "
               "JOIN Department d ON d.Dep_Id = s.Dep_Id LEFT JOIN Department p ON "
               "p.Dep_Id = d.PDep_Id ORDER BY s.SC_Id";
    return "SELECT b.BC_Name, g.Grp_Name, '', g.Grp_Level FROM BusinessCard b JOIN GrpCard g "
           "ON g.Grp_Id = b.Grp_Id ORDER BY b.BC_Id";
}

// SetUp points ParamL at the fixture's param before the database opens. TearDown closes the
// database before clearing ParamL, so the database never outlives the ParamL pointer it was opened
// with.
class DataManageStore : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        ParamL = &param;
        db = std::make_unique<TDBApp>(path);
    }
    void TearDown() override {
        db.reset();
        ParamL = nullptr;
        DbFixture::TearDown();
    }

    // The target table: record fields in row-header order, then the grouping columns.
    int fillTable(int kind, const QList<QStringList>& rows) {
        // Row 0 stays empty as the header row, and data row r goes to table row r+1. Each data row
        // gets "E" in the last record field. For kind 4 with {"x","Ops","无","Night"} the table has
        // 19+3=22 columns, grouping cells sit in columns 19 to 21, and the returned 19 is the
        // first grouping column. Without rows, one grouping column is still made.
        const int fields = kind == 4 ? kStaffFields : kCardFields;
        const int nameCol = kind == 4 ? 0 : 1;
        const int groups = rows.isEmpty() ? 1 : static_cast<int>(rows[0].size()) - 1;
        table.setColCount(fields + groups);
        table.setRowCount(static_cast<int>(rows.size()) + 1);
        for (int r = 0; r < rows.size(); ++r) {
            table.setCell(nameCol, r + 1, rows[r][0]);
            table.setCell(fields - 1, r + 1, "E");
            for (int g = 0; g < groups; ++g) table.setCell(fields + g, r + 1, rows[r][g + 1]);
        }
        return fields;
    }
    // SetKind runs before the store, so the record fields and the name column match the table
    // fillTable built. The callback only counts how often StoreImportRows reports a step. The
    // result is StoreImportRows' own success flag.
    bool store(int kind, const QString& targetId, int level, const QList<QStringList>& rows) {
        const int firstGroupCol = fillTable(kind, rows);
        TDataManage manage(&param, db.get());
        manage.SetKind(kind);
        return StoreImportRows(manage, table, {targetId, level, firstGroupCol},
                               [this] { ++steps; });
    }

    TParamL param;
    std::unique_ptr<TDBApp> db;
    platform::StringGrid table;
    // Number of progress calls made during the last store, checked against the columns and rows
    // handled.
    int steps = 0;
};

class StoreCases : public DataManageStore, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreCases, GroupsAndRowsEndWhereTheirPathLeads) {
    const StoreCase& c = GetParam();
    // The first character of seed is tested, so an empty text seeds nothing.
    if (*c.seed) seed(c.seed);
    ASSERT_TRUE(store(c.kind, c.targetId, c.level, c.rows));
    // Rows are compared in insert order, one "name|group|parent|level" text per stored record.
    EXPECT_EQ(rows(storedQuery(c.kind)), c.stored);
}

// Two root departments (parent 65535, level 0): Head with id 3, used as the target at level 1, and
// Sales with id 7, which only the root-level case may reuse.
const char* kSales =
    "INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name) VALUES "
    "(3, 65535, 0, 'Head'), (7, 65535, 0, 'Sales')";

// Worked example for "DepartmentOfTheSameNameUnderAnotherParentIsNew": the target is Head (3) at
// level 1. "Sales" is looked up under Head at that level, not matched with Sales (7) at the root,
// so a new Sales is made with Head as parent. In "NoneInTheMiddle…", Ops lands at level 0, the
// none cell adds no level, and Night lands at level 1 under Ops.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreCases,
    ::testing::Values(StoreCase{"OneNewNameInManyRowsGivesOneGroup",
                                2,
                                "65535",
                                0,
                                "",
                                {{"a", "A"}, {"b", "A"}, {"c", "B"}},
                                {"a|A||0", "b|A||0", "c|B||0"}},
                      StoreCase{"EachRowStoresItsOwnTextsNotThePreviousRowsRest",
                                2,
                                "65535",
                                0,
                                "",
                                {{"a much longer name", "A"}, {"b", "A"}, {"c c", "B"}},
                                {"a much longer name|A||0", "b|A||0", "c c|B||0"}},
                      StoreCase{
                          "CardGroupReusedWhereverItStands",
                          2,
                          "65535",
                          0,
                          "INSERT INTO GrpCard (Grp_Id, Grp_Level, Grp_Name) VALUES (5, 2, 'A')",
                          {{"a", "A"}},
                          {"a|A||2"}},
                      StoreCase{"DepartmentReusedUnderTheSameParentAndLevel",
                                4,
                                "65535",
                                0,
                                kSales,
                                {{"s", "Sales"}},
                                {"s|Sales|65535|0"}},
                      StoreCase{"DepartmentOfTheSameNameUnderAnotherParentIsNew",
                                4,
                                "3",
                                1,
                                kSales,
                                {{"s", "Sales"}},
                                {"s|Sales|Head|1"}},
                      StoreCase{"NoneAndEmptyDeeperCellsKeepTheRowOneLevelUp",
                                4,
                                "3",
                                1,
                                kSales,
                                {{"x", "Team", QStringLiteral("无")}, {"y", "Team", ""}},
                                {"x|Team|Head|1", "y|Team|Head|1"}},
                      StoreCase{"EmptyOrNoneFirstCellBelowARootGoesIntoTheTarget",
                                4,
                                "3",
                                1,
                                kSales,
                                {{"x", ""}, {"y", QStringLiteral("无")}},
                                {"x|Head|65535|0", "y|Head|65535|0"}},
                      StoreCase{"EmptyOrNoneFirstCellAtARootGoesIntoUnnamed",
                                2,
                                "65535",
                                0,
                                "",
                                {{"x", ""}, {"y", QStringLiteral("无")}},
                                {QStringLiteral("x|未命名||0"), QStringLiteral("y|未命名||0")}},
                      StoreCase{"EmptyFirstCellWithASecondIsTheSecondBelowTheTarget",
                                4,
                                "3",
                                1,
                                kSales,
                                {{"x", "", "Team"}},
                                {"x|Team|Head|1"}},
                      StoreCase{"OneNameAtTwoLevelsGivesParentAndChild",
                                4,
                                "65535",
                                0,
                                "",
                                {{"x", "Ops", "Ops"}},
                                {"x|Ops|Ops|1"}},
                      StoreCase{"NoneInTheMiddleKeepsTheLevelsOfTheParents",
                                4,
                                "65535",
                                0,
                                "",
                                {{"x", "Ops", QStringLiteral("无"), "Night"}},
                                {"x|Night|Ops|1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Imported cards follow the group's cards in the order of the file, also
// where the file gives them an order of its own; a new group starts at 0.
TEST_F(DataManageStore, ImportedRowsFollowTheGroupsLastRowInFileOrder) {
    // Group A (id 5) holds cards with orders 1, 7 and 3, so the group's highest order (7) differs
    // from its card count (3) and from its last inserted order (3).
    seed(
        "INSERT INTO GrpCard (Grp_Id, Grp_Level, Grp_Name) VALUES (5, 0, 'A');"
        "INSERT INTO BusinessCard (Grp_Id, BC_Name, BC_Order) VALUES (5, 'old1', 1), "
        "(5, 'old2', 7), (5, 'old3', 3)");
    // Empty first cells put new1 and new2 into target group 5, after its highest order 7, as 8 and
    // 9. new3 and new4 make group B and are numbered from 0 in file order.
    ASSERT_TRUE(store(2, "5", 1, {{"new1", ""}, {"new2", ""}, {"new3", "B"}, {"new4", "B"}}));
    EXPECT_EQ(rows("SELECT b.BC_Name, b.BC_Order FROM BusinessCard b JOIN GrpCard g ON "
                   "g.Grp_Id = b.Grp_Id ORDER BY g.Grp_Name, b.BC_Order"),
              (QStringList{"old1|1", "old3|3", "old2|7", "new1|8", "new2|9", "new3|0", "new4|1"}));
}

TEST_F(DataManageStore, EachNameIsLookedUpOnceAndStepsCountColumnsAndRows) {
    // Three rows name the same group A, so one group row is expected.
    ASSERT_TRUE(store(2, "65535", 0, {{"a", "A"}, {"b", "A"}, {"c", "A"}}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM GrpCard"), QStringList{"1"});
    // One step for the single grouping column plus one per stored row.
    EXPECT_EQ(steps, 1 + 3);
    // Rows 1 and 2 both named group A; their first grouping cells are compared after the store.
    EXPECT_EQ(table.cell(kCardFields, 2), table.cell(kCardFields, 1)) << "cells hold group ids";
}

TEST_F(DataManageStore, AFailingRowLeavesTheDatabaseAsItWas) {
    // The trigger aborts the insert of the card named "bad". The good row before it, and its new
    // group, must then be rolled back as well.
    seed(
        "CREATE TRIGGER refuse BEFORE INSERT ON BusinessCard WHEN NEW.BC_Name = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The connection is closed before the file is read and again after the store, so the byte
    // comparison sees what is on disk.
    db.reset();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    db = std::make_unique<TDBApp>(path);

    EXPECT_FALSE(store(2, "65535", 0, {{"good", "New"}, {"bad", "Other"}}));

    db.reset();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(DataManageStore, ATargetIdThatIsNotANumberStoresNothing) {
    // A target id of "x" is not a number, so the store fails before group A is made.
    EXPECT_FALSE(store(2, "x", 0, {{"a", "A"}}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM GrpCard"), QStringList{"0"});
}

TEST(DataManageKinds, HeadersColumnsAndNewGroupLines) {
    // The manager is built without a database, so only the per-kind settings and a failed group
    // lookup can be seen.
    TempProgramFolder folder;
    TParamL param;
    TDataManage manage(&param, nullptr);
    manage.SetKind(4);
    // Name column 0 is the column fillTable fills for kind 4.
    EXPECT_EQ(manage.NameColumn, 0);
    EXPECT_EQ(manage.LevelColumn, 11);
    EXPECT_EQ(manage.RowHeader.count(',') + 1, 19);
    manage.SetKind(6);
    EXPECT_EQ(manage.NewGroupLine, QStringLiteral("类别0,,0,0,C"));
    EXPECT_EQ(manage.LevelColumn, 2);
    manage.SetKind(2);
    EXPECT_EQ(manage.RowHeader.count(',') + 1, 23);
    EXPECT_EQ(manage.FindOrAddGroup("A", 0, 0), -1) << "no database, no group";
}

}  // namespace
