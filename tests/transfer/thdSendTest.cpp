// Sending a framed package end to end to the simulated telephone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "support/TelephoneFixture.h"
#include "transfer/CardPackage.h"
#include "transfer/FrameWriter.h"
#include "transfer/thdSend.h"

namespace {

using Outcome = TransferWorker::Outcome;

// The generator is seeded with a fixed 5, so each call of a given size yields the same bytes on
// every run; a failing case repeats exactly, and a shorter call's bytes are a prefix of a longer
// call's.
QByteArray randomBytes(int size) {
    QByteArray data(size, 0);
    QRandomGenerator rng(5);
    for (auto& c : data) c = char(rng.bounded(256));
    return data;
}

class ThdSendTest : public TelephoneFixture {
protected:
    QString packagePath() const { return cardpack::PackageFilePath(dir.path()); }
    // Frames source into the package file as the window does before a send.
    int writePackage(const QByteArray& source) {
        QFile in(cardpack::PackageDbPath(dir.path()));
        in.open(QIODevice::WriteOnly);
        in.write(source);
        in.close();
        in.open(QIODevice::ReadOnly);
        QFile out(packagePath());
        out.open(QIODevice::WriteOnly);
        return frame::WriteFrames(in, frame::kCardPackageKind, out);
    }
    TransferWorker* makeWorker(const QString& port) override {
        // The fixture's worker is a thdSend reading its package from the same temporary folder
        // that writePackage fills.
        return new thdSend(dir.path(), port);
    }
};

// name labels the case in output and in the generated test name; frames is the count writePackage
// must return for source.
struct SendCase {
    const char* name;
    QByteArray source;
    int frames;
};
void PrintTo(const SendCase& c, std::ostream* os) {
    *os << c.name;
}

class ThdSendSizes : public ThdSendTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(ThdSendSizes, TheTelephoneGetsTheFileByteForByte) {
    const QByteArray& source = GetParam().source;
    ASSERT_EQ(writePackage(source), GetParam().frames);
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    // The end command may still be on the line when the worker is done.
    EXPECT_TRUE(phone.waitUntil([&] { return phone.uploadEnded(); }, 2000));
    EXPECT_EQ(phone.uploadedData(), source);
    // Worked example for Size8001: 8001 >> 9 is 15 and (8001 >> 1) & 0xFF is 160, so the expected
    // header is 11 FF 0F A0; comparing hex strings makes a mismatch readable.
    QByteArray header("\x11\xFF", 2);
    header += char((source.size() >> 9) & 0xFF);
    header += char((source.size() >> 1) & 0xFF);
    EXPECT_EQ(phone.uploadHeader().toHex(), header.toHex());
    // The first notice announces one more than the frame count (3 frames give "max 4"), and each
    // frame sent adds one "count+1"; after a completed send the package file is gone.
    EXPECT_EQ(probe->notices.first(), QString("max %1").arg(GetParam().frames + 1));
    EXPECT_EQ(probe->notices.count("count+1"), GetParam().frames);
    EXPECT_FALSE(QFile::exists(packagePath()));
    // Upload start, and the end as the answer to the ready after the last
    // frame: no silence and no resend request before it.
    const QList<QByteArray> commands = phone.commandsReceived();
    EXPECT_EQ(commands.first(), QByteArray("\x19"));
    EXPECT_EQ(commands.last(), QByteArray("\x05"));
    EXPECT_FALSE(commands.contains(QByteArray("\x1F")));
}

// FlagBytes4000 sends a payload made only of 0x7E, the byte that brackets stored frames, so
// framing must carry it through unchanged.
INSTANTIATE_TEST_SUITE_P(Sizes, ThdSendSizes,
                         ::testing::Values(SendCase{"Empty", QByteArray(), 1},
                                           SendCase{"TenBytes",
                                                    QByteArray::fromHex("0102030405060708090A"), 1},
                                           SendCase{"Exactly4000", randomBytes(4000), 2},
                                           SendCase{"Size8001", randomBytes(8001), 3},
                                           SendCase{"FlagBytes4000", QByteArray(4000, '\x7E'), 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThdSendTest, AResendAfterFrameTwoSendsItAgainUnchanged) {
    const QByteArray source = randomBytes(10000);
    ASSERT_EQ(writePackage(source), 3);
    // The phone asks for a resend after frame 2, so it receives 4 frames for a 3-frame package,
    // with the second and third identical; the resend adds no "count+1".
    setFaults([](auto& f) { f.nakAfterUploadFrame = 2; });
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(phone.uploadedData(), source);
    const QList<QByteArray> frames = phone.uploadedFrames();
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames[1], frames[2]);
    EXPECT_EQ(probe->notices.count("count+1"), 3);
}

TEST_F(ThdSendTest, AStopFromTheTelephoneIsAFailedSend) {
    ASSERT_EQ(writePackage(randomBytes(10000)), 3);
    // The telephone stops the upload after frame 1: the send fails and never reaches the end
    // command 0x05.
    setFaults([](auto& f) { f.stopAfterUploadFrame = 1; });
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Failed);
    EXPECT_FALSE(phone.uploadEnded());
    EXPECT_FALSE(phone.commandsReceived().contains(QByteArray("\x05")));
}

TEST_F(ThdSendTest, ACancelSendsTheStopAndDeletesThePackage) {
    ASSERT_EQ(writePackage(randomBytes(10000)), 3);
    // The phone stays silent, so the worker is still waiting when cancel arrives; waiting for the
    // first command makes the cancel land during the send, not before it starts.
    setFaults([](auto& f) { f.silent = true; });
    auto probe = start();
    ASSERT_TRUE(phone.waitUntil([&] { return !phone.commandsReceived().isEmpty(); }, 2000));
    probe->cancel();
    ASSERT_TRUE(probe->waitDone(3000));
    EXPECT_EQ(probe->outcome, Outcome::Cancelled);
    EXPECT_EQ(phone.commandsReceived().last(), QByteArray("\x06"));
    EXPECT_FALSE(QFile::exists(packagePath()));
}

TEST_F(ThdSendTest, WithoutAPackageNothingIsSent) {
    // No package was written, so the worker finishes at once and opens no line to the phone.
    auto probe = run();
    EXPECT_EQ(probe->notices, QStringList{"finished NothingSent"});
    EXPECT_TRUE(phone.commandsReceived().isEmpty());
}

TEST_F(ThdSendTest, APortThatDoesNotOpenDeletesThePackage) {
    ASSERT_EQ(writePackage("abc"), 1);
    // The port is a path in the temporary folder that does not exist; the "max 2" notice still
    // comes before the error, and the package is deleted on this failure too.
    auto probe = start(dir.filePath("ttyNONE"));
    ASSERT_TRUE(probe->waitDone());
    EXPECT_EQ(probe->notices,
              (QStringList{
                  "max 2",
                  QString::fromUtf8("error 3 通讯无法建立！\n请重新连接或重启电话的数据传输功能！"),
                  "finished Failed"}));
    EXPECT_FALSE(QFile::exists(packagePath()));
}

TEST_F(ThdSendTest, AStoredFrameTooLongIsSkippedAndTheRestGoesOut) {
    ASSERT_EQ(writePackage("abc"), 1);
    QFile package(packagePath());
    package.open(QIODevice::ReadOnly);
    const QByteArray good = package.readAll();
    package.close();
    package.open(QIODevice::WriteOnly | QIODevice::Truncate);
    package.write('\x7E' + QByteArray(4999, '\x04') + '\x7E' + good);
    package.close();
    auto probe = run();
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(phone.uploadedData(), "abc");
    EXPECT_EQ(probe->notices.count("count+1"), 1);
}

}  // namespace
