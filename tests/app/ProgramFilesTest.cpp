// The program's own files as a user's editor and file manager leave them:
// settings files in another encoding, with other line ends, or that are no
// plain files, met by the real start and a login through the login window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/Program.h"
#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "database/Pinyin.h"
#include "platform/AnsiText.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/WorkJournal.h"
#include "shell/StartUp.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"
#include "shell/UnitUserAdd.h"
#include "support/DbFixture.h"
#include "support/FifoWatchdog.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"
#include "support/WorkerProbe.h"

namespace {

const QString kUser = QStringLiteral("amy");

class ProgramFiles : public ::testing::Test {
protected:
    QString settingsFile() const { return folder.file(QStringLiteral("telcompanion.ini")); }
    QString defaultDataDir() const { return folder.path() + QStringLiteral("/user/"); }

    // A user without a password in the users database, with the folder that
    // adding a user makes inside dataDir.
    void storeUser(const QString& name, const QString& dataDir) {
        if (!QFileInfo::exists(folder.file(platform::kUsersDbName)))
            folder.copyTemplate(platform::kUsersDbName);
        TDBUser db(folder.file(platform::kUsersDbName));
        ASSERT_NE(db.AddUser(name, ""), -1);
        ASSERT_TRUE(QDir().mkpath(dataDir + name));
    }

    // Selects the user with a click and clicks the login button.
    static void logIn(const QString& name) {
        QListWidget* list = frmLogin->lbUsers;
        const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
        QTest::mouseClick(frmLogin->btnEnter, Qt::LeftButton);
    }

    // "新建用户", the name typed, no password, OK.
    static void addUser(const QString& name) {
        QTest::mouseClick(frmLogin->btnCreateUser, Qt::LeftButton);
        ASSERT_TRUE(frmUserAdd->isVisible());
        QTest::keyClicks(frmUserAdd->edtUserName, name);
        QTest::mouseClick(frmUserAdd->btnOK, Qt::LeftButton);
    }

    static QStringList listedUsers() {
        QStringList names;
        for (int i = 0; i < frmLogin->lbUsers->count(); ++i)
            names << frmLogin->lbUsers->item(i)->text();
        return names;
    }

    QStringList storedUsers() const {
        TDBUser db(folder.file(platform::kUsersDbName));
        QStringList users;
        db.GetUsers(users);
        return users;
    }

