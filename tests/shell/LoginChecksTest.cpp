// What the login checks before it works in a folder or a database file: the
// data folder named in the settings file, the cache folder's foreign files,
// a damaged user database, one beside a journal of another state, one unlike
// the template, a read-only one, a missing one and a damaged users
// database. Every case is driven through the login window, and the files are
// compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "database/DatabaseCheck.h"
#include "platform/AnsiText.h"
#include "platform/WorkJournal.h"
#include "shell/LoginFixture.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/KilledChild.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScopedEnvironment.h"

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
    createUser("carl", "pw");
    // The refused user stays in the dialog with what was typed.
    EXPECT_TRUE(frmUserAdd->isVisible());
    EXPECT_EQ(frmUserAdd->edtUserName->text(), "carl");
    EXPECT_EQ(frmUserAdd->mePassword->text(), "pw");
    frmUserAdd->btnCancel->click();
    EXPECT_TRUE(login()->isEnabled());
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

const char* const kKillInTransactionEnv = "TC_LOGIN_KILL_IN_TRANSACTION";
const QString kCallCount = QStringLiteral("SELECT count(*) FROM CallRecord");

QString callsSql(int from, int to) {
    return QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
               "INSERT INTO CallRecord SELECT i, i % 3, 0, '王' || i, '1380000' || i, "
               "'2024-01-01 10:00:00', 30, 0, 0 FROM n")
        .arg(from)
        .arg(to);
}

// In the child: a writer that dies inside its transaction, after its small
// cache has spilled changed pages into the file, leaving a hot journal.
TEST(KilledWriterChild, RunsForTheParent) {
    const QString path = qEnvironmentVariable(kKillInTransactionEnv);
    if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of the journal tests";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA cache_size=1; BEGIN; UPDATE CallRecord SET CRec_Name = "
                           "CRec_Name || '一段加长姓名的文字，让每一页都写满';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ::kill(::getpid(), SIGKILL);
}

// Amy's database from the template with 300 calls, not logged into yet.
class AmysDatabase : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        addStoredUser(kUser, "");
        ASSERT_TRUE(QDir().mkpath(userFolder(kUser)));
        dbFile = TfrmMain::UserDatabaseFileOf(kUser);
        ASSERT_EQ(folder.copyTemplate("seed.db"), folder.file("seed.db"));
        ASSERT_TRUE(QFile::rename(folder.file("seed.db"), dbFile));
        sqliteExec(dbFile, callsSql(1, 300));
    }

public:
    // A writer killed inside a transaction on the file, for real.
    void killWriterIn(const QString& path) {
        ASSERT_TRUE(
            RunKilledChild("KilledWriterChild.RunsForTheParent", {{kKillInTransactionEnv, path}}));
        ASSERT_GT(QFileInfo(path + "-journal").size(), 0);
    }

protected:
    QString dbFile;
};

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

