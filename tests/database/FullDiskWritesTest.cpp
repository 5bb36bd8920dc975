// Writers of many rows on a disk that fills up part way: the engine may take
// the whole transaction back on the failed statement, and every writer must
// then stop and leave every row as it was, never carry on outside it.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "database/Dbmanage.h"
#include "support/DbFixture.h"
#include "support/FullDisk.h"

namespace {

constexpr int kCards = 2000;

// Ten groups and kCards cards without abbreviations, about 300 KB.
void seedCards(const QString& path) {
    sqliteExec(path,
               QStringLiteral(
                   "BEGIN;"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
                   "INSERT INTO GrpCard SELECT i, 0, 'g' || i, i, 0 FROM n;"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Abbreviate, BC_Order, "
                   "BC_Status) SELECT i, 1, '张三' || i || printf('%.60c', 'x'), '', i, 0 FROM n;"
                   "COMMIT;")
                   .arg(kCards));
}

// What the writers may change, as one line per table.
QStringList cardState(const QString& path) {
    return sqliteRows(path, "SELECT count(*), group_concat(Grp_Id || Grp_Name, ',') FROM GrpCard") +
           sqliteRows(path,
                      "SELECT count(*), sum(BC_Order), "
                      "group_concat(BC_Id || ':' || BC_Abbreviate, ',') FROM BusinessCard");
}

struct FullDiskWriter {
    const char* name;
    // Answers whether the writer said it failed.
    std::function<bool(TDBApp& db, const QString& source)> failed;
};
void PrintTo(const FullDiskWriter& w, std::ostream* out) {
    *out << w.name;
}

// A user database with the cards on a small disk that can be filled.
class FullDiskUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no file system to fill";
        ASSERT_TRUE(QFile::copy(templateDatabasePath(), user));
        QFile::setPermissions(user, QFile::ReadOwner | QFile::WriteOwner);
        seedCards(user);
        before = cardState(user);
    }
    TempProgramFolder folder;
    FakeDbAccess access;
    FullDisk disk{FullDisk::Kind::SmallTmpfs};
    const QString user = disk.file("user.db");
    QStringList before;
};

class WritersOnFullDisk : public FullDiskUser,
                          public ::testing::WithParamInterface<FullDiskWriter> {};