    // Runs the program; once the login window shows, atLogin runs, and then
    // the run ends as the main window's closing ends it.
    void run(const std::function<void()>& atLogin = {}) {
        QTimer::singleShot(0, [this, atLogin] {
            loginShown = pumpEventsUntil([] { return frmLogin && frmLogin->isVisible(); }, 5000);
            if (loginShown && atLogin) atLogin();
            QCoreApplication::exit(0);
        });
        EXPECT_EQ(RunProgram({}), 0);
    }

    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    bool loginShown = false;
};

// ----------------------------------------------- settings as they were written

struct WrittenCase {
    const char* label;
    QByteArray signature;
    bool utf8;
    QByteArray lineEnd;
    bool lowerCaseSectionFirst;
};
void PrintTo(const WrittenCase& c, std::ostream* out) {
    *out << c.label;
}

class SettingsAsWritten : public ProgramFiles, public ::testing::WithParamInterface<WrittenCase> {};

// The user's data folder, with a Chinese name, and a Chinese caption are
// taken as the file says, and the file is written back in its own encoding
// and keeps both.
TEST_P(SettingsAsWritten, AreReadAndKeptThroughALogin) {
    const WrittenCase& c = GetParam();
    const auto enc = [&c](const QString& text) {
        return c.utf8 ? text.toUtf8() : platform::toAnsi(text);
    };
    const QString dataDir = folder.path() + QStringLiteral("/数据/");
    ASSERT_TRUE(QDir().mkpath(dataDir));
    storeUser(kUser, dataDir);
    QByteArray bytes = c.signature;
    const QList<QByteArray> lines = {
        c.lowerCaseSectionFirst ? QByteArray("[directory]") : QByteArray(),
        c.lowerCaseSectionFirst ? QByteArray("WorkDir=") : QByteArray(),
        "[Directory]",
        enc(QStringLiteral("DataDir=") + dataDir),
        "[CardGroup Label]",
        enc(QStringLiteral("Stat=状态")),
    };
    for (const QByteArray& line : lines)
        if (!line.isEmpty()) bytes += line + c.lineEnd;
    ASSERT_TRUE(writeFileBytes(settingsFile(), bytes));

    QString dataDirInUse;
    QString statCaption;
    run([&] {
        dataDirInUse = ParamL->DataDir;
        statCaption = ParamL->CardGroupLabel.Stat;
        logIn(kUser);
    });
    ASSERT_TRUE(loginShown);
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(dataDirInUse, dataDir);
    EXPECT_EQ(statCaption, QStringLiteral("状态"));
    EXPECT_TRUE(QFileInfo::exists(dataDir + kUser + "/" + kUser + ".db"));

    const QByteArray after = readFileBytes(settingsFile());
    EXPECT_TRUE(after.startsWith(c.signature + (c.lowerCaseSectionFirst ? "[directory]" : "")));
    if (c.utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(after);
        EXPECT_FALSE(decoder.hasError());
    }
    // Every line keeps its end; an added one ends as the file's first line.
    EXPECT_TRUE(after.contains(enc(QStringLiteral("Stat=状态")) + c.lineEnd));
    EXPECT_TRUE(after.contains(enc(QStringLiteral("DataDir=") + dataDir) + c.lineEnd));
    EXPECT_TRUE(after.contains(enc(QStringLiteral("User Name=") + kUser) + c.lineEnd));
    EXPECT_EQ(after.count("DataDir="), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsAsWritten,
    ::testing::Values(WrittenCase{"Gbk", "", false, "\r\n", false},
                      WrittenCase{"Utf8", "", true, "\n", false},
                      WrittenCase{"Utf8WithSignature", "\xEF\xBB\xBF", true, "\r\n", false},
                      WrittenCase{"CarriageReturnsOnly", "", false, "\r", false},
                      WrittenCase{"DataDirInASecondDirectorySection", "", false, "\r\n", true}),
    [](const auto& info) { return std::string(info.param.label); });

// ------------------------------------------- settings the program did not change

struct UnchangedCase {
    const char* label;
    // The settings file as the test writes it before the start, from the one
    // a first session left; and as another editor rewrites it while the
    // program runs (unchanged when empty).
    std::function<QByteArray(const QByteArray&)> beforeStart;
    std::function<QByteArray(const QByteArray&, const QString& otherFolder)> whileRunning;
};
void PrintTo(const UnchangedCase& c, std::ostream* out) {
    *out << c.label;
}

class UnchangedSettings : public ProgramFiles, public ::testing::WithParamInterface<UnchangedCase> {
protected:
    // The settings a first session of amy leaves: every key written.
    QByteArray afterAFirstSession() {
        storeUser(kUser, defaultDataDir());
        run([] { logIn(kUser); });
        return readFileBytes(settingsFile());
    }
};

// A session that changes no setting leaves the file byte for byte as it was
// last written, by the test before the start or by another editor while it
// ran; the user's own settings file too.
TEST_P(UnchangedSettings, AreLeftByteForByteThroughALoginAndTheExit) {
    const UnchangedCase& c = GetParam();
    const QByteArray first = afterAFirstSession();
    ASSERT_TRUE(first.contains("User Name=amy\r\n")) << first.toStdString();
    const QString userSettings = defaultDataDir() + kUser + "/" + kUser + ".ini";
    const QByteArray userBytes = readFileBytes(userSettings);
    ASSERT_FALSE(userBytes.isEmpty());
    QByteArray expected = c.beforeStart ? c.beforeStart(first) : first;
    ASSERT_TRUE(writeFileBytes(settingsFile(), expected));
    messages.boxes.clear();

    const QTemporaryDir other;
    bool loggedIn = false;
    run([&] {
        logIn(kUser);
        loggedIn = frmMain->LoggedIn;
        if (!c.whileRunning) return;
        expected = c.whileRunning(readFileBytes(settingsFile()), other.path());
        ASSERT_TRUE(writeFileBytes(settingsFile(), expected));
    });
    ASSERT_TRUE(loginShown);
    EXPECT_TRUE(loggedIn) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(readFileBytes(settingsFile()), expected);
    EXPECT_EQ(readFileBytes(userSettings), userBytes);
}

// The lines of the second half of the file as an editor saving UTF-8 left
// them; the first half stays GBK.
QByteArray secondHalfInUtf8(const QByteArray& gbk) {
    QList<QByteArray> lines = gbk.split('\n');
    int converted = 0;
    for (qsizetype i = lines.size() / 2; i < lines.size(); ++i) {
        const QByteArray utf8 = platform::fromAnsi(lines[i]).toUtf8();
        converted += utf8 != lines[i];
        lines[i] = utf8;
    }
    EXPECT_GT(converted, 20);
    return lines.join('\n');
}

QByteArray dataDirMovedTo(const QByteArray& bytes, const QString& otherFolder) {
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.startsWith("DataDir=")) line = "DataDir=" + QFile::encodeName(otherFolder) + "/\r";
    return lines.join('\n');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnchangedSettings,
    ::testing::Values(UnchangedCase{"HalfGbkHalfUtf8", secondHalfInUtf8, {}},
                      UnchangedCase{"DataDirChangedByAnotherEditor", {}, dataDirMovedTo},
                      UnchangedCase{"BothAtOnce", secondHalfInUtf8, dataDirMovedTo}),
    [](const auto& info) { return std::string(info.param.label); });

// ------------------------------------------------- settings that are no files

struct OddCase {
    const char* label;
    bool usersFile;  // the last user's settings file, else the global one
    enum Kind { Fifo, DanglingLink, Folder } kind;
    QString cause;
};
void PrintTo(const OddCase& c, std::ostream* out) {
    *out << c.label;
}

class OddSettingsFile : public ProgramFiles, public ::testing::WithParamInterface<OddCase> {};

// The start neither hangs nor ends: the file is named with its cause, the
// login window shows and a user logs in; nothing is made through a link,
// and the file is left as it is.
TEST_P(OddSettingsFile, IsNamedAndLeftAsItIsAndTheLoginGoesOn) {
    const OddCase& c = GetParam();
    storeUser(kUser, defaultDataDir());
    const QString path =
        c.usersFile ? defaultDataDir() + kUser + "/" + kUser + ".ini" : settingsFile();
    if (c.usersFile) {
        ASSERT_TRUE(writeFileBytes(settingsFile(), "[Configuration Information]\r\nUser Name=" +
                                                       kUser.toLatin1() + "\r\n"));
    }
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("settings.ini"));
    std::unique_ptr<FifoWatchdog> fifo;
    if (c.kind == OddCase::Fifo) {
        fifo = std::make_unique<FifoWatchdog>(path);
        ASSERT_TRUE(fifo->made());
    } else if (c.kind == OddCase::DanglingLink) {
        ASSERT_TRUE(QFile::link(target, path));
    } else {
        ASSERT_TRUE(QDir().mkdir(path));
    }

