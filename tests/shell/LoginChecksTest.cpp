// What the login checks before it works in a folder or a database file: the
// data folder named in the settings file, the cache folder's foreign files,
// a damaged user database and a damaged users database. Every case is driven
// through the login window, and the files are compared byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <functional>

#include "database/DatabaseCheck.h"
#include "database/Pinyin.h"
#include "platform/AnsiText.h"
#include "shell/LoginFixture.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"

namespace {

const QString kUser = QStringLiteral("amy");

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString settingsFile() {
    return platform::ProgramFolder::withExtension("ini");
}

// The files of a folder and everything below it, as relative paths with
// their bytes.
QMap<QString, QByteArray> filesBelow(const QString& folder) {
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(root.relativeFilePath(path), readFileBytes(path));
    }
    return files;
}

// ------------------------------------------------------------ data folder

struct DataDirCase {
    const char* label;
    QByteArray settings;  // the settings file's bytes; "@" stands for the program folder
    QString shown;        // the value as the message names it
    QString defect;
    bool damagedFile = false;  // the message names the file as damaged instead
};

void PrintTo(const DataDirCase& c, std::ostream* out) {
    *out << c.label;
}

class BadDataFolder : public LoginTest, public ::testing::WithParamInterface<DataDirCase> {
protected:
    void SetUp() override {
        QByteArray bytes = GetParam().settings;
        bytes.replace('@', platform::toAnsi(folder.path()));
        ASSERT_TRUE(writeFileBytes(settingsFile(), bytes));
        ASSERT_TRUE(writeFileBytes(folder.file("afile"), "a file"));
        LoginTest::SetUp();
    }
    QString expectedMessage() const {
        const DataDirCase& c = GetParam();
        if (c.damagedFile)
            return QStringLiteral(
                       "设置文件“%1”已损坏（含有空字节），读不出数据文件夹，不能使用！\n"
                       "请改正或删除此文件后重新启动翎助。")
                .arg(native(settingsFile()));
        QString shown = c.shown;
        shown.replace('@', folder.path());
        return QStringLiteral(
                   "设置文件“%1”中的数据文件夹“%2”%3，不能使用！\n"
                   "请改正此文件中的DataDir后重新启动翎助。")
            .arg(native(settingsFile()), native(shown), c.defect);
    }
};

// The login, a new user and a delete each say what is wrong with the value
// and touch no folder; the settings file stays as the user wrote it.
TEST_P(BadDataFolder, IsNamedAndNothingIsMadeOrRemoved) {
    addStoredUser(kUser, "");
    addStoredUser("bob", "");
    const QByteArray settings = readFileBytes(settingsFile());
    const QMap<QString, QByteArray> before = filesBelow(folder.path());
    showActive(login());

    enter(kUser, "");
    EXPECT_FALSE(frmMain->LoggedIn);
    EXPECT_TRUE(frmMain->UserDir.isEmpty());
    createUser("carl", "");
    clickItem(login()->lbUsers, "bob", QEvent::MouseButtonPress);
    messages.answer(platform::IDYES);
    login()->btnDelete->click();

    EXPECT_EQ(messages.texts(), QStringList(3, expectedMessage()));
    EXPECT_EQ(listed(login()->lbUsers), (QStringList{kUser, "bob"}));
    EXPECT_EQ(storedUsers().size(), 6);
    EXPECT_FALSE(QFileInfo::exists("/" + kUser));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/carl")));
    delete frmLogin;
    frmLogin = nullptr;
    delete frmMain;
    frmMain = nullptr;
    EXPECT_EQ(filesBelow(folder.path()), before);
    EXPECT_EQ(readFileBytes(settingsFile()), settings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDataFolder,
    ::testing::Values(
        DataDirCase{"Root", "[Directory]\r\nDataDir=/\r\n", "/",
                    QStringLiteral("是文件系统的根文件夹")},
        DataDirCase{"RootReachedByDots", "[Directory]\r\nDataDir=@/../../../../../../../..\r\n",
                    "@/../../../../../../../..", QStringLiteral("是文件系统的根文件夹")},
        DataDirCase{"Relative", "[Directory]\r\nDataDir=data/\r\n", "data/",
                    QStringLiteral("不是完整的路径")},
        DataDirCase{"EmptyValue", "[Directory]\r\nDataDir=\r\n", "",
                    QStringLiteral("不是完整的路径")},
        DataDirCase{"Missing", "[Directory]\r\nDataDir=@/gone/\r\n", "@/gone/",
                    QStringLiteral("不存在")},
        DataDirCase{"PlainFile", "[Directory]\r\nDataDir=@/afile\r\n", "@/afile",
                    QStringLiteral("不是文件夹")},
        DataDirCase{"ControlCharacter", "[Directory]\r\nDataDir=@/a\tb/\r\n", "@/a?b/",
                    QStringLiteral("含有控制字符")},
        DataDirCase{"NulBytesInTheValue", QByteArray("[Directory]\r\nDataDir=\0\0\0\0\r\n", 27),
                    QString(), QString(), true},
        DataDirCase{"ZeroFilledFile", QByteArray(512, '\0'), QString(), QString(), true}),
    [](const auto& info) { return std::string(info.param.label); });

// A data folder that also holds other people's files, some of them in its
// "Temp" folder: the login removes only the cache files the program writes.
class SharedDataFolder : public LoginTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(writeFileBytes(
            settingsFile(), "[Directory]\r\nDataDir=" + platform::toAnsi(shared()) + "\r\n"));
        ASSERT_TRUE(QDir().mkpath(shared() + "/Temp/sub"));
        for (const char* name : {"notes.txt", "photo.jpg", "Groups.lst.bak", "Grp1.tmp.txt",
                                 "GrpX.tmp", "sub/Deps.lst", ".hidden"})
            ASSERT_TRUE(writeFileBytes(shared() + "/Temp/" + name, QByteArray("theirs ") + name));
        ASSERT_TRUE(writeFileBytes(shared() + "/report.doc", "theirs"));
        LoginTest::SetUp();
    }
    QString shared() const { return folder.file("shared"); }
};

