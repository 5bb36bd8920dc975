// Packing the card tables of a user database and sending the package to the
// simulated telephone, which must end up with exactly those rows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/AppException.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/TelephoneFixture.h"
#include "support/TempProgramFolder.h"
#include "transfer/CardPackage.h"
#include "transfer/thdSend.h"

namespace {

using Outcome = TransferWorker::Outcome;

// The four card tables plus the three record tables. The empty-tables test checks that every one
// of them reached the telephone empty.
const QStringList kAllTables = {"GrpCard",    "BusinessCard", "Department", "Staff",
                                "CallRecord", "VoiceRecord",  "LeaveWord"};

// ORDER BY 1 sorts on the first column, so two databases compare equal whatever order their rows
// are stored in.
QStringList tableRows(const QString& path, const QString& table) {
    return sqliteRows(path, "SELECT * FROM " + table + " ORDER BY 1");
}

// The package is built in the fixture's user folder from the template and a copy of it that serves
// as the user database, both in a temporary program folder.
class CardPackageTest : public TelephoneFixture {
public:
    QString userFolder() const { return dir.path(); }
    QString packagePath() const { return cardpack::PackageFilePath(dir.path()); }
    QString packageDb() const { return cardpack::PackageDbPath(dir.path()); }
    QString templatePath() const { return folder.file(platform::kTemplateDbName); }

    // The worker the fixture runs is a thdSend given the user folder and the port.
    TransferWorker* makeWorker(const QString& port) override {
        return new thdSend(userFolder(), port);
    }

    // One group name holds an SQL-escaped quote plus the characters ~ and }, and one card has a
    // NULL mobile. The LeaveWord row must not reach the telephone.
    void seedCards() {
        sqliteExec(userDb,
                   "INSERT INTO GrpCard (Grp_Id, Grp_Level, Grp_Name, Grp_Order, Grp_Status) "
                   "VALUES (1, 1, '客户', 1, 0), (2, 2, 'it''s ~}', 2, 1);"
                   "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Mobile) "
                   "VALUES (10, 1, '张三', '13800000000'), (11, 2, 'Smith', NULL);"
                   "INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name) "
                   "VALUES (5, 0, 1, '销售部');"
                   "INSERT INTO Staff (SC_Id, Dep_Id, SC_Name, SC_Phone) "
                   "VALUES (7, 5, '李四', '8001'), (8, 5, 'Lee', '8002');"
                   // Not cards: these stay behind.
                   "INSERT INTO LeaveWord (LW_Id, LW_RecFile, LW_Title) "
                   "VALUES (1, 'a.wav', 'hello');");
    }

    // Packs, sends to the telephone and answers the database it received.
    QString packAndSend() {
        // Packs first, then runs the send. The phone's uploaded bytes are written to received.db
        // so that SQLite queries can read what arrived.
        cardpack::PackCards(templatePath(), userDb, userFolder());
        auto probe = run();
        EXPECT_EQ(probe->outcome, Outcome::Completed);
        EXPECT_TRUE(phone.waitUntil([&] { return phone.uploadEnded(); }, 2000));
        const QString received = folder.file("received.db");
        QFile out(received);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(phone.uploadedData());
        return received;
    }

