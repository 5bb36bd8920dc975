// A receive killed while it fetches recordings: the next login leaves the
// recording folder holding only what the database names, with no partial
// file of the fetch.
#include <signal.h>
#include <unistd.h>

#include <QFileInfo>
#include <functional>

#include "TransferWindowTest.h"
#include "core/ParamL.h"
#include "core/RecordingPaths.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/FolderListing.h"
#include "support/KilledChild.h"

namespace {

const char* const kDataEnv = "TC_RECEIVE_CHILD_DATA";

class KilledReceive : public TransferWindowTest {
protected:
    // Logs the same user in again on another data folder.
    void logInOn(const QString& dataDir) {
        ParamL->DataDir = dataDir;
        main_->OpenUserWorkspace();
    }
};

TEST_F(KilledReceive, LeavesNoPartialFileAndNoRecordingWithoutARowAfterTheNextLogin) {
    const QString dataDir = folder.file(QStringLiteral("data"));
    logInOn(dataDir);
    sqliteExec(userDb(),
               "INSERT INTO CallRecord VALUES (9, 0, '1', '赵', '9', 'd', 1, 1, 0);"
               "INSERT INTO VoiceRecord VALUES (9, 9, '/mnt/mmc/record/old.spx', 'd', "
               "1, 0, '');");
    ASSERT_TRUE(writeFileBytes(main_->RecordDir + "old.spx", "kept"));

    ASSERT_TRUE(RunKilledChild("KilledReceiveChild.RunsForTheParent", {{kDataEnv, dataDir}}))
        << "the fetch ended before the chosen step";
    const QStringList left = filesIn(main_->RecordDir);
    ASSERT_TRUE(left.contains("day1/a.spx")) << "the kill came before a whole recording arrived";

    logInOn(dataDir);
    EXPECT_EQ(filesIn(main_->RecordDir), QStringList{"old.spx"});
    EXPECT_EQ(filesIn(main_->UserDir).filter(".part"), QStringList{});
}

// A killed fetch's record is its user's and names only what the fetch made:
// a file that was there before stays, and a database put in the place of
// the one the fetch was for makes none of its files deletable.
TEST_F(KilledReceive, TheNextLoginRemovesOnlyWhatTheFetchMadeForItsOwnDatabase) {
    struct Case {
        const char* name;
        std::function<void(const QString& db)> change;
        bool fetchedGone;
    };
    const Case cases[] = {
        {"the same database", [](const QString&) {}, true},
        {"a database put in its place",
         [](const QString& db) {
             ASSERT_TRUE(QFile::copy(db, db + ".copy"));
             ASSERT_TRUE(QFile::remove(db));
             ASSERT_TRUE(QFile::rename(db + ".copy", db));
         },
         false},
        {"a missing database", [](const QString& db) { ASSERT_TRUE(QFile::remove(db)); }, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dataDir = folder.file(QStringLiteral("data%1").arg(round++));
        logInOn(dataDir);
        // The user's own file where the fetch would put the second recording.
        const QString own = LocalRecordingPath(main_->RecordDir, kCallRecordingB);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(own).path()));
        ASSERT_TRUE(writeFileBytes(own, "mine"));
        const QString userDir = main_->UserDir;
        const QString db = userDb();
        main_->CloseDatabase();

        ASSERT_TRUE(RunKilledChild("KilledReceiveChild.RunsForTheParent", {{kDataEnv, dataDir}}))
            << "the fetch ended before the chosen step";
        ASSERT_TRUE(filesIn(main_->RecordDir).contains("day1/a.spx"));
        ASSERT_EQ(workEntries(userDir).size(), 1) << filesIn(userDir).join(',').toStdString();
        c.change(db);

        logInOn(dataDir);
        EXPECT_EQ(filesIn(main_->RecordDir).contains("day1/a.spx"), !c.fetchedGone);
        EXPECT_EQ(readFileBytes(own), "mine");
        EXPECT_EQ(filesIn(main_->UserDir).filter(".part"), QStringList{});
        EXPECT_EQ(workEntries(userDir), QStringList{});
    }
}

// A fetch killed under one user is finished by that user's next login, not
// by another user's.
TEST_F(KilledReceive, OnlyTheFetchsOwnUserFinishesIt) {
    const QString dataDir = folder.file(QStringLiteral("data"));
    logInOn(dataDir);
    const QString aliceRecord = main_->RecordDir;
    const QString aliceDir = main_->UserDir;
    ASSERT_TRUE(RunKilledChild("KilledReceiveChild.RunsForTheParent", {{kDataEnv, dataDir}}))
        << "the fetch ended before the chosen step";
    ASSERT_TRUE(filesIn(aliceRecord).contains("day1/a.spx"));

    ParamL->SetUserName(QStringLiteral("bob"));
    main_->OpenUserWorkspace();
    ASSERT_NE(main_->UserDir, aliceDir);
    EXPECT_TRUE(filesIn(aliceRecord).contains("day1/a.spx"));
    EXPECT_EQ(workEntries(aliceDir).size(), 1);

    ParamL->SetUserName(QStringLiteral("alice"));
    main_->OpenUserWorkspace();
    EXPECT_FALSE(filesIn(aliceRecord).contains("day1/a.spx"));
    EXPECT_EQ(workEntries(aliceDir), QStringList{});
}

// Not a test of its own: the body of the child process above. It fetches
// two recordings and kills itself once the first one is whole, before any
// row names it.
class KilledReceiveChild : public KilledReceive {};

TEST_F(KilledReceiveChild, RunsForTheParent) {
    const QString dataDir = qEnvironmentVariable(kDataEnv);
    if (dataDir.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    logInOn(dataDir);
    serveRecordsWithRecordings();
    prepareFetch({kCallRecordingA, kCallRecordingB, kVoiceMessage});
    // A recording takes about two seconds, so the fetch is still at the next
    // one when the first is whole, however busy the machine.
    phone.setPacing(3000);
    // Watched on a thread of its own, so that a busy window thread does not
    // let the fetch run to its end first.
    const QByteArray first = QFile::encodeName(main_->RecordDir + "day1/a.spx");
    const KillWhen atTheStep([&first] { return ::access(first.constData(), F_OK) == 0; });
    com_->StartReceive(false);
    waitHidden(60000);
    FAIL() << "the fetch ended before the chosen step";
}

}  // namespace
