/*
 * Tests the base layer of TDBManage and TDBApp: loading the library, opening the file, Exec, Query
 * with its DbResult, InsertRow, UpdateRow, DeleteById, RecordsCount, transactions, SqlText and
 * ParseId. The fixture's access fake can mark the library missing or remove one entry point, and
 * it counts loads, unloads and calls by name. A table of operations with the entry points each
 * needs lets one parameterized test remove every entry point in turn. In a DbResult, row 0 holds
 * the column names and data starts at row 1.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <set>

#include "database/Dbmanage.h"
#include "support/DbFixture.h"

namespace {

using DbManage = DbFixture;

// An empty id leaves the choice of id to InsertRow.
QList<DbField> groupRow(const QString& id, const QString& name) {
    return {DbField("Grp_Id", id), DbField("Grp_Name", name)};
}

// Every member answers its failure value without calling, loading or unloading anything.
TEST_F(DbManage, MissingLibraryLeavesAUsableObjectThatCallsNothing) {
    access.libraryMissing = true;
    {
        TDBApp db(copy());
        EXPECT_FALSE(db.LibraryLoaded());
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(db.Exec("DELETE FROM GrpCard"), -1);
        EXPECT_TRUE(db.Query("SELECT * FROM GrpCard").isNull());
        EXPECT_EQ(db.InsertRow("GrpCard", groupRow("", "a")), -1);
        EXPECT_EQ(db.UpdateRow("GrpCard", groupRow("1", "a")), -1);
        EXPECT_EQ(db.DeleteById("GrpCard", "Grp_Id", 1), -1);
        EXPECT_EQ(db.RecordsCount("GrpCard"), -1);
        EXPECT_EQ(db.BeginTransaction(db.Handle()), -1);
        EXPECT_EQ(db.CommitTransaction(db.Handle()), -1);
        EXPECT_EQ(db.ImportRecords(copy("other.db")), TDBApp::kMergeFailed);
    }
    EXPECT_EQ(access.totalCalls(), 0);
    EXPECT_EQ(access.loads, 0);
    EXPECT_EQ(access.unloads, 0);
}

// The library loads but the file is missing: nothing is opened or created, the handle is 0, and
// the library is unloaded once.
TEST_F(DbManage, MissingFileOpensNothingAndCreatesNothing) {
    const QString missing = folder.file("none.db");
    {
        TDBApp db(missing);
        EXPECT_TRUE(db.LibraryLoaded());
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(db.Handle(), 0);
        EXPECT_EQ(db.InsertRow("GrpCard", groupRow("", "a")), -1);
    }
    EXPECT_EQ(access.totalCalls(), 0);
    EXPECT_EQ(access.unloads, 1);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// DbOpen is tried once and the plain text file is not accepted.
TEST_F(DbManage, FileThatIsNoDatabaseIsRefused) {
    QFile file(folder.file("notes.db"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("These are not the tables you are looking for, just some plain text.\n");
    file.close();
    TDBManage db(file.fileName());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(access.calls("DbOpen"), 1);
}

// Opening a relative name also moves the current directory to the file's folder.
TEST_F(DbManage, RelativeNameResolvesAgainstCurrentDirectoryAndMovesIt) {
    QDir(folder.path()).mkdir("sub");
    QFile::copy(templateDatabasePath(), folder.file("sub/rel.db"));
    QDir::setCurrent(folder.path());
    TDBApp db("sub/rel.db");
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(),
              QFileInfo(folder.file("sub")).canonicalFilePath());
}

// The object opens and closes the file once and loads and unloads the library once.
TEST_F(DbManage, DestroyingClosesAndUnloadsOnce) {
    { TDBUser db(copy()); }
    EXPECT_EQ(access.calls("DbOpen"), 1);
    EXPECT_EQ(access.calls("DbClose"), 1);
    EXPECT_EQ(access.loads, 1);
    EXPECT_EQ(access.unloads, 1);
}

// Row 1 is the first data row; the value 1 is SQLite's NORMAL mode.
TEST_F(DbManage, OpenRunsSynchronousNormal) {
    TDBApp db(copy());
    const DbResult mode = db.Query("PRAGMA synchronous;");
    ASSERT_EQ(mode.rows(), 1);
    EXPECT_EQ(mode.text(1, 0), "1");
}

// A query with no rows still gives a non-null result, which is freed once when it leaves scope.
TEST_F(DbManage, ResultWithNoRowsIsStillReleased) {
    TDBApp db(copy());
    {
        const DbResult none = db.Query("SELECT * FROM GrpCard");
        EXPECT_FALSE(none.isNull());
        EXPECT_EQ(none.rows(), 0);
        EXPECT_FALSE(none.hasRows());
    }
    EXPECT_EQ(access.calls("FreeResult"), 1);
}

// A failed query gives a null result, and reading a cell from it gives empty text.
TEST_F(DbManage, FailedQueryGivesNullResult) {
    TDBApp db(copy());
    const DbResult failed = db.Query("SELECT * FROM NoSuchTable");
    EXPECT_TRUE(failed.isNull());
    EXPECT_EQ(failed.text(1, 0), "");
}

// InsertRow quotes the text itself, while Exec needs SqlText; both read back the same text.
TEST_F(DbManage, QuotesAndGbkTextsSurvive) {
    TDBApp db(path);
    const QString quoted = QString::fromUtf8("O'Brien 王小明");
    EXPECT_GT(db.InsertRow("GrpCard", groupRow("", quoted)), 0);
    EXPECT_EQ(
        db.Exec("INSERT INTO GrpCard (Grp_Name) VALUES (" + TDBManage::SqlText("it's 张") + ")"),
        1);
    const DbResult names = db.Query("SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id");
    ASSERT_EQ(names.rows(), 2);
    EXPECT_EQ(names.text(1, 0), quoted);
    EXPECT_EQ(names.text(2, 0), QString::fromUtf8("it's 张"));
    // The file holds the GBK bytes.
    EXPECT_EQ(sqliteRows(path, "SELECT hex(Grp_Name) FROM GrpCard WHERE Grp_Id=2"),
              QStringList{"6974277320D5C5"});
}

// The first two cells read as null, and a null cell gives empty text and bytes. Row 0 gives the
// column names, and a row past the end gives nullptr.
TEST_F(DbManage, NullCellsReadAsEmpty) {
    sqliteExec(path, "INSERT INTO LeaveWord VALUES (1, '(NULL)', NULL, 'd', 2, 0)");
    TDBApp db(path);
    const DbResult row = db.Query("SELECT LW_RecFile, LW_Title, LW_Date FROM LeaveWord");
    ASSERT_EQ(row.rows(), 1);
    EXPECT_TRUE(row.isNullValue(1, 0));
    EXPECT_TRUE(row.isNullValue(1, 1));
    EXPECT_FALSE(row.isNullValue(1, 2));
    EXPECT_EQ(row.text(1, 0), "");
    EXPECT_EQ(row.bytes(1, 1), QByteArray());
    EXPECT_EQ(row.text(0, 2), "LW_Date");
    EXPECT_EQ(row.cell(2, 0), nullptr);
}

// Rollback drops the row of group 1 and commit keeps group 2. A zero handle is refused before
// SqlExec is called.
TEST_F(DbManage, CommitKeepsAndRollbackDiscards) {
    TDBApp db(path);
    EXPECT_EQ(db.BeginTransaction(db.Handle()), 0);
    db.InsertRow("GrpCard", groupRow("1", "gone"));
    EXPECT_EQ(db.RollbackTransaction(db.Handle()), 0);
    EXPECT_EQ(db.BeginTransaction(db.Handle()), 0);
    db.InsertRow("GrpCard", groupRow("2", "kept"));
    EXPECT_EQ(db.CommitTransaction(db.Handle()), 0);
    EXPECT_EQ(sqliteRows(path, "SELECT Grp_Id, Grp_Name FROM GrpCard"), QStringList{"2|kept"});
    const int before = access.calls("SqlExec");
    EXPECT_EQ(db.BeginTransaction(0), -1);
    EXPECT_EQ(access.calls("SqlExec"), before);
}

// UpdateRow and DeleteById answer the rows touched: 1 for an existing id and 0 for a missing one.
TEST_F(DbManage, UpdateAndDeleteReportRowsTouched) {
    TDBApp db(copy());
    db.InsertRow("GrpCard", groupRow("4", "a"));
    EXPECT_EQ(db.UpdateRow("GrpCard", groupRow("4", "b")), 1);
    EXPECT_EQ(db.UpdateRow("GrpCard", groupRow("5", "b")), 0);
    EXPECT_EQ(db.RecordsCount("GrpCard"), 1);
    EXPECT_EQ(db.DeleteById("GrpCard", "Grp_Id", 5), 0);
    EXPECT_EQ(db.DeleteById("GrpCard", "Grp_Id", 4), 1);
    EXPECT_EQ(db.RecordsCount("GrpCard"), 0);
}

// Each operation of the base with the entry points it needs besides the
// ones that open the file.
struct Operation {
    // Name printed when the operation's result does not match.
    const char* name;
    // Entry points whose removal must make this operation fail.
    std::set<std::string> needs;
    // Runs the operation and reports success; the insert counts only when it answers the id 9 it
    // was given.
    std::function<bool(TDBManage&)> succeeds;
};

const Operation kOperations[] = {
    {"exec",
     {"SqlExec"},
     [](TDBManage& db) { return db.Exec("UPDATE GrpCard SET Grp_Order=0") >= 0; }},
    {"query",
     {"GetRecordsBySQL", "FreeResult"},
     [](TDBManage& db) { return !db.Query("SELECT * FROM GrpCard").isNull(); }},
    {"insert",
     {"InsertRecordEx"},
     [](TDBManage& db) { return db.InsertRow("GrpCard", groupRow("9", "x")) == 9; }},
    {"update",
     {"UpdateRecordEx"},
     [](TDBManage& db) { return db.UpdateRow("GrpCard", groupRow("9", "y")) >= 0; }},
    {"delete",
     {"DeleteRecordById"},
     [](TDBManage& db) { return db.DeleteById("GrpCard", "Grp_Id", 9) >= 0; }},
    {"count", {"GetRecordsCount"}, [](TDBManage& db) { return db.RecordsCount("GrpCard") >= 0; }},
    {"transaction",
     {"SqlExec"},
     [](TDBManage& db) {
         return db.BeginTransaction(db.Handle()) == 0 && db.CommitTransaction(db.Handle()) == 0;
     }},
};

class MissingEntryPoint : public DbFixture, public ::testing::WithParamInterface<const char*> {};

// The file does not open without DbOpen or SqlExec, so every operation fails. With any other entry
// point removed, only the operations listing it fail. Either way the removed entry point is never
// called and the library is unloaded once.
TEST_P(MissingEntryPoint, OperationsNeedingItFailWithoutCallingIt) {
    const std::string removed = GetParam();
    access.removeEntryPoint(removed);
    const bool opens = removed != "DbOpen" && removed != "SqlExec";
    {
        TDBManage db(copy());
        EXPECT_EQ(db.IsOpen(), opens);
        for (const Operation& op : kOperations) {
            const bool expected = opens && !op.needs.count(removed);
            EXPECT_EQ(op.succeeds(db), expected) << op.name;
        }
    }
    EXPECT_EQ(access.calls(removed), 0);
    EXPECT_EQ(access.unloads, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, MissingEntryPoint,
                         ::testing::ValuesIn(FakeDbAccess::kEntryNames),
                         [](const auto& info) { return std::string(info.param); });

struct IdCase {
    const char* text;
    bool valid;
    int id;
};
void PrintTo(const IdCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ParseId : public ::testing::TestWithParam<IdCase> {};

// A refused text leaves id at the -77 it started with.
TEST_P(ParseId, AcceptsOnlyDecimalIntegers) {
    int id = -77;
    EXPECT_EQ(TDBManage::ParseId(QString::fromUtf8(GetParam().text), id), GetParam().valid);
    EXPECT_EQ(id, GetParam().valid ? GetParam().id : -77);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseId,
    ::testing::Values(IdCase{"12", true, 12}, IdCase{" 7 ", true, 7}, IdCase{"0", true, 0},
                      IdCase{"-3", true, -3}, IdCase{"2147483647", true, 2147483647},
                      IdCase{"2147483648", false, 0}, IdCase{"", false, 0}, IdCase{" ", false, 0},
                      IdCase{"-", false, 0}, IdCase{"+4", false, 0}, IdCase{"1.5", false, 0},
                      IdCase{"0x10", false, 0}, IdCase{"1 OR 1=1", false, 0},
                      IdCase{"5;DROP TABLE User", false, 0}, IdCase{"１２", false, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The text is wrapped in single quotes with each inner quote doubled: "''" gives six quotes, and
// an empty text gives two.
TEST(SqlText, DoublesEverySingleQuote) {
    EXPECT_EQ(TDBManage::SqlText("it's"), "'it''s'");
    EXPECT_EQ(TDBManage::SqlText("''"), "''''''");
    EXPECT_EQ(TDBManage::SqlText(""), "''");
}

}  // namespace