TEST_P(WritersOnFullDisk, StopAndLeaveEveryRowAsItWas) {
    // The source of a restore lies on another disk, with other rows.
    const QString source = folder.copyTemplate("backup.bin");
    seedCards(source);
    sqliteExec(source, "UPDATE BusinessCard SET BC_Order = BC_Order + 5000");
    {
        TDBApp db(user);
        ASSERT_TRUE(db.IsOpen());
        // Room for the first statements' journal, not for the largest one's.
        disk.leaveRoom(16384);
        EXPECT_TRUE(GetParam().failed(db, source));
        EXPECT_EQ(db.LastWriteFault(), platform::WriteFault::NoRoom);
        EXPECT_EQ(db.Folder(), disk.path());
        // Writes after the failed save run again as usual.
        disk.makeRoom();
        EXPECT_EQ(db.Exec("UPDATE GrpCard SET Grp_Order = Grp_Order"), 10);
    }
    EXPECT_EQ(sqliteRows(user, "PRAGMA integrity_check"), QStringList{"ok"});
    EXPECT_EQ(cardState(user), before);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WritersOnFullDisk,
    ::testing::Values(
        FullDiskWriter{"ClearAll", [](TDBApp& db, const QString&) { return db.ClearAll() < 0; }},
        FullDiskWriter{"ClearCards",
                       [](TDBApp& db, const QString&) { return db.ClearCards() < 0; }},
        FullDiskWriter{
            "ClearTable",
            [](TDBApp& db, const QString&) { return db.ClearTable("BusinessCard") < 0; }},
        FullDiskWriter{"FillAbbreviationsInAGuard",
                       [](TDBApp& db, const QString&) {
                           TDBManage::ScopedTransaction all(db);
                           db.FillAbbreviations("BusinessCard", "BC_Name", "BC_Abbreviate");
                           return all.Lost() && !all.Commit();
                       }},
        FullDiskWriter{"ReplaceTables",
                       [](TDBApp& db, const QString& source) {
                           return db.ReplaceTablesFrom(source, {"GrpCard", "BusinessCard"}) ==
                                  TDBApp::kMergeFailed;
                       }},
        FullDiskWriter{"InsertCardsInBatchesInAGuard",
                       [](TDBApp& db, const QString&) {
                           TDBManage::ScopedTransaction all(db);
                           RowInserts inserts(db);
                           bool stored = true;
                           for (int i = 0; i < 3 * RowInserts::kRowsPerBatch && stored; ++i) {
                               BUSINESSCARD card;
                               card.CardGroupId = "1";
                               card.Name = QStringLiteral("新%1").arg(i) + QString(60, u'y');
                               card.Order = QString::number(i);
                               stored = inserts.Add(card);
                           }
                           return !(stored && inserts.Flush() && all.Commit());
                       }},
        FullDiskWriter{"AppendTables",
                       [](TDBApp& db, const QString& source) {
                           return db.AppendTablesFrom(source, {"GrpCard", "BusinessCard"}) ==
                                  TDBApp::kMergeFailed;
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// A guard inside a lost one does not open, and rows written under the lost
// one after the failure are refused instead of being committed one by one.
using LostTransaction = FullDiskUser;

TEST_F(LostTransaction, RefusesEveryLaterWrite) {
    {
        TDBApp db(user);
        disk.leaveRoom(16384);
        TDBManage::ScopedTransaction all(db);
        ASSERT_TRUE(all.IsOpen());
        int failedAt = 0;
        for (int id = 1; id <= kCards && failedAt == 0; ++id)
            if (db.Exec(QStringLiteral("UPDATE BusinessCard SET BC_Order = %1 WHERE BC_Id = %2")
                            .arg(-id)
                            .arg(id)) < 0)
                failedAt = id;
        ASSERT_GT(failedAt, 0);
        EXPECT_TRUE(all.Lost());
        disk.makeRoom();
        // Room again: the next row would go in on its own, were it let through.
        EXPECT_EQ(db.Exec("UPDATE BusinessCard SET BC_Order = -1 WHERE BC_Id = 1"), -1);
        EXPECT_EQ(db.UpdateRow("GrpCard", {DbField("Grp_Id", "1"), DbField("Grp_Name", "x")}), -1);
        EXPECT_EQ(db.InsertRow("GrpCard", {DbField("Grp_Id", "99"), DbField("Grp_Name", "x")}), -1);
        EXPECT_EQ(db.DeleteById("GrpCard", "Grp_Id", 2), -1);
        TDBManage::ScopedTransaction inner(db);
        EXPECT_FALSE(inner.IsOpen());
        EXPECT_FALSE(all.Commit());
    }
    EXPECT_EQ(cardState(user), before);
}

// A guard that could not open inside the lost one counts as lost, and the
// fill of abbreviations, which opens one, writes no row with room again.
TEST_F(LostTransaction, AGuardThatCouldNotOpenIsLostAndTheFillWritesNothing) {
    {
        TDBApp db(user);
        disk.leaveRoom(16384);
        TDBManage::ScopedTransaction all(db);
        ASSERT_TRUE(all.IsOpen());
        for (int id = 1; id <= kCards && !all.Lost(); ++id)
            db.Exec(QStringLiteral("UPDATE BusinessCard SET BC_Order = %1 WHERE BC_Id = %2")
                        .arg(-id)
                        .arg(id));
        ASSERT_TRUE(all.Lost());
        disk.makeRoom();
        TDBManage::ScopedTransaction inner(db);
        EXPECT_FALSE(inner.IsOpen());
        EXPECT_TRUE(inner.Lost());
        db.FillAbbreviations("BusinessCard", "BC_Name", "BC_Abbreviate");
    }
    EXPECT_EQ(cardState(user), before);
}

}  // namespace