    bool loggedIn = false;
    run([&] {
        if (fifo) fifo->done();
        logIn(kUser);
        loggedIn = frmMain->LoggedIn && !frmLogin->isVisible();
    });
    if (fifo) {
        EXPECT_FALSE(fifo->fired()) << "the start waited on the FIFO";
    }
    ASSERT_TRUE(loginShown);
    EXPECT_TRUE(loggedIn) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(messages.terminations, 0);
    ASSERT_EQ(messages.boxes.size(), 1) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.boxes[0].text.startsWith(
        QStringLiteral("设置文件“%1”%2").arg(QDir::toNativeSeparators(path), c.cause)))
        << messages.boxes[0].text.toStdString();

    const QFileInfo after(path);
    EXPECT_EQ(after.isSymLink(), c.kind == OddCase::DanglingLink);
    EXPECT_EQ(after.isDir(), c.kind == OddCase::Folder);
    if (c.kind == OddCase::DanglingLink) {
        EXPECT_EQ(after.symLinkTarget(), target);
    }
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddSettingsFile,
    ::testing::Values(
        OddCase{"GlobalFifo", false, OddCase::Fifo, QStringLiteral("是命名管道（FIFO）")},
        OddCase{"GlobalDanglingLink", false, OddCase::DanglingLink,
                QStringLiteral("是指向不存在的文件的链接")},
        OddCase{"GlobalFolder", false, OddCase::Folder, QStringLiteral("是文件夹")},
        OddCase{"UsersFifo", true, OddCase::Fifo, QStringLiteral("是命名管道（FIFO）")},
        OddCase{"UsersDanglingLink", true, OddCase::DanglingLink,
                QStringLiteral("是指向不存在的文件的链接")},
        OddCase{"UsersFolder", true, OddCase::Folder, QStringLiteral("是文件夹")}),
    [](const auto& info) { return std::string(info.param.label); });

