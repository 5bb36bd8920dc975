// A receive killed while it fetches recordings: the next login leaves the
// recording folder holding only what the database names, with no partial
// file of the fetch.
#include <signal.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>
#include <csignal>

#include "TransferWindowTest.h"
#include "core/ParamL.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/KilledChild.h"

namespace {

const char* const kDataEnv = "TC_RECEIVE_CHILD_DATA";

// Files below the folder, relative to it.
QStringList filesIn(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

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

// Not a test of its own: the body of the child process above. It fetches
// two recordings and kills itself once the first one is whole, before any
// row names it.
class KilledReceiveChild : public KilledReceive {};

TEST_F(KilledReceiveChild, RunsForTheParent) {
    const QString dataDir = qEnvironmentVariable(kDataEnv);
    if (dataDir.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    logInOn(dataDir);
    serveRecordsWithRecordings();
    prepareFetch({kCallRecordingA, kVoiceMessage});
    QTimer killer;
    killer.setInterval(0);
    QObject::connect(&killer, &QTimer::timeout, [this] {
        if (QFileInfo::exists(main_->RecordDir + "day1/a.spx")) std::raise(SIGKILL);
    });
    killer.start();
    com_->StartReceive(false);
    waitHidden(60000);
    FAIL() << "the fetch ended before the chosen step";
}

}  // namespace