// Amy's database with 3000 calls, damaged.
class DamagedUserDatabase : public AmysDatabase, public ::testing::WithParamInterface<Damage> {
protected:
    void SetUp() override {
        AmysDatabase::SetUp();
        if (HasFatalFailure()) return;
        sqliteExec(dbFile, callsSql(301, 3000));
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
    EXPECT_TRUE(platform::LeftAsSessionEnded(amyDb));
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
    EXPECT_TRUE(frmUserAdd->isVisible());
    frmUserAdd->btnCancel->click();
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

// ------------------------------------------------ journals, template, modes

struct JournalCase {
    const char* label;
    const char* suffix;
    // Leaves beside amy's database a journal or WAL of another state.
    std::function<void(AmysDatabase&, const QString& dbFile)> make;
};

void PrintTo(const JournalCase& c, std::ostream* out) {
    *out << c.label;
}

class ForeignJournal : public AmysDatabase, public ::testing::WithParamInterface<JournalCase> {};

// The copy the user put back after a crash, beside the journal of the later
// state the crash left (rebuilt in pages of another size meanwhile, so that
// what a replay gives is sure to fail the check).
void journalOfALaterState(AmysDatabase& test, const QString& dbFile) {
    const QByteArray copy = readFileBytes(dbFile);
    sqliteExec(dbFile, "PRAGMA page_size=1024; VACUUM; " + callsSql(301, 400));
    test.killWriterIn(dbFile);
    ASSERT_TRUE(writeFileBytes(dbFile, copy));
}

// The WAL of another database, with a schema of its own, beside a file in
// rollback mode.
void walOfAnotherDatabase(AmysDatabase&, const QString& dbFile) {
    const QString other = QFileInfo(dbFile).absolutePath() + "/../other.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                           "CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM n WHERE i < 300) INSERT INTO t SELECT "
                           "randomblob(400) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QByteArray wal = readFileBytes(other + "-wal");
    sqlite3_close(db);
    ASSERT_GT(wal.size(), 0);
    ASSERT_TRUE(writeFileBytes(dbFile + "-wal", wal));
}

// The check reads the file as it lies: what a replay would give fails, so
// the question names both files, and answered No nothing changes; answered
// Yes, both go aside whole under one new name.
TEST_P(ForeignJournal, IsNamedWithTheFileAndNeitherIsChanged) {
    GetParam().make(*this, dbFile);
    const QString journal = dbFile + GetParam().suffix;
    const QByteArray fileBytes = readFileBytes(dbFile), journalBytes = readFileBytes(journal);
    const QMap<QString, QByteArray> before = filesBelow(folder.path());
    showActive(login());
    messages.answer(platform::IDNO);
    enter(kUser, "");
    ASSERT_EQ(messages.boxes.size(), 1);
    const QString question = messages.boxes[0].text;
    EXPECT_TRUE(question.startsWith(QStringLiteral("用户“%1”的数据库").arg(kUser)))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("%1\n连同它旁边未写完的日志文件：\n%2\n")
                                      .arg(native(dbFile), native(journal))))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("翎助不会改动这两个文件。")));
    EXPECT_FALSE(frmMain->LoggedIn);
    EXPECT_EQ(filesBelow(folder.path()), before);

    messages.boxes.clear();
    messages.answer(platform::IDYES);
    enter(kUser, "");
    ASSERT_TRUE(frmMain->LoggedIn);
    const QStringList aside =
        QDir(userFolder(kUser)).entryList({QFileInfo(dbFile).fileName() + ".damaged-*"});
    ASSERT_EQ(aside.size(), 2) << aside.join(' ').toStdString();
    const QString asidePath = userFolder(kUser) + "/" + aside.first();
    EXPECT_EQ(readFileBytes(asidePath), fileBytes);
    EXPECT_EQ(readFileBytes(asidePath + GetParam().suffix), journalBytes);
    ASSERT_EQ(messages.boxes.size(), 2);
    EXPECT_EQ(messages.boxes[1].text,
              QStringLiteral("损坏的数据库已改名为：\n%1\n它的日志文件已改名为：\n%2")
                  .arg(native(asidePath), native(asidePath + GetParam().suffix)));
    EXPECT_EQ(sqliteRows(dbFile, kCallCount), QStringList{"0"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignJournal,
    ::testing::Values(JournalCase{"HotJournalOfALaterState", "-journal", journalOfALaterState},
                      JournalCase{"WalOfAnotherDatabase", "-wal", walOfAnotherDatabase}),
    [](const auto& info) { return std::string(info.param.label); });

const char* const kStrandedEnv = "TC_LOGIN_STRANDED_DATA";

// In the child of the test below, run by a tracer that fails every rename
// of amy's database or journal after the first: amy chooses to set her
// damaged database aside, it goes, its journal will not follow, and it
// cannot be put back. The login names both where they lie.
class StrandedDatabaseChild : public LoginTest {};

TEST_F(StrandedDatabaseChild, RunsForTheParent) {
    const QString dataDir = qEnvironmentVariable(kStrandedEnv);
    if (dataDir.isEmpty()) GTEST_SKIP() << "runs only as the child of the set-aside test";
    ParamL->DataDir = dataDir;
    addStoredUser(kUser, "");
    const QString dbFile = TfrmMain::UserDatabaseFileOf(kUser);
    showActive(login());
    messages.answer(platform::IDYES);
    enter(kUser, "");
    EXPECT_FALSE(frmMain->LoggedIn);
    const QStringList aside =
        QDir(userFolder(kUser)).entryList({QFileInfo(dbFile).fileName() + ".damaged-*"});
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    ASSERT_EQ(messages.boxes.size(), 2);
    EXPECT_EQ(messages.boxes[1].text,
              QStringLiteral("不能把损坏的数据库的日志文件改名：\n%1\n数据库已改名为：\n%2\n"
                             "但不能改回原名。请关闭使用它的程序，把它改回原名后再登录！")
                  .arg(native(dbFile + "-journal"), native(userFolder(kUser) + "/" + aside[0])));
}

// A damaged database set aside whose journal would not follow, and that
// could not be put back, is never left under its new name without a word.
TEST_F(AmysDatabase, ADatabaseThatCannotBePutBackIsNamedWhereItLies) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) GTEST_SKIP() << "needs strace to fail a rename";
    journalOfALaterState(*this, dbFile);
    const QString journal = dbFile + "-journal";
    const QByteArray fileBytes = readFileBytes(dbFile), journalBytes = readFileBytes(journal);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kStrandedEnv, ParamL->DataDir);
    // A process under a tracer cannot have its leaks looked for: in the
    // sanitized suite the leak check would fail the traced child at its end.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // After the database's first move, every way a move of either file can
    // take fails, and the database's own name answers as taken.
    child.start(strace, {"-f", "-qq", "-o", "/dev/null", "-P", dbFile, "-P", journal, "-e",
                         "trace=rename,renameat,renameat2,link,linkat,access", "-e",
                         "inject=renameat2:error=EACCES:when=2+", "-e",
                         "inject=rename,renameat,link,linkat:error=EACCES", "-e",
                         "inject=access:retval=0", QCoreApplication::applicationFilePath(),
                         "--gtest_filter=StrandedDatabaseChild.RunsForTheParent"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the child's login did not say where the database lies";
    const QStringList aside =
        QDir(userFolder(kUser)).entryList({QFileInfo(dbFile).fileName() + ".damaged-*"});
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    EXPECT_EQ(readFileBytes(userFolder(kUser) + "/" + aside[0]), fileBytes);
    EXPECT_EQ(readFileBytes(journal), journalBytes);
    EXPECT_FALSE(QFileInfo::exists(dbFile));
}

// Where the temporary folder cannot take the copy that the journal would be
// replayed in.
enum class ScratchRoom { Full, SmallerThanTheDatabase, ReadOnly };

struct ScratchCase {
    const char* label;
    ScratchRoom room;
};

void PrintTo(const ScratchCase& c, std::ostream* out) {
    *out << c.label;
}

class UnjudgedJournal : public AmysDatabase, public ::testing::WithParamInterface<ScratchCase> {
protected:
    // The temporary folder as the case wants it; empty when it cannot be made here.
    QString makeTemporaryFolder(qint64 databaseSize) {
        switch (GetParam().room) {
            case ScratchRoom::Full:
                disk.emplace(FullDisk::Kind::SmallTmpfs);
                if (disk->kind() != FullDisk::Kind::SmallTmpfs) return {};
                disk->leaveRoom(4096);
                return disk->path();
            case ScratchRoom::SmallerThanTheDatabase:
                disk.emplace(FullDisk::Kind::SmallTmpfs, 16 * 1024);
                if (disk->kind() != FullDisk::Kind::SmallTmpfs) return {};
                EXPECT_GT(databaseSize, 16 * 1024);
                return disk->path();
            case ScratchRoom::ReadOnly:
                readOnly.emplace(plain.path());
                return readOnly->made() ? plain.path() : QString();
        }
        return {};
    }
    std::optional<FullDisk> disk;
    QTemporaryDir plain;
    std::optional<ReadOnlyFolder> readOnly;
};

// A hot journal of another state beside the file and no room to replay it
// in a copy: the check cannot judge, so the login asks with the damaged
// file's choices; No leaves both files byte for byte and the temporary
// folder as it was, Yes sets both aside whole.
TEST_P(UnjudgedJournal, IsAskedAboutAndNothingIsWrittenUntilTheUserChooses) {
    journalOfALaterState(*this, dbFile);
    const QString journal = dbFile + "-journal";
    const QByteArray fileBytes = readFileBytes(dbFile), journalBytes = readFileBytes(journal);
    const QString temp = makeTemporaryFolder(fileBytes.size());
    if (temp.isEmpty()) GTEST_SKIP() << "no temporary folder of this kind here";
    const QStringList tempBefore =
        QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    ScopedEnvironment tmpdir("TMPDIR", QFile::encodeName(temp));
    const QMap<QString, QByteArray> before = filesBelow(folder.path());
    showActive(login());
    messages.answer(platform::IDNO);
    enter(kUser, "");
    ASSERT_EQ(messages.boxes.size(), 1);
    const QString question = messages.boxes[0].text;
    EXPECT_TRUE(question.startsWith(
        QStringLiteral("用户“%1”的数据库无法检查，不能使用：\n%2\n连同它旁边未写完的日志文件："
                       "\n%3\n临时文件夹不能容纳检查所需的副本（空间不足或只读）：\n%4\n")
            .arg(kUser, native(dbFile), native(journal), native(temp))))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("翎助不会改动这两个文件。")));
    EXPECT_TRUE(question.contains(QStringLiteral("3. 不登录，腾出临时文件夹的空间后再登录。")));
    EXPECT_EQ(messages.boxes[0].buttons(), platform::MB_YESNO);
    EXPECT_FALSE(frmMain->LoggedIn);
    EXPECT_EQ(filesBelow(folder.path()), before);
    EXPECT_EQ(
        QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        tempBefore);

    messages.boxes.clear();
    messages.answer(platform::IDYES);
    enter(kUser, "");
    ASSERT_TRUE(frmMain->LoggedIn);
    const QStringList aside =
        QDir(userFolder(kUser)).entryList({QFileInfo(dbFile).fileName() + ".damaged-*"});
    ASSERT_EQ(aside.size(), 2) << aside.join(' ').toStdString();
    const QString asidePath = userFolder(kUser) + "/" + aside.first();
    EXPECT_EQ(readFileBytes(asidePath), fileBytes);
    EXPECT_EQ(readFileBytes(asidePath + "-journal"), journalBytes);
    EXPECT_EQ(sqliteRows(dbFile, kCallCount), QStringList{"0"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UnjudgedJournal,
                         ::testing::Values(ScratchCase{"FullTemporaryFolder", ScratchRoom::Full},
                                           ScratchCase{"TemporaryFolderSmallerThanTheDatabase",
                                                       ScratchRoom::SmallerThanTheDatabase},
                                           ScratchCase{"ReadOnlyTemporaryFolder",
                                                       ScratchRoom::ReadOnly}),
                         [](const auto& info) { return std::string(info.param.label); });

// The users database beside a journal of another state is named with it,
// and neither is written, not even by reading the users from it.
TEST_F(AmysDatabase, AUsersDatabaseBesideAForeignJournalIsNamedWithItAndNeitherIsWritten) {
    const QString usersDb = folder.file("userdb");
    sqliteExec(usersDb, callsSql(1, 300));
    journalOfALaterState(*this, usersDb);
    const QByteArray bytes = readFileBytes(usersDb);
    const QByteArray journal = readFileBytes(usersDb + "-journal");
    showActive(login());
    createUser("carl", "");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(
        QStringLiteral("创建用户失败!\n用户数据库已损坏：\n%1\n连同它旁边未写完的日志文件：\n%2\n"
                       "翎助不会改动这两个文件。")
            .arg(native(usersDb), native(usersDb + "-journal"))))
        << messages.texts()[0].toStdString();
    delete frmLogin;
    frmLogin = nullptr;
    EXPECT_EQ(readFileBytes(usersDb), bytes);
    EXPECT_EQ(readFileBytes(usersDb + "-journal"), journal);
}