TEST_F(SharedDataFolder, TheLoginRemovesOnlyTheProgramsOwnCacheFiles) {
    const QMap<QString, QByteArray> theirs = filesBelow(shared());
    const QStringList own = {"Grp3.tmp",
                             "Dep-2.tmp",
                             "Res10.tmp",
                             "Deps.lst",
                             "card.rst",
                             "Thjl.rst",
                             ".telcompanion-Groups.lst.0123abcd.new"};
    for (const QString& name : own)
        ASSERT_TRUE(writeFileBytes(shared() + "/Temp/" + name, "the program's"));
    addStoredUser(kUser, "");
    showActive(login());
    enter(kUser, "");
    ASSERT_TRUE(frmMain->LoggedIn);
    EXPECT_TRUE(messages.boxes.isEmpty());
    const QMap<QString, QByteArray> after = filesBelow(shared());
    for (auto it = theirs.begin(); it != theirs.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    for (const QString& name : own)
        EXPECT_FALSE(after.contains("Temp/" + name)) << name.toStdString();
}

// ------------------------------------------------------------- databases

struct Damage {
    const char* label;
    std::function<void(QByteArray& bytes, int pageSize)> apply;
};

void PrintTo(const Damage& d, std::ostream* out) {
    *out << d.label;
}

void zeroPage(QByteArray& bytes, int pageSize, qsizetype page) {
    bytes.replace(page * pageSize, pageSize, QByteArray(pageSize, '\0'));
}

const Damage kDamages[] = {
    {"CutToHalf", [](QByteArray& b, int) { b.truncate(b.size() / 2); }},
    {"FirstPageZeroed", [](QByteArray& b, int size) { zeroPage(b, size, 0); }},
    {"SecondPageZeroed", [](QByteArray& b, int size) { zeroPage(b, size, 1); }},
    {"LastPageZeroed", [](QByteArray& b, int size) { zeroPage(b, size, b.size() / size - 1); }},
    {"ReplacedByText", [](QByteArray& b, int) { b = "这不是数据库，只是一段文字。\r\n"; }},
};

// Damages the database file in place; answers its damaged bytes.
QByteArray damage(const QString& path, const Damage& how) {
    QByteArray bytes = readFileBytes(path);
    const int pageSize = sqliteRows(path, "PRAGMA page_size").value(0).toInt();
    EXPECT_GT(pageSize, 0);
    how.apply(bytes, pageSize);
    EXPECT_TRUE(writeFileBytes(path, bytes));
    return bytes;
}

class DamagedUserDatabase : public LoginTest, public ::testing::WithParamInterface<Damage> {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        addStoredUser(kUser, "");
        ASSERT_TRUE(QDir().mkpath(userFolder(kUser)));
        dbFile = userFolder(kUser) + "/" + MakeUserDbFileName(platform::toAnsi(kUser));
        ASSERT_EQ(folder.copyTemplate("seed.db"), folder.file("seed.db"));
        ASSERT_TRUE(QFile::rename(folder.file("seed.db"), dbFile));
        sqliteExec(dbFile,
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO CallRecord SELECT i, i % 3, 0, '王' || i, '1380000' || i, "
                   "'2024-01-01 10:00:00', 30, 0, 0 FROM n");
        damaged = damage(dbFile, GetParam());
    }
    // The question names the user and the file, and what can be done.
    void expectQuestion(const RecordedBox& box) const {
        EXPECT_TRUE(box.text.startsWith(
            QStringLiteral("用户“%1”的数据库已损坏，不能使用：\n%2\n\n翎助不会改动此文件。")
                .arg(kUser, native(dbFile))))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("从备份中恢复")));
        EXPECT_TRUE(box.text.endsWith(QStringLiteral("要把此文件改名留存并建立新的数据库吗？")));
        EXPECT_EQ(box.caption, QStringLiteral("警告"));
        EXPECT_EQ(box.buttons(), platform::MB_YESNO);
    }
    QString dbFile;
    QByteArray damaged;
};

