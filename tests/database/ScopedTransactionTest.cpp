/*
 * Drives the scoped transaction guard of TDBManage against a real database file from DbFixture:
 * each test opens a TDBApp on the fixture path and reads results back with the fixture's rows().
 * The cases cover commit, a guard ending uncommitted, explicit rollback, nested guards, a guard
 * inside a transaction begun by hand, a commit that cannot take the file, and a guard with no
 * database or no SqlExec entry point. rows() sees only what has reached the file: inside an open
 * outer guard it counts zero rows.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <functional>

#include "database/Dbmanage.h"
#include "support/DbFixture.h"

namespace {

using ScopedTransactions = DbFixture;
using Guard = TDBManage::ScopedTransaction;

// An empty Grp_Id leaves the key to the database; the tests sort by Grp_Id and expect rows back in
// insertion order.
int insertGroup(TDBManage& db, const QString& name) {
    return db.InsertRow("GrpCard", {DbField("Grp_Id", QString()), DbField("Grp_Name", name)});
}

TEST_F(ScopedTransactions, CommitKeepsTheRowsInTheFile) {
    TDBApp db(path);
    {
        Guard tx(db);
        // ASSERT rather than EXPECT: without an open transaction the inserts would go straight to
        // the file and the test would prove nothing.
        ASSERT_TRUE(tx.IsOpen());
        insertGroup(db, "a");
        insertGroup(db, "b");
        EXPECT_TRUE(tx.Commit());
        // Once committed the guard is closed, so its end at the brace has nothing left to roll
        // back.
        EXPECT_FALSE(tx.IsOpen());
    }
    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id"), (QStringList{"a", "b"}));
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty array; the caller asserts its snapshot is not empty, so
    // two failed reads cannot compare equal.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ScopedTransactions, AGuardEndingUncommittedRestoresTheFile) {
    seed("INSERT INTO GrpCard (Grp_Id, Grp_Name) VALUES (1, 'kept')");
    // Snapshot taken after seeding and before the TDBApp opens, so it holds the 'kept' row.
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    TDBApp db(path);
    {
        Guard tx(db);
        insertGroup(db, "gone");
        db.Exec("UPDATE GrpCard SET Grp_Name = 'changed' WHERE Grp_Id = 1");
        db.DeleteById("GrpCard", "Grp_Id", 1);
    }
    // Insert, update and delete are all undone: the file matches the snapshot byte for byte.
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(rows("SELECT Grp_Id, Grp_Name FROM GrpCard"), QStringList{"1|kept"});
    // Later writes are not caught in a transaction left open.
    insertGroup(db, "after");
    // Two rows, 'kept' and 'after', show the guard's end closed the transaction instead of leaving
    // it open.
    EXPECT_EQ(rows("SELECT count(*) FROM GrpCard"), QStringList{"2"});
}

TEST_F(ScopedTransactions, ExplicitRollbackEndsTheGuard) {
    TDBApp db(path);
    Guard tx(db);
    insertGroup(db, "gone");
    tx.Rollback();
    EXPECT_FALSE(tx.IsOpen());
    // After Rollback the guard stays closed, and a later Commit fails instead of reopening it.
    EXPECT_FALSE(tx.Commit());
    EXPECT_EQ(rows("SELECT count(*) FROM GrpCard"), QStringList{"0"});
}

// Two guards, one inside the other: whether each commits, and the rows the
// file keeps.
struct Nesting {
    const char* name;
    bool innerCommits;
    bool outerCommits;
    // Names expected in Grp_Id order once the outer guard has ended.
    QStringList kept;
};
void PrintTo(const Nesting& c, std::ostream* os) {
    *os << c.name;
}

class NestedGuards : public DbFixture, public ::testing::WithParamInterface<Nesting> {};

// Trace of OuterRolledBack: the inner Commit succeeds, yet nothing is kept, so an inner commit
// only folds its row into the outer transaction; in InnerRolledBack just 'inner' is dropped.
TEST_P(NestedGuards, InnerGuardIsASavepointOfTheOuterOne) {
    const Nesting& c = GetParam();
    TDBApp db(path);
    {
        Guard outer(db);
        insertGroup(db, "outer");
        {
            Guard inner(db);
            ASSERT_TRUE(inner.IsOpen());
            insertGroup(db, "inner");
            if (c.innerCommits) {
                EXPECT_TRUE(inner.Commit());
            }
        }
        insertGroup(db, "outer again");
        // Nothing reaches the file before the outermost guard commits.
        EXPECT_EQ(rows("SELECT count(*) FROM GrpCard"), QStringList{"0"});
        if (c.outerCommits) {
            EXPECT_TRUE(outer.Commit());
        }
    }
    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id"), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    All, NestedGuards,
    ::testing::Values(Nesting{"BothCommit", true, true, {"outer", "inner", "outer again"}},
                      Nesting{"InnerRolledBack", false, true, {"outer", "outer again"}},
                      Nesting{"OuterRolledBack", true, false, {}},
                      Nesting{"NoneCommits", false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScopedTransactions, AGuardInsideABegunTransactionLeavesTheCommitToIt) {
    TDBApp db(path);
    // BeginTransaction and CommitTransaction return 0 on success.
    ASSERT_EQ(db.BeginTransaction(db.Handle()), 0);
    insertGroup(db, "outer");
    {
        Guard tx(db);
        ASSERT_TRUE(tx.IsOpen());
        insertGroup(db, "inner");
        EXPECT_TRUE(tx.Commit());
    }
    {
        Guard rolledBack(db);
        insertGroup(db, "gone");
    }
    // The first guard's successful Commit did not reach the file, because the hand-begun
    // transaction still owns it; the second guard rolled back only 'gone'.
    EXPECT_EQ(rows("SELECT count(*) FROM GrpCard"), QStringList{"0"});
    ASSERT_EQ(db.CommitTransaction(db.Handle()), 0);
    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{"outer", "inner"}));
}

TEST_F(ScopedTransactions, AFailedCommitRollsBack) {
    TDBApp db(path);
    Guard tx(db);
    insertGroup(db, "gone");
    // Another connection in the middle of a read holds the file: the commit
    // cannot take it and must not leave the rows to a later commit.
    sqlite3* reader = nullptr;
    // A second SQLite connection opened directly on the file, outside TDBApp.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &reader), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM GrpCard;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // With the reader's read transaction open, Commit reports failure and the guard is closed
    // afterwards.
    EXPECT_FALSE(tx.Commit());
    EXPECT_FALSE(tx.IsOpen());
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    insertGroup(db, "after");
    // Only 'after' is in the file: 'gone' was rolled back, not left pending for the next commit.
    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard"), QStringList{"after"});
}

TEST_F(ScopedTransactions, WithoutADatabaseNothingOpensOrRuns) {
    TDBApp db(folder.file("missing.db"));
    // The access call count is unchanged afterwards, so the guard made no calls when there was no
    // database.
    const int before = access.totalCalls();
    Guard tx(db);
    EXPECT_FALSE(tx.IsOpen());
    EXPECT_FALSE(tx.Commit());
    EXPECT_EQ(access.totalCalls(), before);
}

TEST_F(ScopedTransactions, WithoutSqlExecNothingOpens) {
    // Without the SqlExec entry point the guard cannot begin a transaction.
    access.removeEntryPoint("SqlExec");
    TDBApp db(path);
    Guard tx(db);
    EXPECT_FALSE(tx.IsOpen());
    EXPECT_FALSE(tx.Commit());
}

}  // namespace