// ------------------------------------------------------------ the template

struct TemplateCase {
    const char* label;
    std::function<void(const QString& templateDb)> spoil;
    QString defect;
};
void PrintTo(const TemplateCase& c, std::ostream* out) {
    *out << c.label;
}

class BadTemplate : public ProgramFiles, public ::testing::WithParamInterface<TemplateCase> {};

// No database is made from a template that is not the program's: the add is
// refused naming the template, and nothing of the user is left.
TEST_P(BadTemplate, RefusesTheNewUserNamingTheTemplate) {
    storeUser(kUser, defaultDataDir());
    const QString templateDb = folder.file(platform::kTemplateDbName);
    GetParam().spoil(templateDb);
    QStringList listed;
    bool loggedIn = true;
    run([&] {
        addUser(QStringLiteral("bob"));
        listed = listedUsers();
        QTest::mouseClick(frmUserAdd->btnCancel, Qt::LeftButton);
        // A user whose database is still to be made gets none from it either.
        logIn(kUser);
        loggedIn = frmMain->LoggedIn;
    });
    ASSERT_TRUE(loginShown);
    ASSERT_EQ(messages.boxes.size(), 2) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(messages.boxes[1].text,
              QStringLiteral("不能为用户建立数据库！\n") + messages.boxes[0].text.section('\n', 1));
    EXPECT_FALSE(loggedIn);
    EXPECT_FALSE(QFileInfo::exists(defaultDataDir() + kUser + "/" + kUser + ".db"));
    EXPECT_TRUE(messages.boxes[0].text.startsWith(
        QStringLiteral("创建用户失败!\n数据库模板“%1”").arg(QDir::toNativeSeparators(templateDb))))
        << messages.boxes[0].text.toStdString();
    EXPECT_TRUE(messages.boxes[0].text.contains(GetParam().defect))
        << messages.boxes[0].text.toStdString();
    EXPECT_EQ(listed, QStringList{kUser});
    EXPECT_EQ(storedUsers().size(), 3);
    EXPECT_FALSE(QFileInfo::exists(defaultDataDir() + "bob"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTemplate,
    ::testing::Values(TemplateCase{"MissingATable",
                                   [](const QString& templateDb) {
                                       TDBManage db(templateDb);
                                       ASSERT_EQ(db.Exec("DROP TABLE CallRecord;"), 0);
                                   },
                                   QStringLiteral("缺少表：CallRecord")},
                      TemplateCase{"Empty",
                                   [](const QString& templateDb) {
                                       ASSERT_TRUE(writeFileBytes(templateDb, {}));
                                   },
                                   QStringLiteral("是空文件")},
                      // Each of these would be carried into every database
                      // made from the template.
                      TemplateCase{"ATriggerThatDeletesEveryNewCall",
                                   [](const QString& templateDb) {
                                       sqliteExec(templateDb,
                                                  "CREATE TRIGGER wipe AFTER INSERT ON CallRecord "
                                                  "BEGIN DELETE FROM CallRecord; END;");
                                   },
                                   QStringLiteral("多出触发器：wipe")},
                      TemplateCase{"AViewInPlaceOfCallRecord",
                                   [](const QString& templateDb) {
                                       sqliteExec(templateDb,
                                                  "DROP TABLE CallRecord; CREATE VIEW CallRecord "
                                                  "AS SELECT * FROM VoiceRecord;");
                                   },
                                   QStringLiteral("缺少表：CallRecord\n多出视图：CallRecord")},
                      TemplateCase{"KeptInWalMode",
                                   [](const QString& templateDb) {
                                       ASSERT_EQ(sqliteRows(templateDb, "PRAGMA journal_mode=WAL"),
                                                 QStringList{"wal"});
                                   },
                                   QStringLiteral("日志模式为WAL，应为回滚日志")},
                      TemplateCase{"LeaveWordRebuiltWithoutTypesOrKey",
                                   [](const QString& templateDb) {
                                       sqliteExec(templateDb,
                                                  "DROP TABLE LeaveWord; CREATE TABLE LeaveWord "
                                                  "(LW_Id, LW_RecFile, LW_Title, LW_Date, "
                                                  "LW_Seconds, LW_State);");
                                   },
                                   QStringLiteral("表LeaveWord的列LW_Id定义为“”，应为“INTEGER "
                                                  "PRIMARY KEY”\n表LeaveWord的列LW_RecFile定义"
                                                  "为“”，应为“TEXT”")}),
    [](const auto& info) { return std::string(info.param.label); });

// A user whose own database stands logs in past a template that is not the
// program's, and nothing is made from that template beside her database.
TEST_F(ProgramFiles, ALoginMakesNoScratchDatabaseFromABadTemplate) {
    storeUser(kUser, defaultDataDir());
    const QString amyFolder = defaultDataDir() + kUser + "/";
    ASSERT_TRUE(QFile::copy(templateDatabasePath(), amyFolder + MakeUserDbFileName(kUser)));
    ASSERT_TRUE(QFile::setPermissions(amyFolder + MakeUserDbFileName(kUser),
                                      QFile::ReadOwner | QFile::WriteOwner));
    sqliteExec(folder.file(platform::kTemplateDbName),
               "CREATE TRIGGER wipe AFTER INSERT ON CallRecord BEGIN DELETE FROM CallRecord; END;");
    bool loggedIn = false;
    run([&] {
        logIn(kUser);
        loggedIn = frmMain->LoggedIn;
    });
    ASSERT_TRUE(loginShown);
    EXPECT_TRUE(loggedIn) << messages.texts().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(amyFolder + "Tmp.db"));
}

// ------------------------------------------------------- the users database

// The users database went; amy's folder, with the database and settings of
// her sessions, stayed. The loss is told, and amy added again takes her own
// folder back with all it holds, and logs in to it.
TEST_F(ProgramFiles, AMissingUsersDatabaseIsToldAndAUserTakesItsFolderBack) {
    const QString amyFolder = defaultDataDir() + kUser;
    const QString amyDb = amyFolder + "/" + MakeUserDbFileName(kUser);
    ASSERT_TRUE(QDir().mkpath(amyFolder + "/record"));
    ASSERT_TRUE(QFile::copy(templateDatabasePath(), amyDb));
    ASSERT_TRUE(QFile::setPermissions(amyDb, QFile::ReadOwner | QFile::WriteOwner));
    {
        TDBManage db(amyDb);
        ASSERT_EQ(db.Exec("INSERT INTO GrpCard (Grp_Name) VALUES ('kept');"), 1);
    }
    ASSERT_TRUE(platform::NoteSessionEnd(amyDb));
    ASSERT_TRUE(writeFileBytes(amyFolder + "/" + kUser + ".ini",
                               "[Configuration Information]\r\nTelephone Name=K9\r\n"));
    ASSERT_TRUE(writeFileBytes(
        settingsFile(), "[Configuration Information]\r\nUser Name=" + kUser.toLatin1() + "\r\n"));
    // bob's folder holds a database of the name, but no session ended in it.
    const QString bobFolder = defaultDataDir() + "bob";
    ASSERT_TRUE(QDir().mkpath(bobFolder));
    ASSERT_TRUE(QFile::copy(templateDatabasePath(), bobFolder + "/bob.db"));

    QStringList listedAtStart;
    QString bobRefusal;
    bool loggedIn = false;
    run([&] {
        listedAtStart = listedUsers();
        addUser(QStringLiteral("bob"));
        if (frmUserAdd->isVisible()) bobRefusal = frmUserAdd->stbUserAdd->currentMessage();
        QTest::mouseClick(frmUserAdd->btnCancel, Qt::LeftButton);
        addUser(kUser);
        logIn(kUser);
        loggedIn = frmMain->LoggedIn && frmMain->UserDbFile == amyDb;
    });
    ASSERT_TRUE(loginShown);
    EXPECT_TRUE(listedAtStart.isEmpty());
    ASSERT_EQ(messages.boxes.size(), 1) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.boxes[0].text.startsWith(
        QStringLiteral("用户数据库“%1”不见了，以前的用户都不再列出，新建用户时将建立新的用户数据库")
            .arg(QDir::toNativeSeparators(folder.file(platform::kUsersDbName)))))
        << messages.boxes[0].text.toStdString();
    EXPECT_EQ(bobRefusal, QStringLiteral("文件夹“%1”已存在且不是翎助建立的，请换一个用户名!")
                              .arg(QDir::toNativeSeparators(bobFolder)));
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(storedUsers().size(), 3);
    EXPECT_EQ(storedUsers().value(1), kUser);
    TDBManage db(amyDb);
    EXPECT_EQ(db.Query("SELECT Grp_Name FROM GrpCard;").text(1, 0), QStringLiteral("kept"));
}