// The program's own crash: the journal belongs to the file, its replay is
// sound, and the login goes on without a word to the state before the crash.
TEST_F(AmysDatabase, AJournalOfTheFilesOwnCrashIsRolledBackAtTheLogin) {
    const QStringList names = sqliteRows(dbFile, "SELECT CRec_Name FROM CallRecord");
    killWriterIn(dbFile);
    showActive(login());
    enter(kUser, "");
    ASSERT_TRUE(frmMain->LoggedIn);
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(sqliteRows(dbFile, "SELECT CRec_Name FROM CallRecord"), names);
}

struct UnlikeCase {
    const char* label;
    const char* sql;
    QString named;  // the line of the message that names the difference
};

void PrintTo(const UnlikeCase& c, std::ostream* out) {
    *out << c.label;
}

class UnlikeTheTemplate : public AmysDatabase, public ::testing::WithParamInterface<UnlikeCase> {};

// A file that reads whole but lacks a table or column the program uses, or
// holds a column it does not know, is named at the login with what differs,
// and never written.
TEST_P(UnlikeTheTemplate, IsNamedWithWhatDiffersAndLeftAsItIs) {
    sqliteExec(dbFile, QString::fromLatin1(GetParam().sql));
    const QMap<QString, QByteArray> before = filesBelow(folder.path());
    showActive(login());
    messages.answer(platform::IDNO);
    enter(kUser, "");
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_TRUE(messages.boxes[0].text.startsWith(
        QStringLiteral("用户“%1”的数据库与翎助的数据库模板不符，不能使用：\n%2\n%3\n\n"
                       "翎助不会改动此文件。")
            .arg(kUser, native(dbFile), GetParam().named)))
        << messages.boxes[0].text.toStdString();
    EXPECT_EQ(messages.boxes[0].buttons(), platform::MB_YESNO);
    EXPECT_FALSE(frmMain->LoggedIn);
    EXPECT_EQ(filesBelow(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnlikeTheTemplate,
    ::testing::Values(UnlikeCase{"DroppedTable", "DROP TABLE VoiceRecord",
                                 QStringLiteral("缺少表：VoiceRecord")},
                      UnlikeCase{"DroppedColumn", "ALTER TABLE CallRecord DROP COLUMN CRec_Status",
                                 QStringLiteral("表CallRecord缺少列：CRec_Status")},
                      UnlikeCase{"ExtraColumn", "ALTER TABLE CallRecord ADD COLUMN CRec_Extra TEXT",
                                 QStringLiteral("表CallRecord多出列：CRec_Extra")}),
    [](const auto& info) { return std::string(info.param.label); });

// A database file that takes no writes (mode 0444 and another owner; for
// root, a read-only mount of the file alone) is named at the login; the
// user still sees what it holds, and the file stays as it was.
TEST_F(AmysDatabase, AReadOnlyFileIsNamedAtTheLogin) {
    ASSERT_TRUE(
        QFile::setPermissions(dbFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_EQ(::chown(QFile::encodeName(dbFile).constData(), 65534, 65534) == 0, ::geteuid() == 0);
    const ReadOnlyFolder mount(dbFile);
    if (::geteuid() == 0 && !mount.made()) GTEST_SKIP() << "root passes 0444 without a mount";
    const QByteArray bytes = readFileBytes(dbFile);
    showActive(login());
    enter(kUser, "");
    ASSERT_TRUE(frmMain->LoggedIn);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("用户“%1”的数据库文件只读，不能写入：\n%2\n"
                                         "翎助可以显示其中的数据，但不能保存任何改动。")
                              .arg(kUser, native(dbFile))});
    EXPECT_EQ(frmMain->UserDbFile, dbFile);
    delete frmMain;
    frmMain = nullptr;
    EXPECT_EQ(readFileBytes(dbFile), bytes);
}

struct MissingCase {
    const char* label;
    // Leaves in amy's folder (or takes away) what tells that amy worked there.
    std::function<void(const QString& userFolder, const QString& dbFile)> leave;
};

void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << c.label;
}

class MissingDatabase : public AmysDatabase, public ::testing::WithParamInterface<MissingCase> {};

// A user who has logged in before finds no database: the login says so and
// names the file; No leaves everything as it is, Yes starts a new database;
// no recording goes either way.
TEST_P(MissingDatabase, OfAUserWhoLoggedInBeforeIsToldAndNoRecordingGoes) {
    ASSERT_TRUE(QFile::remove(dbFile));
    ASSERT_TRUE(QDir().mkpath(userFolder(kUser) + "/record/r"));
    ASSERT_TRUE(writeFileBytes(userFolder(kUser) + "/record/r/1.spx", "a recording"));
    // A fetch list that names it, as a killed fetch leaves it.
    ASSERT_TRUE(writeFileBytes(userFolder(kUser) + "/record.lst", "/r/1.spx\r\n"));
    GetParam().leave(userFolder(kUser), dbFile);
    const QMap<QString, QByteArray> before = filesBelow(folder.path());
    showActive(login());
    messages.answer(platform::IDNO);
    enter(kUser, "");
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_TRUE(messages.boxes[0].text.startsWith(
        QStringLiteral("用户“%1”以前登录过，但找不到其数据库：\n%2\n\n翎助不会删除任何录音。")
            .arg(kUser, native(dbFile))))
        << messages.boxes[0].text.toStdString();
    EXPECT_EQ(messages.boxes[0].buttons(), platform::MB_YESNO);
    EXPECT_FALSE(frmMain->LoggedIn);
    EXPECT_EQ(filesBelow(folder.path()), before);

    messages.answer(platform::IDYES);
    enter(kUser, "");
    ASSERT_TRUE(frmMain->LoggedIn);
    EXPECT_EQ(sqliteRows(dbFile, kCallCount), QStringList{"0"});
    const QMap<QString, QByteArray> after = filesBelow(folder.path());
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it.key().contains("/record/")) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingDatabase,
    ::testing::Values(MissingCase{"RecordingsLeft", [](const QString&, const QString&) {}},
                      MissingCase{"SessionNoteLeft",
                                  [](const QString& userFolder, const QString& dbFile) {
                                      QDir(userFolder + "/record").removeRecursively();
                                      // The note an ended session left, of a file gone since.
                                      ASSERT_TRUE(writeFileBytes(dbFile, "as it was left"));
                                      ASSERT_TRUE(platform::NoteSessionEnd(dbFile));
                                      ASSERT_TRUE(QFile::remove(dbFile));
                                  }},
                      MissingCase{"UserFolderGone",
                                  [](const QString& userFolder, const QString&) {
                                      ASSERT_TRUE(QDir(userFolder).removeRecursively());
                                      ParamL->SetUserName(kUser);
                                  }},
                      // As after the data folder was pointed at another one.
                      MissingCase{"UserFolderGoneAnotherUserLast",
                                  [](const QString& userFolder, const QString&) {
                                      ASSERT_TRUE(QDir(userFolder).removeRecursively());
                                      ParamL->SetUserName(QStringLiteral("bob"));
                                  }}),
    [](const auto& info) { return std::string(info.param.label); });