// Answered No, the login stops and the file stays byte for byte; answered
// Yes, the file is renamed aside whole and the user starts on a new one.
TEST_P(DamagedUserDatabase, IsNamedAndLeftAsItIsOrSetAsideAtTheUsersChoice) {
    const QString folderPath = userFolder(kUser);
    const QMap<QString, QByteArray> before = filesBelow(folderPath);
    showActive(login());
    messages.answer(platform::IDNO);
    enter(kUser, "");
    ASSERT_EQ(messages.boxes.size(), 1);
    expectQuestion(messages.boxes[0]);
    EXPECT_FALSE(frmMain->LoggedIn);
    EXPECT_TRUE(login()->isVisible());
    EXPECT_EQ(filesBelow(folderPath), before);

    messages.boxes.clear();
    messages.answer(platform::IDYES);
    enter(kUser, "");
    ASSERT_TRUE(frmMain->LoggedIn);
    QStringList aside = QDir(folderPath).entryList({QFileInfo(dbFile).fileName() + ".damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    const QString asidePath = folderPath + "/" + aside.first();
    EXPECT_EQ(readFileBytes(asidePath), damaged);
    ASSERT_EQ(messages.boxes.size(), 2);
    EXPECT_EQ(messages.boxes[1].text,
              QStringLiteral("损坏的数据库已改名为：\n%1").arg(native(asidePath)));
    EXPECT_EQ(frmMain->UserDbFile, dbFile);
    EXPECT_EQ(CheckDatabaseFile(dbFile), DatabaseFileState::Sound);
    EXPECT_EQ(sqliteRows(dbFile, "SELECT count(*) FROM CallRecord"), QStringList{"0"});
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedUserDatabase, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.label); });

// Two users stored, the first logged in through the window.
class AmyLoggedIn : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        addStoredUser("bob", "");
        addStoredUser(kUser, "");
        showActive(login());
        enter(kUser, "");
        ASSERT_TRUE(frmMain->LoggedIn);
        amyDb = frmMain->UserDbFile;
    }
    QString amyDb;
};

// Switching to a user whose database is damaged keeps the current user's
// workspace as it was.
TEST_F(AmyLoggedIn, SwitchingToADamagedDatabaseKeepsTheCurrentUser) {
    ASSERT_EQ(folder.copyTemplate("bob.db"), folder.file("bob.db"));
    ASSERT_TRUE(QDir().mkpath(userFolder("bob")));
    const QString bobDb = TfrmMain::UserDatabaseFileOf("bob");
    ASSERT_TRUE(QFile::rename(folder.file("bob.db"), bobDb));
    const QByteArray damaged = damage(bobDb, kDamages[2]);

    showActive(login());
    messages.answer(platform::IDNO);
    enter("bob", "");
    EXPECT_EQ(ParamL->GetUserName(), kUser);
    EXPECT_EQ(frmMain->UserDbFile, amyDb);
    EXPECT_EQ(frmMain->CurrentDbFile, amyDb);
    EXPECT_EQ(readFileBytes(bobDb), damaged);
    EXPECT_EQ(messages.texts().size(), 1);
}

// A session that ended notes the file as it left it, so the next login need
// not read it whole; a file changed after that is checked whole again.
TEST_F(AmyLoggedIn, ADatabaseChangedAfterItsSessionEndedIsCheckedAgain) {
    showActive(login());
    enter("bob", "");
    ASSERT_EQ(ParamL->GetUserName(), "bob");
    EXPECT_TRUE(QFileInfo::exists(amyDb + ".sound"));
    const QByteArray damaged = damage(amyDb, kDamages[3]);

    showActive(login());
    messages.answer(platform::IDNO);
    enter(kUser, "");
    EXPECT_EQ(ParamL->GetUserName(), "bob");
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_TRUE(messages.boxes[0].text.contains(native(amyDb)));
    EXPECT_EQ(readFileBytes(amyDb), damaged);
}

class DamagedUsersDatabase : public LoginTest, public ::testing::WithParamInterface<Damage> {};

// The users database that fails its check is read as far as it can be and
// never written: a new user, a delete and a password change say why.
TEST_P(DamagedUsersDatabase, SaysWhyAndIsNeverWritten) {
    addStoredUser("bob", "");
    const QString usersDb = folder.file("userdb");
    const QByteArray damaged = damage(usersDb, GetParam());
    const QString why = QStringLiteral(
                            "用户数据库已损坏：\n%1\n翎助不会改动此文件。请用它的备份替换它，"
                            "或把它改名留存后重新启动翎助（将建立新的用户数据库）。")
                            .arg(native(usersDb));
    showActive(login());
    createUser("carl", "");
    QStringList expected{QStringLiteral("创建用户失败!\n") + why};
    if (login()->lbUsers->count() > 0) {
        clickItem(login()->lbUsers, "bob", QEvent::MouseButtonPress);
        login()->btnModify->click();
        login()->btnDelete->click();
        expected << QStringLiteral("修改密码失败！\n") + why
                 << QStringLiteral("删除失败！\n") + why;
    }
    EXPECT_EQ(messages.texts(), expected);
    EXPECT_FALSE(QFileInfo::exists(userFolder("carl")));
    delete frmLogin;
    frmLogin = nullptr;
    EXPECT_EQ(readFileBytes(usersDb), damaged);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedUsersDatabase, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
