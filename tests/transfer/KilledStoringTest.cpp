// A receive is one job from the received database to its stored rows: a
// run killed anywhere in between leaves an entry that the user's next login
// finishes through the login window, storing what arrived whole and saying
// so; another user's receive meanwhile reads nothing of it.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <memory>

#include "TransferWindowTest.h"
#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "database/WorkSteps.h"
#include "platform/DiskSpace.h"
#include "platform/ProgramFolder.h"
#include "shell/LoginFixture.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/FolderListing.h"
#include "support/KilledChild.h"
#include "support/ReadOnlyFolder.h"

namespace {

const char* const kDataEnv = "TC_STORING_CHILD_DATA";
const QString kMissing = QStringLiteral("/mnt/mmc/record/day1/gone.spx");
const QString kCalls =
    QStringLiteral("SELECT CRec_Name, CRec_RecFile FROM CallRecord ORDER BY CRec_Phone");

class KilledStoring : public TransferWindowTest {
protected:
    void useData(const QString& dataDir) {
        ParamL->DataDir = dataDir;
        TDBUser users(folder.copyTemplate(platform::kUsersDbName));
        // Adding a user makes the user's folder.
        for (const char* user : {"alice", "bob"}) {
            users.AddUser(QString::fromLatin1(user), "");
            QDir().mkpath(dataDir + QLatin1Char('/') + QLatin1String(user));
        }
    }
    // The user logs in through the login window: picked in the list, then 登录.
    void logIn(const QString& user) {
        if (!login_) login_ = std::make_unique<TfrmLogin>();
        showActive(login_.get());
        clickItem(login_->lbUsers, user, QEvent::MouseButtonPress);
        login_->btnEnter->click();
        ASSERT_FALSE(login_->isVisible()) << texts().join('\n').toStdString();
        ASSERT_EQ(ParamL->GetUserName(), user);
    }
    void TearDown() override {
        login_.reset();
        TransferWindowTest::TearDown();
    }
    QStringList rowsOf(const QString& user, const QString& sql) const {
        return sqliteRows(main_->UserDatabaseFileOf(user), sql);
    }
    QString userFolder(const QString& user) const {
        return ParamL->DataDir + QLatin1Char('/') + user + QLatin1Char('/');
    }
    // Many calls, so that the merge turns the window between its rows.
    void serveManyCalls() {
        serveDatabase(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                "INSERT INTO CallRecord SELECT i, 0, '0', 'c' || i, '' || i, '2026-12-01', i, 0, 0 "
                "FROM n;"
                "INSERT INTO LeaveWord VALUES (1, '%1', '留言', 'd', 12, 0);")
                .arg(kVoiceMessage));
    }

    // The user's fetch of one recording whose storing fails (the received
    // calls cannot be read): the receive is kept, with the recording.
    void keepAFetchedRecording() {
        serveRecordsWithRecordings();
        sqliteExec(folder.file("phone.db"), "DROP TABLE CallRecord;");
        prepareFetch({kCallRecordingA});
        messages.boxes.clear();
        com_->StartReceive(false);
        ASSERT_TRUE(waitHidden());
        ASSERT_EQ(texts().value(0), keptText()) << texts().join('\n').toStdString();
    }
    QString keptText() const {
        return QStringLiteral("拷贝通话记录出错\n接收的数据保留在：") + receivedDb();
    }
    // A receive of the standard records, its recordings not fetched.
    void receiveWithoutRecordings() {
        serveRecordsWithRecordings();
        messages.answer(platform::IDCANCEL);
        clickButton(main_->RecReciveBtn);
        ASSERT_TRUE(waitHidden());
    }

    std::unique_ptr<TfrmLogin> login_;
};