    // Packing must throw an AppException of level 2 with the packing error message. Afterwards
    // neither the package database nor the package file may exist, and the user folder may hold no
    // files at all, hidden ones included.
    void expectPackingFails() {
        try {
            cardpack::PackCards(templatePath(), userDb, userFolder());
            ADD_FAILURE() << "packing succeeded";
        } catch (const AppException& e) {
            EXPECT_EQ(e.level, 2);
            EXPECT_EQ(e.message, QString::fromUtf8("打包数据出错！"));
        }
        EXPECT_FALSE(QFile::exists(packageDb()));
        EXPECT_FALSE(QFile::exists(packagePath()));
        EXPECT_EQ(QDir(userFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    TempProgramFolder folder;
    QString userDb = folder.copyTemplate("user.db");
};

TEST_F(CardPackageTest, TheTelephoneReceivesExactlyTheCardRows) {
    seedCards();
    const QString received = packAndSend();
    // Checks only the first two bytes of the upload header.
    EXPECT_EQ(phone.uploadHeader().left(2), QByteArray("\x11\xFF", 2));
    for (const QString& table : cardpack::CardTables()) {
        SCOPED_TRACE(table.toStdString());
        // Ensures every card table was seeded, so the equality check below compares real rows
        // rather than two empty tables.
        EXPECT_FALSE(tableRows(userDb, table).isEmpty());
        EXPECT_EQ(tableRows(received, table), tableRows(userDb, table));
    }
    for (const char* table : {"CallRecord", "VoiceRecord", "LeaveWord"})
        EXPECT_TRUE(tableRows(received, table).isEmpty()) << table;
    // After the send, neither the intermediate database nor the package file remains.
    EXPECT_FALSE(QFile::exists(packageDb()));
    EXPECT_FALSE(QFile::exists(packagePath()));
}

// The user's own files of the names the package once had are neither sent
// nor removed: a pack and send leaves them byte for byte.
TEST_F(CardPackageTest, TheUsersFilesOfTheOldPackageNamesStay) {
    // Writes two user files whose content includes their own names, so the check afterwards shows
    // each file was kept and not swapped with the other.
    seedCards();
    for (const char* name : {"Rec.bin", "pkg.bin"}) {
        QFile own(dir.filePath(name));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write(QByteArray("mine: ") + name);
    }
    const QString received = packAndSend();
    EXPECT_EQ(tableRows(received, "BusinessCard"), tableRows(userDb, "BusinessCard"));
    for (const char* name : {"Rec.bin", "pkg.bin"}) {
        QFile own(dir.filePath(name));
        ASSERT_TRUE(own.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(own.readAll(), QByteArray("mine: ") + name);
    }
}

// Nothing is seeded, so every table of the template copy, cards and records alike, must arrive
// empty.
TEST_F(CardPackageTest, EmptyCardTablesGiveAnEmptyCardDatabase) {
    const QString received = packAndSend();
    for (const QString& table : kAllTables)
        EXPECT_TRUE(tableRows(received, table).isEmpty()) << table.toStdString();
}

// The stale package database is a copy of the user database, so it holds the LeaveWord row. The
// callback records each table as it is copied, and the order must be GrpCard, BusinessCard,
// Department, Staff.
TEST_F(CardPackageTest, TablesAreCopiedInOrderIntoAFreshPackageDatabase) {
    seedCards();
    // A package database left from before is replaced, not added to.
    ASSERT_TRUE(QFile::copy(userDb, packageDb()));
    QStringList copied;
    cardpack::PackCards(templatePath(), userDb, userFolder(),
                        [&](const QString& table) { copied << table; });
    EXPECT_EQ(copied, (QStringList{"GrpCard", "BusinessCard", "Department", "Staff"}));
    // Once the package file exists, the intermediate database is gone.
    EXPECT_FALSE(QFile::exists(packageDb()));
    ASSERT_TRUE(QFile::exists(packagePath()));
    const QString received = packAndSend();
    EXPECT_EQ(tableRows(received, "GrpCard"), tableRows(userDb, "GrpCard"));
}

// Package files left as links to files elsewhere: the links go, and what
// they lead to stays byte for byte.
TEST_F(CardPackageTest, APackageLeftAsALinkGoesItselfNotWhatItLeadsTo) {
    // Both package paths start as symlinks to one file elsewhere. After packing and sending, that
    // file is unchanged and the package database is no longer a link.
    seedCards();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("precious");
    ASSERT_TRUE(platform::SaveWholeFile(target, "not a package"));
    for (const QString& left : {packageDb(), packagePath()})
        ASSERT_TRUE(QFile::link(target, left)) << left.toStdString();
    const QString received = packAndSend();
    EXPECT_EQ(tableRows(received, "GrpCard"), tableRows(userDb, "GrpCard"));
    EXPECT_EQ(readFileBytes(target), QByteArray("not a package"));
    EXPECT_FALSE(QFileInfo(packageDb()).isSymLink());
}

TEST_F(CardPackageTest, AReadOnlyTemplateStillGivesAWritablePackageDatabase) {
    seedCards();
    // With the template readable by its owner only, the package database made from it must still
    // take the copied rows.
    ASSERT_TRUE(QFile::setPermissions(templatePath(), QFile::ReadOwner));
    const QString received = packAndSend();
    EXPECT_EQ(tableRows(received, "Staff"), tableRows(userDb, "Staff"));
}

// Pairs a name with a function that damages the fixture before packing.
struct FailureCase {
    const char* name;
    std::function<void(CardPackageTest&)> breakIt;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class CardPackageFailure : public CardPackageTest,
                           public ::testing::WithParamInterface<FailureCase> {};

const FailureCase kFailures[] = {
    {"MissingTemplate", [](CardPackageTest& t) { QFile::remove(t.templatePath()); }},
    // The package would carry it, and the telephone would get no cards.
    {"TemplateWithATriggerOnCards",
     [](CardPackageTest& t) {
         // The trigger deletes every card after each insert into BusinessCard. A package built
         // from this template would arrive without cards, so packing must fail instead.
         sqliteExec(t.templatePath(),
                    "CREATE TRIGGER wipe AFTER INSERT ON BusinessCard BEGIN "
                    "DELETE FROM BusinessCard; END;");
     }},
    {"MissingUserDatabase", [](CardPackageTest& t) { QFile::remove(t.userDb); }},
    {"UserDatabaseWithoutStaff",
     [](CardPackageTest& t) { sqliteExec(t.userDb, "DROP TABLE Staff;"); }},
    {"UserDatabaseNotADatabase",
     [](CardPackageTest& t) {
         // Replaces the user database with 4096 'x' bytes, which SQLite cannot open as a database.
         QFile f(t.userDb);
         f.open(QIODevice::WriteOnly | QIODevice::Truncate);
         f.write(QByteArray(4096, 'x'));
     }},
};

// A package file is written before the damage. expectPackingFails() then requires that it be gone,
// so a failed packing never leaves an earlier package to send.
TEST_P(CardPackageFailure, RaisesAndLeavesNoPackage) {
    seedCards();
    // A package left from an earlier packing must not be sent after a failure.
    QFile stale(packagePath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("\x7E\x03\x7E");
    stale.close();
    GetParam().breakIt(*this);
    expectPackingFails();
}

INSTANTIATE_TEST_SUITE_P(Failures, CardPackageFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