struct OrphanCase {
    const char* label;
    bool loggedInBefore;  // the question about the missing database comes first
    // Takes the database away from beside its hot journal.
    std::function<void(const QString& dbFile)> takeAway;
};

void PrintTo(const OrphanCase& c, std::ostream* out) {
    *out << c.label;
}

class OrphanJournal : public AmysDatabase, public ::testing::WithParamInterface<OrphanCase> {};

// A hot journal left beside a database that is gone is never replayed into
// the new one: it is set aside whole before the template is copied, and
// named; the new database is the template, whole.
TEST_P(OrphanJournal, IsSetAsideAndNamedAndTheNewDatabaseIsTheTemplate) {
    if (GetParam().loggedInBefore) {
        ASSERT_TRUE(QDir().mkpath(userFolder(kUser) + "/record"));
    }
    killWriterIn(dbFile);
    const QString journal = dbFile + "-journal";
    const QByteArray journalBytes = readFileBytes(journal);
    GetParam().takeAway(dbFile);
    ASSERT_FALSE(QFileInfo::exists(dbFile));
    showActive(login());
    if (GetParam().loggedInBefore) {
        const QMap<QString, QByteArray> before = filesBelow(folder.path());
        messages.answer(platform::IDNO);
        enter(kUser, "");
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_TRUE(messages.boxes[0].text.startsWith(
            QStringLiteral(
                "用户“%1”以前登录过，但找不到其数据库：\n%2\n它旁边留有未写完的日志文件："
                "\n%3\n")
                .arg(kUser, native(dbFile), native(journal))))
            << messages.boxes[0].text.toStdString();
        EXPECT_FALSE(frmMain->LoggedIn);
        EXPECT_EQ(filesBelow(folder.path()), before);
        messages.boxes.clear();
        messages.answer(platform::IDYES);
    }
    enter(kUser, "");
    ASSERT_TRUE(frmMain->LoggedIn);
    const QStringList aside =
        QDir(userFolder(kUser)).entryList({QFileInfo(dbFile).fileName() + ".damaged-*-journal"});
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    const QString asidePath = userFolder(kUser) + "/" + aside.first();
    EXPECT_EQ(readFileBytes(asidePath), journalBytes);
    ASSERT_FALSE(messages.boxes.isEmpty());
    EXPECT_EQ(messages.boxes.last().text,
              QStringLiteral("数据库旁边未写完的日志文件已改名为：\n%1").arg(native(asidePath)));
    EXPECT_EQ(sqliteRows(dbFile, "PRAGMA integrity_check"), QStringList{"ok"});
    EXPECT_EQ(sqliteRows(dbFile, kCallCount), QStringList{"0"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrphanJournal,
    ::testing::Values(OrphanCase{"DatabaseDeleted", true,
                                 [](const QString& dbFile) { ASSERT_TRUE(QFile::remove(dbFile)); }},
                      // As a set-aside killed between its two renames leaves it.
                      OrphanCase{"SetAsideCutBetweenItsRenames", true,
                                 [](const QString& dbFile) {
                                     ASSERT_TRUE(QFile::rename(
                                         dbFile, dbFile + ".damaged-20260101-000000"));
                                 }},
                      OrphanCase{
                          "FirstLogin", false,
                          [](const QString& dbFile) { ASSERT_TRUE(QFile::remove(dbFile)); }}),
    [](const auto& info) { return std::string(info.param.label); });

// The users database gone beside its hot journal: the journal goes aside
// whole before the template is copied, with the first user added, and is
// never replayed into it.
TEST_F(AmysDatabase, AJournalBesideAUsersDatabaseThatIsGoneIsSetAsideFirst) {
    const QString usersDb = folder.file("userdb");
    sqliteExec(usersDb, callsSql(1, 300));
    killWriterIn(usersDb);
    const QByteArray journal = readFileBytes(usersDb + "-journal");
    ASSERT_TRUE(QFile::remove(usersDb));
    showActive(login());
    createUser("carl", "pw");
    EXPECT_EQ(login()->lbUsers->count(), 1);
    const QStringList aside = QDir(folder.path()).entryList({"userdb.damaged-*-journal"});
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    EXPECT_EQ(readFileBytes(folder.file(aside.first())), journal);
    EXPECT_FALSE(QFileInfo::exists(usersDb + "-journal"));
    EXPECT_EQ(sqliteRows(usersDb, "PRAGMA integrity_check"), QStringList{"ok"});
    EXPECT_EQ(sqliteRows(usersDb, kCallCount), QStringList{"0"});
}

// A first login makes the database from the template without a word.
TEST_F(AmysDatabase, AFirstLoginMakesTheDatabaseWithoutAWord) {
    ASSERT_TRUE(QFile::remove(dbFile));
    showActive(login());
    enter(kUser, "");
    ASSERT_TRUE(frmMain->LoggedIn);
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(sqliteRows(dbFile, kCallCount), QStringList{"0"});
}

}  // namespace