// Killed at the missing-recordings box, after the fetch and before any row
// is stored. Another user's receive then takes nothing of it, and the
// user's own next login stores the calls with the recordings that arrived.
TEST_F(KilledStoring, AtTheMissingRecordingsBoxTheNextLoginStoresWhatArrived) {
    const QString dataDir = ParamL->DataDir;
    useData(dataDir);
    ASSERT_TRUE(
        RunKilledChild("KilledStoringChild.AtTheMissingRecordingsBox", {{kDataEnv, dataDir}}))
        << "the receive ended before the chosen step";
    const QString alice = userFolder("alice");
    ASSERT_TRUE(QFileInfo::exists(alice + "record/day1/a.spx"));
    ASSERT_TRUE(rowsOf("alice", kCalls).isEmpty());

    // Another user receives without recordings: nothing the killed fetch
    // listed is read as this receive's.
    logIn("bob");
    serveRecordsWithRecordings();
    messages.answer(platform::IDCANCEL);
    clickButton(main_->RecReciveBtn);
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(rowsOf("bob", kCalls), (QStringList{"张三|0", "李四|0", "王五|0"}));
    EXPECT_EQ(rowsOf("bob", "SELECT count(*) FROM VoiceRecord"), QStringList{"0"});
    EXPECT_EQ(rowsOf("bob", "SELECT count(*) FROM LeaveWord"), QStringList{"0"});

    messages.boxes.clear();
    logIn("alice");
    EXPECT_TRUE(texts().contains(QStringLiteral("上次未完成的接收已完成：接收的通话记录已导入。")))
        << texts().join('\n').toStdString();
    EXPECT_EQ(rowsOf("alice", kCalls), (QStringList{"张三|1", "李四|1", "王五|0"}));
    EXPECT_EQ(rowsOf("alice", "SELECT VRec_RecFile FROM VoiceRecord ORDER BY 1"),
              (QStringList{kCallRecordingB, kCallRecordingA}));
    EXPECT_EQ(readFileBytes(alice + "record/day1/a.spx"), recordingBytes(1));
    EXPECT_EQ(workEntries(alice), QStringList{});
    for (const char* name : {"Rec.bin", "record.lst", "export.list"})
        EXPECT_FALSE(QFileInfo::exists(alice + name)) << name;
}

// Killed inside the merge of the calls: the voice messages merged before
// them are not kept alone, and the next login stores all of it.
TEST_F(KilledStoring, InsideTheMergeTheNextLoginStoresEveryRowTogether) {
    const QString dataDir = ParamL->DataDir;
    useData(dataDir);
    ASSERT_TRUE(RunKilledChild("KilledStoringChild.InsideTheMerge", {{kDataEnv, dataDir}}))
        << "the receive ended before the chosen step";
    ASSERT_EQ(rowsOf("alice", "SELECT count(*) FROM LeaveWord"), QStringList{"0"});

    logIn("alice");
    EXPECT_TRUE(texts().contains(QStringLiteral("上次未完成的接收已完成：接收的通话记录已导入。")))
        << texts().join('\n').toStdString();
    EXPECT_EQ(rowsOf("alice", "SELECT count(*) FROM CallRecord"), QStringList{"600"});
    EXPECT_EQ(rowsOf("alice", "SELECT count(*) FROM LeaveWord"), QStringList{"1"});
    EXPECT_EQ(readFileBytes(userFolder("alice") + "record/lw/m1.spx"), recordingBytes(3));
    EXPECT_EQ(workEntries(userFolder("alice")), QStringList{});
}

// Killed while the received cards get their initials: the cards are either
// the old ones or the new ones with their initials, never new without.
TEST_F(KilledStoring, ACardReceiveKilledWhileInitialsAreFilledKeepsNoCardWithoutThem) {
    const QString dataDir = ParamL->DataDir;
    useData(dataDir);
    ASSERT_TRUE(RunKilledChild("KilledStoringChild.WhileInitialsAreFilled", {{kDataEnv, dataDir}}))
        << "the receive ended before the chosen step";
    logIn("alice");
    EXPECT_EQ(rowsOf("alice",
                     "SELECT count(*) FROM BusinessCard WHERE BC_Abbreviate IS NULL "
                     "OR BC_Abbreviate = ''"),
              QStringList{"0"});
    EXPECT_FALSE(QFileInfo::exists(userFolder("alice") + "Rec.bin"));
    EXPECT_EQ(workEntries(userFolder("alice")), QStringList{});
}

// Not tests of their own: the bodies of the child processes above.
class KilledStoringChild : public KilledStoring {
protected:
    bool asChild() {
        const QString dataDir = qEnvironmentVariable(kDataEnv);
        if (dataDir.isEmpty()) return false;
        useData(dataDir);
        logIn("alice");
        return true;
    }
    // Kills this process the first time the database work turns the window
    // while the user's database is in a transaction.
    void killInsideATransaction() {
        const QString journal = main_->UserDbFile + "-journal";
        setDatabaseStep([journal] {
            if (QFileInfo::exists(journal)) ::kill(::getpid(), SIGKILL);
        });
    }
};

