/*
 * Exercises the SQLite-backed access library only through the entry points it exports by name,
 * each looked up at call time and cast to its function-pointer type. The AccessLibrary fixture
 * makes a TempProgramFolder the current directory, opens "DefaultDb" there and remembers every
 * handle it opened, so TearDown can close them all whatever a test did. Its helpers wrap the
 * insert, statement and query calls and flatten a result table into its data cells. Tests then
 * check opening, binding of values and file names, refusal of unknown names, counts of changed
 * rows, the layout of results, reading row by row, batch inserts, reuse of cached schema and
 * statements, and opening a file without replaying its journal.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <string>
#include <vector>

#include "platform/AnsiText.h"
#include "platform/DbAccess.h"
#include "support/FileBytes.h"
#include "support/TempProgramFolder.h"

namespace db = platform::dbaccess;

namespace {

// Looks up an exported name and casts its address to Fn; the cast checks nothing, so Fn must match
// the entry point's real signature, and a name the library does not export yields a null pointer,
// as the DbCreate check below shows.
template <typename Fn>
Fn entry(const char* name) {
    return reinterpret_cast<Fn>(platform::sqliteDbAccess().entryPoint(name));
}

// One open copy of the template in a temporary folder.
class AccessLibrary : public ::testing::Test {
protected:
    // The current directory is set before opening because DbOpen takes a relative name against it;
    // a failed assert here ends the test before its body runs.
    void SetUp() override {
        QDir::setCurrent(folder.path());
        ASSERT_EQ(open("DefaultDb"), 0);
        ASSERT_NE(handle, 0);
    }
    // Every connection opened here, closed or not: closing one twice does nothing.
    void TearDown() override {
        for (int opened : opened_) entry<db::DbCloseFn>("DbClose")(opened);
    }
    int open(const char* name) {
        // Clearing the handle first lets a test see 0 after a failed open, and only a nonzero
        // handle is recorded for TearDown.
        handle = 0;
        const int result = entry<db::DbOpenFn>("DbOpen")(name, &handle);
        if (handle) opened_.push_back(handle);
        return result;
    }
    // SqlExec answers the number of rows the statements changed, or -1 on failure.
    int exec(const char* sql) { return entry<db::SqlExecFn>("SqlExec")(handle, sql); }
    // The cells of a query's data rows, row-major.
    std::vector<std::string> select(const char* sql, int* rowsOut = nullptr) {
        // A result table holds a header row of `cols` column names followed by `rows` data rows,
        // so reading starts at index `cols`: with rows 2 and cols 1, cells 1 and 2 are read. A
        // NULL cell becomes "<null>", and a failed query (null table) gives an empty vector and
        // whatever row count the call left, which the layout test shows to be 0.
        int rows = 0, cols = 0;
        char** table = entry<db::GetRecordsBySQLFn>("GetRecordsBySQL")(handle, sql, &rows, &cols);
        std::vector<std::string> cells;
        for (int i = cols; table && i < (rows + 1) * cols; ++i)
            cells.push_back(table[i] ? table[i] : "<null>");
        if (table) entry<db::FreeResultFn>("FreeResult")(table);
        if (rowsOut) *rowsOut = rows;
        return cells;
    }
    // Columns and values are paired by position and the count is taken from `columns`, so both
    // vectors must be the same length; an empty id value lets the table choose the id. The result
    // is the row's id, or -1.
    int insert(const char* table, std::vector<const char*> columns,
               std::vector<const char*> values) {
        return entry<db::InsertRecordExFn>("InsertRecordEx")(handle, table, columns.data(),
                                                             values.data(), int(columns.size()));
    }

    TempProgramFolder folder;
    // 0 means no connection is open; each open() sets it afresh.
    int handle = 0;

private:
    // Handles in the order they were opened, kept even after a test closes one itself.
    std::vector<int> opened_;
};

// All sixteen names must resolve, DbCreate must not, and the loader hands out the library only
// under the name dbaccess.dll.
TEST(AccessLibraryExports, EveryEntryPointIsFound) {
    const char* names[] = {
        "DbOpen",         "DbClose",         "FreeResult",         "GetRecordsCount",
        "GetRecordsById", "GetRecordsByVal", "GetRecordsBySQL",    "InsertRecord",
        "InsertRecordEx", "UpdateRecord",    "UpdateRecordEx",     "DeleteRecordById",
        "SqlExec",        "BatchInsert",     "ForEachRecordBySQL", "AttachFile"};
    for (const char* name : names) EXPECT_NE(platform::sqliteDbAccess().entryPoint(name), nullptr);
    EXPECT_EQ(platform::sqliteDbAccess().entryPoint("DbCreate"), nullptr);
    EXPECT_NE(platform::dbAccessLoader().load("dbaccess.dll"), nullptr);
    EXPECT_EQ(platform::dbAccessLoader().load("other.dll"), nullptr);
}

// A missing file gives -1 and a zero handle, and no empty database is left behind.
TEST_F(AccessLibrary, OpeningAMissingFileCreatesNothing) {
    EXPECT_EQ(open("Missing.db"), -1);
    EXPECT_EQ(handle, 0);
    EXPECT_FALSE(QFileInfo::exists(folder.file("Missing.db")));
}

// Both a text file and a zero-byte file must give -1 at open, with the handle left at 0, instead
// of being treated as a database.
TEST_F(AccessLibrary, FilesThatAreNoDatabaseAreRefusedAtOpen) {
    const std::pair<const char*, QByteArray> files[] = {
        {"text.db", QByteArray("just some text, long enough to look like a header block\n")},
        {"empty.db", QByteArray()}};
    for (const auto& [name, content] : files) {
        QFile file(folder.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_EQ(open(name), -1) << name;
        EXPECT_EQ(handle, 0) << name;
    }
}

TEST_F(AccessLibrary, RelativeNameIsTakenAgainstTheCurrentDirectory) {
    QDir(folder.path()).mkdir("sub");
    QFile::copy(templateDatabasePath(), folder.file("sub/Inner.db"));
    // Inner.db lies only in "sub", so the open fails while the folder itself is current and
    // succeeds once "sub" is.
    EXPECT_EQ(open("Inner.db"), -1);
    QDir::setCurrent(folder.file("sub"));
    EXPECT_EQ(open("Inner.db"), 0);
    EXPECT_NE(handle, 0);
}

TEST_F(AccessLibrary, AnsiNamesOfFilesAreFound) {
    const QString name = QString::fromUtf8("张三.db");
    QFile::copy(templateDatabasePath(), folder.file(name));
    // The file is created under its Unicode name, and the library receives the same name converted
    // to the ANSI code page.
    EXPECT_EQ(open(platform::toAnsi(name).constData()), 0);
    EXPECT_NE(handle, 0);
}

// The file name reaches the engine as a value: quotes in it neither end the
// statement nor attach another file.
TEST_F(AccessLibrary, AttachedFileNamesAreBoundNotSpliced) {
    // The file name carries quotes and a DETACH statement; an own row in main lets the test tell
    // main from the attached copy afterwards.
    const auto attach = entry<db::AttachFileFn>("AttachFile");
    const QString name = QStringLiteral("o'k'; DETACH DATABASE main; --.db");
    ASSERT_TRUE(QFile::copy(templateDatabasePath(), folder.file(name)));
    ASSERT_GT(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"", "own"}), 0);
    // A file that does not exist is refused with -1.
    EXPECT_EQ(attach(handle, platform::toAnsi(folder.file("gone.db")).constData(), "source"), -1);
    EXPECT_EQ(attach(handle, platform::toAnsi(name).constData(), "source"), 0);
    // The attached file's recorded name ends with the whole quoted tail, so the name arrived in
    // one piece.
    EXPECT_EQ(select("SELECT file LIKE '%DETACH DATABASE main; --.db' FROM pragma_database_list "
                     "WHERE name = 'source'"),
              std::vector<std::string>{"1"});
    // main still holds the own row and "source" (a fresh copy) holds none: main was not detached
    // and the two are separate files.
    EXPECT_EQ(select("SELECT (SELECT count(*) FROM main.GrpCard WHERE Grp_Name = 'own'), "
                     "(SELECT count(*) FROM source.GrpCard WHERE Grp_Name = 'own')"),
              (std::vector<std::string>{"1", "0"}));
    // Detaching works by the given alias and leaves the file on disk.
    EXPECT_EQ(exec("DETACH DATABASE source"), 0);
    EXPECT_TRUE(QFileInfo::exists(folder.file(name)));
}

TEST_F(AccessLibrary, ValuesAreBoundNotSpliced) {
    const QByteArray gbk = platform::toAnsi(QString::fromUtf8("王小明"));
    const char* hostile = "x'); DELETE FROM GrpCard; --";
    // Empty ids let the table number the rows, so the three ids are consecutive: first, first + 1,
    // first + 2.
    const int first = insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"", "O'Brien"});
    const int second = insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"", gbk.constData()});
    // Table and column names are matched without regard to case, and the hostile text is stored as
    // it is without emptying the table.
    const int third = insert("grpcard", {"grp_id", "GRP_NAME"}, {"", hostile});
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    EXPECT_EQ(select("SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id"),
              (std::vector<std::string>{"O'Brien", gbk.toStdString(), hostile}));
}

TEST_F(AccessLibrary, NullValueIsStoredAsSqlNull) {
    // A null value pointer is stored as SQL NULL, not as an empty text.
    const int id = insert("User", {"User_Id", "User_Name", "User_Password"}, {"", "a", nullptr});
    ASSERT_GT(id, 0);
    EXPECT_EQ(select("SELECT User_Password IS NULL FROM User"), std::vector<std::string>{"1"});
}

TEST_F(AccessLibrary, GivenIdIsKeptAndTakenIdFails) {
    // A given id is kept and returned; reusing id 7 or giving a non-numeric id gives -1.
    EXPECT_EQ(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"7", "a"}), 7);
    EXPECT_EQ(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"7", "b"}), -1);
    EXPECT_EQ(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"seven", "c"}), -1);
}

TEST_F(AccessLibrary, NamesOutsideTheSchemaAreRefused) {
    // Unknown tables and columns are refused with -1 by insert, update, delete and count alike;
    // the final count of 0 shows that a known table still answers on an empty table.
    EXPECT_EQ(insert("NoSuchTable", {"Grp_Id"}, {""}), -1);
    EXPECT_EQ(insert("GrpCard", {"Grp_Id", "Grp_Name\"; DROP TABLE GrpCard; --"}, {"", "x"}), -1);
    auto update = entry<db::UpdateRecordExFn>("UpdateRecordEx");
    const char* columns[] = {"Grp_Id", "Nope"};
    const char* values[] = {"1", "x"};
    EXPECT_EQ(update(handle, "GrpCard", columns, values, 2), -1);
    EXPECT_EQ(entry<db::DeleteRecordByIdFn>("DeleteRecordById")(handle, "GrpCard", "Nope", 1), -1);
    EXPECT_EQ(entry<db::GetRecordsCountFn>("GetRecordsCount")(handle, "GrpCard; x"), -1);
    EXPECT_EQ(entry<db::GetRecordsCountFn>("GetRecordsCount")(handle, "GrpCard"), 0);
}

TEST_F(AccessLibrary, UpdateReportsRowsChanged) {
    insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"3", "a"});
    auto update = entry<db::UpdateRecordExFn>("UpdateRecordEx");
    const char* columns[] = {"Grp_Id", "Grp_Name", "Grp_Order"};
    const char* existing[] = {"3", "it's", "4"};
    const char* missing[] = {"99", "b", "5"};
    // The row is picked by Grp_Id: id 3 exists and gives 1 changed row, id 99 gives 0, and handle
    // 0 gives -1.
    EXPECT_EQ(update(handle, "GrpCard", columns, existing, 3), 1);
    EXPECT_EQ(update(handle, "GrpCard", columns, missing, 3), 0);
    EXPECT_EQ(update(0, "GrpCard", columns, existing, 3), -1);
    // The quote in "it's" is stored as it is, and "4" is stored as an integer, following the
    // column's type.
    EXPECT_EQ(select("SELECT Grp_Name, Grp_Order, typeof(Grp_Order) FROM GrpCard"),
              (std::vector<std::string>{"it's", "4", "integer"}));
}

TEST_F(AccessLibrary, DeleteReportsRowsDeleted) {
    insert("VoiceRecord", {"VRec_Id", "CRec_Id"}, {"", "5"});
    insert("VoiceRecord", {"VRec_Id", "CRec_Id"}, {"", "5"});
    auto remove = entry<db::DeleteRecordByIdFn>("DeleteRecordById");
    // Every row whose CRec_Id is 5 goes, so the first call removes 2 and the second finds 0.
    EXPECT_EQ(remove(handle, "VoiceRecord", "CRec_Id", 5), 2);
    EXPECT_EQ(remove(handle, "VoiceRecord", "CRec_Id", 5), 0);
}

TEST_F(AccessLibrary, SqlExecCountsChangesAndReportsFailure) {
    // Changes are summed over all statements of one call: two inserts give 2.
    EXPECT_EQ(exec("INSERT INTO GrpCard VALUES (1,0,'a',0,12);\nINSERT INTO GrpCard VALUES "
                   "(2,0,'b',1,12);"),
              2);
    EXPECT_EQ(exec("UPDATE GrpCard SET Grp_Order=5"), 2);
    EXPECT_EQ(exec("DELETE FROM NoSuchTable"), -1);
    // A statement that changes no rows gives 0, which is not a failure; an unknown handle gives
    // -1.
    EXPECT_EQ(exec("PRAGMA synchronous=1;"), 0);
    EXPECT_EQ(entry<db::SqlExecFn>("SqlExec")(12345, "SELECT 1"), -1);
}

TEST_F(AccessLibrary, QueryLayoutIsHeaderThenRows) {
    exec("INSERT INTO LeaveWord VALUES (1,'a.spx',NULL,'d',3,0)");
    int rows = 0, cols = 0;
    char** table = entry<db::GetRecordsBySQLFn>("GetRecordsBySQL")(
        handle, "SELECT LW_RecFile, LW_Title FROM LeaveWord", &rows, &cols);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(cols, 2);
    EXPECT_STREQ(table[0], "LW_RecFile");
    EXPECT_STREQ(table[1], "LW_Title");
    EXPECT_STREQ(table[2], "a.spx");
    // A NULL cell is a null pointer in the table itself; only the select helper turns it into
    // "<null>".
    EXPECT_EQ(table[3], nullptr);
    entry<db::FreeResultFn>("FreeResult")(table);
    // A statement that does not parse gives a null table and sets rows to 0.
    EXPECT_EQ(entry<db::GetRecordsBySQLFn>("GetRecordsBySQL")(handle, "SELEC x", &rows, &cols),
              nullptr);
    EXPECT_EQ(rows, 0);
}

TEST_F(AccessLibrary, QueryGathersTheRowsOfEveryStatement) {
    exec("INSERT INTO GrpCard VALUES (1,0,'a',0,0); INSERT INTO GrpCard VALUES (2,0,NULL,0,0);");
    int rows = 0;
    // Rows of every statement are gathered: the first SELECT matches nothing and the second gives
    // both rows, and the trailing comment is ignored.
    EXPECT_EQ(select("SELECT Grp_Name FROM GrpCard WHERE Grp_Id = 9; SELECT Grp_Name FROM GrpCard "
                     "ORDER BY Grp_Id; -- done",
                     &rows),
              (std::vector<std::string>{"a", "<null>"}));
    EXPECT_EQ(rows, 2);
    // Two queries whose rows do not fit one table give nothing.
    EXPECT_EQ(select("SELECT Grp_Name FROM GrpCard; SELECT Grp_Id, Grp_Name FROM GrpCard", &rows),
              std::vector<std::string>{});
    EXPECT_EQ(rows, 0);
    const std::string longText(100000, 'x');
    // The two rows before it make this one id 3; a text of 100,000 bytes reads back whole.
    ASSERT_GT(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"", longText.c_str()}), 0);
    EXPECT_EQ(select("SELECT Grp_Name FROM GrpCard WHERE Grp_Id = 3"),
              std::vector<std::string>{longText});
}

// A result spanning many blocks of texts, with a text longer than any block,
// whole numbers at both ends of their range, reals, blobs and NULLs, reads
// cell for cell as the library's own table function gives it.
// A large result of every kind of value: whole numbers up to both ends of
// their range, reals, NULLs, texts, a blob holding a zero byte, a 3 MB text
// and an empty one.
const char* const kLargeVariedQuery =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
    "SELECT i, -i * 1000000000007, i / 7.0, CASE WHEN i % 5 = 0 THEN NULL ELSE '文' || i END, "
    "x'41420043' FROM n UNION ALL SELECT 9223372036854775807, -9223372036854775808, 1e300, "
    "replace(hex(zeroblob(1500000)), '0', 'y'), ''";

// The query reads no table, so an in-memory connection can run it through sqlite3_get_table as the
// reference. Cells on both sides are compared as C strings, so both are read up to a blob's zero
// byte alike.
TEST_F(AccessLibrary, LargeResultReadsAsTheLibrarysOwnTable) {
    const char* const sql = kLargeVariedQuery;
    int rows = 0;
    const std::vector<std::string> cells = select(sql, &rows);
    sqlite3* own = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &own), SQLITE_OK);
    char** expected = nullptr;
    int expectedRows = 0, cols = 0;
    ASSERT_EQ(sqlite3_get_table(own, sql, &expected, &expectedRows, &cols, nullptr), SQLITE_OK);
    ASSERT_EQ(rows, expectedRows);
    ASSERT_EQ(cells.size(), size_t(rows) * cols);
    int differing = 0;
    for (size_t i = 0; i < cells.size(); ++i)
        differing += cells[i] != (expected[cols + i] ? expected[cols + i] : "<null>");
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(cells.back().size(), 0u);
    // The next-to-last cell is the hex of 1,500,000 zero bytes with each '0' replaced, which is
    // 3,000,000 characters.
    EXPECT_EQ(cells[cells.size() - 2].size(), 3000000u);
    sqlite3_free_table(expected);
    sqlite3_close(own);
}

// The rows of a query taken one at a time, as the cells of a result table.
struct RowsTaken {
    std::vector<std::string> cells;
    int rows = 0;
    // The default -1 never equals a row count, so such a reader takes every row.
    int stopAfter = -1;  // stop after this many rows
};

// Returning nonzero once the count reaches stopAfter asks the library to stop; the call then
// reports the rows taken so far.
int takeRow(void* context, int cols, const char* const* cells) {
    auto* taken = static_cast<RowsTaken*>(context);
    for (int c = 0; c < cols; ++c) taken->cells.push_back(cells[c] ? cells[c] : "<null>");
    return ++taken->rows == taken->stopAfter;
}

// The same large and varied query read both ways gives the same cells.
TEST_F(AccessLibrary, RowsOneAtATimeAreTheCellsOfTheResultTable) {
    const char* const sql = kLargeVariedQuery;
    int rows = 0;
    const std::vector<std::string> table = select(sql, &rows);
    RowsTaken taken;
    // ForEachRecordBySQL answers the number of rows passed, the same as the table's row count:
    // 40,000 generated rows plus the one row after UNION ALL make 40,001.
    EXPECT_EQ(entry<db::ForEachRecordBySQLFn>("ForEachRecordBySQL")(handle, sql, takeRow, &taken),
              rows);
    EXPECT_EQ(taken.rows, 40001);
    EXPECT_TRUE(taken.cells == table);
}

TEST_F(AccessLibrary, RowsOneAtATimeCoverEveryStatementUntilStoppedOrFailed) {
    exec("INSERT INTO GrpCard VALUES (1,0,'a',0,0); INSERT INTO GrpCard VALUES (2,0,NULL,0,0);");
    const auto each = entry<db::ForEachRecordBySQLFn>("ForEachRecordBySQL");
    const char* const twoStatements =
        "SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id; SELECT Grp_Id FROM GrpCard WHERE Grp_Id = "
        "2; -- done";
    RowsTaken all;
    // Rows of both statements are passed in order: two names, then the id 2, three rows in all.
    EXPECT_EQ(each(handle, twoStatements, takeRow, &all), 3);
    EXPECT_EQ(all.cells, (std::vector<std::string>{"a", "<null>", "2"}));
    RowsTaken first;
    first.stopAfter = 1;
    // Stopping after the first row gives 1, and no row of the second statement is passed.
    EXPECT_EQ(each(handle, twoStatements, takeRow, &first), 1);
    EXPECT_EQ(first.cells, std::vector<std::string>{"a"});
    RowsTaken none;
    // A statement that fails gives -1, even after earlier rows were passed; an unknown handle or a
    // null callback gives -1 too.
    EXPECT_EQ(each(handle, "SELECT Grp_Name FROM GrpCard; SELEC x", takeRow, &none), -1);
    EXPECT_EQ(each(12345, "SELECT 1", takeRow, &none), -1);
    EXPECT_EQ(each(handle, "SELECT 1", nullptr, &none), -1);
}

TEST_F(AccessLibrary, RecordsByValueGivesEveryRowInOrderForNull) {
    exec(
        "INSERT INTO GrpResource VALUES (1,'b',0,2,0); INSERT INTO GrpResource VALUES "
        "(2,'a',0,1,0); INSERT INTO GrpResource VALUES (3,'c',0,3,0);");
    auto byVal = entry<db::GetRecordsByValFn>("GetRecordsByVal");
    int rows = 0, cols = 0;
    // A null value picks every row, ordered by RGrp_Order: the orders 2, 1, 3 put "a" first and
    // "c" last, read at column 1 of data rows 1 and 3.
    char** all = byVal(handle, "GrpResource", "RGrp_Order", nullptr, &rows, &cols);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(rows, 3);
    EXPECT_STREQ(all[cols + 1], "a");
    EXPECT_STREQ(all[3 * cols + 1], "c");
    entry<db::FreeResultFn>("FreeResult")(all);
    // The value with a quote is matched as it is, so no row named "b" is returned.
    char** one = byVal(handle, "GrpResource", "RGrp_Name", "b'", &rows, &cols);
    EXPECT_EQ(rows, 0);
    entry<db::FreeResultFn>("FreeResult")(one);
}

// Three rows of three values each, stored row-major, matching the three columns.
struct BatchRows {
    std::vector<const char*> columns{"LW_Id", "LW_RecFile", "LW_Seconds"};
    std::vector<const char*> values{"1", "a.spx", "3", "2", "b.spx", "4", "3", "c.spx", "5"};
    // Passes 3 rows of 3 columns and an optional cancel flag to BatchInsert; LeaveWord is the
    // default table.
    int insert(int handle, const volatile bool* cancel = nullptr, const char* table = "LeaveWord") {
        return entry<db::BatchInsertFn>("BatchInsert")(handle, table, columns.data(), values.data(),
                                                       3, 3, cancel);
    }
};

TEST_F(AccessLibrary, BatchInsertAddsEveryRow) {
    BatchRows batch;
    // BatchInsert answers the number of rows stored.
    EXPECT_EQ(batch.insert(handle), 3);
    EXPECT_EQ(select("SELECT LW_Id, LW_RecFile FROM LeaveWord ORDER BY LW_Id"),
              (std::vector<std::string>{"1", "a.spx", "2", "b.spx", "3", "c.spx"}));
}

TEST_F(AccessLibrary, BatchInsertGivesTakenIdsNewOnes) {
    exec("INSERT INTO LeaveWord VALUES (2,'own.spx','t','d',1,10)");
    BatchRows batch;
    EXPECT_EQ(batch.insert(handle), 3);
    // Id 2 is taken by the own row, so the batch's second row gets the next free id, 3, and its
    // third row then finds 3 taken and gets 4.
    EXPECT_EQ(select("SELECT LW_Id, LW_RecFile FROM LeaveWord ORDER BY LW_Id"),
              (std::vector<std::string>{"1", "a.spx", "2", "own.spx", "3", "b.spx", "4", "c.spx"}));
}

TEST_F(AccessLibrary, BatchInsertStopsWhenCancelledAndKeepsNothing) {
    // The flag is already set when the call starts, so it answers 0 and stores no row.
    volatile bool cancel = true;
    BatchRows batch;
    EXPECT_EQ(batch.insert(handle, &cancel), 0);
    EXPECT_EQ(select("SELECT count(*) FROM LeaveWord"), std::vector<std::string>{"0"});
}

TEST_F(AccessLibrary, BatchInsertFailureKeepsNothing) {
    BatchRows batch;
    batch.columns = {"CRec_Id", "CRec_Name", "CRec_Dir"};
    // The trigger aborts only the third row, yet the call answers -1 and the first two rows are
    // gone too; an unknown table also gives -1.
    exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON CallRecord WHEN NEW.CRec_Name='c.spx' "
        "BEGIN SELECT RAISE(ABORT, 'no'); END;");
    EXPECT_EQ(batch.insert(handle, nullptr, "CallRecord"), -1);
    EXPECT_EQ(select("SELECT count(*) FROM CallRecord"), std::vector<std::string>{"0"});
    EXPECT_EQ(batch.insert(handle, nullptr, "NoTable"), -1);
}

TEST_F(AccessLibrary, BatchInsertNestsInACallersTransaction) {
    // The batch runs inside the caller's open transaction, so the caller's rollback removes its
    // three rows.
    exec("BEGIN TRANSACTION;");
    BatchRows batch;
    EXPECT_EQ(batch.insert(handle), 3);
    EXPECT_EQ(exec("ROLLBACK TRANSACTION;"), 0);
    EXPECT_EQ(select("SELECT count(*) FROM LeaveWord"), std::vector<std::string>{"0"});
}

// Rows without ids go in several to a statement, and that statement serves
// later batches: after the table is made anew with its columns in another
// order, or without one of them, a batch stores as the table now stands.
TEST_F(AccessLibrary, BatchesOfManyRowsFollowTheTableAsItNowStands) {
    // Forty rows without ids, two values each, so the ids are chosen by the table.
    constexpr int kRows = 40;
    std::vector<std::string> texts;
    for (int i = 0; i < kRows; ++i) texts.push_back("f" + std::to_string(i));
    std::vector<const char*> values;
    std::vector<std::string> expected;
    for (int i = 0; i < kRows; ++i) {
        values.push_back(texts[i].c_str());
        values.push_back(i % 2 ? "7" : "8");
        expected.push_back(texts[i]);
        expected.push_back(i % 2 ? "7" : "8");
    }
    const std::vector<const char*> columns{"LW_RecFile", "LW_Seconds"};
    const auto batch = [&] {
        return entry<db::BatchInsertFn>("BatchInsert")(handle, "LeaveWord", columns.data(),
                                                       values.data(), kRows, 2, nullptr);
    };
    const auto stored = [&] {
        return select("SELECT LW_RecFile, LW_Seconds FROM LeaveWord ORDER BY LW_Id");
    };
    EXPECT_EQ(batch(), kRows);
    EXPECT_EQ(stored(), expected);
    // The table is rebuilt with its columns in another order; the same batch must still put each
    // value into the column it names.
    exec(
        "DROP TABLE LeaveWord; CREATE TABLE LeaveWord (LW_Id INTEGER PRIMARY KEY, "
        "LW_Seconds INTEGER, LW_RecFile TEXT)");
    EXPECT_EQ(batch(), kRows);
    EXPECT_EQ(stored(), expected);
    // Now LW_Seconds is gone: the batch gives -1 and stores no row.
    exec("DROP TABLE LeaveWord; CREATE TABLE LeaveWord (LW_Id INTEGER PRIMARY KEY, LW_RecFile)");
    EXPECT_EQ(batch(), -1);
    EXPECT_EQ(select("SELECT count(*) FROM LeaveWord"), std::vector<std::string>{"0"});
}

// The schema read for one call and the statement prepared for it serve
// later calls; a change of the schema, through this handle or another
// connection, must be seen at the next call.
struct SchemaChange {
    const char* name;
    // True when the change is made by a second connection on the same file, which the library's
    // handle does not itself see.
    bool throughOtherConnection;
    const char* sql;
    // After the change: an insert naming a column the table gained, and one
    // naming a column it lost.
    int newColumnInsert;
    int lostColumnInsert;
};
void PrintTo(const SchemaChange& c, std::ostream* os) {
    *os << c.name;
}

class CachedSchema : public AccessLibrary, public ::testing::WithParamInterface<SchemaChange> {
protected:
    // A change through the library must succeed (0 or more); otherwise the file is opened directly
    // with sqlite3 and the statement is run there.
    void change(const SchemaChange& c) {
        if (!c.throughOtherConnection) {
            ASSERT_GE(exec(c.sql), 0);
            return;
        }
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.file("DefaultDb")).constData(), &other),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
};

TEST_P(CachedSchema, AChangedSchemaIsReadAgain) {
    const SchemaChange& c = GetParam();
    // Cache the table and its insert statement.
    ASSERT_EQ(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"1", "before"}), 1);
    change(c);
    EXPECT_EQ(insert("GrpCard", {"Grp_Id", "Grp_Extra"}, {"2", "x"}), c.newColumnInsert);
    EXPECT_EQ(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"3", "after"}), c.lostColumnInsert);
}

// Adding a column keeps Grp_Name, so both inserts work; rebuilding without Grp_Name refuses the
// second; dropping the table refuses both.
INSTANTIATE_TEST_SUITE_P(
    All, CachedSchema,
    ::testing::Values(
        SchemaChange{"ColumnAddedHere", false, "ALTER TABLE GrpCard ADD COLUMN Grp_Extra TEXT", 2,
                     3},
        SchemaChange{"ColumnAddedElsewhere", true, "ALTER TABLE GrpCard ADD COLUMN Grp_Extra TEXT",
                     2, 3},
        SchemaChange{"TableRebuiltHere", false,
                     "DROP TABLE GrpCard; CREATE TABLE GrpCard (Grp_Id INTEGER PRIMARY KEY, "
                     "Grp_Extra TEXT)",
                     2, -1},
        SchemaChange{"TableRebuiltElsewhere", true,
                     "DROP TABLE GrpCard; CREATE TABLE GrpCard (Grp_Id INTEGER PRIMARY KEY, "
                     "Grp_Extra TEXT)",
                     2, -1},
        SchemaChange{"TableDroppedHere", false, "DROP TABLE GrpCard", -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccessLibrary, CachedTableStillRefusesNamesOutsideIt) {
    ASSERT_GT(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"", "a"}), 0);
    // A column or table name holding SQL is refused even once the table's columns were read, and
    // the count of 1 shows the table survived.
    EXPECT_EQ(insert("GrpCard", {"Grp_Id", "Grp_Name\"; DROP TABLE GrpCard; --"}, {"", "x"}), -1);
    EXPECT_EQ(insert("GrpCard; DROP TABLE GrpCard", {"Grp_Id"}, {""}), -1);
    EXPECT_EQ(select("SELECT count(*) FROM GrpCard"), std::vector<std::string>{"1"});
}

TEST_F(AccessLibrary, ReusedStatementCarriesNothingOver) {
    // A failed step and the values of the last row must not reach the next.
    ASSERT_EQ(insert("User", {"User_Id", "User_Name", "User_Password"}, {"5", "a", "secret"}), 5);
    // Id 5 is taken, so this step fails with -1.
    EXPECT_EQ(insert("User", {"User_Id", "User_Name", "User_Password"}, {"5", "b", "x"}), -1);
    // Neither the failed step nor the last row's "secret" carries over: the null password is
    // stored as NULL and the free id 6 is given.
    EXPECT_EQ(insert("User", {"User_Id", "User_Name", "User_Password"}, {"", "c", nullptr}), 6);
    EXPECT_EQ(
        select("SELECT User_Name, ifnull(User_Password, '<none>') FROM User ORDER BY User_Id"),
        (std::vector<std::string>{"a", "secret", "c", "<none>"}));
}

TEST_F(AccessLibrary, RowsStoredInOneTransactionAreAllThere) {
    exec("BEGIN TRANSACTION;");
    std::vector<std::string> names;
    // Two hundred inserts inside one transaction, all read back in order after the commit.
    for (int i = 0; i < 200; ++i) names.push_back("n" + std::to_string(i));
    for (const std::string& name : names)
        ASSERT_GT(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"", name.c_str()}), 0);
    exec("COMMIT TRANSACTION;");
    EXPECT_EQ(select("SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id"), names);
}

TEST_F(AccessLibrary, StatementsOfAClosedHandleDoNotServeANewOne) {
    ASSERT_EQ(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"1", "first file"}), 1);
    // The first connection is closed before the second file is opened.
    entry<db::DbCloseFn>("DbClose")(handle);
    QFile::copy(templateDatabasePath(), folder.file("Second.db"));
    ASSERT_EQ(open("Second.db"), 0);
    // Id 1 is free in the second file, and the read shows the row landed there, not through a
    // statement of the closed handle.
    ASSERT_EQ(insert("GrpCard", {"Grp_Id", "Grp_Name"}, {"1", "second file"}), 1);
    EXPECT_EQ(select("SELECT Grp_Name FROM GrpCard"), std::vector<std::string>{"second file"});
}

TEST_F(AccessLibrary, ClosedHandleAnswersFailure) {
    // The handle is cleared so later helper calls do not use it; TearDown still closes it a second
    // time.
    const int closed = handle;
    entry<db::DbCloseFn>("DbClose")(closed);
    handle = 0;
    EXPECT_EQ(entry<db::SqlExecFn>("SqlExec")(closed, "SELECT 1"), -1);
    EXPECT_EQ(entry<db::GetRecordsCountFn>("GetRecordsCount")(closed, "GrpCard"), -1);
}

// Opened as it lies, a file beside a hot journal reads as it is on the disk:
// the journal is not replayed, and neither file changes.
TEST(AccessLibraryAsItIs, ReadsTheFileWithoutReplayingItsJournal) {
    // This test needs no fixture: it writes its own database state first.
    TempProgramFolder folder;
    QDir::setCurrent(folder.path());
    const QString path = folder.file("DefaultDb");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
    // A cache of one page and a persistent journal, inside an open transaction adding rows 2 to
    // 5000 (4,999 rows of 200 bytes), force pages into the file before any commit, so a hot
    // journal exists beside it.
    ASSERT_EQ(sqlite3_exec(writer,
                           "INSERT INTO LeaveWord (LW_Id, LW_Title) VALUES (1, 'kept');"
                           "PRAGMA cache_size=1; PRAGMA journal_mode=PERSIST; BEGIN;"
                           "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 5000) INSERT INTO LeaveWord (LW_Id, LW_Title) SELECT i, "
                           "printf('%.200c', 'x') FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The journal and the file as a writer that died here leaves them.
    const QByteArray file = readFileBytes(path), journal = readFileBytes(path + "-journal");
    // Closing rolls the transaction back, so the copies taken before it are written back to
    // recreate the state at the moment of the copy.
    sqlite3_close(writer);
    ASSERT_GT(journal.size(), 0);
    ASSERT_TRUE(writeFileBytes(path, file) && writeFileBytes(path + "-journal", journal));

    int handle = 0;
    // DbOpenAsItIs opens the file without replaying the journal; the query's result is not
    // checked, only that reading replays nothing.
    ASSERT_EQ(entry<db::DbOpenFn>("DbOpenAsItIs")("DefaultDb", &handle), 0);
    int rows = 0, cols = 0;
    // Whatever the half-written file reads as, reading it replays nothing.
    char** table = entry<db::GetRecordsBySQLFn>("GetRecordsBySQL")(
        handle, "SELECT count(*) FROM LeaveWord", &rows, &cols);
    if (table) entry<db::FreeResultFn>("FreeResult")(table);
    // A delete is refused with -1, and both files must still equal the copies byte for byte.
    EXPECT_EQ(entry<db::SqlExecFn>("SqlExec")(handle, "DELETE FROM LeaveWord"), -1);
    entry<db::DbCloseFn>("DbClose")(handle);
    EXPECT_EQ(readFileBytes(path), file);
    EXPECT_EQ(readFileBytes(path + "-journal"), journal);
}

// Opened as it lies, a name holding what a URI gives a meaning to ("?",
// "#", "%", a blank) or a Chinese one still opens that file and no other.
TEST(AccessLibraryAsItIs, NamesWithUriCharactersOpenTheirOwnFile) {
    TempProgramFolder folder;
    QDir::setCurrent(folder.path());
    // "d%41.db" and "dA.db" both exist, so a name whose "%41" were decoded would open the wrong
    // file.
    const QString names[] = {"a?mode=rwc.db", "b#c.db", "d%41.db", "dA.db", "e f 张三.db"};
    for (int id = 1; id <= int(std::size(names)); ++id) {
        const QString path = folder.file(names[id - 1]);
        ASSERT_TRUE(QFile::copy(templateDatabasePath(), path));
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
        // Each file gets one row whose LW_Id is its position in the list, so the id read back
        // tells which file was opened.
        const std::string sql = "INSERT INTO LeaveWord (LW_Id) VALUES (" + std::to_string(id) + ")";
        EXPECT_EQ(sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(writer);
    }
    for (int id = 1; id <= int(std::size(names)); ++id) {
        const QString& name = names[id - 1];
        int handle = 0;
        ASSERT_EQ(entry<db::DbOpenFn>("DbOpenAsItIs")(platform::toAnsi(name).constData(), &handle),
                  0)
            << name.toStdString();
        int rows = 0, cols = 0;
        char** table = entry<db::GetRecordsBySQLFn>("GetRecordsBySQL")(
            handle, "SELECT LW_Id FROM LeaveWord", &rows, &cols);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(rows, 1) << name.toStdString();
        // With one column, table[1] is the first data cell.
        EXPECT_EQ(rows == 1 ? std::string(table[1]) : std::string(), std::to_string(id))
            << name.toStdString();
        entry<db::FreeResultFn>("FreeResult")(table);
        entry<db::DbCloseFn>("DbClose")(handle);
    }
    // No file whose name holds "-", such as a journal, is left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter("-"), QStringList{});
}

}  // namespace