struct UnwritableCase {
    const char* label;
    bool wholeProgramFolder;  // else the users database alone
};
void PrintTo(const UnwritableCase& c, std::ostream* out) {
    *out << c.label;
}

class UnwritableUsersDatabase : public ProgramFiles,
                                public ::testing::WithParamInterface<UnwritableCase> {};

// The add is refused naming the file or folder and why, and leaves nothing
// behind: no user folder, no row.
TEST_P(UnwritableUsersDatabase, IsNamedAndTheAddLeavesNothing) {
    QTemporaryDir data;
    ASSERT_TRUE(writeFileBytes(
        settingsFile(), "[Directory]\r\nDataDir=" + QFile::encodeName(data.path()) + "/\r\n"));
    const QString usersDb = folder.copyTemplate(platform::kUsersDbName);
    std::optional<ReadOnlyFolder> mount;
    mount.emplace(GetParam().wholeProgramFolder ? folder.path() : usersDb);
    if (!mount->made()) GTEST_SKIP() << "this process may not mount";
    const QByteArray before = readFileBytes(usersDb);
    QStringList listed;
    run([&] {
        addUser(QStringLiteral("bob"));
        listed = listedUsers();
    });
    mount.reset();
    ASSERT_TRUE(loginShown);
    ASSERT_FALSE(messages.boxes.isEmpty());
    const QString told = messages.boxes[0].text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("创建用户失败!\n"))) << told.toStdString();
    EXPECT_TRUE(told.contains(
        QDir::toNativeSeparators(GetParam().wholeProgramFolder ? folder.path() : usersDb)))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("只读"))) << told.toStdString();
    EXPECT_TRUE(listed.isEmpty());
    // Only the running copy's lock stays in the data folder.
    EXPECT_EQ(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{InstanceLockFileName()});
    EXPECT_EQ(readFileBytes(usersDb), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableUsersDatabase,
                         ::testing::Values(UnwritableCase{"UsersDatabase", false},
                                           UnwritableCase{"ProgramFolder", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// --------------------------------------------------------------- full disk

// A new user on a full data disk gets nothing: no folder, no settings, no
// row, and the full disk is named. With room again the same name is added
// whole, database and all.
TEST_F(ProgramFiles, ANewUserOnAFullDiskGetsNothingAndTheDiskIsNamed) {
    FullDisk disk(FullDisk::Kind::SmallTmpfs, qint64(4) << 20);
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no tmpfs can be mounted here";
    ASSERT_TRUE(writeFileBytes(
        settingsFile(), "[Directory]\r\nDataDir=" + QFile::encodeName(disk.path()) + "/\r\n"));
    folder.copyTemplate(platform::kUsersDbName);
    disk.leaveRoom(8192);
    QStringList listedWhenFull;
    QStringList leftWhenFull;
    QStringList listedWithRoom;
    bool dialogKept = false;
    run([&] {
        addUser(QStringLiteral("bob"));
        listedWhenFull = listedUsers();
        leftWhenFull = disk.entries();
        // The running copy's lock is no part of the user.
        leftWhenFull.removeAll(InstanceLockFileName());
        // The dialog keeps what was typed: with room again, OK once more.
        dialogKept = frmUserAdd->isVisible();
        disk.makeRoom();
        QTest::mouseClick(frmUserAdd->btnOK, Qt::LeftButton);
        listedWithRoom = listedUsers();
    });
    ASSERT_TRUE(loginShown);
    ASSERT_EQ(messages.boxes.size(), 1) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("创建用户失败!\n磁盘空间不足：%1")
                                          .arg(QDir::toNativeSeparators(disk.path())));
    EXPECT_TRUE(listedWhenFull.isEmpty());
    EXPECT_TRUE(leftWhenFull.isEmpty()) << leftWhenFull.join(' ').toStdString();
    EXPECT_TRUE(dialogKept);
    EXPECT_EQ(listedWithRoom, QStringList{"bob"});
    EXPECT_EQ(readFileBytes(disk.file("bob/bob.db")), readFileBytes(templateDatabasePath()));
    EXPECT_TRUE(QFileInfo(disk.file("bob/bob.ini")).isFile());
}

// ------------------------------------------------------------ deleting users

// A row named like the program's cache folder (from an older or a crafted
// users database) is not deleted with that folder: the delete is refused.
TEST_F(ProgramFiles, AUserNamedLikeTheCacheFolderIsNotDeleted) {
    storeUser(QStringLiteral("Temp"), defaultDataDir());
    ASSERT_TRUE(writeFileBytes(defaultDataDir() + "Temp/notes.txt", "not the program's"));
    messages.answer(platform::IDYES);
    run([&] {
        const QList<QListWidgetItem*> items =
            frmLogin->lbUsers->findItems(QStringLiteral("Temp"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QTest::mouseClick(frmLogin->lbUsers->viewport(), Qt::LeftButton, {},
                          frmLogin->lbUsers->visualItemRect(items.first()).center());
        QTest::mouseClick(frmLogin->btnDelete, Qt::LeftButton);
    });
    ASSERT_TRUE(loginShown);
    ASSERT_FALSE(messages.boxes.isEmpty());
    EXPECT_TRUE(messages.boxes[0].text.startsWith(
        QStringLiteral("删除失败！\n“Temp”是翎助自己使用的文件夹")))
        << messages.boxes[0].text.toStdString();
    EXPECT_EQ(readFileBytes(defaultDataDir() + "Temp/notes.txt"), "not the program's");
    EXPECT_EQ(storedUsers().value(1), QStringLiteral("Temp"));
}

}  // namespace