TEST_F(KilledStoringChild, AtTheMissingRecordingsBox) {
    if (!asChild()) GTEST_SKIP() << "runs only as the child of the kill test";
    serveRecordsWithRecordings();
    prepareFetch({kCallRecordingA, kCallRecordingB, kMissing});
    messages.whileShown = [](const RecordedBox& box) {
        if (box.text.contains(QStringLiteral("没有导入"))) ::kill(::getpid(), SIGKILL);
    };
    com_->StartReceive(false);
    waitHidden(60000);
    FAIL() << "the receive ended before the chosen step";
}

TEST_F(KilledStoringChild, InsideTheMerge) {
    if (!asChild()) GTEST_SKIP() << "runs only as the child of the kill test";
    serveManyCalls();
    phone.addRecording(kVoiceMessage, recordingBytes(3));
    prepareFetch({kVoiceMessage});
    killInsideATransaction();
    com_->StartReceive(false);
    waitHidden(60000);
    FAIL() << "the receive ended before the chosen step";
}

TEST_F(KilledStoringChild, WhileInitialsAreFilled) {
    if (!asChild()) GTEST_SKIP() << "runs only as the child of the kill test";
    serveDatabase(QStringLiteral(
        "INSERT INTO GrpCard (Grp_Id, Grp_Name) VALUES (1, 'g');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) SELECT i, 1, '张' || i FROM n;"));
    main_->CardMode = true;
    killInsideATransaction();
    com_->StartReceive(true);
    waitHidden(60000);
    FAIL() << "the receive ended before the chosen step";
}

}  // namespace

namespace {

// A storing that fails is told once, with the kept received database, and
// never followed by success; the kept database stays through the next login
// and goes with the user's next receive.
TEST_F(KilledStoring,
       AFailedStoringIsNeverFollowedBySuccessAndItsDatabaseStaysUntilTheNextReceive) {
    useData(ParamL->DataDir);
    logIn("alice");
    // The telephone's calls cannot be read: the calls' merge fails.
    serveDatabase(QStringLiteral("DROP TABLE CallRecord;"));
    messages.boxes.clear();
    clickButton(main_->RecReciveBtn);
    ASSERT_TRUE(waitHidden());
    const QString received = receivedDb();
    EXPECT_EQ(texts(),
              QStringList{QStringLiteral("拷贝通话记录出错\n接收的数据保留在：") + received});
    ASSERT_TRUE(QFileInfo::exists(received));

    messages.boxes.clear();
    logIn("alice");
    EXPECT_TRUE(QFileInfo::exists(received));
    EXPECT_EQ(texts(), QStringList{});

    serveRecordsWithRecordings();
    messages.answer(platform::IDCANCEL);
    clickButton(main_->RecReciveBtn);
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(rowsOf("alice", kCalls), (QStringList{"张三|0", "李四|0", "王五|0"}));
    EXPECT_FALSE(QFileInfo::exists(received));
    EXPECT_EQ(workEntries(main_->UserDir), QStringList{});
}

}  // namespace

