// Receiving the telephone's database end to end against the simulated telephone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "platform/DiskSpace.h"
#include "support/FullDisk.h"
#include "support/FileBytes.h"
#include "support/TelephoneFixture.h"
#include "transfer/RecieveDB.h"

namespace {

using Outcome = TransferWorker::Outcome;

QByteArray randomBytes(int size, quint32 seed = 1) {
    QByteArray data(size, 0);
    QRandomGenerator rng(seed);
    for (auto& c : data) c = char(rng.bounded(256));
    return data;
}

QByteArray commands(const SimulatedTelephone& phone) {
    QByteArray hex;
    for (const QByteArray& c : phone.commandsReceived()) hex += c.toHex().toUpper() + " ";
    return hex.trimmed();
}

class RecieveDbTest : public TelephoneFixture {
protected:
    RecieveDbTest() { phone.setDatabase(database); }

    TransferWorker* makeWorker(const QString& port) override {
        return new RecieveDb(into.isEmpty() ? dir.path() : into, port, usb);
    }
    QString received() const { return dir.filePath("Rec.bin"); }
    QByteArray receivedBytes() const {
        QFile f(received());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Nothing that a later step could open as a whole database is left.
    void expectNothingWholeLooking() const {
        EXPECT_FALSE(QFile::exists(received()));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    std::atomic<bool> usb{true};
    const QByteArray database = randomBytes(10000);
    QString into;  // the user folder, when not dir
};

// A disk that fills during the receive is named as full, with its folder,
// and nothing of the cut database is left.
TEST_F(RecieveDbTest, AFullDiskIsToldAsFullWithItsFolder) {
    FullDisk disk(FullDisk::Kind::SmallTmpfs);
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "needs a real full disk";
    disk.leaveRoom(4096);
    into = disk.path();
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Failed);
    ASSERT_EQ(probe->errors().size(), 1);
    EXPECT_TRUE(probe->errors()[0].contains(QString::fromUtf8("接收数据错!")));
    EXPECT_TRUE(probe->errors()[0].contains(platform::NoRoomText(disk.path())))
        << probe->errors()[0].toStdString();
    EXPECT_EQ(disk.entries(), QStringList{});
}

TEST_F(RecieveDbTest, TheDatabaseArrivesWholeAndByteIdentical) {
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(receivedBytes(), database);
    EXPECT_EQ(commands(phone), "20 18 17 17 17 17");
    EXPECT_EQ(probe->steps(), 3);
    EXPECT_TRUE(probe->errors().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Rec.bin"});
}

// Flag and escape bytes double on the line: the telephone sends shorter blocks
// so that each escaped frame fits, and every one of them arrives whole.
TEST_F(RecieveDbTest, AnEscapeHeavyDatabaseArrivesWhole) {
    QByteArray heavy = QByteArray(9000, '\x7E') + database + QByteArray(7001, '\x7D');
    for (int i = 0; i < 4000; i += 3) heavy[i] = '\x7D';
    phone.setDatabase(heavy);
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(receivedBytes(), heavy);
    EXPECT_GE(probe->steps(), 9);
    EXPECT_TRUE(probe->errors().isEmpty());
}

TEST_F(RecieveDbTest, ABadBlockIsAskedForAgainAndWrittenOnce) {
    setFaults([](auto& f) { f.badChecksumOnBlock = 1; });
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(receivedBytes(), database);
    EXPECT_EQ(commands(phone), "20 18 17 17 1F 17 17");
    EXPECT_EQ(probe->steps(), 3);
}

TEST_F(RecieveDbTest, ASecondDatabaseStartBeginsTheFileAnew) {
    setFaults([](auto& f) { f.restartDatabaseAfterBlock = 1; });
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(receivedBytes(), database);
}

// The telephone's database is written into a file made new: a link left at
// its partial name stops the receive, and the file it leads to stays.
TEST_F(RecieveDbTest, ALinkAtThePartialFileIsNotWrittenThrough) {
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("mine.db");
    ASSERT_TRUE(writeFileBytes(outside, "mine"));
    ASSERT_TRUE(QFile::link(outside, received() + ".part"));
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Failed);
    EXPECT_EQ(probe->errors(),
              QStringList{QString::fromUtf8("error 2 打开文件出错：") + received() + "!"});
    EXPECT_EQ(readFileBytes(outside), "mine");
    EXPECT_FALSE(QFileInfo::exists(received()));
    EXPECT_FALSE(QFileInfo(received()).isSymLink());
}

TEST_F(RecieveDbTest, ABlockBeforeTheStartIsAcknowledgedAndDropped) {
    setFaults([](auto& f) { f.blockBeforeDatabaseStart = true; });
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(receivedBytes(), database);
    EXPECT_EQ(commands(phone), "20 18 17 17 17 17 17");
}

TEST_F(RecieveDbTest, ADroppedReplyIsRecoveredByTheResendAfterSilence) {
    setFaults([](auto& f) { f.dropReplyToFrame = 3; });
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(receivedBytes(), database);
    EXPECT_EQ(commands(phone), "20 18 17 17 1F 17 17");
}

class RecieveDbInterrupted : public RecieveDbTest {
protected:
    RecieveDbInterrupted() {
        // Long enough to be stopped in the middle.
        phone.setDatabase(randomBytes(200000, 3));
        phone.setPacing(400000);
        QFile stale(received());
        stale.open(QIODevice::WriteOnly);
        stale.write("an older database");
    }
    std::unique_ptr<WorkerProbe> startAndWaitForBlocks() {
        auto probe = start();
        EXPECT_TRUE(probe->pumpUntil([&] { return phone.blocksSent() >= 3; }, 5000));
        return probe;
    }
};

TEST_F(RecieveDbInterrupted, AUsbDropEndsTheLoopAndLeavesNoWholeLookingFile) {
    auto probe = startAndWaitForBlocks();
    usb = false;
    ASSERT_TRUE(probe->waitDone(3000));
    EXPECT_EQ(probe->outcome, Outcome::Failed);
    EXPECT_TRUE(probe->errors().isEmpty());
    EXPECT_EQ(phone.stopsReceived(), 0);
    expectNothingWholeLooking();
}

TEST_F(RecieveDbInterrupted, ACancelSendsTheStopBetweenTwoPauses) {
    auto probe = startAndWaitForBlocks();
    const auto cancelledAt = probe->cancel();
    ASSERT_TRUE(probe->waitDone(3000));
    EXPECT_EQ(probe->outcome, Outcome::Cancelled);
    ASSERT_EQ(phone.stopsReceived(), 1);
    const auto frames = phone.framesReceived();
    const auto stopAt = frames.last().at;
    EXPECT_EQ(frames.last().content, QByteArray(1, '\x06'));
    // Bounds that no load can break: a pause never ends early, and the
    // telephone can only read the stop after it was sent. The run's end is
    // read on the worker's own thread, not when its notice arrived here.
    using std::chrono::milliseconds;
    EXPECT_GE(stopAt - cancelledAt, milliseconds(100));
    EXPECT_GE(probe->outcomePostedAt.load() - cancelledAt, milliseconds(200));
    EXPECT_LE(probe->outcomePostedAt.load(), probe->finishedAt);
    expectNothingWholeLooking();
}

TEST_F(RecieveDbInterrupted, AHangUpIsReportedAsAReadFailure) {
    setFaults([](auto& f) { f.hangUpInBlock = 2; });
    auto probe = start();
    ASSERT_TRUE(probe->waitDone(3000));
    EXPECT_EQ(probe->outcome, Outcome::Failed);
    EXPECT_EQ(probe->errors(), QStringList{QString::fromUtf8("error 2 从智能电话读取数据出错!")});
    expectNothingWholeLooking();
}

TEST_F(RecieveDbInterrupted, AStopFromTheTelephoneIsNoCompletedReceive) {
    setFaults([](auto& f) { f.stopBeforeBlock = 2; });
    auto probe = start();
    ASSERT_TRUE(probe->waitDone(3000));
    EXPECT_EQ(probe->outcome, Outcome::Failed);
    EXPECT_TRUE(probe->errors().isEmpty());
    expectNothingWholeLooking();
}

TEST_F(RecieveDbTest, APortThatDoesNotOpenIsReportedAndNothingChanges) {
    auto probe = start(dir.filePath("ttyNONE"));
    ASSERT_TRUE(probe->waitDone());
    EXPECT_EQ(probe->notices,
              (QStringList{QString::fromUtf8(
                               "error 2 \n通讯无法建立！\n请重新连接或重启电话的数据传输功能！"),
                           "finished PortFailed"}));
    EXPECT_TRUE(phone.commandsReceived().isEmpty());
}

}  // namespace
