/*
 * Checks the user table wrapper TDBUser through GetUsers, AddUser, UpdateUser and DeleteUser. Each
 * test builds a TDBUser on the fixture's path and acts through it. It then reads the table back in
 * one of two ways: through GetUsers, or straight from the file with sqliteRows, so what is stored
 * is checked apart from how the class reports it. The fixture's access counter counts calls into
 * the database layer, which lets tests show that refused ids and a missing file run no statement.
 */
#include <gtest/gtest.h>

#include "database/Dbmanage.h"
#include "support/DbFixture.h"

namespace {

class DbUser : public DbFixture {
protected:
    // Each test works on its own copy of the template named userdb, so rows added by one test are
    // never seen by the next.
    void SetUp() override { path = copy("userdb"); }
};

TEST_F(DbUser, EmptyTableGivesZeroAndLeavesTheListAlone) {
    TDBUser users(path);
    QStringList list{"kept"};
    // With no users GetUsers returns zero and leaves an existing list as it was.
    EXPECT_EQ(users.GetUsers(list), 0);
    EXPECT_EQ(list, QStringList{"kept"});
}

TEST_F(DbUser, UsersComeBackAsTriplesOrderedByName) {
    TDBUser users(path);
    const int zhang = users.AddUser("zhang", "pw1");
    const int adam = users.AddUser("adam", "");
    ASSERT_GT(zhang, 0);
    // Ids grow with each insert, so adam, added second, has the larger id yet comes first because
    // rows are ordered by name.
    ASSERT_GT(adam, zhang);
    QStringList list;
    EXPECT_EQ(users.GetUsers(list), 2);
    // Each user adds three entries in turn: the id as decimal text, the name and the password, so
    // two users give six entries.
    EXPECT_EQ(list, (QStringList{QString::number(adam), "adam", "", QString::number(zhang), "zhang",
                                 "pw1"}));
}

TEST_F(DbUser, NoPasswordIsNullAndAnEmptyUpdateStoresEmptyText) {
    TDBUser users(path);
    const int id = users.AddUser("li", "");
    // AddUser with an empty password stores NULL, while UpdateUser with an empty string stores
    // empty text; sqliteRows joins the two columns with a bar, giving 0|0.
    EXPECT_EQ(sqliteRows(path, "SELECT User_Password IS NULL FROM User"), QStringList{"1"});
    EXPECT_EQ(users.UpdateUser(QString::number(id), "li", ""), 0);
    EXPECT_EQ(sqliteRows(path, "SELECT User_Password IS NULL, length(User_Password) FROM User"),
              QStringList{"0|0"});
    // A null pointer passed to UpdateUser does not bring NULL back either; the column stays
    // non-null.
    EXPECT_EQ(users.UpdateUser(QString::number(id), "li", nullptr), 0);
    EXPECT_EQ(sqliteRows(path, "SELECT User_Password IS NULL FROM User"), QStringList{"0"});
}

TEST_F(DbUser, HighPasswordBytesComeBackAsUnitsOfTheSameValue) {
    TDBUser users(path);
    // Bytes above 0x7f come back one unit each with the same value, so these four bytes give a
    // password of size four.
    users.AddUser("wang",
                  "\x80\xa1\xff"
                  "a");
    QStringList list;
    ASSERT_EQ(users.GetUsers(list), 1);
    const QString password = list[2];
    ASSERT_EQ(password.size(), 4);
    EXPECT_EQ(password[0].unicode(), 0x80);
    EXPECT_EQ(password[1].unicode(), 0xa1);
    EXPECT_EQ(password[2].unicode(), 0xff);
    EXPECT_EQ(password[3], QLatin1Char('a'));
}

TEST_F(DbUser, PasswordsAreTakenUpTo255Units) {
    TDBUser users(path);
    // A 300-byte password reads back as its first 255 units; index 2 is the password of the only
    // user.
    users.AddUser("long", QByteArray(300, 'p').constData());
    QStringList list;
    users.GetUsers(list);
    EXPECT_EQ(list.value(2), QString(255, QLatin1Char('p')));
}

TEST_F(DbUser, NamesWithQuotesAndChineseAreStoredAsTyped) {
    TDBUser users(path);
    // The apostrophe is kept, and the doubled quote in the new name is not collapsed, so the
    // stored text equals the argument exactly.
    const QString name = QString::fromUtf8("O'Neil 张三");
    const int id = users.AddUser(name, "x");
    QStringList list;
    users.GetUsers(list);
    EXPECT_EQ(list.value(1), name);
    const QString renamed = QString::fromUtf8("it''s 李四");
    EXPECT_EQ(users.UpdateUser(QString::number(id), renamed, "y"), 0);
    list.clear();
    users.GetUsers(list);
    EXPECT_EQ(list, (QStringList{QString::number(id), renamed, "y"}));
}

TEST_F(DbUser, DeletingRemovesTheRowAndAMissingIdIsNoError) {
    TDBUser users(path);
    const int id = users.AddUser("a", "");
    users.AddUser("b", "");
    EXPECT_EQ(users.DeleteUser(QString::number(id)), 0);
    // Deleting an id with no row returns zero just like a real delete, and the table is left
    // holding only b.
    EXPECT_EQ(users.DeleteUser("9999"), 0);
    EXPECT_EQ(sqliteRows(path, "SELECT User_Name FROM User"), QStringList{"b"});
}

TEST_F(DbUser, UpdatingAMissingUserFails) {
    TDBUser users(path);
    // Unlike delete, an update that matches no row returns -1 and does not insert the user.
    EXPECT_EQ(users.UpdateUser("42", "ghost", "pw"), -1);
    EXPECT_TRUE(sqliteRows(path, "SELECT * FROM User").isEmpty());
}

// Runs the same checks for each text listed below; none of them is a plain whole number within
// range.
class DbUserBadId : public DbUser, public ::testing::WithParamInterface<const char*> {};

TEST_P(DbUserBadId, RunsNothingAndFails) {
    TDBUser users(path);
    users.AddUser("a", "");
    // Calls are counted after AddUser, so only the two refused calls are measured; an equal count
    // shows the id is refused before any statement runs.
    const int before = access.totalCalls();
    EXPECT_EQ(users.DeleteUser(GetParam()), -1);
    EXPECT_EQ(users.UpdateUser(GetParam(), "b", ""), -1);
    EXPECT_EQ(access.totalCalls(), before);
    EXPECT_EQ(sqliteRows(path, "SELECT User_Name FROM User"), QStringList{"a"});
}

// Cases are named by position, case0 onward, since the texts hold blanks and signs a test name
// cannot.
INSTANTIATE_TEST_SUITE_P(Texts, DbUserBadId,
                         ::testing::Values("", " ", "abc", "1 OR 1=1", "1;DELETE FROM User", "1.0",
                                           "99999999999"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(DbUser, WithoutADatabaseEveryMemberFails) {
    // No file named missing is made, so the object has no database: GetUsers gives zero with the
    // list empty, the writers give -1, and no call reaches the database layer.
    TDBUser users(folder.file("missing"));
    QStringList list;
    EXPECT_EQ(users.GetUsers(list), 0);
    EXPECT_EQ(users.AddUser("a", "b"), -1);
    EXPECT_EQ(users.UpdateUser("1", "a", "b"), -1);
    EXPECT_EQ(users.DeleteUser("1"), -1);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(access.totalCalls(), 0);
}

TEST_F(DbUser, AddingWithoutTheInsertEntryPointFails) {
    // With the InsertRecordEx entry removed from the access layer, AddUser returns -1 and the
    // table stays empty.
    access.removeEntryPoint("InsertRecordEx");
    TDBUser users(path);
    EXPECT_EQ(users.AddUser("a", "b"), -1);
    EXPECT_TRUE(sqliteRows(path, "SELECT * FROM User").isEmpty());
}

}  // namespace