namespace {

// A kept receive that cannot be written down (its folder takes no writes)
// is told, and its job ends: the next receive runs under an entry of its
// own and first removes what the kept one left.
TEST_F(KilledStoring, AKeepThatCannotBeWrittenIsToldAndTheNextReceiveBeginsItsOwnJob) {
    useData(ParamL->DataDir);
    logIn("alice");
    const QString alice = main_->UserDir;
    std::unique_ptr<ReadOnlyFolder> readOnly;
    const auto unhook = qScopeGuard([this] { messages.whileShown = {}; });
    messages.whileShown = [&](const RecordedBox& box) {
        if (box.text.contains(QStringLiteral("接收的数据保留在：")))
            readOnly = std::make_unique<ReadOnlyFolder>(alice);
    };
    keepAFetchedRecording();
    ASSERT_TRUE(readOnly);
    if (!readOnly->made()) GTEST_SKIP() << "needs a read-only bind mount";
    readOnly.reset();
    EXPECT_EQ(
        texts(),
        (QStringList{keptText(), QStringLiteral("不能记下保留的接收数据。\n") +
                                     platform::FaultText(platform::WriteFault::ReadOnly, alice)}));
    ASSERT_TRUE(QFileInfo::exists(alice + "record/day1/a.spx"));
    ASSERT_EQ(workEntries(alice).size(), 1);

    receiveWithoutRecordings();
    EXPECT_FALSE(QFileInfo::exists(alice + "record/day1/a.spx"));
    EXPECT_EQ(rowsOf("alice", kCalls), (QStringList{"张三|0", "李四|0", "王五|0"}));
    EXPECT_EQ(workEntries(alice), QStringList{});
    for (const char* name : {"Rec.bin", "record.lst", "export.list"})
        EXPECT_FALSE(QFileInfo::exists(alice + name)) << name;
}

// A receive kept by one user is that user's: another user's receive leaves
// it whole, and its own user's next receive removes what it kept.
TEST_F(KilledStoring, AReceiveKeptBeforeAUserSwitchIsFinishedByItsOwnUsersNextReceive) {
    useData(ParamL->DataDir);
    logIn("alice");
    const QString alice = main_->UserDir;
    keepAFetchedRecording();
    const QStringList kept = workEntries(alice);
    ASSERT_EQ(kept.size(), 1);

    logIn("bob");
    receiveWithoutRecordings();
    EXPECT_EQ(rowsOf("bob", kCalls), (QStringList{"张三|0", "李四|0", "王五|0"}));
    EXPECT_EQ(workEntries(alice), kept);
    EXPECT_TRUE(QFileInfo::exists(alice + "Rec.bin"));
    EXPECT_TRUE(QFileInfo::exists(alice + "record/day1/a.spx"));

    logIn("alice");
    receiveWithoutRecordings();
    EXPECT_FALSE(QFileInfo::exists(alice + "record/day1/a.spx"));
    EXPECT_EQ(workEntries(alice), QStringList{});
    EXPECT_EQ(workEntries(userFolder("bob")), QStringList{});
}

// A file of the receive that would not go is named, and the receive's job
// ends all the same: no entry is left that would have the next login tell
// the stored receive as not completed.
TEST_F(KilledStoring, AReceiveFileThatWouldNotGoIsNamedAndTheJobEnds) {
    useData(ParamL->DataDir);
    logIn("alice");
    const QString alice = main_->UserDir;
    const QString exportList = alice + "export.list";
    std::unique_ptr<ReadOnlyFolder> held;
    const auto unhook = qScopeGuard([this] { messages.whileShown = {}; });
    messages.whileShown = [&](const RecordedBox& box) {
        if (box.text.contains(QStringLiteral("没有导入")))
            held = std::make_unique<ReadOnlyFolder>(exportList);
    };
    serveRecordsWithRecordings();
    prepareFetch({kCallRecordingA, kMissing});
    messages.boxes.clear();
    com_->StartReceive(false);
    ASSERT_TRUE(waitHidden());
    ASSERT_TRUE(held);
    if (!held->made()) GTEST_SKIP() << "needs a read-only bind mount";
    held.reset();
    EXPECT_EQ(texts().value(1),
              QStringLiteral("不能删除文件：\n") + QDir::toNativeSeparators(exportList))
        << texts().join('\n').toStdString();
    EXPECT_EQ(rowsOf("alice", kCalls), (QStringList{"张三|1", "李四|0", "王五|0"}));
    EXPECT_EQ(workEntries(alice), QStringList{});

    messages.boxes.clear();
    logIn("alice");
    EXPECT_EQ(texts(), QStringList{});
}

// A receive killed before its storing, which the next login cannot store
// either (the received calls cannot be read), is told as kept: the user's
// next receive removes it, entry and all, before it writes its own
// database in its place.
TEST_F(KilledStoring, ALeftReceiveTheLoginCouldNotStoreGoesWithTheNextReceive) {
    const QString dataDir = ParamL->DataDir;
    useData(dataDir);
    ASSERT_TRUE(
        RunKilledChild("KilledStoringChild.AtTheMissingRecordingsBox", {{kDataEnv, dataDir}}))
        << "the receive ended before the chosen step";
    const QString alice = userFolder("alice");
    sqliteExec(alice + "Rec.bin", "DROP TABLE CallRecord;");
    messages.boxes.clear();
    logIn("alice");
    ASSERT_TRUE(texts().value(0).startsWith(QStringLiteral("上次接收的通话记录未能导入。")))
        << texts().join('\n').toStdString();
    ASSERT_EQ(workEntries(alice).size(), 1);
    ASSERT_TRUE(QFileInfo::exists(alice + "record/day1/a.spx"));

    receiveWithoutRecordings();
    EXPECT_EQ(rowsOf("alice", kCalls), (QStringList{"张三|0", "李四|0", "王五|0"}));
    EXPECT_FALSE(QFileInfo::exists(alice + "record/day1/a.spx"));
    EXPECT_EQ(workEntries(alice), QStringList{});
    messages.boxes.clear();
    logIn("alice");
    EXPECT_EQ(texts(), QStringList{});
}

}  // namespace
